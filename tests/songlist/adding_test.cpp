/*
 * Checks how ButtonAdd and AddAll carry files from the browser into ListSong, and what they do to
 * the controls around it. ButtonAdd takes the selected file and asks before it adds a path already
 * listed; AddAll takes every candidate without asking and warns once afterwards if the list
 * repeats. The caption of LabelSongCount is working state, not just display: ButtonAdd reads it as
 * the number of rows to compare, so tests that append rows by hand often set it too. Message boxes
 * are recorded in boxes.calls and answered from boxes.answers, or with OK when no answer is
 * scripted.
 */
#include "support/form_fixture.h"
#include "support/rows.h"
#include "support/temp_dir.h"
#include "toolkit/directory_list_box.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A form whose browser shows a directory of candidates.
struct AddFixture : FormFixture {
    // The files are written before SetDirectory so that the browser lists them. Each holds only
    // the four bytes "RIFF" whatever its extension, which is enough because candidates are chosen
    // by name and not by content.
    explicit AddFixture(std::initializer_list<const char*> candidates) {
        for (const char* name : candidates)
            dir.write(name, "RIFF");
        form->FileList->SetDirectory(dir.path());
    }
    // The match is exact, case included. A name the browser does not list leaves the selection as
    // it was, so a following Add would take the earlier file or report that none is selected.
    void select(const std::string& name) {
        for (int i = 0; i < form->FileList->Count(); ++i)
            if (form->FileList->Row(i) == name)
                form->FileList->setCurrentRow(i);
    }
    std::vector<std::string> songs() const { return rowsOf(*form->ListSong); }
    std::string count() const { return form->LabelSongCount->text().toStdString(); }
    TempDir dir;
};

TEST(Add, NothingSelected) {
    AddFixture f({"a.wav"});
    f.form->ButtonAdd->click();
    EXPECT_EQ(f.boxes.texts("info"), std::vector<std::string>{"No file selected."});
    EXPECT_TRUE(f.songs().empty());
    EXPECT_EQ(f.count(), "0");
    EXPECT_FALSE(f.form->ButtonPlay->isEnabled());
}

TEST(Add, AppendsThePathAsTheFileSystemNamesIt) {
    AddFixture f({"WAVE1.WAV"});
    // Stands for the result of an earlier count; adding a song must put the caption back to
    // "Count".
    f.form->ButtonCount->setText("3:5");
    f.select("WAVE1.WAV");
    f.form->ButtonAdd->click();
    EXPECT_EQ(f.songs(), std::vector<std::string>{f.dir.file("WAVE1.WAV")});
    EXPECT_EQ(f.count(), "1");
    EXPECT_TRUE(f.form->ButtonPlay->isEnabled());
    EXPECT_EQ(f.form->ButtonCount->text(), "Count");
    EXPECT_TRUE(f.boxes.calls.empty());
}

// A path is never cut: a cut one would name another file, or none.
TEST(Add, LongPathsAreStoredWhole) {
    std::string album;
    // 80 characters of three bytes make a name of 240 bytes, 244 with ".wav", which keeps within
    // the usual limit of 255 bytes for one name. Directory, slash and file name together take 485
    // bytes, before the temporary directory's own path.
    for (int i = 0; i < 80; ++i)
        album += "\xE6\xAD\x8C"; // 歌, three bytes
    std::string song = album + ".wav";
    AddFixture f({});
    const std::string directory = f.dir.mkdir(album);
    f.dir.write(album + "/" + song, "RIFF");
    f.form->FileList->SetDirectory(directory);
    const std::string path = directory + "/" + song;
    ASSERT_GT(path.size(), 480u);
    f.select(song);
    f.form->ButtonAdd->click();
    // Adds the same file again: the warning shows that the long path was compared whole with the
    // row already stored.
    f.form->AddAll->click();
    EXPECT_EQ(f.songs(), (std::vector<std::string>{path, path}));
    EXPECT_EQ(f.boxes.texts("alert"), std::vector<std::string>{"The list now has repetition."});
}

