/*
 * Makes opening, starting or reading a song fail and checks what the playback controls are left
 * showing. A test provokes one failure, clicks the form's real buttons, then compares the texts of
 * the error boxes and a snapshot of the controls. Song files are removed only after the fixture
 * has listed them, so the row still exists and the failure comes when the song is opened. Most
 * tests run on the fixture's scripted sound and clock; the last builds its own form on the SDL
 * output.
 */
#include "media/sdl/sdl_audio_output.h"
#include "playback/playback_fixture.h"
#include "support/faulty_bytes.h"
#include "support/scoped_environment.h"
#include "support/wav_writer.h"
#include "toolkit/list_box.h"

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Takes the controls by value, so the shared state constants stay as they are.
Controls withMode(Controls controls, MediaMode mode) {
    controls.mode = mode;
    return controls;
}

bool mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ListFailures, PlayOnAnEmptyListFailsReadingRowZero) {
    // The empty vector is spelled out because the default argument would give five songs.
    PlaybackFixture f(std::vector<std::int64_t>{});
    ASSERT_TRUE(f.form->ButtonPlay->isEnabled()) << "AddAll with no candidates enables Play";
    f.form->ButtonPlay->click();
    EXPECT_EQ(f.boxes.texts("error"), std::vector<std::string>{"List index out of bounds (0)"});
    EXPECT_EQ(f.form->CurrentSong, 0);
    // Play was enabled by AddAll, and the failed click changes no other control.
    Controls expected = state::startUp;
    expected.play = true;
    EXPECT_EQ(controlsOf(*f.form), expected);
}

TEST(ListFailures, AFailedOpenInPlayLeavesTheControlsAsBefore) {
    PlaybackFixture f;
    std::filesystem::remove(f.song(2));
    f.select(2);
    f.form->ButtonPlay->click();
    ASSERT_EQ(f.boxes.texts("error").size(), 1u);
    EXPECT_TRUE(mentions(f.boxes.texts("error")[0], f.song(2))) << f.boxes.texts("error")[0];
    EXPECT_EQ(f.form->CurrentSong, 2);
    EXPECT_EQ(f.form->ListSong->ItemIndex(), 2);
    // The player keeps the name of the song that would not open, so the name alone does not show
    // that a song is open.
    EXPECT_EQ(f.form->MediaPlayer2.FileName, f.song(2));
    Controls expected = state::startUp;
    expected.play = true;
    EXPECT_EQ(controlsOf(*f.form), expected);
}

// After Next or the end of a song fails to open the next row, the controls stay as for playing while the
// device is closed: Stop and Pause then fail on it, Next and Play go on.
TEST(ListFailures, AFailedOpenOfTheNextRowLeavesPlayingControlsOnAClosedDevice) {
    for (const bool byNext : {true, false}) {
        SCOPED_TRACE(byNext ? "Next" : "end of the song");
        PlaybackFixture f;
        std::filesystem::remove(f.song(1));
        f.form->ButtonPlay->click();
        f.advance(1500);
        f.tick();
        if (byNext)
            f.form->ButtonNext->click();
        else
            f.playToEnd();
        ASSERT_EQ(f.boxes.texts("error").size(), 1u);
        EXPECT_TRUE(mentions(f.boxes.texts("error")[0], f.song(1))) << f.boxes.texts("error")[0];
        EXPECT_EQ(f.clock.sleeps.size(), byNext ? 0u : 1u) << "the wait comes before the Open";
        EXPECT_EQ(f.form->CurrentSong, 1);
        EXPECT_EQ(f.form->ListSong->ItemIndex(), 1);
        EXPECT_EQ(f.form->MediaPlayer2.FileName, f.song(1));
        EXPECT_EQ(controlsOf(*f.form), withMode(state::playing, MediaMode::NotReady));
        // This tick on the closed device raises no box: the count of 3 below is made up of the
        // open, Stop and Pause.
        f.tick();
        EXPECT_EQ(f.form->LabelPosition->text(), "0:0");

        f.form->ButtonStop->click();
        EXPECT_EQ(f.boxes.texts("error").back(), "The device is not open");
        EXPECT_EQ(controlsOf(*f.form), withMode(state::playing, MediaMode::NotReady));
        f.form->ButtonPause->click();
        EXPECT_EQ(f.boxes.texts("error").size(), 3u);
        // Pause changes the controls to the paused state even though its call on the device
        // failed, whereas the failed Stop above left them alone.
        EXPECT_EQ(controlsOf(*f.form), withMode(state::paused, MediaMode::NotReady));

        // Row 1 is selected although it failed to open, so Next tries row 2, whose file exists,
        // and the controls and the device agree again.
        f.form->ButtonNext->click();
        EXPECT_EQ(f.boxes.texts("error").size(), 3u);
        EXPECT_EQ(controlsOf(*f.form), state::playing);
        EXPECT_EQ(f.form->MediaPlayer2.FileName, f.song(2));
    }
}

