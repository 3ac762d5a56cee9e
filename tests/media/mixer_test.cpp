#include "media/audio_source.h"
#include "media/mixer.h"
#include "media/sdl_conversion.h"
#include "media/sdl_voice.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A sound of `frames` frames in the mix format, each sample `value`, of which the first `ready` frames can
// be read so far.
class ConstantSource : public AudioSource {
public:
    ConstantSource(std::int64_t frames, float value) : m_frames(frames), m_ready(frames), m_value(value) {}
    int channels() const override { return MixChannels; }
    int sampleRate() const override { return MixRate; }
    std::size_t read(float* samples, std::size_t frames) noexcept override {
        const auto got = static_cast<std::size_t>(std::min<std::int64_t>(frames, m_ready - m_read));
        std::fill(samples, samples + got * MixChannels, m_value);
        m_read += static_cast<std::int64_t>(got);
        return got;
    }
    bool exhausted() const noexcept override { return m_read == m_frames; }
    void drained() noexcept override { ++drains; }
    void lost(const std::string&) override {}

    // Only the frames up to `frames` have been decoded.
    void readyUpTo(std::int64_t frames) { m_ready = frames; }
    int drains = 0;

private:
    std::int64_t m_frames;
    std::int64_t m_ready;
    std::int64_t m_read = 0;
    float m_value;
};

constexpr int Chunk = 256;

// The device stream as the callback hands it out, chunk by chunk, with the first channel of each frame kept.
struct Stream {
    Stream() { mixer.reserve(Chunk); }
    void run(int chunks) {
        std::vector<float> buffer(Chunk * MixChannels);
        for (int i = 0; i < chunks; ++i) {
            mixer.mix(buffer.data(), Chunk);
            for (int frame = 0; frame < Chunk; ++frame)
                frames.push_back(buffer[static_cast<std::size_t>(frame * MixChannels)]);
        }
    }
    void add(AudioSource& source, std::int64_t startFrame) {
        mixer.add(std::make_unique<SdlVoice>(source, startFrame));
        mixer.release(source);
    }
    // The device frames that hold `value`, as [first, end).
    std::pair<std::int64_t, std::int64_t> span(float value) const {
        const auto first = std::find(frames.begin(), frames.end(), value);
        const auto last = std::find(frames.rbegin(), frames.rend(), value);
        return {first - frames.begin(), frames.rend() - last};
    }
    std::int64_t count(float value) const { return std::count(frames.begin(), frames.end(), value); }

    Mixer mixer;
    std::vector<float> frames;
};

// A voice sounds from the frame it is placed at, wherever that falls in a buffer, and ends at the frame
// after its last one; a frame that is handed out already is never sounded into.
TEST(Mixer, AVoiceSoundsFromItsFrameOnOrFromTheFirstOneNotHandedOut) {
    struct Case {
        const char* name;
        std::int64_t startFrame;
        int chunksBefore; // handed out before the voice is added
        std::int64_t firstFrame;
    };
    const Case cases[] = {
        {"at once", 0, 0, 0},
        {"inside a later buffer", 1000, 0, 1000},
        {"inside the next buffer", 300, 1, 300},
        {"a frame that is gone", 100, 2, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream;
        ConstantSource source(777, 0.5f);
        stream.run(c.chunksBefore);
        stream.add(source, c.startFrame);
        stream.run(10);
        EXPECT_EQ(stream.span(0.5f), std::make_pair(c.firstFrame, c.firstFrame + 777));
        EXPECT_EQ(stream.count(0.5f), 777);
        EXPECT_EQ(source.drains, 1);
        const std::unique_ptr<SdlVoice> voice = stream.mixer.remove(source);
        ASSERT_TRUE(voice);
        EXPECT_TRUE(voice->drained());
        EXPECT_EQ(voice->endFrame(), c.firstFrame + 777);
    }
}

TEST(Mixer, HeldPausedAndLostVoicesTakeNothing) {
    Stream stream;
    ConstantSource held(1000, 0.25f);
    ConstantSource paused(1000, 0.5f);
    stream.mixer.add(std::make_unique<SdlVoice>(held, 0));
    stream.add(paused, 0);
    stream.mixer.setPaused(paused, true);
    EXPECT_TRUE(stream.mixer.busy());
    stream.run(2);
    EXPECT_EQ(stream.count(0), 512);

    stream.mixer.release(held);
    stream.mixer.setPaused(paused, false);
    stream.run(1);
    EXPECT_EQ(stream.count(0.75f), 256) << "both sound together from where they were";
    EXPECT_EQ(stream.mixer.loseAll().size(), 2u);
    EXPECT_FALSE(stream.mixer.busy());
    stream.run(1);
    EXPECT_EQ(stream.count(0), 512 + 256);
    stream.mixer.remove(held);
    stream.mixer.remove(paused);
}

// A voice whose decoder has not caught up is silent where its frames are missing, and only it: another
// voice sounds on, and the late one never starts before its frame.
TEST(Mixer, AVoiceNotReadyIsSilentAloneAndStartsNoEarlierThanItsFrame) {
    Stream stream;
    ConstantSource steady(2048, 0.25f);
    ConstantSource late(600, 0.5f);
    late.readyUpTo(0);
    stream.add(steady, 0);
    stream.add(late, 100);
    stream.run(2);
    late.readyUpTo(300);
    stream.run(1); // frames 512..767: the late voice's first 256 frames
    stream.run(1); // 768..1023: 44 more, then nothing ready
    late.readyUpTo(600);
    stream.run(4);
    EXPECT_EQ(stream.count(0.25f) + stream.count(0.75f), 2048) << "the steady voice has no gap";
    EXPECT_EQ(stream.span(0.75f).first, 512);
    EXPECT_EQ(stream.count(0.75f), 600);
    EXPECT_EQ(stream.frames[811], 0.75f);
    EXPECT_EQ(stream.frames[812], 0.25f) << "silent where its frames were missing";
    EXPECT_EQ(stream.frames[1024], 0.75f);
    stream.mixer.remove(steady);
    stream.mixer.remove(late);
}

} // namespace
