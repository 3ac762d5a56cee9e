#include "media/decode/rate_converter.h"

#include "toolkit/failure.h"

#include <algorithm>
#include <soxr.h>
#include <utility>

namespace {

// One stage raises the rate at most this much: libsoxr's filter tables grow with the ratio (tens of
// megabytes for 1 Hz to 384 kHz in one stage), and stay near a megabyte up to here.
constexpr std::int64_t MostRaisePerStage = 1024;
// What a later stage takes from the one before at a time.
constexpr std::size_t StageBlockFrames = 4096;

} // namespace

struct RateConverter::Stage {
    Stage(double fromRate, double toRate, int channels, std::size_t inputFrames) : input(inputFrames) {
        soxr_error_t error = nullptr;
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        resampler = soxr_create(fromRate, toRate, static_cast<unsigned>(channels), &error, nullptr, &quality,
                                nullptr);
        if (resampler == nullptr)
            throw MediaFailure(error != nullptr ? error : "the converter cannot be made");
    }
    Stage(Stage&& other) noexcept
        : resampler(std::exchange(other.resampler, nullptr)), input(std::move(other.input)),
          inputFrom(other.inputFrom), inputFrames(other.inputFrames), inputEnded(other.inputEnded),
          drained(other.drained) {}
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    Stage& operator=(Stage&&) = delete;
    ~Stage() {
        if (resampler != nullptr)
            soxr_delete(resampler);
    }

    soxr_t resampler = nullptr;
    // What the stage before gave and this one has not taken yet (unused by the first stage).
    std::vector<float> input;
    std::size_t inputFrom = 0;
    std::size_t inputFrames = 0;
    bool inputEnded = false;
    // The stage has given its last frame.
    bool drained = false;
};

std::string RateConverter::refusal(int rate) {
    if (rate <= 0)
        return "its sample rate of " + std::to_string(rate) + " Hz is invalid";
    if (rate > HighestRate)
        return "its sample rate of " + std::to_string(rate) + " Hz is more than the program plays (" +
               std::to_string(HighestRate) + " Hz at most)";
    return {};
}

RateConverter::RateConverter(int fromRate, int toRate, int channels)
    : m_fromRate(fromRate), m_toRate(toRate), m_channels(channels) {
    for (const int rate : {fromRate, toRate}) {
        const std::string reason = refusal(rate);
        if (!reason.empty())
            throw MediaFailure(reason);
    }
    std::int64_t rate = fromRate;
    while (rate * MostRaisePerStage < toRate) {
        m_stages.emplace_back(static_cast<double>(rate), static_cast<double>(rate * MostRaisePerStage),
                              channels, m_stages.empty() ? 0 : StageBlockFrames * channels);
        rate *= MostRaisePerStage;
    }
    m_stages.emplace_back(static_cast<double>(rate), static_cast<double>(toRate), channels,
                          m_stages.empty() ? 0 : StageBlockFrames * channels);
}

RateConverter::~RateConverter() = default;

void RateConverter::push(const float* samples, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(m_channels);
    m_pending.erase(m_pending.begin(),
                    m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingFrom * channels));
    m_pendingFrom = 0;
    m_pending.insert(m_pending.end(), samples, samples + frames * channels);
    m_pushed += static_cast<std::int64_t>(frames);
}

void RateConverter::finish() {
    m_finished = true;
}

std::int64_t RateConverter::owed() const {
    return (m_pushed * m_toRate + m_fromRate / 2) / m_fromRate;
}

std::size_t RateConverter::inputFor(std::size_t outputFrames) const {
    return std::max<std::size_t>(
        static_cast<std::size_t>(static_cast<std::int64_t>(outputFrames) * m_fromRate / m_toRate), 1);
}

std::size_t RateConverter::pull(float* samples, std::size_t frames) {
    const auto wanted = std::min<std::size_t>(frames, static_cast<std::size_t>(owed() - m_given));
    std::size_t got = convert(samples, wanted);
    // A staged conversion can round a frame or so short of the whole stream's length.
    if (got < wanted && m_stages.back().drained) {
        std::fill(samples + got * static_cast<std::size_t>(m_channels),
                  samples + wanted * static_cast<std::size_t>(m_channels), 0.0f);
        got = wanted;
    }
    m_given += static_cast<std::int64_t>(got);
    return got;
}

// Each stage takes what the one before gives, as much as the frames asked for need; the first takes the
// pushed input. A stage whose input has ended is flushed: libsoxr is then given no input at all.
std::size_t RateConverter::convert(float* samples, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(m_channels);
    const auto run = [&](auto& self, std::size_t index, float* out, std::size_t wanted) -> std::size_t {
        Stage& stage = m_stages[index];
        std::size_t done = 0;
        while (done < wanted && !stage.drained) {
            const float* in = nullptr;
            std::size_t available = 0;
            bool ended = false;
            if (index == 0) {
                in = m_pending.data() + m_pendingFrom * channels;
                available = m_pending.size() / channels - m_pendingFrom;
                ended = m_finished;
            } else {
                if (stage.inputFrom == stage.inputFrames && !stage.inputEnded) {
                    stage.inputFrames = self(self, index - 1, stage.input.data(), StageBlockFrames);
                    stage.inputFrom = 0;
                    stage.inputEnded = m_stages[index - 1].drained;
                }
                in = stage.input.data() + stage.inputFrom * channels;
                available = stage.inputFrames - stage.inputFrom;
                ended = stage.inputEnded;
            }
            if (available == 0 && !ended)
                break;
            std::size_t used = 0;
            std::size_t given = 0;
            const soxr_error_t error = soxr_process(stage.resampler, available > 0 ? in : nullptr, available,
                                                    &used, out + done * channels, wanted - done, &given);
            if (error != nullptr)
                throw MediaFailure(error);
            (index == 0 ? m_pendingFrom : stage.inputFrom) += used;
            done += given;
            if (available == 0 && given == 0)
                stage.drained = true;
            else if (used == 0 && given == 0)
                break;
        }
        return done;
    };
    return run(run, m_stages.size() - 1, samples, frames);
}
