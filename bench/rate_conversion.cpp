// The rate conversion of the feeder thread (media/decode/rate_converter.h, libsoxr) next to the two it was
// chosen over: SDL's audio stream and libsamplerate at its best sinc. 44.1 kHz stereo float to 48 kHz, pushed
// in the feeder's blocks. Cost: the converting thread's CPU time per second of sound, the three run in
// turn (A B C A B C ...), medians, and the ratios of soxr's and libsamplerate's to SDL's. Quality: a 1 kHz
// sine at -6 dBFS converted, and the level of everything in the output that is not that sine (the best
// fitting sine of 1 kHz taken out, away from the ends), in dB under the sine; SDL's also pushed in one piece.
#include "media/decode/rate_converter.h"
#include "median_timer.h"
#include "side_by_side.h"

#include <SDL2/SDL.h>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <samplerate.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Channels = 2;
constexpr int FromRate = 44100;
constexpr int ToRate = 48000;
constexpr double SineHz = 1000;
constexpr double Pi = 3.14159265358979323846;
// The feeder's block: about 8192 frames after the conversion.
constexpr std::size_t BlockFrames = 8192 * FromRate / ToRate;
constexpr int Rounds = 7;
constexpr int CostSeconds = 10;
constexpr int QualitySeconds = 4;

std::vector<float> sine(int seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds) * FromRate * Channels);
    for (std::size_t frame = 0; frame < samples.size() / Channels; ++frame) {
        const auto value = static_cast<float>(0.5 * std::sin(2 * Pi * SineHz * frame / FromRate));
        samples[frame * Channels] = value;
        samples[frame * Channels + 1] = value;
    }
    return samples;
}

// A converter of the whole of `in` into 48 kHz frames, block by block as the feeder pushes them.
using Conversion = std::function<std::vector<float>(const std::vector<float>& in)>;

std::vector<float> throughSoxr(const std::vector<float>& in) {
    RateConverter converter(FromRate, ToRate, Channels);
    std::vector<float> out;
    std::vector<float> block(8192 * Channels);
    const std::size_t frames = in.size() / Channels;
    for (std::size_t at = 0; !converter.drained();) {
        const std::size_t got = converter.pull(block.data(), 8192);
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got * Channels));
        if (got > 0)
            continue;
        const std::size_t take = std::min(BlockFrames, frames - at);
        converter.push(&in[at * Channels], take);
        at += take;
        if (at == frames)
            converter.finish();
    }
    return out;
}

// SDL's stream, pushed `blockFrames` at a time.
std::vector<float> throughSdlIn(const std::vector<float>& in, std::size_t blockFrames) {
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_F32SYS, Channels, FromRate, AUDIO_F32SYS, Channels, ToRate);
    if (stream == nullptr)
        throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
    std::vector<float> out;
    std::vector<float> block(8192 * Channels);
    const std::size_t frames = in.size() / Channels;
    const auto drain = [&] {
        for (;;) {
            const int bytes =
                SDL_AudioStreamGet(stream, block.data(), static_cast<int>(block.size() * sizeof(float)));
            if (bytes <= 0)
                break;
            out.insert(out.end(), block.begin(), block.begin() + bytes / static_cast<int>(sizeof(float)));
        }
    };
    for (std::size_t at = 0; at < frames; at += blockFrames) {
        const std::size_t take = std::min(blockFrames, frames - at);
        SDL_AudioStreamPut(stream, &in[at * Channels], static_cast<int>(take * Channels * sizeof(float)));
        drain();
    }
    SDL_AudioStreamFlush(stream);
    drain();
    SDL_FreeAudioStream(stream);
    return out;
}

std::vector<float> throughSdl(const std::vector<float>& in) {
    return throughSdlIn(in, BlockFrames);
}

