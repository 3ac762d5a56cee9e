#include "media/timeline/audio_source.h"
#include "media/timeline/lane_timeline.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr std::size_t Fade = 16;
constexpr std::size_t History = 4096;

// Frame n of source k reads k * 100000 + n + 1 on both channels, so that every frame tells whose and which
// it is; `ready` frames at most are ready at a time.
class CounterSource : public AudioSource {
public:
    CounterSource(int song, std::int64_t frames) : m_song(song), m_frames(frames) {}

    std::size_t read(float* samples, std::size_t frames) noexcept override {
        ++reads;
        const auto count =
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(frames), ready()));
        for (std::size_t i = 0; i < count; ++i)
            samples[2 * i] = samples[2 * i + 1] = value(m_next + static_cast<std::int64_t>(i));
        m_next += static_cast<std::int64_t>(count);
        return count;
    }
    bool exhausted() const noexcept override { return m_next == m_frames; }

    float value(std::int64_t frame) const { return static_cast<float>(m_song * 100000 + frame + 1); }
    std::int64_t ready() const { return std::min(m_frames, readyUntil) - m_next; }

    std::int64_t readyUntil = INT64_MAX;
    int reads = 0;

private:
    int m_song;
    std::int64_t m_frames;
    std::int64_t m_next = 0;
};

class EndRecorder : public AudioLane::Listener {
public:
    void playEnded(std::uint64_t id) noexcept override { ended.push_back(id); }
    void lost(const std::string&) override {}
    std::vector<std::uint64_t> ended;
};

// A stream that plays at once what is rendered for it: the left channel of every frame.
struct Stream {
    LaneTimeline timeline{History, Fade};
    EndRecorder listener;
    std::vector<float> heard;

    void run(std::int64_t frames, std::size_t chunk) {
        std::vector<float> buffer(chunk * 2);
        for (std::int64_t done = 0; done < frames; done += static_cast<std::int64_t>(chunk)) {
            timeline.render(buffer.data(), chunk);
            for (std::size_t i = 0; i < chunk; ++i)
                heard.push_back(buffer[2 * i]);
            timeline.advancePlayPoint(timeline.written(), listener);
        }
    }
};

// Where the frames of `source` are in what was heard: the first and the one after the last.
std::pair<std::int64_t, std::int64_t> placeOf(const std::vector<float>& heard, const CounterSource& source,
                                              std::int64_t frames) {
    std::int64_t first = -1;
    for (std::size_t i = 0; i < heard.size(); ++i)
        if (heard[i] == source.value(0))
            first = static_cast<std::int64_t>(i);
    if (first < 0)
        return {-1, -1};
    for (std::int64_t n = 0; n < frames; ++n)
        if (heard[static_cast<std::size_t>(first + n)] != source.value(n))
            return {first, first + n};
    return {first, first + frames};
}

TEST(LaneTimeline, APlayIsHeardWholeAndEndsOnceItsLastFrameIsHeard) {
    for (const std::size_t chunk : {1u, 7u, 256u, 1000u, 1500u}) {
        SCOPED_TRACE(chunk);
        Stream stream;
        CounterSource song(1, 1000);
        stream.timeline.play(song, 1, false);
        stream.run(999, chunk);
        if (stream.heard.size() < 1000) {
            EXPECT_TRUE(stream.listener.ended.empty());
        }
        stream.run(1500, chunk);
        EXPECT_EQ(placeOf(stream.heard, song, 1000), std::make_pair(std::int64_t{0}, std::int64_t{1000}));
        EXPECT_EQ(stream.listener.ended, std::vector<std::uint64_t>{1});
        EXPECT_EQ(stream.timeline.framesHeard(1), 0) << "an ended play is no longer held";
        EXPECT_TRUE(stream.timeline.empty());
    }
}

