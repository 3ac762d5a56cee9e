/*
 * Drives the browser's preview through ButtonTestPlay and checks the state it shares with the song
 * list's controls. The button's caption tells the state: "Play" when idle, "Stop" while
 * MediaPlayer1 holds a candidate open, and one click handler serves both. Each test selects a row,
 * clicks, and then either clicks again or moves the simulated sound on with audio.advance. What
 * the player reports reaches the form only in processEvents, so that call has to follow advance
 * before the controls are checked. How a preview ended decides whether ButtonPlay comes back: a
 * stop or a failure enables it when songs are listed, a natural end does not.
 */
#include "support/faulty_bytes.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"

#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A browser showing two candidates of one second; the song list holds them too when `withSongs`.
struct PreviewFixture : FormFixture {
    // AddAll takes what the browser shows, so the directory is set first; it also enables Play, so
    // the button states are set last.
    explicit PreviewFixture(bool withSongs = false) {
        writeTone(dir.file("First.WAV"), 1000, WavSpec{8000, 1});
        writeTone(dir.file("second.wav"), 1000, WavSpec{8000, 1});
        form->FileList->SetDirectory(dir.path());
        if (withSongs)
            form->AddAll->click();
        // Play off and Stop on is the reverse of what a stopped preview leaves when songs are
        // listed, so a test sees whether the preview set them.
        form->ButtonPlay->setEnabled(false);
        form->ButtonStop->setEnabled(true);
    }
    void selectCandidate(int row) { form->FileList->setCurrentRow(row); }
    void click() { form->ButtonTestPlay->click(); }
    std::string caption() const { return form->ButtonTestPlay->text().toStdString(); }

    TempDir dir;
};

TEST(Preview, PlaysTheSelectedCandidateAsTheBrowserNamesIt) {
    PreviewFixture f;
    f.form->ButtonPlay->setEnabled(true); // so that the preview has Play to disable
    f.selectCandidate(0);
    f.click();
    EXPECT_EQ(f.caption(), "Stop");
    EXPECT_EQ(f.form->MediaPlayer1.FileName, f.dir.file("First.WAV"));
    EXPECT_EQ(f.form->MediaPlayer1.Mode(), MediaMode::Playing);
    EXPECT_FALSE(f.form->ButtonPlay->isEnabled());
    // The fixture had enabled Stop, so the preview itself disabled it.
    EXPECT_FALSE(f.form->ButtonStop->isEnabled());
    EXPECT_TRUE(f.boxes.calls.empty());
}

TEST(Preview, StoppingEnablesPlayOnlyWhenTheListHasSongs) {
    for (const bool withSongs : {false, true}) {
        SCOPED_TRACE(withSongs ? "songs listed" : "empty list");
        PreviewFixture f(withSongs);
        f.selectCandidate(0);
        f.click();
        f.selectCandidate(1); // another file selected meanwhile changes nothing
        // This click acts on the caption "Stop": it closes the player and does not open the row
        // selected now, so FileName still names First.WAV.
        f.click();
        EXPECT_EQ(f.caption(), "Play");
        EXPECT_FALSE(f.form->MediaPlayer1.IsOpen());
        EXPECT_EQ(f.form->MediaPlayer1.FileName, f.dir.file("First.WAV"));
        EXPECT_EQ(f.form->ButtonPlay->isEnabled(), withSongs);
        EXPECT_FALSE(f.form->ButtonStop->isEnabled());
        f.processEvents(); // the stopped preview's notice finds it ended already
        EXPECT_EQ(f.caption(), "Play");
        EXPECT_EQ(f.form->ButtonPlay->isEnabled(), withSongs);
    }
}

// Songs are listed here, yet Play stays disabled, unlike after a click on Stop with the same list.
TEST(Preview, APreviewPlayedToItsEndEndsItselfAndLeavesPlayDisabled) {
    PreviewFixture f(true);
    f.selectCandidate(1);
    f.click();
    // The tone lasts 1000 ms, so 1100 ms carries the output past its last frame.
    f.audio.advance(1100);
    f.processEvents();
    EXPECT_EQ(f.caption(), "Play");
    EXPECT_FALSE(f.form->MediaPlayer1.IsOpen());
    EXPECT_FALSE(f.form->ButtonPlay->isEnabled());
    EXPECT_FALSE(f.form->ButtonStop->isEnabled());
}

TEST(Preview, NoFileSelectedIsToldWhateverTheCaption) {
    PreviewFixture f;
    f.click();
    EXPECT_EQ(f.boxes.texts("info"), std::vector<std::string>{"No file selected."});
    EXPECT_EQ(f.caption(), "Play");
    EXPECT_FALSE(f.form->MediaPlayer1.IsOpen());

    // Now the same refusal with the caption at "Stop": the selection is checked before the
    // caption, so the click cannot stop the preview.
    f.selectCandidate(0);
    f.click();
    f.form->FileList->SetDirectory(f.dir.mkdir("elsewhere")); // the user browses on; the preview goes on
    f.click();
    // The recorded boxes were not cleared, so the count of two includes the one from the first
    // click.
    EXPECT_EQ(f.boxes.texts("info").size(), 2u);
    EXPECT_EQ(f.caption(), "Stop");
    EXPECT_EQ(f.audio.sounding(), 1);
    // Without a selection the preview still ends by itself and resets the caption.
    f.audio.advance(1100);
    f.processEvents();
    EXPECT_EQ(f.caption(), "Play");
}