std::vector<float> throughSamplerate(const std::vector<float>& in) {
    int error = 0;
    SRC_STATE* state = src_new(SRC_SINC_BEST_QUALITY, Channels, &error);
    if (state == nullptr)
        throw std::runtime_error(std::string("libsamplerate: ") + src_strerror(error));
    std::vector<float> out;
    std::vector<float> block(8192 * Channels);
    const std::size_t frames = in.size() / Channels;
    std::size_t at = 0;
    for (bool ended = false; !ended;) {
        const std::size_t take = std::min(BlockFrames, frames - at);
        SRC_DATA data{};
        data.data_in = &in[at * Channels];
        data.input_frames = static_cast<long>(take);
        data.data_out = block.data();
        data.output_frames = 8192;
        data.end_of_input = at + take == frames;
        data.src_ratio = static_cast<double>(ToRate) / FromRate;
        if (src_process(state, &data) != 0)
            throw std::runtime_error("libsamplerate cannot convert");
        at += static_cast<std::size_t>(data.input_frames_used);
        out.insert(out.end(), block.begin(), block.begin() + data.output_frames_gen * Channels);
        ended = data.end_of_input && data.output_frames_gen == 0 &&
                static_cast<std::size_t>(data.input_frames_used) == take;
    }
    src_delete(state);
    return out;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU milliseconds per second of sound.
double cost(const Conversion& convert, const std::vector<float>& in) {
    const double start = threadCpuSeconds();
    const std::vector<float> out = convert(in);
    if (out.size() < in.size())
        throw std::runtime_error("a conversion gave too little");
    return (threadCpuSeconds() - start) * 1000 / CostSeconds;
}

// Everything but the sine, in dB under it: the best fitting 1 kHz sine (least squares over the middle of
// the output, each channel) is taken out.
double noiseDb(const std::vector<float>& out) {
    const std::size_t frames = out.size() / Channels;
    const std::size_t first = ToRate / 2;
    const std::size_t last = frames - ToRate / 2;
    double noise = 0;
    double signal = 0;
    for (int channel = 0; channel < Channels; ++channel) {
        double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
        for (std::size_t i = first; i < last; ++i) {
            const double s = std::sin(2 * Pi * SineHz * i / ToRate);
            const double c = std::cos(2 * Pi * SineHz * i / ToRate);
            const double y = out[i * Channels + channel];
            ss += s * s;
            sc += s * c;
            cc += c * c;
            ys += y * s;
            yc += y * c;
        }
        const double det = ss * cc - sc * sc;
        const double a = (ys * cc - yc * sc) / det;
        const double b = (yc * ss - ys * sc) / det;
        for (std::size_t i = first; i < last; ++i) {
            const double fit =
                a * std::sin(2 * Pi * SineHz * i / ToRate) + b * std::cos(2 * Pi * SineHz * i / ToRate);
            const double y = out[i * Channels + channel];
            noise += (y - fit) * (y - fit);
            signal += fit * fit;
        }
    }
    return 10 * std::log10(noise / signal);
}

} // namespace

int main() {
    struct Candidate {
        const char* name;
        Conversion convert;
        std::vector<double> costs;
    };
    Candidate candidates[] = {
        {"soxr", throughSoxr, {}}, {"sdl", throughSdl, {}}, {"samplerate", throughSamplerate, {}}};
    const std::vector<float> costInput = sine(CostSeconds);
    for (Candidate& candidate : candidates)
        cost(candidate.convert, costInput); // a first run of each, to settle the caches
    for (int round = 0; round < Rounds; ++round) {
        for (Candidate& candidate : candidates)
            candidate.costs.push_back(cost(candidate.convert, costInput));
    }
    const std::vector<float> qualityInput = sine(QualitySeconds);
    for (const Candidate& candidate : candidates) {
        printFigure(("conversion_cpu_ms_per_s_" + std::string(candidate.name)).c_str(),
                    median(candidate.costs), "ms/s");
        printFigure(("conversion_noise_db_" + std::string(candidate.name)).c_str(),
                    noiseDb(candidate.convert(qualityInput)), "dB");
    }
    std::vector<double> soxrOverSdl;
    std::vector<double> samplerateOverSdl;
    for (int round = 0; round < Rounds; ++round) {
        soxrOverSdl.push_back(candidates[0].costs[round] / candidates[1].costs[round]);
        samplerateOverSdl.push_back(candidates[2].costs[round] / candidates[1].costs[round]);
    }
    // SDL 2's stream drops a part of a frame at each push that is not its whole input: the same sine pushed
    // in one piece, to tell its filter from that.
    printFigure("conversion_noise_db_sdl_one_push",
                noiseDb(throughSdlIn(qualityInput, qualityInput.size() / Channels)), "dB");
    printFigure("conversion_cpu_soxr_vs_sdl", median(soxrOverSdl), "ratio");
    printFigure("conversion_cpu_samplerate_vs_sdl", median(samplerateOverSdl), "ratio");
    return 0;
}
