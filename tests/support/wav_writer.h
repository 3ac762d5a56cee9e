#pragma once

#include <cstdint>
#include <sndfile.h>
#include <string>
#include <vector>

// Writes sound fixtures with libsndfile.
struct WavSpec {
    int sampleRate = 44100;
    int channels = 2;
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
};

// A file of `milliseconds` of a quiet tone (exact frame count: rate * ms / 1000).
void writeTone(const std::string& fileName, std::int64_t milliseconds, WavSpec wav = {});
// A file holding exactly these interleaved samples.
void writeSamples(const std::string& fileName, const std::vector<float>& samples, WavSpec wav = {});
// The same from 16-bit samples, written unchanged (a float sample would be scaled on its way).
void writeShortSamples(const std::string& fileName, const std::vector<short>& samples, WavSpec wav = {});
// The 44-byte header of a PCM WAV file, with whatever field values a test needs, true or not.
std::string waveHeader(int channels, std::uint32_t sampleRate, int bitsPerSample, std::uint32_t dataBytes);
