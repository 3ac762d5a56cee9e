/*
 * Makes sound fixtures through libsndfile, and bare WAV headers put together byte by byte. A tone
 * is computed into a float buffer and passed on to the float writer, which, like the 16-bit one,
 * lends its buffer to a shared helper that opens, writes and closes the file. The header builder
 * touches no file and returns its bytes.
 */
#include "support/wav_writer.h"

#include <cmath>
#include <stdexcept>

namespace {

// Opens the fixture, hands it to `write`, closes it.
template <typename Write> void writeFixture(const std::string& fileName, WavSpec wav, Write write) {
    SF_INFO info{};
    info.samplerate = wav.sampleRate;
    info.channels = wav.channels;
    info.format = wav.format;
    SNDFILE* file = sf_open(fileName.c_str(), SFM_WRITE, &info);
    // With no handle to ask, sf_strerror(nullptr) tells why the open failed.
    if (file == nullptr)
        throw std::runtime_error("cannot write fixture " + fileName + ": " + sf_strerror(nullptr));
    write(file);
    sf_close(file);
}

} // namespace

void writeSamples(const std::string& fileName, const std::vector<float>& samples, WavSpec wav) {
    writeFixture(fileName, wav, [&](SNDFILE* file) {
        // libsndfile counts frames here, one value per channel: 6 samples in 2 channels are 3
        // frames.
        sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / wav.channels));
    });
}

void writeShortSamples(const std::string& fileName, const std::vector<short>& samples, WavSpec wav) {
    writeFixture(fileName, wav, [&](SNDFILE* file) {
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / wav.channels));
    });
}

void writeTone(const std::string& fileName, std::int64_t milliseconds, WavSpec wav) {
    // Multiplied before dividing, then rounded down: 10 ms at 11025 Hz gives 110 frames.
    const std::int64_t frames = wav.sampleRate * milliseconds / 1000;
    std::vector<float> samples(static_cast<std::size_t>(frames * wav.channels));
    for (std::int64_t frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < wav.channels; ++channel)
            samples[static_cast<std::size_t>(frame * wav.channels + channel)] =
                0.25f * static_cast<float>(std::sin(2 * M_PI * 440.0 * frame / wav.sampleRate));
    writeSamples(fileName, samples, wav);
}

std::string waveHeader(int channels, std::uint32_t sampleRate, int bitsPerSample, std::uint32_t dataBytes) {
    std::string bytes;
    // Little-endian, as the format and this platform are.
    const auto u32 = [&](std::uint32_t value) { bytes.append(reinterpret_cast<const char*>(&value), 4); };
    const auto u16 = [&](std::uint32_t value) {
        const auto narrow = static_cast<std::uint16_t>(value);
        bytes.append(reinterpret_cast<const char*>(&narrow), 2);
    };
    const auto blockAlign = static_cast<std::uint32_t>(channels * bitsPerSample / 8);
    bytes += "RIFF";
    // The RIFF size leaves out the 8 bytes before it ends: 4 for WAVE, 24 for the format chunk and
    // 8 for the head of the data chunk make 36.
    u32(36 + dataBytes);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<std::uint32_t>(channels));
    u32(sampleRate);
    u32(sampleRate * blockAlign);
    u16(blockAlign);
    u16(static_cast<std::uint32_t>(bitsPerSample));
    bytes += "data";
    u32(dataBytes);
    return bytes;
}
