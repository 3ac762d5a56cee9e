/*
 * Triggers the New, Open and Save song list menu items and checks what each leaves in the list,
 * the count labels, the caption and the remembered file name. The tests share one seeded window,
 * so both a change and its absence can be seen. Names placed in f.dialogs.answers play the user's
 * choice, and a dialog that finds none left counts as cancelled. The message boxes are recorded
 * too: a file that cannot be opened is told as "info", while a failure in the middle of reading is
 * an "error".
 */
#include "support/form_fixture.h"
#include "support/rows.h"
#include "support/temp_dir.h"
#include "toolkit/list_box.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Label and mask pairs separated by bars; both dialogs must pass exactly this text.
const std::string SongListFilter = "SongList files (*.slt)|*.slt|All files (*.*)|*.*";

// A window with an earlier list and count shown, so that what an Open changes, or leaves, shows.
struct SongListFiles : ::testing::Test {
    // The texts are set directly, without a count, and the rows are only names that no test here
    // opens. Play is still disabled at this point, so an Open that enables it shows as well.
    SongListFiles() {
        w.StartDir = dir.path();
        w.ListSong->Append("/old/a.wav");
        w.ListSong->Append("/old/b.wav");
        w.ListSong->SetItemIndex(1);
        w.ListTime->Append("1:0");
        w.LabelSongCount->setText("2");
        w.ButtonCount->setText("2:0");
        initialTitle = w.windowTitle();
    }

    // Covers everything a successful Open would replace, including the empty SongListFile. The
    // selected row is not compared.
    void expectEarlierStateKept() {
        EXPECT_EQ(rowsOf(*w.ListSong), (std::vector<std::string>{"/old/a.wav", "/old/b.wav"}));
        EXPECT_EQ(w.ListTime->Count(), 1);
        EXPECT_EQ(w.LabelSongCount->text(), "2");
        EXPECT_EQ(w.ButtonCount->text(), "2:0");
        EXPECT_FALSE(w.ButtonPlay->isEnabled());
        EXPECT_EQ(w.SongListFile, "");
        EXPECT_EQ(w.windowTitle(), initialTitle);
    }

    // The order of these members matters: w is bound to the form inside f, so f must come first,
    // and dir is declared before f so that the directory outlives the form.
    TempDir dir;
    FormFixture f;
    TFormMain& w = *f.form;
    QString initialTitle;
};

TEST_F(SongListFiles, FirstDialogsStartInStartDirWithTheMask) {
    w.MenuFileOpenSongList->trigger();
    w.MenuFileSaveSongList->trigger();
    ASSERT_EQ(f.dialogs.calls.size(), 2u);
    for (const ScriptedDialogs::Call& call : f.dialogs.calls) {
        EXPECT_EQ(call.initialDir, dir.path());
        // With no file remembered, the mask itself stands in the name field.
        EXPECT_EQ(call.fileName, "*.slt");
        EXPECT_EQ(call.filter, SongListFilter);
    }
    EXPECT_EQ(f.dialogs.calls[0].kind, FileDialog::Kind::Open);
    EXPECT_EQ(f.dialogs.calls[1].kind, FileDialog::Kind::Save);
    EXPECT_EQ(f.dialogs.calls[1].defaultExt, "slt");
    EXPECT_TRUE(f.boxes.calls.empty());
    expectEarlierStateKept(); // both were cancelled
}