TEST(LaneTimeline, AQueuedPlayFollowsAfterExactlyItsGap) {
    for (const std::int64_t gap : {0, 1, 441, 22050})
        for (const std::size_t chunk : {64u, 1024u, 4096u}) {
            SCOPED_TRACE(testing::Message() << "gap " << gap << ", chunk " << chunk);
            Stream stream;
            CounterSource first(1, 700);
            CounterSource second(2, 300);
            stream.timeline.play(first, 1, false);
            ASSERT_TRUE(stream.timeline.queue(second, 2, gap));
            stream.run(700 + gap + 300 + 4096, chunk);
            const auto one = placeOf(stream.heard, first, 700);
            const auto two = placeOf(stream.heard, second, 300);
            EXPECT_EQ(one.second - one.first, 700);
            EXPECT_EQ(two.second - two.first, 300);
            EXPECT_EQ(two.first - one.second, gap);
            for (std::int64_t i = one.second; i < two.first; ++i)
                ASSERT_EQ(stream.heard[static_cast<std::size_t>(i)], 0.0f);
            EXPECT_EQ(stream.listener.ended, (std::vector<std::uint64_t>{1, 2}));
        }
}

TEST(LaneTimeline, AQueuedPlayIsReplacedUntilItIsPlaced) {
    Stream stream;
    CounterSource first(1, 1000);
    CounterSource dropped(2, 100);
    CounterSource second(3, 100);
    CounterSource late(4, 100);
    stream.timeline.play(first, 1, false);
    ASSERT_TRUE(stream.timeline.queue(dropped, 2, 10));
    stream.run(512, 256);
    ASSERT_TRUE(stream.timeline.queue(second, 3, 20));
    // The first play's end is rendered, not yet heard: its successor is placed.
    std::vector<float> ahead(2 * 512);
    stream.timeline.render(ahead.data(), 512);
    EXPECT_FALSE(stream.timeline.queue(late, 4, 0));
    stream.timeline.rewind(512);
    stream.run(1536, 256);
    EXPECT_EQ(placeOf(stream.heard, dropped, 100).first, -1);
    EXPECT_EQ(placeOf(stream.heard, late, 100).first, -1);
    EXPECT_EQ(placeOf(stream.heard, second, 100).first, 1000 + 20);
    EXPECT_EQ(dropped.reads, 0);
    EXPECT_EQ(late.reads, 0);
}

// A queued play moves to another gap with its own source, also once placed, while its new place is still
// ahead of the write point; a place written already is refused, and the play stays where it was.
TEST(LaneTimeline, AQueuedPlayMovesWhileItsNewPlaceIsAheadOfTheWritePoint) {
    Stream stream;
    CounterSource first(1, 1000);
    CounterSource second(2, 100);
    stream.timeline.play(first, 1, false);
    ASSERT_TRUE(stream.timeline.queue(second, 2, 500));
    stream.run(512, 256);
    EXPECT_TRUE(stream.timeline.move(2, 300)) << "not placed yet";
    // The first play's end is rendered, and the stream holds up to frame 1112.
    std::vector<float> ahead(2 * 600);
    stream.timeline.render(ahead.data(), 600);
    EXPECT_FALSE(stream.timeline.move(2, 50)) << "frame 1050 is out already";
    EXPECT_TRUE(stream.timeline.move(2, 200));
    EXPECT_FALSE(stream.timeline.move(3, 200)) << "no such play";
    stream.timeline.rewind(512);
    stream.run(1024, 256);
    EXPECT_EQ(placeOf(stream.heard, second, 100).first, 1000 + 200);
}

TEST(LaneTimeline, WithNothingPlayingAQueuedPlayFollowsTheLastEndOrStartsAtOnce) {
    Stream stream;
    CounterSource first(1, 100);
    CounterSource soon(2, 100);
    CounterSource late(3, 100);
    stream.timeline.play(first, 1, false);
    stream.run(128, 64); // the first play ended with frame 100; the stream is at 128
    ASSERT_TRUE(stream.timeline.queue(soon, 2, 300));
    stream.run(1024, 64);
    EXPECT_EQ(placeOf(stream.heard, soon, 100).first, 400);
    ASSERT_TRUE(stream.timeline.queue(late, 3, 10));
    stream.run(256, 64);
    EXPECT_EQ(placeOf(stream.heard, late, 100).first, 128 + 1024);
}