TEST(Add, DuplicateAsksOnceAndCancelChangesNothing) {
    AddFixture f({"a.wav"});
    f.select("a.wav");
    f.form->ButtonAdd->click();
    f.form->ButtonAdd->click(); // the question is answered OK (the default of the script)
    ASSERT_EQ(f.songs().size(), 2u);
    // Drops the question asked by the second click, so that the count below covers the cancelled
    // one alone.
    f.boxes.calls.clear();
    f.boxes.answers = {AlertResult::Cancel};
    // A marker: a cancelled Add must leave it, where a completed one would reset it to "Count".
    f.form->ButtonCount->setText("0:2");
    f.form->ButtonAdd->click();
    ASSERT_EQ(f.boxes.calls.size(), 1u) << "one question even with two equal rows";
    EXPECT_EQ(f.boxes.calls[0].kind, "alert");
    EXPECT_EQ(f.boxes.calls[0].text, "The file already exists. Add?");
    EXPECT_EQ(f.boxes.calls[0].caption, "Caution");
    EXPECT_EQ(f.boxes.calls[0].buttons, AlertButtons::OkCancel);
    EXPECT_EQ(f.songs().size(), 2u);
    EXPECT_EQ(f.count(), "2");
    EXPECT_EQ(f.form->ButtonCount->text(), "0:2");
    // The single scripted Cancel is used up, so this question gets the default OK and the third
    // equal row is added.
    f.form->ButtonAdd->click();
    EXPECT_EQ(f.songs().size(), 3u);
    EXPECT_EQ(f.count(), "3");
}

// The listed path differs from the selected file only in case. Paths are compared
// case-sensitively, so no question is asked.
TEST(Add, RowInOtherCaseIsNoDuplicate) {
    AddFixture f({"a.wav"});
    std::string upper = f.dir.file("A.WAV");
    f.form->ListSong->Append(upper);
    // Without this the count would stay "0", the row would not be compared, and the test would
    // pass for the wrong reason.
    f.form->LabelSongCount->setText("1");
    f.select("a.wav");
    f.form->ButtonAdd->click();
    EXPECT_TRUE(f.boxes.calls.empty());
    EXPECT_EQ(f.count(), "2");
}

TEST(Add, PreviewRunningLeavesPlayAlone) {
    AddFixture f({"a.wav", "b.wav"});
    // The caption alone marks a preview as running; no sound is started. Both ways of adding would
    // otherwise enable Play.
    f.form->ButtonTestPlay->setText("Stop");
    f.select("a.wav");
    f.form->ButtonAdd->click();
    f.form->AddAll->click();
    // One row from Add and two from AddAll, which takes a.wav again.
    EXPECT_EQ(f.songs().size(), 3u);
    EXPECT_FALSE(f.form->ButtonPlay->isEnabled());
}

