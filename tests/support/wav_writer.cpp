#include "support/wav_writer.h"

#include <cmath>
#include <stdexcept>

void writeSamples(const std::string& fileName, const std::vector<float>& samples, WavSpec spec) {
    SF_INFO info{};
    info.samplerate = spec.sampleRate;
    info.channels = spec.channels;
    info.format = spec.format;
    SNDFILE* file = sf_open(fileName.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot write fixture " + fileName + ": " + sf_strerror(nullptr));
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / spec.channels));
    sf_close(file);
}

void writeTone(const std::string& fileName, std::int64_t milliseconds, WavSpec spec) {
    const std::int64_t frames = spec.sampleRate * milliseconds / 1000;
    std::vector<float> samples(static_cast<std::size_t>(frames * spec.channels));
    for (std::int64_t frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < spec.channels; ++channel)
            samples[static_cast<std::size_t>(frame * spec.channels + channel)] =
                0.25f * static_cast<float>(std::sin(2 * M_PI * 440.0 * frame / spec.sampleRate));
    writeSamples(fileName, samples, spec);
}
