#include "support/sink_recording.h"

#include <cstdlib>
#include <sndfile.h>
#include <stdexcept>

namespace {

constexpr int SongShift = 22;
constexpr int LevelStep = 6000;
// A resampled level rings at its edges; a sample this far from the song's level belongs to no song, and
// the few frames of one level that an edge passes through are no stretch of it.
constexpr int LevelTolerance = 1500;
constexpr std::int64_t LevelEdgeFrames = 64;

void writeShorts(const std::string& fileName, const std::vector<short>& samples) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(fileName.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot write fixture " + fileName);
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
    sf_close(file);
}

void extend(std::vector<HeardStretch>& stretches, int song, std::int64_t frame, std::int64_t songFrame,
            bool follows) {
    if (!stretches.empty() && stretches.back().endFrame == frame && stretches.back().song == song &&
        follows) {
        stretches.back().endFrame = frame + 1;
        return;
    }
    stretches.push_back(HeardStretch{song, frame, frame + 1, songFrame});
}

} // namespace

void writeCounterSong(const std::string& fileName, int song, std::int64_t frames) {
    std::vector<short> samples;
    for (std::int64_t n = 0; n < frames; ++n) {
        const std::int64_t index = (std::int64_t{song} << SongShift) + n;
        samples.push_back(static_cast<short>((index & 16383) + 1));
        samples.push_back(static_cast<short>(((index >> 14) & 16383) + 1));
    }
    writeShorts(fileName, samples);
}

void writeLevelSong(const std::string& fileName, int song, std::int64_t frames) {
    writeShorts(fileName, std::vector<short>(static_cast<std::size_t>(2 * frames),
                                             static_cast<short>(LevelStep * (song + 1))));
}

std::vector<HeardStretch> counterStretches(const std::vector<std::int16_t>& samples) {
    std::vector<HeardStretch> stretches;
    std::int64_t lastIndex = -2;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const int left = samples[i];
        const int right = samples[i + 1];
        const auto frame = static_cast<std::int64_t>(i / 2);
        if (left <= 0 || right <= 0 || left > 16384 || right > 16384) {
            lastIndex = -2;
            continue;
        }
        const std::int64_t index = std::int64_t{right - 1} << 14 | (left - 1);
        const int song = static_cast<int>(index >> SongShift);
        const std::int64_t songFrame = index & ((std::int64_t{1} << SongShift) - 1);
        extend(stretches, song, frame, songFrame, index == lastIndex + 1);
        lastIndex = index;
    }
    return stretches;
}

std::vector<HeardStretch> levelStretches(const std::vector<std::int16_t>& samples) {
    std::vector<HeardStretch> stretches;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const int level = (samples[i] + samples[i + 1]) / 2;
        const int song = (level + LevelStep / 2) / LevelStep - 1;
        if (song < 0 || std::abs(level - LevelStep * (song + 1)) > LevelTolerance)
            continue;
        const auto frame = static_cast<std::int64_t>(i / 2);
        extend(stretches, song, frame, 0, true);
    }
    std::erase_if(stretches, [](const HeardStretch& s) { return s.frames() < LevelEdgeFrames; });
    return stretches;
}