TEST(LaneTimeline, StopFadesOutFromTheWritePointAndReadsTheSourceNoMore) {
    Stream stream;
    CounterSource song(1, 10000);
    stream.timeline.play(song, 1, false);
    stream.run(256, 64);
    stream.timeline.stop(1);
    const int readsAtStop = song.reads;
    stream.run(256, 64);
    EXPECT_EQ(song.reads, readsAtStop);
    for (std::size_t i = 0; i < Fade; ++i) {
        const float expected = song.value(256 + static_cast<std::int64_t>(i)) *
                               (1.0f - static_cast<float>(i) / static_cast<float>(Fade));
        EXPECT_FLOAT_EQ(stream.heard[256 + i], expected) << i;
    }
    for (std::size_t i = 256 + Fade; i < stream.heard.size(); ++i)
        ASSERT_EQ(stream.heard[i], 0.0f) << i;
    EXPECT_TRUE(stream.listener.ended.empty()) << "a stopped play gives no end";
    EXPECT_TRUE(stream.timeline.empty());
    EXPECT_FALSE(stream.timeline.hasSoundAhead());
}

// What was written for a device that is gone is never heard: after a clear nothing is held beyond the play
// point, so that the next device is filled as deep as a new one.
TEST(LaneTimeline, AClearLeavesNothingWrittenAheadOfThePlayPoint) {
    Stream stream;
    CounterSource song(1, 10000);
    stream.timeline.play(song, 1, false);
    std::vector<float> buffer(2 * 1000);
    stream.timeline.render(buffer.data(), 1000);
    stream.timeline.advancePlayPoint(200, stream.listener);
    stream.timeline.clear();
    EXPECT_EQ(stream.timeline.playPoint(), stream.timeline.written());
    EXPECT_TRUE(stream.timeline.empty());
    EXPECT_TRUE(stream.listener.ended.empty());
}

TEST(LaneTimeline, PauseHoldsAfterAFadeAndResumeGoesOnFromThereWithAFadeIn) {
    Stream stream;
    CounterSource song(1, 10000);
    stream.timeline.play(song, 1, false);
    stream.run(300, 100);
    stream.timeline.setPaused(1, true);
    stream.run(500, 100);
    EXPECT_EQ(stream.timeline.framesHeard(1), 300 + static_cast<std::int64_t>(Fade));
    EXPECT_FALSE(stream.timeline.hasSoundAhead());
    for (std::size_t i = 300 + Fade; i < 800; ++i)
        ASSERT_EQ(stream.heard[i], 0.0f) << i;
    stream.timeline.setPaused(1, false);
    stream.run(100, 100);
    for (std::size_t i = 0; i < 100; ++i) {
        const float level = i < Fade ? static_cast<float>(i) / static_cast<float>(Fade) : 1.0f;
        EXPECT_FLOAT_EQ(stream.heard[800 + i], song.value(300 + static_cast<std::int64_t>(Fade + i)) * level)
            << i;
    }
    EXPECT_EQ(stream.timeline.framesHeard(1), 300 + static_cast<std::int64_t>(Fade) + 100);
}

TEST(LaneTimeline, APlayFadesInOnlyWhenAsked) {
    for (const bool fadeIn : {false, true}) {
        Stream stream;
        CounterSource song(1, 1000);
        stream.timeline.play(song, 1, fadeIn);
        stream.run(64, 64);
        EXPECT_EQ(stream.heard[0], fadeIn ? 0.0f : song.value(0));
        EXPECT_EQ(stream.heard[Fade], song.value(Fade));
    }
}

