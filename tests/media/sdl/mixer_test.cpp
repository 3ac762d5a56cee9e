#include "media/sdl/mixer.h"
#include "media/timeline/lane_timeline.h"
#include "support/counter_source.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr std::size_t Fade = 32;

// A lane as the SDL output makes one: nothing is held beyond one buffer.
struct Lane {
    LaneTimeline timeline{256, Fade};
    LaneRecorder recorder;
};

// The device stream as the callback hands it out, buffer by buffer, the first channel of each frame kept.
struct Stream {
    explicit Stream(int reserved) { mixer.reserve(reserved); }
    void add(Lane& lane) { mixer.add(lane.timeline, lane.recorder); }
    // `buffers` buffers of `frames` frames; returns whether any lane sounded.
    bool run(int buffers, int frames) {
        std::vector<float> buffer(static_cast<std::size_t>(frames) * 2, 7.0f);
        bool sounded = false;
        for (int i = 0; i < buffers; ++i) {
            sounded |= mixer.mix(buffer.data(), frames);
            for (int frame = 0; frame < frames; ++frame)
                heard.push_back(buffer[static_cast<std::size_t>(frame) * 2]);
        }
        return sounded;
    }
    std::int64_t count(float value) const { return std::count(heard.begin(), heard.end(), value); }

    Mixer mixer;
    std::vector<float> heard;
};

// The lanes' sounds add up frame by frame, also where a buffer is longer than the mixer's room and is
// mixed in parts; each play's end is told once, in the buffer that hands out its last frame.
TEST(Mixer, LanesAddUpAndEachEndIsToldOnceWhenItsLastFrameIsHandedOut) {
    struct Case {
        const char* name;
        int reserved;
        int buffer;
    };
    const Case cases[] = {{"buffers as reserved", 256, 256}, {"buffers mixed in parts", 100, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream(c.reserved);
        Lane first;
        Lane second;
        stream.add(first);
        stream.add(second);
        CounterSource longer(1000, 1.0f);
        CounterSource shorter(300, 4096.0f);
        first.timeline.play(longer, 1, false);
        second.timeline.play(shorter, 2, false);
        stream.run(1, c.buffer);
        EXPECT_TRUE(first.recorder.ended().empty());
        stream.run(1, c.buffer);
        EXPECT_EQ(second.recorder.ended(), std::vector<std::uint64_t>{2}) << "300 frames handed out by 512";
        EXPECT_TRUE(first.recorder.ended().empty());
        stream.run(4, c.buffer);
        EXPECT_EQ(first.recorder.ended(), std::vector<std::uint64_t>{1});
        EXPECT_EQ(second.recorder.ended(), std::vector<std::uint64_t>{2});
        ASSERT_EQ(stream.heard.size(), 6u * static_cast<std::size_t>(c.buffer));
        for (std::int64_t frame = 0; frame < 1000; ++frame) {
            const float expected = longer.value(frame) + (frame < 300 ? shorter.value(frame) : 0.0f);
            ASSERT_EQ(stream.heard[static_cast<std::size_t>(frame)], expected) << "frame " << frame;
        }
        EXPECT_EQ(stream.count(0.0f), static_cast<std::int64_t>(stream.heard.size()) - 1000)
            << "silence after, over what the buffer held before";
    }
}

// A play queued after another follows its last frame after exactly the gap, wherever the buffers fall.
TEST(Mixer, AQueuedPlayFollowsAfterExactlyTheGap) {
    for (const std::int64_t gap : {0, 1, 255, 256, 257, 22050}) {
        SCOPED_TRACE(gap);
        Stream stream(256);
        Lane lane;
        stream.add(lane);
        CounterSource song(700, 1.0f);
        CounterSource next(300, 2048.0f);
        lane.timeline.play(song, 1, false);
        stream.run(1, 256);
        ASSERT_TRUE(lane.timeline.queue(next, 2, gap));
        stream.run(static_cast<int>((1000 + gap) / 256 + 2), 256);
        EXPECT_EQ(lane.recorder.ended(), (std::vector<std::uint64_t>{1, 2}));
        EXPECT_EQ(stream.heard[699], song.value(699));
        EXPECT_EQ(stream.heard[static_cast<std::size_t>(700 + gap)], next.value(0));
        EXPECT_EQ(std::count(stream.heard.begin() + 700, stream.heard.begin() + 700 + gap, 0.0f), gap);
    }
}

// A paused lane is silent and keeps the output from nothing; a removed lane is mixed no more; a loss drops
// the plays and names the listeners of the lanes that held any.
TEST(Mixer, PausedRemovedAndLostLanes) {
    Stream stream(256);
    Lane playing;
    Lane paused;
    Lane idle;
    stream.add(playing);
    stream.add(paused);
    stream.add(idle);
    CounterSource first(100000, 1.0f);
    CounterSource second(100000, 1.0f);
    playing.timeline.play(first, 1, false);
    paused.timeline.play(second, 2, false);
    paused.timeline.setPaused(2, true);
    stream.run(2, 256);
    EXPECT_TRUE(stream.mixer.hasSoundAhead());
    playing.timeline.setPaused(1, true);
    stream.run(1, 256);
    EXPECT_FALSE(stream.mixer.hasSoundAhead()) << "both paused once the fade is out";
    EXPECT_FALSE(stream.run(1, 256));
    playing.timeline.setPaused(1, false);
    EXPECT_TRUE(stream.mixer.hasSoundAhead());

    stream.mixer.remove(playing.timeline);
    EXPECT_FALSE(stream.run(1, 256)) << "the removed lane is not mixed";
    stream.add(playing);
    const std::vector<AudioLane::Listener*> told = stream.mixer.loseAll();
    EXPECT_EQ(told, (std::vector<AudioLane::Listener*>{&paused.recorder, &playing.recorder}));
    EXPECT_TRUE(playing.timeline.empty());
    EXPECT_TRUE(paused.timeline.empty());
    EXPECT_FALSE(stream.run(1, 256));
    EXPECT_TRUE(playing.recorder.ended().empty());
}

} // namespace