// The preview plays wave audio only: a candidate that is gone, or a song of another format that the
// browser lists, fails to open with the reason and leaves the controls as they were.
TEST(Preview, AFailedOpenLeavesTheCaptionPlay) {
    struct Case {
        // The row in the browser once third.flac is listed: First.WAV is 0, second.wav 1,
        // third.flac 2.
        int row;
        const char* candidate;
        bool removed;
        const char* reason;
    };
    for (const Case& c : {Case{1, "second.wav", true, "No such file"},
                          Case{2, "third.flac", false, "not a wave audio file"}}) {
        SCOPED_TRACE(c.candidate);
        PreviewFixture f(true);
        // Written after the fixture filled both lists, so the song list lacks it and the browser
        // shows it only after Update.
        writeTone(f.dir.file("third.flac"), 1000, WavSpec{8000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16});
        f.form->FileList->Update();
        f.form->ButtonPlay->setEnabled(true);
        f.selectCandidate(c.row);
        // Guards the row numbers of the table: with another order the test would preview the wrong
        // file.
        ASSERT_EQ(f.form->FileList->FileName(), f.dir.file(c.candidate));
        // Removed only after the selection and without another Update, so the browser still names
        // the missing file.
        if (c.removed)
            std::filesystem::remove(f.dir.file(c.candidate));
        f.click();
        ASSERT_EQ(f.boxes.texts("error").size(), 1u);
        const std::string error = f.boxes.texts("error")[0];
        EXPECT_NE(error.find(f.dir.file(c.candidate)), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // FileName keeps the path that failed, although nothing is open.
        EXPECT_EQ(f.form->MediaPlayer1.FileName, f.dir.file(c.candidate));
        EXPECT_FALSE(f.form->MediaPlayer1.IsOpen());
        EXPECT_EQ(f.caption(), "Play");
        // Both buttons were enabled before the click, so a failed open must not leave either
        // disabled.
        EXPECT_TRUE(f.form->ButtonPlay->isEnabled());
        EXPECT_TRUE(f.form->ButtonStop->isEnabled());
        f.processEvents();
        EXPECT_EQ(f.caption(), "Play");
        EXPECT_EQ(f.audio.sounding(), 0);
    }
}

// A preview that cannot go on ends as if its button had stopped it, and says why.
TEST(Preview, APreviewThatCannotGoOnEndsAsAfterItsOwnStopWithTheReason) {
    // The read fault is set in both rounds; when the output is lost, that happens before any sound
    // advances, so its reason is the one told.
    for (const bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "output lost" : "read failure");
        PreviewFixture f(true);
        // 8 kHz mono 16-bit: half a second is 8000 bytes after the 44-byte header.
        f.form->MediaPlayer1.setFileOpener(openWithFault(Fault{44 + 8000, {}, "Input/output error"}));
        f.selectCandidate(1);
        f.click();
        if (lose)
            f.audio.lose("The sound output was lost (gone)");
        // Far enough to pass the fault at 500 ms, and the song's end at 1000 ms had there been
        // none.
        f.audio.advance(1100);
        f.processEvents();
        // One box per round: the lost output does not bring the read error as a second one.
        ASSERT_EQ(f.boxes.texts("error").size(), 1u);
        const std::string error = f.boxes.texts("error")[0];
        EXPECT_NE(error.find(lose ? "The sound output was lost (gone)" : "second.wav: Input/output error"),
                  std::string::npos)
            << error;
        EXPECT_EQ(f.caption(), "Play");
        EXPECT_FALSE(f.form->MediaPlayer1.IsOpen());
        // Play comes back because songs are listed; after a natural end it would stay disabled.
        EXPECT_TRUE(f.form->ButtonPlay->isEnabled());
        EXPECT_FALSE(f.form->ButtonStop->isEnabled());
    }
}

TEST(Preview, ThePreviewAndTheListSoundTogether) {
    PreviewFixture f(true);
    f.selectCandidate(0);
    f.click();
    f.form->ButtonPlay->setEnabled(true); // as Count leaves it
    f.form->ButtonPlay->click();
    // The preview on MediaPlayer1 and the list's first song on MediaPlayer2 are separate sounds,
    // and starting one does not stop the other.
    EXPECT_EQ(f.audio.sounding(), 2);
    f.audio.advance(1100); // both songs end
    f.processEvents();
    EXPECT_EQ(f.caption(), "Play");
    // Rows count from 0, so the list has gone on to its second song, the one sound left.
    EXPECT_EQ(f.form->CurrentSong, 1);
    EXPECT_EQ(f.form->MediaPlayer2.Mode(), MediaMode::Playing);
    EXPECT_EQ(f.audio.sounding(), 1);
}

} // namespace