// A stream that drops what it holds beyond its play point, now and then and before every command (as a
// server's flush does), is given the same sound again.
TEST(LaneTimeline, ARewindRendersTheSameSoundAgain) {
    constexpr std::int64_t PauseAt = 1280;
    constexpr std::int64_t ResumeAt = 1800;
    const auto playList = [](int rewindEvery, std::int64_t lag) {
        LaneTimeline timeline(History, Fade);
        EndRecorder listener;
        CounterSource first(1, 3000);
        CounterSource second(2, 2000);
        std::vector<float> stream;
        timeline.play(first, 1, false);
        timeline.queue(second, 2, 500);
        std::vector<float> buffer(2 * 128);
        const auto dropFrom = [&](std::int64_t frame) {
            timeline.rewind(frame);
            stream.resize(static_cast<std::size_t>(frame));
        };
        std::vector<std::int64_t> commands{PauseAt, ResumeAt};
        for (int step = 1; stream.size() < 9000; ++step) {
            timeline.render(buffer.data(), 128);
            for (std::size_t i = 0; i < 128; ++i)
                stream.push_back(buffer[2 * i]);
            const std::int64_t command = commands.empty() ? INT64_MAX : commands.front();
            const std::int64_t playPoint = std::max<std::int64_t>(timeline.written() - lag, 0);
            timeline.advancePlayPoint(std::min(playPoint, command), listener);
            if (timeline.playPoint() == command) {
                dropFrom(command);
                timeline.setPaused(1, command == PauseAt);
                commands.erase(commands.begin());
            } else if (rewindEvery > 0 && step % rewindEvery == 0) {
                dropFrom(timeline.playPoint());
            }
        }
        stream.resize(9000);
        return std::make_pair(stream, listener.ended);
    };
    const auto reference = playList(0, 0);
    for (const auto& [every, lag] : {std::pair{1, 0}, {2, 200}, {3, 100}, {10, 1000}}) {
        SCOPED_TRACE(testing::Message() << "every " << every << ", lag " << lag);
        const auto rewound = playList(every, lag);
        EXPECT_EQ(rewound.first, reference.first);
        EXPECT_EQ(rewound.second, reference.second);
    }
    EXPECT_EQ(reference.second, (std::vector<std::uint64_t>{1, 2}));
}

TEST(LaneTimeline, ASourceNotReadyIsASilenceThatDelaysTheRest) {
    Stream stream;
    CounterSource song(1, 1000);
    song.readyUntil = 100;
    stream.timeline.play(song, 1, false);
    stream.run(256, 128);
    song.readyUntil = INT64_MAX;
    stream.run(2048, 128);
    EXPECT_EQ(placeOf(stream.heard, song, 100), std::make_pair(std::int64_t{0}, std::int64_t{100}));
    EXPECT_EQ(stream.heard[256], song.value(100));
    EXPECT_EQ(stream.listener.ended, std::vector<std::uint64_t>{1});
}

// The stream's owner renders ahead of what has been heard: frames written but not played yet.
void renderAhead(LaneTimeline& timeline, std::size_t frames) {
    std::vector<float> out(2 * frames);
    timeline.render(out.data(), frames);
}

// A stream with song 1 of 1000 frames and song 2 of 300 at hand.
struct TwoSongs {
    Stream stream;
    CounterSource one{1, 1000};
    CounterSource two{2, 300};
};

// What was done on the stream with the two songs.
using Scene = void (*)(Stream&, CounterSource& one, CounterSource& two);

// Rendered up to frame 2048 and not heard yet: song 1 from frame 0, song 2 queued 200 frames after its end.
void queuedAfterAGap(Stream& stream, CounterSource& one, CounterSource& two) {
    stream.timeline.play(one, 1, false);
    stream.timeline.queue(two, 2, 200);
    renderAhead(stream.timeline, 2048);
}
// Song 1 paused at its frame 300, and `heldFrames` rendered after that: it holds after the fade.
void playPausedAt300(Stream& stream, CounterSource& one, std::size_t heldFrames) {
    stream.timeline.play(one, 1, false);
    renderAhead(stream.timeline, 300);
    stream.timeline.setPaused(1, true);
    renderAhead(stream.timeline, heldFrames);
}
void pausedAt300(Stream& stream, CounterSource& one, CounterSource&) {
    playPausedAt300(stream, one, 1748);
}
// The same, resumed at lane frame 800: song 1 goes on from its frame 316 and ends at lane frame 1484.
void resumedAt800(Stream& stream, CounterSource& one, CounterSource&) {
    playPausedAt300(stream, one, 500);
    stream.timeline.setPaused(1, false);
    renderAhead(stream.timeline, 1248);
}
// Song 1 cut at lane frame 256 by a play of song 2, which starts there.
void cutAt256(Stream& stream, CounterSource& one, CounterSource& two) {
    stream.timeline.play(one, 1, false);
    renderAhead(stream.timeline, 256);
    stream.timeline.stop(1);
    stream.timeline.play(two, 2, false);
    renderAhead(stream.timeline, 1792);
}
// Song 1 with 100 frames decoded until lane frame 256: silence between, then the rest of it.
void decodedLate(Stream& stream, CounterSource& one, CounterSource&) {
    one.readyUntil = 100;
    stream.timeline.play(one, 1, false);
    renderAhead(stream.timeline, 256);
    one.readyUntil = INT64_MAX;
    renderAhead(stream.timeline, 1792);
}

