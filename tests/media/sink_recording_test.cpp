#include "support/sink_recording.h"

#include <gtest/gtest.h>

// The checker that the real-server tests judge what a listener heard by: recordings of a counter song made
// up here, as two recorders of one sink would hold them, and what the checker makes of them.
namespace {

constexpr std::int64_t SongFrames = 20000;

// A part of a recording: frames [from, to) of the song, or `silence` frames of silence.
struct Part {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int64_t silence = 0;
};
Part song(std::int64_t from, std::int64_t to) {
    return Part{from, to, 0};
}
Part silence(std::int64_t frames) {
    return Part{0, 0, frames};
}

std::vector<std::int16_t> recording(const std::vector<Part>& parts) {
    std::vector<std::int16_t> samples;
    for (const Part& part : parts) {
        samples.insert(samples.end(), static_cast<std::size_t>(2 * part.silence), 0);
        appendCounterFrames(samples, 0, part.from, part.to);
    }
    return samples;
}

struct Case {
    const char* name;
    std::vector<Part> first;
    std::vector<Part> second;
    std::int64_t lost;
    std::int64_t inserted;
    std::int64_t repeated;
    std::int64_t outOfOrder;
    std::int64_t notAsWritten;
};

TEST(SinkRecording, ASongCountsAsHeardWholeOnlyAsOneStretchInOrder) {
    const Case cases[] = {
        {"whole",
         {silence(300), song(0, SongFrames), silence(300)},
         {song(0, SongFrames), silence(50)},
         0,
         0,
         0,
         0,
         0},
        // The lost block is in the other recorder.
        {"whole, a block lost by one recorder",
         {silence(300), song(0, 5000), song(6024, SongFrames)},
         {silence(10), song(0, SongFrames)},
         0,
         0,
         0,
         0,
         0},
        {"a refill that renders 500 frames again after a flush",
         {silence(300), song(0, 8000), song(7500, SongFrames)},
         {song(0, 8000), song(7500, SongFrames)},
         0,
         0,
         500,
         0,
         500},
        {"two halves swapped",
         {silence(300), song(10000, SongFrames), song(0, 10000)},
         {song(10000, SongFrames), song(0, 10000)},
         0,
         0,
         0,
         10000,
         10000},
        {"a lost start", {silence(300), song(700, SongFrames)}, {song(700, SongFrames)}, 0, 0, 0, 0, 700},
        {"a gap of silence",
         {song(0, 9000), silence(441), song(9000, SongFrames)},
         {song(0, 9000), silence(441), song(9000, SongFrames)},
         0,
         441,
         0,
         0,
         441},
        {"frames skipped",
         {song(0, 9000), song(9800, SongFrames)},
         {song(0, 9000), song(9800, SongFrames)},
         800,
         0,
         0,
         0,
         800},
        {"a lost end", {song(0, SongFrames - 64), silence(300)}, {song(0, SongFrames - 64)}, 0, 0, 0, 0, 64},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Hearing hearing = hear({recording(test.first), recording(test.second)}, true);
        ASSERT_EQ(hearing.songs.size(), 1u);
        const HeardSong& heard = hearing.songs[0];
        ASSERT_TRUE(heard.found);
        EXPECT_EQ(heard.lostFrames, test.lost) << describe(heard);
        EXPECT_EQ(heard.insertedFrames, test.inserted) << describe(heard);
        EXPECT_EQ(heard.repeatedFrames, test.repeated) << describe(heard);
        EXPECT_EQ(heard.outOfOrderFrames, test.outOfOrder) << describe(heard);
        EXPECT_EQ(heard.framesNotAsWritten(SongFrames), test.notAsWritten) << describe(heard);
    }
}

// The one symptom of the machine a real-server test plays again for: PipeWire ran a cycle without the
// stream, a silence of at most one quantum with the song going on from the very next frame. A break that
// loses, repeats or outlasts a quantum is no such cycle.
TEST(SinkRecording, OnlyASilenceOfACycleWithNothingLostIsALateCycle) {
    struct Break {
        const char* name;
        std::vector<Part> parts;
        std::size_t lateCycles;
    };
    const Break breaks[] = {
        {"none", {song(0, SongFrames)}, 0},
        {"a cycle run late", {song(0, 9000), silence(PipeWireMaxQuantumFrames), song(9000, SongFrames)}, 1},
        {"two cycles run late apart",
         {song(0, 5000), silence(1024), song(5000, 12000), silence(2048), song(12000, SongFrames)},
         2},
        {"longer than a quantum",
         {song(0, 9000), silence(PipeWireMaxQuantumFrames + 1), song(9000, SongFrames)},
         0},
        {"frames lost with the silence", {song(0, 9000), silence(1024), song(9100, SongFrames)}, 0},
        {"frames heard again after it", {song(0, 9000), silence(1024), song(8500, SongFrames)}, 0},
    };
    for (const Break& test : breaks) {
        SCOPED_TRACE(test.name);
        std::vector<HeardStretch> stretches = counterStretches(recording(test.parts));
        EXPECT_EQ(lateCycleBreaks(stretches), test.lateCycles);
    }
}

} // namespace
