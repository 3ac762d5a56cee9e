#pragma once

#include "media/pulse/pulse_lane_host.h"
#include "media/timeline/audio_source.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <pulse/operation.h>

// What the pulse lane's stream half (pulse_lane_stream.cpp) and sound half (pulse_lane_sound.cpp) share: the
// stream's frames and buffer, and the ticks that both halves return.
namespace pulse_lane {

using Clock = PulseLaneHost::Clock;
constexpr std::size_t FrameBytes = AudioSource::OutputChannels * sizeof(float);
// The server's buffer: a second, at most 48000 frames (0.5 s at 96 kHz, 0.25 s at 192 kHz); requests of a
// quarter, so that the program wakes seldom.
constexpr std::size_t MostBufferFrames = 48000;
inline std::size_t bufferFrames(int rate) {
    return std::min<std::size_t>(rate, MostBufferFrames);
}
// Ticks: while a stream connects or a sound starts; a few milliseconds after a frame is due to be heard;
// otherwise when the server is next to be asked or given up.
constexpr auto OftenTick = std::chrono::milliseconds(20);
constexpr auto EndSlack = std::chrono::milliseconds(5);
constexpr auto SeldomTick = std::chrono::milliseconds(500);

inline void forget(pa_operation* operation) {
    if (operation != nullptr)
        pa_operation_unref(operation);
}

} // namespace pulse_lane