// The frames of a play heard once the stream has played up to `point`: asked while the play point is still
// at `from` (a frame before the play point counts as the play point), and once it is there, where a play
// that ended or whose fade is heard is no longer held.
struct HeardCase {
    const char* name;
    Scene scene;
    std::int64_t from;
    std::int64_t point;
    std::uint64_t id;
    std::int64_t ahead;
    std::int64_t there;
};
const HeardCase heardCases[] = {
    {"inside a play", queuedAfterAGap, 0, 500, 1, 500, 500},
    {"at a play's last frame", queuedAfterAGap, 300, 999, 1, 999, 999},
    {"at a play's end", queuedAfterAGap, 500, 1000, 1, 1000, 0},
    {"before the play point", queuedAfterAGap, 800, 500, 1, 800, 800},
    {"the queued play in the gap", queuedAfterAGap, 0, 1100, 2, 0, 0},
    {"the queued play at its first frame", queuedAfterAGap, 1000, 1200, 2, 0, 0},
    {"inside the queued play", queuedAfterAGap, 1100, 1250, 2, 50, 50},
    {"across the gap into the queued play", queuedAfterAGap, 900, 1250, 2, 50, 50},
    {"at the queued play's end", queuedAfterAGap, 1250, 1500, 2, 300, 0},
    {"inside a pause's fade", pausedAt300, 0, 310, 1, 310, 310},
    {"after a pause's fade", pausedAt300, 0, 800, 1, 316, 316},
    {"during a pause", pausedAt300, 500, 2000, 1, 316, 316},
    {"after a resume", resumedAt800, 0, 900, 1, 416, 416},
    {"from a pause to after its resume", resumedAt800, 400, 900, 1, 416, 416},
    {"at the end of a resumed play", resumedAt800, 0, 1484, 1, 1000, 0},
    {"inside a cut's fade", cutAt256, 0, 260, 1, 260, 260},
    {"after a cut's fade", cutAt256, 0, 300, 1, 256 + static_cast<std::int64_t>(Fade), 0},
    {"the play after a cut", cutAt256, 0, 260, 2, 4, 4},
    {"well into the play after a cut", cutAt256, 100, 500, 2, 244, 244},
    {"in the silence of a source behind", decodedLate, 0, 200, 1, 100, 100},
    {"after the silence of a source behind", decodedLate, 50, 300, 1, 144, 144},
};

TEST(LaneTimeline, FramesHeardFollowThePlayPoint) {
    for (const HeardCase& test : heardCases) {
        SCOPED_TRACE(test.name);
        TwoSongs songs;
        test.scene(songs.stream, songs.one, songs.two);
        LaneTimeline& timeline = songs.stream.timeline;
        timeline.advancePlayPoint(test.from, songs.stream.listener);
        EXPECT_EQ(timeline.framesHeard(test.id, test.point), test.ahead);
        timeline.advancePlayPoint(test.point, songs.stream.listener);
        EXPECT_EQ(timeline.framesHeard(test.id), test.there);
    }
}

// A play that the stream holds but has not played yet, cut and then dropped from the stream with what it
// holds beyond its play point (a cue taken back during the last frames of the song before it, or right after
// that song ended), leaves nothing of itself to hear.
TEST(LaneTimeline, APlayCutBeforeAnyOfItWasHeardIsNotHeardAfterTheRewind) {
    for (const std::int64_t playPoint : {900, 1100}) {
        SCOPED_TRACE(playPoint < 1000 ? "queued" : "following the end");
        TwoSongs songs;
        Stream& stream = songs.stream;
        queuedAfterAGap(stream, songs.one, songs.two);
        stream.timeline.advancePlayPoint(playPoint, stream.listener);
        stream.timeline.stop(2);
        stream.timeline.rewind(playPoint);
        stream.run(1024, 256);
        const auto afterTheEnd = stream.heard.begin() + std::max<std::int64_t>(1000 - playPoint, 0);
        EXPECT_EQ(std::count_if(afterTheEnd, stream.heard.end(), [](float sample) { return sample != 0.0f; }),
                  0);
        EXPECT_EQ(stream.timeline.framesHeard(2), 0);
        EXPECT_TRUE(stream.timeline.empty());
    }
}

