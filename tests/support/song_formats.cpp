/*
 * Writes the test songs through libsndfile in the formats of one table, and measures the silences
 * in recordings of the tone songs. A caller picks a format by name and passes it to one of the
 * writers, which return the name of the finished file. The tone's level and the silence threshold
 * belong together: longestSilence() relies on the tone never staying under the threshold for two
 * frames.
 */
#include "support/song_formats.h"

#include "support/sink_recording.h"
#include "support/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sndfile.h>
#include <stdexcept>

namespace {

// The tone: loud enough that a lossy codec keeps it, and steep enough at its zero crossings that no two
// samples running are below the silence level.
constexpr double ToneHz = 440.0;
constexpr double ToneLevel = 0.25;
// The tone peaks near 0.25 * 32768 = 8192 and at 44.1 kHz moves by about 513 per frame at a zero
// crossing, so it jumps across the quiet band of -63 to 63 with at most one sample inside.
constexpr int SilenceLevel = 64;
// Libvorbis takes a long buffer at once badly; the fixtures are written a second at a time.
constexpr std::int64_t WriteFrames = 44100;

int rateOf(const SongFormat& format, int rate) {
    // A fixed rate of 0 means that the format takes the rate asked for.
    return format.fixedRate != 0 ? format.fixedRate : rate;
}

} // namespace

const std::vector<SongFormat>& songFormats() {
    // Built once and kept to the program's end, so the references that songFormat() returns stay
    // valid.
    static const std::vector<SongFormat> formats{
        {"wav", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0, true},
        {"flac", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0, true},
        {"ogg", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0, false},
        {"opus", "opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, false},
        {"mp3", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0, false},
    };
    return formats;
}

const SongFormat& songFormat(const std::string& name) {
    for (const SongFormat& format : songFormats())
        if (name == format.name)
            return format;
    throw std::invalid_argument("no song format " + name);
}

std::string songFileName(const std::string& stem, const SongFormat& format) {
    return stem + "." + format.extension;
}

std::string writeToneSong(const std::string& stem, const SongFormat& format, std::int64_t ms, int rate) {
    const std::string fileName = songFileName(stem, format);
    SF_INFO info{};
    info.samplerate = rateOf(format, rate);
    info.channels = 2;
    info.format = format.format;
    SNDFILE* file = sf_open(fileName.c_str(), SFM_WRITE, &info);
    // With no handle to ask, libsndfile gives the error of the last failed open for a null one.
    if (file == nullptr)
        throw std::runtime_error("cannot write fixture " + fileName + ": " + sf_strerror(nullptr));
    // Multiplied before dividing, to keep fractions of a second: 1500 ms at 44100 is 66150 frames,
    // written as blocks of 44100 and 22050.
    const std::int64_t frames = ms * info.samplerate / 1000;
    std::vector<float> samples(2 * WriteFrames);
    for (std::int64_t first = 0; first < frames; first += WriteFrames) {
        const std::int64_t count = std::min(WriteFrames, frames - first);
        // The phase is counted from the start of the song, not of the block, so that the tone runs
        // on without a click where blocks meet.
        for (std::int64_t i = 0; i < count; ++i)
            samples[2 * i] = samples[2 * i + 1] = static_cast<float>(
                ToneLevel * std::sin(2 * M_PI * ToneHz * static_cast<double>(first + i) / info.samplerate));
        sf_writef_float(file, samples.data(), count);
    }
    sf_close(file);
    return fileName;
}

std::string writeCounterSongAs(const std::string& stem, const SongFormat& format, int song,
                               std::int64_t frames) {
    if (!format.exact)
        throw std::invalid_argument(std::string("counter songs do not survive ") + format.name);
    const std::string fileName = songFileName(stem, format);
    const std::string wave = stem + ".counter.wav";
    writeCounterSong(wave, song, frames);
    // The counter song is already a WAV file, so it is returned as it is. Its name ends in
    // ".counter.wav", unlike songFileName(), so callers must use the name returned.
    if (format.format == (SF_FORMAT_WAV | SF_FORMAT_PCM_16))
        return wave;
    SF_INFO in{};
    SNDFILE* from = sf_open(wave.c_str(), SFM_READ, &in);
    // Rate and channels carry over from the WAV file; only the format differs.
    SF_INFO out = in;
    out.format = format.format;
    SNDFILE* to = from != nullptr ? sf_open(fileName.c_str(), SFM_WRITE, &out) : nullptr;
    if (to == nullptr) {
        if (from != nullptr)
            sf_close(from);
        throw std::runtime_error("cannot write fixture " + fileName + ": " + sf_strerror(nullptr));
    }
    std::vector<short> samples(2 * WriteFrames);
    // Samples stay 16-bit integers all the way, as a counter value rounded by one would read as
    // another frame. The last block may be shorter than the buffer.
    for (sf_count_t got = 0; (got = sf_readf_short(from, samples.data(), WriteFrames)) > 0;)
        sf_writef_short(to, samples.data(), got);
    sf_close(to);
    sf_close(from);
    return fileName;
}

// Only silences between sounds count: 5 quiet frames, a sound, 3 quiet, a sound and 9 quiet give
// 3.
std::int64_t longestSilence(const std::vector<std::int16_t>& samples) {
    std::int64_t longest = 0;
    std::int64_t run = 0;
    bool sounded = false;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const bool quiet = std::abs(samples[i]) < SilenceLevel && std::abs(samples[i + 1]) < SilenceLevel;
        if (!quiet) {
            // A silence counts only once sound follows it.
            if (sounded)
                longest = std::max(longest, run);
            sounded = true;
            run = 0;
        } else if (sounded) {
            ++run;
        }
    }
    return longest;
}

std::int64_t longestSilence(const std::vector<std::vector<std::int16_t>>& recordings) {
    std::int64_t shortest = std::numeric_limits<std::int64_t>::max();
    for (const auto& recording : recordings)
        shortest = std::min(shortest, longestSilence(recording));
    // With no recordings `shortest` still holds the largest integer, which is no length.
    return recordings.empty() ? 0 : shortest;
}
