#include "playback/playback_fixture.h"
#include "support/wav_writer.h"
#include "toolkit/file_list_box.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <climits>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(Position, TheTimerShowsMinSecOfThePosition) {
    struct Case {
        std::int64_t playedMs;
        const char* label;
    };
    const Case cases[] = {{0, "0:0"}, {999, "0:0"}, {1000, "0:1"}, {61500, "1:1"}, {69999, "1:9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playedMs);
        PlaybackFixture f({70000});
        f.form->ButtonPlay->click();
        f.advance(c.playedMs);
        f.tick();
        EXPECT_EQ(f.form->LabelPosition->text().toStdString(), c.label);
    }
}

// The same through the window's own timer: the label follows the song without anyone calling the handler.
TEST(Position, TheRunningTimerRenewsTheLabel) {
    PlaybackFixture f({70000});
    f.form->ButtonPlay->click();
    f.advance(61500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.form->LabelPosition->text() == "1:1"; }, 5000))
        << f.form->LabelPosition->text().toStdString();
}

TEST(Position, SeekingMovesThreeSecondsFromThePositionReadAtEachClick) {
    struct Case {
        const char* name;
        bool paused;
        std::int64_t playedMs;
        std::vector<QPushButton * TFormMain::*> clicks;
        std::int32_t position;
    };
    const auto minus = &TFormMain::ButtonMinus;
    const auto plus = &TFormMain::ButtonPlus;
    const Case cases[] = {
        {"-3 while playing", false, 5000, {minus}, 2000},
        {"+3 while playing", false, 5000, {plus}, 8000},
        {"-3 at 2 s asks for -1000 and starts the song over", false, 2000, {minus}, 0},
        {"+3 near the end keeps the song's last millisecond", false, 9000, {plus}, 9999},
        {"two quick -3 go six seconds back", false, 8000, {minus, minus}, 2000},
        {"-3 while paused", true, 5000, {minus}, 2000},
        {"+3 while paused", true, 5000, {plus}, 8000},
        {"+3 +3 while paused", true, 1000, {plus, plus}, 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackFixture f({10000, 10000});
        f.form->ButtonPlay->click();
        f.advance(c.playedMs);
        if (c.paused)
            f.form->ButtonPause->click();
        for (const auto button : c.clicks)
            (f.form.get()->*button)->click();
        EXPECT_EQ(f.form->MediaPlayer2.Position(), c.position);
        f.processEvents(); // the notice of the interrupted play
        EXPECT_EQ(controlsOf(*f.form), c.paused ? state::paused : state::playing);
        EXPECT_EQ(f.form->CurrentSong, 0) << "a seek does not advance the list";
        EXPECT_TRUE(f.clock.sleeps.empty());

        // The song sounds on from there (once resumed), and its end moves the list on.
        if (c.paused)
            f.form->ButtonPause->click();
        f.advance(1);
        EXPECT_EQ(f.form->MediaPlayer2.Position(), c.position + 1);
        f.playToEnd();
        EXPECT_EQ(f.form->CurrentSong, 1);
        EXPECT_TRUE(f.boxes.calls.empty());
    }
}

// Positions are signed 32-bit: +3 within three seconds of the largest one wraps to a negative target, which
// the device takes as the start. The song is a sparse file of silence almost 25 days long.
TEST(Position, ATargetBeyondThirtyTwoBitsWrapsAsSignedArithmeticDoes) {
    PlaybackFixture f(std::vector<std::int64_t>{});
    const std::uint32_t frames = INT_MAX - 1000; // mono 8-bit at 1000 Hz: a frame a millisecond
    const std::string song = f.dir.write("long.wav", waveHeader(1, 1000, 8, frames));
    std::filesystem::resize_file(song, 44 + std::uintmax_t{frames});
    f.form->FileList->Update();
    f.form->AddAll->click();
    f.form->ButtonPlay->click();
    ASSERT_EQ(f.form->MediaPlayer2.Length(), static_cast<std::int32_t>(frames));
    f.form->MediaPlayer2.SetPosition(INT_MAX - 2000);
    f.form->MediaPlayer2.Play();
    f.form->ButtonPlus->click();
    EXPECT_EQ(f.form->MediaPlayer2.Position(), 0);
    EXPECT_EQ(f.form->MediaPlayer2.Mode(), MediaMode::Playing);
}

TEST(Position, SeekingOnAClosedDeviceFailsAtThePositionWrite) {
    PlaybackFixture f;
    std::filesystem::remove(f.song(1));
    f.form->ButtonPlay->click();
    f.form->ButtonNext->click(); // fails to open row 1; the buttons stay enabled
    for (QPushButton* button : {f.form->ButtonMinus, f.form->ButtonPlus}) {
        f.boxes.calls.clear();
        button->click();
        EXPECT_EQ(f.boxes.texts("error"), std::vector<std::string>{"The device is not open"});
        EXPECT_EQ(f.form->MediaPlayer2.Mode(), MediaMode::NotReady);
    }
}

} // namespace