// What the lane is asked after: how much of songs 1 (1000 frames) and 2 (300) has been decoded, whether song
// 1 plays and song 2 is queued after it (`gap` not negative; after song 1 was heard to its end for
// QueuedOnceHeard), how many frames the stream rendered ahead, and what came then.
enum class Then { Nothing, Pause, RewindTo900AndPause, CutByTwo, QueuedOnceHeard };
struct ReadyCase {
    const char* name;
    bool plays;
    std::int64_t oneDecoded;
    std::int64_t twoDecoded;
    std::int64_t gap;
    std::size_t rendered;
    Then then;
    // Of the next 256 frames.
    std::size_t ready;
};
constexpr std::int64_t All = INT64_MAX;
constexpr std::int64_t Alone = -1;
const ReadyCase readyCases[] = {
    {"nothing plays", false, All, All, Alone, 0, Then::Nothing, 256},
    {"a play decoded ahead", true, All, All, Alone, 0, Then::Nothing, 256},
    {"a play decoding behind", true, 100, All, Alone, 0, Then::Nothing, 100},
    {"a play decoding behind after some frames rendered", true, 100, All, Alone, 64, Then::Nothing, 36},
    {"a play near its end", true, All, All, Alone, 900, Then::Nothing, 256},
    {"a pause, which needs only its fade", true, 300 + static_cast<std::int64_t>(Fade), All, Alone, 300,
     Then::Pause, 256},
    {"a queued play behind a pause", true, All, 0, 0, 300, Then::Pause, 256},
    {"a queued play behind a pause of a song read to its end", true, All, 0, 0, 1024,
     Then::RewindTo900AndPause, 256},
    {"a queued play after a pause in the last frames, within its fade", true, All, 0, 0, 990, Then::Pause,
     10},
    {"a queued play decoding behind, the end before it rendered", true, All, 10, 50, 1024, Then::Nothing,
     26 + 10},
    {"a queued play decoding behind, the end before it to come", true, All, 10, 50, 900, Then::Nothing,
     150 + 10},
    {"a play decoding behind after the last end and its gap", true, All, 10, 100, 1024, Then::QueuedOnceHeard,
     76 + 10},
    {"a play decoding behind after a cut", true, All, 40, Alone, 256, Then::CutByTwo, 40},
};

TEST(LaneTimeline, ReadyFramesStopWhereASoundingPlayRunsShort) {
    for (const ReadyCase& test : readyCases) {
        SCOPED_TRACE(test.name);
        TwoSongs songs;
        Stream& stream = songs.stream;
        CounterSource& one = songs.one;
        CounterSource& two = songs.two;
        one.readyUntil = test.oneDecoded;
        two.readyUntil = test.twoDecoded;
        if (test.plays)
            stream.timeline.play(one, 1, false);
        if (test.gap >= 0 && test.then != Then::QueuedOnceHeard)
            stream.timeline.queue(two, 2, test.gap);
        if (test.then == Then::QueuedOnceHeard)
            stream.run(static_cast<std::int64_t>(test.rendered), 256);
        else
            renderAhead(stream.timeline, test.rendered);
        switch (test.then) {
        case Then::Nothing:
            break;
        case Then::RewindTo900AndPause:
            stream.timeline.rewind(900);
            [[fallthrough]];
        case Then::Pause:
            stream.timeline.setPaused(1, true);
            break;
        case Then::CutByTwo:
            stream.timeline.stop(1);
            stream.timeline.play(two, 2, false);
            break;
        case Then::QueuedOnceHeard:
            stream.timeline.queue(two, 2, test.gap);
            break;
        }
        EXPECT_EQ(stream.timeline.readyFrames(256), test.ready);
    }
}

} // namespace

