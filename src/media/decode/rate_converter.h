#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Converts a stream of interleaved float frames from one rate to another (libsoxr, at its high quality).
// The output of a whole stream is exactly as long as its input at the new rate, rounded to the nearest
// frame: the filter's tail comes out at the end, and nothing is cut from it or added to it.
//
// Memory stays bounded whatever the rates, as long as the caller pushes no more than it pulls: a push of
// a block waits in the converter until pulls have taken what it gives. A ratio far beyond what one filter
// stage does in little memory (a song at a few hertz played at a million) is done in several stages.
//
// Threads: one at a time (the feeder's).
class RateConverter {
public:
    // Rates from 1 Hz to this one are converted, either way.
    static constexpr int HighestRate = 4'000'000;
    // Why sound at `rate` cannot be converted, in the user's terms; empty when it can.
    static std::string refusal(int rate);

    // MediaFailure with the refusal or the library's reason when the rates cannot be converted.
    RateConverter(int fromRate, int toRate, int channels);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Takes `frames` frames of input, to be converted as pulls ask. None after finish().
    void push(const float* samples, std::size_t frames);
    // The input has ended: pulls give the rest, the filter's tail included, up to the exact length.
    void finish();
    // Gives up to `frames` converted frames. Fewer when it needs more input (all pushed input is converted)
    // or, after finish(), when the stream's last frame has been given.
    std::size_t pull(float* samples, std::size_t frames);
    // The last frame of the stream has been given (finish() was called and pulls took everything).
    bool drained() const { return m_finished && m_given == owed(); }
    // Input frames that give at most `outputFrames` frames at the new rate (at least one).
    std::size_t inputFor(std::size_t outputFrames) const;

private:
    struct Stage;
    // Runs the stages from the pending input into `samples`; returns the frames the last stage gave.
    std::size_t convert(float* samples, std::size_t frames);
    std::int64_t owed() const;

    const int m_fromRate;
    const int m_toRate;
    const int m_channels;
    std::vector<Stage> m_stages;
    // Pushed input that the first stage has not taken yet.
    std::vector<float> m_pending;
    std::size_t m_pendingFrom = 0;
    std::int64_t m_pushed = 0;
    std::int64_t m_given = 0;
    bool m_finished = false;
};
