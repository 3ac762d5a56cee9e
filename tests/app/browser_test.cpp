/*
 * Drives a form's directory list, file list and song list over temporary directories with known
 * contents. Opening a directory refills the file list, and Add or AddAll then puts the listed
 * names into the song list as full paths. Opening one also moves the process's current directory,
 * so the tests go back to where they started before their TempDir is destroyed.
 */
#include "support/form_fixture.h"
#include "support/temp_dir.h"
#include "toolkit/current_directory.h"
#include "toolkit/directory_list_box.h"
#include "toolkit/drive_combo_box.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"

#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A form browsing a directory of its own; the current directory is restored afterwards.
struct BrowsingForm : FormFixture {
    BrowsingForm() {
        dir.write("b.wav", "RIFF");
        dir.write("A.WAV", "RIFF");
        // The byte \xe9 followed by t is not valid UTF-8, so this name would not survive a
        // conversion that assumes UTF-8.
        dir.write("\xe9t\xe9.wav", "RIFF");
        dir.mkdir("sub");
        dir.write("sub/inner.wav", "RIFF");
        // Opened last, so that the files are there when the listing is taken.
        form->DirectoryList->SetDirectory(dir.path());
    }
    // This body runs before the members are destroyed, so the process has left the directory when
    // dir goes. gtest's ASSERT macros cannot be used in a destructor, hence EXPECT.
    ~BrowsingForm() { EXPECT_EQ(chdir(saved.c_str()), 0); }

    std::vector<std::string> candidates() const {
        std::vector<std::string> rows;
        for (int i = 0; i < form->FileList->Count(); ++i)
            rows.push_back(form->FileList->Row(i));
        return rows;
    }
    std::vector<std::string> songs() const {
        std::vector<std::string> rows;
        for (int i = 0; i < form->ListSong->Count(); ++i)
            rows.push_back(form->ListSong->Row(i));
        return rows;
    }

    // Initialised before the constructor's body opens the temporary directory, so it holds the
    // directory from before the move.
    std::string saved = currentDirectory();
    TempDir dir;
};

TEST(LinkedBrowser, OpeningADirectoryRefillsTheFileList) {
    BrowsingForm f;
    EXPECT_EQ(f.form->FileList->Directory(), f.dir.path());
    EXPECT_EQ(f.candidates(), (std::vector<std::string>{"A.WAV", "b.wav", "\xe9t\xe9.wav"}));

    DirectoryListBox& directories = *f.form->DirectoryList;
    // Matched by its ending, so the test does not depend on what the row shows before the name.
    directories.setCurrentItem(directories.findItems("sub", Qt::MatchEndsWith).front());
    QTest::keyClick(directories.viewport(), Qt::Key_Return);
    EXPECT_EQ(currentDirectory(), f.dir.file("sub"));
    EXPECT_EQ(f.form->FileList->Directory(), f.dir.file("sub"));
    EXPECT_EQ(f.candidates(), std::vector<std::string>{"inner.wav"});
    EXPECT_TRUE(f.boxes.calls.empty());
}

TEST(LinkedBrowser, SongsKeepTheBytesTheFileSystemReported) {
    BrowsingForm f;
    // Row 2 is the name that is not UTF-8. Add lists it first and AddAll then appends all three
    // rows, so it stands first and last, and the repetition is reported once.
    f.form->FileList->setCurrentRow(2);
    f.form->ButtonAdd->click();
    f.form->AddAll->click();
    const std::string strange = f.dir.path() + "/\xe9t\xe9.wav";
    EXPECT_EQ(f.songs(),
              (std::vector<std::string>{strange, f.dir.file("A.WAV"), f.dir.file("b.wav"), strange}));
    EXPECT_EQ(f.boxes.texts("alert"), std::vector<std::string>{"The list now has repetition."});
    EXPECT_TRUE(f.boxes.texts("error").empty());
}

TEST(LinkedBrowser, FilesThatVanishAfterListingAreStillAdded) {
    BrowsingForm f;
    const std::string listed = f.dir.file("b.wav");
    std::filesystem::remove(f.dir.file("A.WAV"));
    std::filesystem::remove(f.dir.file("b.wav"));
    // Row 1 is still b.wav, because the rows outlive the files: Add gives one song and AddAll
    // three more, four in all.
    f.form->FileList->setCurrentRow(1);
    f.form->ButtonAdd->click();
    std::filesystem::remove_all(f.dir.path());
    f.form->AddAll->click();
    EXPECT_EQ(f.songs().size(), 4u);
    EXPECT_EQ(f.songs().front(), listed);
    EXPECT_TRUE(f.boxes.texts("error").empty());
}

// A music folder as it comes: the browser lists every song the song list plays, in any case of its
// extension, and nothing else that lies beside them. The songs stand in the order the browser lists them.
TEST(LinkedBrowser, ListsEverySongTheListPlaysAndNothingElse) {
    // The entries marked true must stand in the order the browser lists them, since they become
    // the expected rows as they are.
    const struct {
        const char* name;
        bool listed;
    } files[] = {
        {"a.flac", true},   {"b.Ogg", true},        {"c.oga", true},       {"d.opus", true},
        {"e.MP3", true},    {"cover.jpg", false},   {"album.cue", false},  {"notes.txt", false},
        {"noext", false},   {".hidden.wav", false}, {"f.opus.txt", false}, {"mp3", false},
        {"g.flac~", false}, {"song.WAV", true},
    };
    const std::string saved = currentDirectory();
    TempDir dir;
    std::vector<std::string> listed;
    for (const auto& file : files) {
        dir.write(file.name, "RIFF");
        if (file.listed)
            listed.push_back(file.name);
    }
    FormFixture f;
    f.form->DirectoryList->SetDirectory(dir.path());
    std::vector<std::string> candidates;
    for (int i = 0; i < f.form->FileList->Count(); ++i)
        candidates.push_back(f.form->FileList->Row(i));
    EXPECT_EQ(candidates, listed);
    EXPECT_EQ(chdir(saved.c_str()), 0);
}

} // namespace