// Commands given while the stream holds sound ahead of its play point, then a rewind to that point (as a
// cut that waited for the following sound does): each takes effect there, not where the write point was. A
// stop fades the song out from the rewound frame and the play after it starts there; a pause fades out
// there and holds the frame after its fade.
TEST(LaneTimeline, ARewindMovesTheCommandsCutBackToIt) {
    constexpr std::int64_t Ahead = 2048;
    constexpr std::int64_t PlayPoint = 512;
    for (const bool seek : {true, false}) {
        SCOPED_TRACE(seek ? "stop and play" : "pause");
        LaneTimeline timeline(History, Fade);
        EndRecorder listener;
        CounterSource song(1, 10000);
        CounterSource moved(2, 10000);
        timeline.play(song, 1, false);
        std::vector<float> out(2 * Ahead);
        timeline.render(out.data(), Ahead);
        timeline.advancePlayPoint(PlayPoint, listener);
        if (seek) {
            timeline.stop(1);
            timeline.play(moved, 2, false);
        } else {
            timeline.setPaused(1, true);
        }
        timeline.rewind(PlayPoint);
        timeline.render(out.data(), Ahead);
        for (std::int64_t i = 1; i < static_cast<std::int64_t>(Fade); ++i) {
            const float cut = out[2 * i] - (seek ? moved.value(i) : 0.0f);
            EXPECT_GT(cut, 0.0f) << i;
            EXPECT_LT(cut, song.value(PlayPoint + i)) << i;
        }
        EXPECT_EQ(out[2 * Fade], seek ? moved.value(Fade) : 0.0f);
        timeline.advancePlayPoint(PlayPoint + Ahead, listener);
        EXPECT_EQ(timeline.framesHeard(seek ? 2 : 1),
                  seek ? Ahead : PlayPoint + static_cast<std::int64_t>(Fade));
    }
}

// The next song taken back after the stream holds its start (its row deleted or replaced late), or a next
// song queued after the stream holds silence where it belongs: the command changes nothing before that
// place, so the stream is rewound there, not to its play point, and the song queued follows the current
// one's last frame as exactly as it would have; nothing of a taken-back song sounds, not even a fade. A
// command on the current play takes effect at once.
TEST(LaneTimeline, ALateCueChangesOnlyWhatFollowsItsPlace) {
    constexpr std::int64_t Ahead = 2048;
    constexpr std::int64_t First = 1000;
    for (const bool takenBack : {true, false}) {
        SCOPED_TRACE(takenBack ? "the cued song taken back" : "queued after its place was rendered");
        LaneTimeline timeline(History, Fade);
        EndRecorder listener;
        CounterSource song(1, First);
        CounterSource cued(2, 5000);
        CounterSource instead(3, 5000);
        timeline.play(song, 1, false);
        EXPECT_EQ(timeline.changedFrom(), INT64_MIN);
        timeline.rewind(0);
        if (takenBack)
            timeline.queue(cued, 2, 0);
        std::vector<float> out(2 * Ahead);
        timeline.render(out.data(), Ahead);
        timeline.advancePlayPoint(512, listener);
        EXPECT_EQ(timeline.changedFrom(), INT64_MAX) << "nothing changed since the rewind";
        if (takenBack) {
            timeline.stop(2);
            EXPECT_EQ(timeline.changedFrom(), First);
        }
        timeline.queue(instead, 3, 0);
        ASSERT_EQ(timeline.changedFrom(), First);
        timeline.rewind(timeline.changedFrom());
        timeline.render(out.data(), Ahead);
        for (std::int64_t i = 0; i < Ahead; ++i)
            ASSERT_EQ(out[2 * i], instead.value(i)) << i;
        EXPECT_EQ(timeline.changedFrom(), INT64_MAX) << "the rewind took the change";
        timeline.advancePlayPoint(First + 10, listener);
        EXPECT_EQ(listener.ended, std::vector<std::uint64_t>{1});
        timeline.stop(3);
        EXPECT_EQ(timeline.changedFrom(), INT64_MIN);
    }
}