TEST(Add, CountCaptionIsTheNumberCompared) {
    AddFixture f({"a.wav"});
    f.select("a.wav");
    struct Case {
        const char* caption;
        const char* error;
    };
    // "x" fails when the caption is converted to a number. "1" converts, but the list is empty, so
    // reading row 0 fails. Either way the error comes before the append, and neither the list nor
    // the caption changes.
    const Case cases[] = {{"x", "'x' is not a valid integer value"}, {"1", "List index out of bounds (0)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Both cases share one form, so the error box of the first must not be counted in the
        // second.
        f.boxes.calls.clear();
        f.form->LabelSongCount->setText(c.caption);
        f.form->ButtonAdd->click();
        EXPECT_EQ(f.boxes.texts("error"), std::vector<std::string>{c.error});
        EXPECT_TRUE(f.songs().empty());
        EXPECT_EQ(f.form->LabelSongCount->text(), c.caption);
    }
}

// Only the rows the count names are compared: a row beyond them asks nothing, and a row within them is
// found before a row the count names but the list does not have.
TEST(Add, ComparesTheRowsTheCountNames) {
    const struct {
        const char* name;
        const char* count;
        // The questions expected; each is answered with the default OK, so the file is added in
        // every case.
        std::vector<std::string> questions;
        // The caption's number plus one, not the number of rows: the list ends with three rows in
        // all cases, while the caption reads 2, 3 or 4.
        const char* countAfter;
    } cases[] = {
        {"the listed file stands beyond the count", "1", {}, "2"},
        {"the listed file stands within it", "2", {"The file already exists. Add?"}, "3"},
        {"the count names a row more, found first", "3", {"The file already exists. Add?"}, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddFixture f({"a.wav"});
        // Row 0 is another file and row 1 the selected one. A count of 1 stops before the match
        // and a count of 2 reaches it. With a count of 3 the match at row 1 ends the search before
        // the absent row 2 is read, so no error appears.
        f.form->ListSong->Append("/elsewhere/x.wav");
        f.form->ListSong->Append(f.dir.file("a.wav"));
        f.form->LabelSongCount->setText(c.count);
        f.select("a.wav");
        f.form->ButtonAdd->click();
        EXPECT_EQ(f.boxes.texts("alert"), c.questions);
        EXPECT_TRUE(f.boxes.texts("error").empty());
        EXPECT_EQ(f.songs().size(), 3u);
        EXPECT_EQ(f.count(), c.countAfter);
    }
}

TEST(AddAll, AppendsEveryCandidateInNameOrderAndWarnsOnce) {
    AddFixture f({"b.wav", "a.WAV", "c.wav", "notes.txt"});
    f.form->ListSong->Append("/elsewhere/x.wav");
    // Matches the row appended by hand, because AddAll adds to this number: 1 and three candidates
    // give "4". The file notes.txt is not a candidate.
    f.form->LabelSongCount->setText("1");
    f.form->AddAll->click();
    EXPECT_EQ(f.songs(), (std::vector<std::string>{"/elsewhere/x.wav", f.dir.file("a.WAV"),
                                                   f.dir.file("b.wav"), f.dir.file("c.wav")}));
    EXPECT_EQ(f.count(), "4");
    EXPECT_TRUE(f.boxes.calls.empty());

    // All three candidates are repeated now, yet there is one warning for the whole append, with
    // only an OK button, since the rows are added regardless.
    f.form->AddAll->click();
    EXPECT_EQ(f.songs().size(), 7u) << "duplicates are appended too";
    EXPECT_EQ(f.count(), "7");
    ASSERT_EQ(f.boxes.calls.size(), 1u);
    EXPECT_EQ(f.boxes.calls[0].text, "The list now has repetition.");
    EXPECT_EQ(f.boxes.calls[0].caption, "Caution");
    EXPECT_EQ(f.boxes.calls[0].buttons, AlertButtons::Ok);
}

// A folder of songs in every format the list plays, with its cover and cue sheet: Add and AddAll take the
// songs as they take wave files, and a song added twice is asked about and warned of as a wave file is.
TEST(AddAll, TakesTheSongsOfEveryFormatAndLeavesTheRestOfTheFolder) {
    // Extensions in mixed case count as their lower-case forms do, and a file without an extension
    // is left out: six of the ten are songs.
    AddFixture f({"a.flac", "b.Ogg", "c.oga", "d.opus", "e.MP3", "song.WAV", "cover.jpg", "album.cue",
                  "notes.txt", "noext"});
    const std::vector<std::string> songs = {f.dir.file("a.flac"), f.dir.file("b.Ogg"),
                                            f.dir.file("c.oga"),  f.dir.file("d.opus"),
                                            f.dir.file("e.MP3"),  f.dir.file("song.WAV")};
    f.form->ButtonCount->setText("0:3");
    f.form->AddAll->click();
    EXPECT_EQ(f.songs(), songs);
    EXPECT_EQ(f.count(), "6");
    EXPECT_TRUE(f.form->ButtonPlay->isEnabled());
    EXPECT_EQ(f.form->ButtonCount->text(), "Count");
    EXPECT_TRUE(f.boxes.calls.empty());

    // The song is in the list already, so Add asks; Cancel leaves the six rows as they were.
    f.select("e.MP3");
    f.boxes.answers = {AlertResult::Cancel};
    f.form->ButtonAdd->click();
    EXPECT_EQ(f.boxes.texts("alert"), std::vector<std::string>{"The file already exists. Add?"});
    EXPECT_EQ(f.songs(), songs);
    f.boxes.calls.clear();
    // No question per file here: all six are appended again, which makes twelve rows and one
    // warning.
    f.form->AddAll->click();
    EXPECT_EQ(f.songs().size(), 12u);
    EXPECT_EQ(f.boxes.texts("alert"), std::vector<std::string>{"The list now has repetition."});
}

// The user's place in both lists survives the bulk append: a Next during playback goes on from the row
// that was selected.
TEST(AddAll, KeepsSelectionAndScrollOfBothLists) {
    AddFixture f({"a.wav", "b.wav", "c.wav"});
    TFormMain& w = *f.form;
    // Enough rows that both lists can scroll to row 25. ListTime is filled in step with ListSong
    // so that the same row can be selected in each.
    for (int i = 0; i < 60; ++i) {
        w.ListSong->Append("/earlier/" + std::to_string(i) + ".wav");
        w.ListTime->Append("0:1");
    }
    w.LabelSongCount->setText("60");
    w.ListSong->SetItemIndex(31);
    w.ListTime->SetItemIndex(31);
    w.ListSong->SetTopIndex(25);
    w.ListTime->SetTopIndex(25);
    w.AddAll->click();
    // Lets view updates that Qt has queued take place first, since they could still move the
    // scroll position.
    f.processEvents();
    EXPECT_EQ(f.songs().size(), 63u);
    for (const ListBox* list : {w.ListSong, w.ListTime}) {
        EXPECT_EQ(list->ItemIndex(), 31);
        // Qt's own current row is checked beside ItemIndex, so that the two cannot drift apart
        // unnoticed.
        EXPECT_EQ(list->currentIndex().row(), 31);
        EXPECT_EQ(list->TopIndex(), 25);
    }
}

// Many candidates and many rows: the notice comes exactly when some row equals some candidate.
TEST(AddAll, RepetitionAnywhereInALongListIsFound) {
    AddFixture f({});
    for (int i = 0; i < 2000; ++i)
        f.dir.write("song" + std::to_string(i) + ".wav", "RIFF");
    f.form->FileList->SetDirectory(f.dir.path());
    struct Case {
        const char* name;
        // The number in the candidate's file name, so 1234 stands for song1234.wav.
        int listedCandidate; // -1: none
        bool alert;
    };
    const Case cases[] = {{"no row is a candidate", -1, false},
                          {"a middle row is a middle candidate", 1234, true},
                          {"the last row is the last candidate", 1999, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the list left by the case before; the row total checked at the end relies on it.
        f.form->MenuFileNewSongListClick(nullptr);
        f.boxes.calls.clear();
        // These rows are appended without setting LabelSongCount to match, and the repetition must
        // be found all the same: AddAll does not stop at the count as Add does.
        for (int i = 0; i < 3000; ++i)
            f.form->ListSong->Append(f.dir.file("other" + std::to_string(i) + ".wav"));
        if (c.listedCandidate >= 0)
            f.form->ListSong->Append(f.dir.file("song" + std::to_string(c.listedCandidate) + ".wav"));
        // A near miss that must not raise the warning: the directory holds song0.wav to
        // song1999.wav but no song.wav. It follows the matching row, if there is one.
        f.form->ListSong->Append(f.dir.file("song.wav"));
        f.form->AddAll->click();
        EXPECT_EQ(f.boxes.texts("alert").size(), c.alert ? 1u : 0u);
        // 3000 other rows and song.wav make 3001; a listed candidate adds one, as true counts as
        // 1, and the append 2000, so 5001 or 5002 in all.
        EXPECT_EQ(f.songs().size(), 3001u + (c.listedCandidate >= 0) + 2000u);
    }
}

// AddAll enables Play and resets the count button even when it appends nothing, whereas Add with
// no file selected leaves Play disabled.
TEST(AddAll, EmptyDirectoryStillEnablesPlay) {
    AddFixture f({});
    f.form->ButtonCount->setText("1:0");
    f.form->AddAll->click();
    EXPECT_TRUE(f.songs().empty());
    EXPECT_EQ(f.count(), "0");
    EXPECT_TRUE(f.form->ButtonPlay->isEnabled());
    EXPECT_EQ(f.form->ButtonCount->text(), "Count");
    EXPECT_TRUE(f.boxes.calls.empty());
}

} // namespace
