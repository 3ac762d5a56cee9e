#pragma once

#include <vector>

// Folds the frames of a file's channels into stereo by where each channel is meant to sound: the fronts
// at full level, a centre or the rears at -3 dB on their side, the LFE left out. Mono sounds on both
// sides, stereo passes unchanged; channels of no known place go to the left and right in turn, each side
// the mean of its channels.
class StereoFold {
public:
    // `map`: libsndfile's channel map (SF_CHANNEL_MAP_...), empty when the file gives none.
    StereoFold(int channels, const std::vector<int>& map);

    // `in`: `frames` frames of the file's channels; `out`: as many stereo frames.
    void apply(const float* in, float* out, std::size_t frames) const;

private:
    int m_channels;
    // Each channel's share of the left and of the right.
    std::vector<float> m_left;
    std::vector<float> m_right;
};