TEST_F(SongListFiles, OpenReplacesTheListAndLaterDialogsStartAtTheFile) {
    // CR LF, LF and CR each end a row, and the last row needs no line end, so this text gives four
    // rows.
    const std::string name = dir.write("rock.slt", "a\r\nb\nc\rd");
    f.dialogs.answers = {name};
    w.MenuFileOpenSongList->trigger();

    EXPECT_EQ(rowsOf(*w.ListSong), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(w.ListSong->ItemIndex(), -1);
    EXPECT_EQ(w.ListTime->Count(), 0);
    EXPECT_EQ(w.LabelSongCount->text(), "4");
    // The old total belonged to the replaced rows, so the button returns to its plain caption
    // until the next count.
    EXPECT_EQ(w.ButtonCount->text(), "Count");
    EXPECT_TRUE(w.ButtonPlay->isEnabled());
    EXPECT_EQ(w.SongListFile, name);
    EXPECT_EQ(w.windowTitle().toStdString(), name);
    EXPECT_EQ(w.windowIconText(), "Tunedeck") << "the minimised window still reads the program's name";
    EXPECT_TRUE(f.boxes.calls.empty());

    // New SongList leaves the file remembered: both dialogs still start there.
    w.MenuFileNewSongList->trigger();
    EXPECT_EQ(w.windowTitle().toStdString(), name);
    // Save opens no dialog for an empty list, and New has just emptied it; without this row only
    // two calls would be recorded.
    w.ListSong->Append("x");
    w.MenuFileOpenSongList->trigger();
    w.MenuFileSaveSongList->trigger();
    ASSERT_EQ(f.dialogs.calls.size(), 3u);
    // Call 0 was the first Open, made before a file was remembered, so the check begins at 1.
    for (std::size_t i = 1; i < 3; ++i) {
        // The directory part of the remembered name keeps its trailing slash, unlike StartDir.
        EXPECT_EQ(f.dialogs.calls[i].initialDir, dir.path() + "/");
        EXPECT_EQ(f.dialogs.calls[i].fileName, "rock.slt");
    }
}

TEST_F(SongListFiles, OpenEmptyFile) {
    const std::string name = dir.write("empty.slt", "");
    f.dialogs.answers = {name};
    w.MenuFileOpenSongList->trigger();
    // An empty file is a valid list: the rows go, the count reads 0, and Play is enabled all the
    // same.
    EXPECT_EQ(w.ListSong->Count(), 0);
    EXPECT_EQ(w.ListTime->Count(), 0);
    EXPECT_EQ(w.LabelSongCount->text(), "0");
    EXPECT_TRUE(w.ButtonPlay->isEnabled());
    EXPECT_EQ(w.SongListFile, name);
    EXPECT_EQ(w.windowTitle().toStdString(), name);
}

// A name whose bytes are not UTF-8 names the same file.
TEST_F(SongListFiles, OpenAListWhoseNameIsNotUtf8) {
    // The byte \xe9 before a dot is not valid UTF-8, so a trip through decoded text would lose it;
    // SongListFile has to hold the raw bytes.
    const std::string name = dir.write("caf\xe9.slt", "/songs/a.wav\r\n/songs/b.wav\r\n");
    f.dialogs.answers = {name};
    w.MenuFileOpenSongList->trigger();
    EXPECT_EQ(rowsOf(*w.ListSong), (std::vector<std::string>{"/songs/a.wav", "/songs/b.wav"}));
    EXPECT_EQ(w.SongListFile, name);
    EXPECT_EQ(w.LabelSongCount->text(), "2");
    EXPECT_TRUE(w.ButtonPlay->isEnabled());
    EXPECT_TRUE(f.boxes.calls.empty());
}

// A name that does not exist (or no longer does, once the dialog has closed), a directory, and a pipe that
// must not wait for a writer.
TEST_F(SongListFiles, OpenWhatCannotBeReadChangesNothing) {
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang the test here.
    const std::string fifo = dir.file("pipe.slt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name :
         {dir.file("missing.slt"), dir.file("caf\xe9 gone.slt"), dir.mkdir("folder.slt"), fifo}) {
        SCOPED_TRACE(name);
        // The window is shared by all passes, so only the boxes are cleared; a change left by one
        // name would still show in the next pass.
        f.boxes.calls.clear();
        f.dialogs.answers = {name};
        w.MenuFileOpenSongList->trigger();
        EXPECT_EQ(f.boxes.texts("info"), std::vector<std::string>{"Cannot read " + name});
        EXPECT_TRUE(f.boxes.texts("error").empty());
        expectEarlierStateKept();
    }
}

TEST_F(SongListFiles, OpenWithALongLineKeepsTheRowsBeforeIt) {
    const std::string name = dir.write("long.slt", "a\r\nb\r\n" + std::string(4096, 'z') + "\r\nc\r\n");
    f.dialogs.answers = {name};
    w.MenuFileOpenSongList->trigger();
    // The rows are replaced while the file is being read, so those before the long line stay in
    // the list. What follows a complete read, from the lengths to the caption, has not happened
    // yet.
    EXPECT_EQ(rowsOf(*w.ListSong), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(f.boxes.texts("error").size(), 1u);
    EXPECT_NE(f.boxes.texts("error")[0].find("Line too long"), std::string::npos);
    EXPECT_TRUE(f.boxes.texts("info").empty());
    EXPECT_EQ(w.ListTime->Count(), 1);
    // This is the seeded text, which merely equals the number of rows read.
    EXPECT_EQ(w.LabelSongCount->text(), "2");
    EXPECT_EQ(w.ButtonCount->text(), "2:0");
    EXPECT_FALSE(w.ButtonPlay->isEnabled());
    EXPECT_EQ(w.SongListFile, "");
    EXPECT_EQ(w.windowTitle(), initialTitle);
}

TEST_F(SongListFiles, SaveWritesTheRowsAndChangesNothingElse) {
    // The earlier content shows that Save replaces the file instead of adding to it. Each row, the
    // last included, is written with CR LF.
    const std::string name = dir.write("list.slt", "older content\r\n");
    f.dialogs.answers = {name};
    w.MenuFileSaveSongList->trigger();
    EXPECT_EQ(readBytes(name), "/old/a.wav\r\n/old/b.wav\r\n");
    EXPECT_EQ(w.SongListFile, name);
    EXPECT_EQ(w.windowTitle().toStdString(), name);
    EXPECT_EQ(w.ListSong->ItemIndex(), 1);
    EXPECT_EQ(w.ListTime->Count(), 1);
    EXPECT_EQ(w.LabelSongCount->text(), "2");
    EXPECT_EQ(w.ButtonCount->text(), "2:0");
    EXPECT_TRUE(f.boxes.calls.empty());
}

TEST_F(SongListFiles, SaveFailureKeepsFileNameAndCaption) {
    // One name lies in a directory that does not exist, the other is itself a directory; neither
    // can be opened for writing.
    for (const std::string& name : {dir.file("missing/list.slt"), dir.mkdir("folder.slt")}) {
        SCOPED_TRACE(name);
        f.boxes.calls.clear();
        f.dialogs.answers = {name};
        w.MenuFileSaveSongList->trigger();
        EXPECT_EQ(f.boxes.texts("info"), std::vector<std::string>{"Cannot write " + name});
        EXPECT_EQ(w.SongListFile, "");
        EXPECT_EQ(w.windowTitle(), initialTitle);
    }
}

TEST_F(SongListFiles, NothingToSaveOpensNoDialog) {
    // A remembered file makes no difference: the empty list stops Save before any dialog.
    w.SongListFile = dir.file("set.slt");
    w.MenuFileNewSongList->trigger();
    w.MenuFileSaveSongList->trigger();
    EXPECT_EQ(f.boxes.texts("info"), std::vector<std::string>{"Nothing to save."});
    EXPECT_TRUE(f.dialogs.calls.empty());
}

} // namespace
