#include "playback/playback_fixture.h"
#include "support/wav_writer.h"
#include "toolkit/list_box.h"

#include <QPushButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int Rate = 8000;

// Rows of songs of 100 ms (or as long as asked), each of one level of its own (row r at (r + 1) / 8), so
// that what the song list player sounded shows which song came when.
struct CueFixture : PlaybackFixture {
    explicit CueFixture(int rows, std::int64_t songMs = 100)
        : PlaybackFixture(std::vector<std::int64_t>(rows, songMs)) {
        for (int row = 0; row < rows; ++row)
            writeSamples(song(row), std::vector<float>(songMs * Rate / 1000, level(row)), WavSpec{Rate, 1});
    }
    static float level(int row) { return static_cast<float>(row + 1) / 8; }
    // Lets the list play to its end, ten milliseconds at a time, as a real output passes sound.
    void playThrough() {
        for (int step = 0; step < 10'000 && form->ButtonStop->isEnabled(); ++step)
            advance(10);
    }
    // What was heard, as runs of one level: (level, frames), silence as level 0.
    std::vector<std::pair<float, std::int64_t>> runs() const {
        std::vector<std::pair<float, std::int64_t>> result;
        for (const float sample : audio.heard("Song list")) {
            if (result.empty() || result.back().first != sample)
                result.emplace_back(sample, 0);
            ++result.back().second;
        }
        while (!result.empty() && result.back().first == 0)
            result.pop_back();
        return result;
    }
    // The pauses that the waits between songs took.
    std::vector<std::int64_t> waits() const {
        std::vector<std::int64_t> pauses;
        for (const std::int64_t sleep : clock.sleeps)
            pauses.push_back(sleep - 1); // the wait sleeps until its clock reads past the pause
        return pauses;
    }
};

using Runs = std::vector<std::pair<float, std::int64_t>>;

// The pause heard between two songs is the interval to the frame, whatever the interval, although the
// notice of the first song's end and the wait come later than its last frame.
TEST(SongCue, ThePauseHeardIsTheIntervalToTheFrame) {
    for (const int interval : {0, 500, 2000, 10000}) {
        SCOPED_TRACE(interval);
        CueFixture f(2);
        f.setInterval(std::to_string(interval));
        f.form->ButtonPlay->click();
        f.playThrough();
        Runs expected{{CueFixture::level(0), Rate / 10}};
        if (interval > 0)
            expected.emplace_back(0.0f, std::int64_t{interval} * Rate / 1000);
        expected.emplace_back(CueFixture::level(1), Rate / 10);
        EXPECT_EQ(f.runs(), expected);
        EXPECT_EQ(f.form->CurrentSong, 1);
    }
}

// What the user changes while a song plays decides what follows it and after which pause.
TEST(SongCue, ChangesDuringASongDecideWhatFollowsIt) {
    struct Case {
        const char* name;
        std::function<void(CueFixture&)> change;
        Runs heard;
    };
    const float a = CueFixture::level(0), b = CueFixture::level(1), c = CueFixture::level(2);
    const Case cases[] = {
        {"the interval changed",
         [](CueFixture& f) { f.setInterval("300"); },
         {{a, 800}, {0, 2400}, {b, 800}, {0, 2400}, {c, 800}}},
        {"the next row deleted",
         [](CueFixture& f) {
             f.select(1);
             f.form->ButtonDelete->click();
         },
         {{a, 800}, {0, 800}, {c, 800}}},
        {"the next row moved down",
         [](CueFixture& f) {
             f.select(1);
             f.form->ButtonDown->click();
         },
         {{a, 800}, {0, 800}, {c, 800}, {0, 800}, {b, 800}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CueFixture f(3);
        f.setInterval("100");
        f.form->ButtonPlay->click();
        f.advance(50);
        test.change(f);
        f.playThrough();
        EXPECT_EQ(f.runs(), test.heard);
    }
}

// A change in the last 300 ms of a song, on an output that holds a second of sound ahead of what is heard,
// as a sound server does, so that the song's end and what follows it are out already: the next song is
// heard exactly the pause after the last frame that the wait took, and nothing of a row that is no longer
// next is heard. Where the output cannot place the song earlier any more, the wait takes the pause that
// was kept.
TEST(SongCue, ChangesInTheLastSecondAreHeardAsTheWaitTakesThem) {
    struct Case {
        const char* name;
        int rows;
        const char* interval;
        std::function<void(CueFixture&)> change;
        std::vector<std::pair<int, std::int64_t>> heard; // (row, or -1 for silence; ms)
        std::vector<std::int64_t> waits;
    };
    const Case cases[] = {
        {"the interval raised",
         2,
         "1000",
         [](CueFixture& f) { f.setInterval("3000"); },
         {{0, 2000}, {-1, 3000}, {1, 2000}},
         {3000}},
        {"the interval lowered",
         2,
         "3000",
         [](CueFixture& f) { f.setInterval("1000"); },
         {{0, 2000}, {-1, 1000}, {1, 2000}},
         {1000}},
        {"the interval lowered below what is out already",
         2,
         "1000",
         [](CueFixture& f) { f.setInterval("0"); },
         {{0, 2000}, {-1, 1000}, {1, 2000}},
         {1000}},
        {"the next row deleted",
         3,
         "1000",
         [](CueFixture& f) {
             f.select(1);
             f.form->ButtonDelete->click();
         },
         {{0, 2000}, {-1, 1000}, {2, 2000}},
         {1000}},
        {"the interval taken to 0 and the next row deleted",
         3,
         "1000",
         [](CueFixture& f) {
             f.setInterval("0");
             f.select(1);
             f.form->ButtonDelete->click();
         },
         {{0, 2000}, {2, 2000}},
         {0}},
        {"the next row moved down",
         3,
         "500",
         [](CueFixture& f) {
             f.select(1);
             f.form->ButtonDown->click();
         },
         {{0, 2000}, {-1, 500}, {2, 2000}, {-1, 500}, {1, 2000}},
         {500, 500}},
        {"a later row moved up into the next place",
         3,
         "0",
         [](CueFixture& f) {
             f.select(2);
             f.form->ButtonUp->click();
         },
         {{0, 2000}, {2, 2000}, {1, 2000}},
         {0, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CueFixture f(test.rows, 2000);
        f.audio.aheadMs = 1000;
        f.setInterval(test.interval);
        f.form->ButtonPlay->click();
        f.advance(1700);
        test.change(f);
        f.playThrough();
        Runs expected;
        for (const auto& [row, ms] : test.heard)
            expected.emplace_back(row < 0 ? 0.0f : CueFixture::level(row), ms * Rate / 1000);
        EXPECT_EQ(f.runs(), expected);
        EXPECT_EQ(f.waits(), test.waits);
    }
}

} // namespace
