#include "lengths/count_fixture.h"
#include "toolkit/file_list_box.h"

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A list of three songs of three seconds, played through the real buttons on the manual sound output.
struct PlayingFixture : CountFixture {
    PlayingFixture() {
        for (int i = 0; i < 3; ++i)
            addSong("song" + std::to_string(i) + ".wav", 3000);
        form->ButtonPlay->setEnabled(true); // as adding the songs leaves it
    }
};

// Count ends a running or paused playback: the song stops for good, the closing notice moves nothing on,
// and the controls are those of a complete count, the menu items and a "Resume" caption left as they were.
TEST(CountWithPlayers, EndsTheSongListPlayback) {
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        PlayingFixture f;
        TFormMain& w = *f.form;
        w.ListSong->SetItemIndex(1);
        w.ButtonPlay->click();
        f.audio.advance(1200);
        if (paused)
            w.ButtonPause->click();
        ASSERT_EQ(w.MediaPlayer2.Mode(), paused ? MediaMode::Paused : MediaMode::Playing);

        f.count();
        f.processEvents();
        f.audio.advance(5000);
        f.processEvents();

        EXPECT_TRUE(f.boxes.calls.empty());
        EXPECT_EQ(f.lengths(), (std::vector<std::string>{"0:3", "0:3", "0:3"}));
        EXPECT_EQ(f.total(), "0:9");
        EXPECT_FALSE(w.MediaPlayer2.IsOpen());
        EXPECT_EQ(f.audio.sounding(), 0);
        EXPECT_EQ(w.CurrentSong, 1);
        EXPECT_EQ(w.ListSong->ItemIndex(), 1);
        EXPECT_TRUE(w.ButtonPlay->isEnabled());
        for (QPushButton* b : {w.ButtonMinus, w.ButtonPlus, w.ButtonPause, w.ButtonStop, w.ButtonNext})
            EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
        EXPECT_EQ(w.ButtonPause->text(), paused ? "Resume" : "Pause");
        EXPECT_FALSE(w.TimerPositionDisplay->isActive());
        EXPECT_EQ(w.LabelPosition->text(), "0:0");
        EXPECT_FALSE(w.MenuFileNewSongList->isEnabled());
        EXPECT_FALSE(w.MenuFileOpenSongList->isEnabled());
        EXPECT_TRUE(w.ButtonTestPlay->isEnabled());

        w.ButtonPlay->click();
        EXPECT_EQ(w.MediaPlayer2.Mode(), MediaMode::Playing) << "Play starts the list again";
        EXPECT_EQ(w.ButtonPause->text(), "Pause");
    }
}

// The preview is not touched: it goes on sounding, and its button is enabled again with "Stop", so the
// preview can still be stopped.
TEST(CountWithPlayers, LeavesAPreviewSounding) {
    PlayingFixture f;
    TFormMain& w = *f.form;
    w.FileList->SetMask("*.wav");
    w.FileList->SetDirectory(f.dir.path());
    ASSERT_EQ(w.FileList->Row(0), "song0.wav");
    w.FileList->setCurrentRow(0);
    w.ButtonTestPlay->click();
    f.audio.advance(1000);
    ASSERT_EQ(w.ButtonTestPlay->text(), "Stop");

    f.count();
    f.processEvents();

    EXPECT_TRUE(f.boxes.calls.empty());
    EXPECT_EQ(f.total(), "0:9");
    EXPECT_EQ(w.MediaPlayer1.Mode(), MediaMode::Playing);
    EXPECT_EQ(w.MediaPlayer1.Position(), 1000);
    EXPECT_EQ(f.audio.sounding(), 1);
    EXPECT_TRUE(w.ButtonTestPlay->isEnabled());
    EXPECT_EQ(w.ButtonTestPlay->text(), "Stop");
    EXPECT_TRUE(w.ButtonPlay->isEnabled());

    w.ButtonTestPlay->click();
    f.processEvents();
    EXPECT_EQ(w.ButtonTestPlay->text(), "Play");
    EXPECT_FALSE(w.MediaPlayer1.IsOpen());
    f.audio.advance(1); // the cut's fade
    EXPECT_EQ(f.audio.sounding(), 0);
}

} // namespace