// A successful Next during a pause brings the caption back to Pause; here the open fails first, so
// the paused controls stay.
TEST(ListFailures, AFailedNextDuringAPauseKeepsTheCaptionResume) {
    PlaybackFixture f;
    std::filesystem::remove(f.song(1));
    f.form->ButtonPlay->click();
    f.form->ButtonPause->click();
    f.form->ButtonNext->click();
    EXPECT_EQ(f.boxes.texts("error").size(), 1u);
    EXPECT_EQ(controlsOf(*f.form), withMode(state::paused, MediaMode::NotReady));
}

TEST(ListFailures, ASongWhosePlayFailedDoesNotMoveTheListOn) {
    PlaybackFixture f;
    f.audio.failure = "no sound output";
    f.form->ButtonPlay->click();
    EXPECT_EQ(f.boxes.texts("error"), std::vector<std::string>{"no sound output"});
    // Cleared before the end is simulated, so that a list which wrongly moved on could play row 1
    // and be noticed.
    f.audio.failure.clear();
    f.playToEnd();
    EXPECT_EQ(f.form->CurrentSong, 0);
    // Stopped rather than NotReady: the song was opened and only its start failed.
    EXPECT_EQ(f.form->MediaPlayer2.Mode(), MediaMode::Stopped);
}

// A song that cannot go on (its file fails part-way, or the sound output goes away) stops the list as Stop
// does and says why; nothing plays on in silence.
TEST(ListFailures, ASongThatCannotGoOnStopsTheListWithTheReason) {
    struct Case {
        const char* name;
        bool lose; // else the file fails to be read after a second
        std::vector<std::string> errorParts;
    };
    const Case cases[] = {
        {"read failure", false, {"Cannot read ", "song1.wav", "Input/output error"}},
        {"output lost", true, {"The sound output was lost (gone)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackFixture f;
        // The songs are 8 kHz mono 16-bit: a second is 16000 bytes after the 44-byte header.
        f.form->MediaPlayer2.setFileOpener(openWithFault(Fault{44 + 16000, {}, "Input/output error"}));
        f.select(1);
        f.form->ButtonPlay->click();
        f.advance(500);
        f.tick();
        // At 500 ms, 8000 of the 16000 good sound bytes have been heard, so the loss comes before
        // the read fault, which is set in both cases.
        if (c.lose)
            f.audio.lose("The sound output was lost (gone)");
        f.playToEnd();
        ASSERT_EQ(f.boxes.texts("error").size(), 1u);
        for (const std::string& part : c.errorParts)
            EXPECT_TRUE(mentions(f.boxes.texts("error")[0], part)) << f.boxes.texts("error")[0];
        EXPECT_EQ(controlsOf(*f.form), state::afterStop);
        EXPECT_EQ(f.form->LabelPosition->text(), "0:0");
        // Rows 2 to 4 still follow, so staying on row 1 shows that a broken song is not taken for
        // one that ended.
        EXPECT_EQ(f.form->CurrentSong, 1);
        EXPECT_EQ(f.form->ListSong->ItemIndex(), 1);
        EXPECT_EQ(f.audio.sounding(), 0);
    }
}

TEST(ListFailures, WithoutASoundOutputPlayFailsWithSdlsTextAndTheRestGoesOn) {
    // Set before the output exists, so that SDL finds the unknown driver name whenever it starts
    // its audio.
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    TempDir dir;
    ScriptedBoxes boxes;
    ScriptedDialogs dialogs;
    ManualClock clock;
    SdlAudioOutput output;
    // Declared after the objects it is handed, so it is destroyed before them.
    TFormMain form(Services{boxes, dialogs, output, clock});
    writeTone(dir.file("a.wav"), 100);
    form.ListSong->Append(dir.file("a.wav"));
    // The row was appended directly and not through AddAll, so Play has to be enabled by hand.
    form.ButtonPlay->setEnabled(true);
    form.ButtonPlay->click();
    ASSERT_EQ(boxes.texts("error").size(), 1u);
    // A result of 0 from rfind with start 0 means the text begins with this prefix; what follows
    // it is left open.
    EXPECT_EQ(boxes.texts("error")[0].rfind("There is no sound output: ", 0), 0u) << boxes.texts("error")[0];
    EXPECT_FALSE(form.ButtonPause->isEnabled());
    EXPECT_TRUE(form.ButtonTestPlay->isEnabled());
    // The file was opened and measured although nothing can sound.
    EXPECT_EQ(form.MediaPlayer2.Length(), 100);
}

} // namespace
