#include "media/decode/rate_converter.h"
#include "toolkit/failure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <vector>

namespace {

constexpr int Channels = 2;

struct Pair {
    int from;
    int to;
    // Input frames of the stream.
    std::int64_t frames;
};

// The sound of a stream: a swell from silence to full and back (sin² over the stream), slow and smooth
// enough at any rate to pass any filter unchanged.
double swell(double position) {
    const double s = std::sin(3.14159265358979323846 * position);
    return s * s;
}

// What a stream's output was: its length, and how far its frames strayed from the swell that the input
// was at the same times.
struct Outcome {
    std::int64_t frames = 0;
    double swellError = 0;
    // Bytes of heap in use, most beyond what was in use before the converter was made.
    std::size_t heapGrowth = 0;
};

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Converts the swell, the right channel negated, pushed and
// pulled in the blocks the feeder uses: pulls until the converter needs input, then a push of the input
// that gives about a block.
Outcome convertRamp(const Pair& pair) {
    const std::size_t before = heapInUse();
    Outcome outcome;
    RateConverter converter(pair.from, pair.to, Channels);
    const std::size_t block = std::min<std::size_t>(converter.inputFor(8192), 8192);
    std::vector<float> in(block * Channels);
    std::vector<float> out(8192 * Channels);
    const double outputFrames = static_cast<double>(pair.frames) * pair.to / pair.from;
    std::int64_t pushed = 0;
    while (!converter.drained()) {
        const std::size_t got = converter.pull(out.data(), 8192);
        for (std::size_t i = 0; i < got; ++i) {
            const double at = static_cast<double>(outcome.frames + static_cast<std::int64_t>(i));
            const double expected = swell(at / outputFrames);
            outcome.swellError = std::max({outcome.swellError, std::abs(out[i * Channels] - expected),
                                           std::abs(out[i * Channels + 1] + expected)});
        }
        outcome.frames += static_cast<std::int64_t>(got);
        outcome.heapGrowth = std::max(outcome.heapGrowth, heapInUse() - std::min(heapInUse(), before));
        if (got > 0)
            continue;
        const auto frames = static_cast<std::size_t>(std::min<std::int64_t>(block, pair.frames - pushed));
        for (std::size_t i = 0; i < frames; ++i) {
            const auto value =
                static_cast<float>(swell(static_cast<double>(pushed + static_cast<std::int64_t>(i)) /
                                         static_cast<double>(pair.frames)));
            in[i * Channels] = value;
            in[i * Channels + 1] = -value;
        }
        converter.push(in.data(), frames);
        pushed += static_cast<std::int64_t>(frames);
        if (pushed == pair.frames)
            converter.finish();
    }
    return outcome;
}

// The feeder's ends of a play: exactly the input's length at the new rate, rounded to the nearest frame,
// the swell where it belongs in time (no delay of the filter left in), memory that stays within a few
// megabytes whatever the ratio, also where one filter stage would take tens of them.
TEST(RateConverter, GivesTheExactLengthInBoundedMemoryAtAnyRates) {
    const Pair pairs[] = {
        {44100, 48000, 200'000},
        {48000, 44100, 200'000},
        {8000, 48000, 40'000},
        {22050, 96000, 50'000},
        {3, 7, 400},
        {20, 44100, 300},
        {1, 44100, 200},
        {1, 384'000, 60},
        {2, 1'000'000, 80},
        {1'000'000, 44100, 2'000'000},
        {4'000'000, 48000, 4'000'000},
        {44100, 8, 88'200},
    };
    const bool heapCounted = heapInUse() > 0;
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(testing::Message()
                     << pair.from << " Hz to " << pair.to << " Hz, " << pair.frames << " frames");
        const Outcome outcome = convertRamp(pair);
        EXPECT_EQ(outcome.frames, (pair.frames * pair.to + pair.from / 2) / pair.from);
        EXPECT_LT(outcome.swellError, 1e-3);
        if (heapCounted) {
            EXPECT_LT(outcome.heapGrowth, std::size_t{8} << 20);
        }
    }
}

TEST(RateConverter, RefusesRatesThatAreNoSoundWithAReason) {
    for (const int rate : {1, 8000, 44100, RateConverter::HighestRate})
        EXPECT_EQ(RateConverter::refusal(rate), "") << rate;
    const std::pair<int, int> refused[] = {{0, 44100}, {44100, -1}, {5'000'000, 44100}, {44100, 5'000'000}};
    for (const auto& [from, to] : refused) {
        SCOPED_TRACE(testing::Message() << from << " Hz to " << to << " Hz");
        const int wrong = from == 44100 ? to : from;
        EXPECT_NE(RateConverter::refusal(wrong).find(std::to_string(wrong) + " Hz"), std::string::npos);
        try {
            RateConverter converter(from, to, Channels);
            ADD_FAILURE() << "made";
        } catch (const MediaFailure& failure) {
            EXPECT_EQ(failure.what(), RateConverter::refusal(wrong));
        }
    }
}

} // namespace
