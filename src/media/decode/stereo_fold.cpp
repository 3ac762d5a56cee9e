/*
 * Weights are worked out once, when a fold is made, and apply then only multiplies and adds. The
 * constructor takes each channel's place from the file's map or from the usual order, turns it
 * into a left and a right share, and spreads the channels without a known side over both outputs.
 * Samples are interleaved on both sides of the fold.
 */
#include "media/decode/stereo_fold.h"

#include <algorithm>
#include <cstring>
#include <sndfile.h>

namespace {

// The square root of one half: a centre given this share on both sides carries the same total
// power as a channel at 1 on one side.
constexpr float Half = 0.70710678f; // -3 dB

// The place of each channel in a file that names none, as WAVE files without a channel mask are read.
std::vector<int> usualMap(int channels) {
    enum : int {
        L = SF_CHANNEL_MAP_FRONT_LEFT,
        R = SF_CHANNEL_MAP_FRONT_RIGHT,
        C = SF_CHANNEL_MAP_FRONT_CENTER,
        LFE = SF_CHANNEL_MAP_LFE,
        RL = SF_CHANNEL_MAP_REAR_LEFT,
        RR = SF_CHANNEL_MAP_REAR_RIGHT,
        RC = SF_CHANNEL_MAP_REAR_CENTER,
        SL = SF_CHANNEL_MAP_SIDE_LEFT,
        SR = SF_CHANNEL_MAP_SIDE_RIGHT,
    };
    switch (channels) {
    case 1:
        return {SF_CHANNEL_MAP_MONO};
    case 2:
        return {L, R};
    case 3:
        return {L, R, C};
    case 4:
        return {L, R, RL, RR};
    case 5:
        return {L, R, C, RL, RR};
    case 6:
        return {L, R, C, LFE, RL, RR};
    case 7:
        return {L, R, C, LFE, RC, SL, SR};
    case 8:
        return {L, R, C, LFE, RL, RR, SL, SR};
    default:
        // With no places at all, the constructor treats each channel as unplaced and deals them
        // out by index.
        return {};
    }
}

// The left and right share of a channel at `place`; false for a place of no known side.
bool sharesOf(int place, float& left, float& right) {
    switch (place) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
        left = 1, right = 0;
        return true;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
        left = 0, right = 1;
        return true;
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
    case SF_CHANNEL_MAP_AMBISONIC_B_W:
        left = right = Half;
        return true;
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
        left = Half, right = 0;
        return true;
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
        left = 0, right = Half;
        return true;
    case SF_CHANNEL_MAP_REAR_CENTER:
    case SF_CHANNEL_MAP_TOP_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_CENTER:
    case SF_CHANNEL_MAP_TOP_REAR_CENTER:
        // -3 dB for lying behind or above, and -3 dB again for being split over two sides: 0.7071
        // * 0.7071 = 0.5.
        left = right = 0.5f;
        return true;
    case SF_CHANNEL_MAP_LFE:
    case SF_CHANNEL_MAP_AMBISONIC_B_X:
    case SF_CHANNEL_MAP_AMBISONIC_B_Y:
    case SF_CHANNEL_MAP_AMBISONIC_B_Z:
        // Silent but still placed: returning false here would have the constructor mix these
        // channels in.
        left = right = 0;
        return true;
    default:
        return false;
    }
}

} // namespace

StereoFold::StereoFold(int channels, const std::vector<int>& map)
    : m_channels(channels), m_left(static_cast<std::size_t>(channels)),
      m_right(static_cast<std::size_t>(channels)) {
    // A map whose size differs from the channel count, an empty one included, gives way to the
    // usual order.
    const std::vector<int> places = map.size() == m_left.size() ? map : usualMap(channels);
    // Mono skips sharesOf, whose centre share would play it 3 dB lower on both sides.
    if (channels == 1) {
        m_left[0] = m_right[0] = 1;
        return;
    }
    std::vector<bool> placed(m_left.size(), false);
    for (std::size_t channel = 0; channel < places.size(); ++channel)
        placed[channel] = sharesOf(places[channel], m_left[channel], m_right[channel]);
    // Counts the unplaced channels of one parity, at least 1 so that the division below is
    // defined. Nine channels without places give 5 even and 4 odd ones, so shares of 0.2 and 0.25.
    const auto unplaced = [&](std::size_t parity) {
        int count = 0;
        for (std::size_t channel = parity; channel < placed.size(); channel += 2)
            count += placed[channel] ? 0 : 1;
        return static_cast<float>(std::max(count, 1));
    };
    const float leftShare = 1.0f / unplaced(0);
    const float rightShare = 1.0f / unplaced(1);
    for (std::size_t channel = 0; channel < placed.size(); ++channel) {
        if (placed[channel])
            continue;
        m_left[channel] = channel % 2 == 0 ? leftShare : 0;
        m_right[channel] = channel % 2 == 0 ? 0 : rightShare;
    }
}

void StereoFold::apply(const float* in, float* out, std::size_t frames) const {
    // Exact comparison works because these shares are assigned as whole 0 and 1. A file mapped
    // right then left fails the test and is swapped by the loop below.
    if (m_channels == 2 && m_left[0] == 1 && m_right[1] == 1 && m_left[1] == 0 && m_right[0] == 0) {
        std::memcpy(out, in, frames * 2 * sizeof(float));
        return;
    }
    const auto channels = static_cast<std::size_t>(m_channels);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const float* from = in + frame * channels;
        float left = 0;
        float right = 0;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            // Sums are neither scaled down nor clipped: left, centre and rear left all at 1.0 give
            // about 2.41.
            left += from[channel] * m_left[channel];
            right += from[channel] * m_right[channel];
        }
        out[2 * frame] = left;
        out[2 * frame + 1] = right;
    }
}
