#pragma once

#include "media/timeline/audio_source.h"
#include "media/timeline/lane_timeline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// For the timeline's own files. One play: its source, the frames of it kept from its play point on, and where
// they went on the lane. Play frames count the source's frames from the one the play started at.
struct LaneTimeline::Play {
    static constexpr std::size_t Channels = AudioSource::OutputChannels;
    static constexpr std::size_t SpansReserved = 64;

    Play(AudioSource& sound, std::uint64_t playId, std::size_t ringFrames)
        : source(&sound), id(playId), capacity(ringFrames), ring(ringFrames * Channels) {
        spans.reserve(SpansReserved);
        fades.reserve(SpansReserved);
    }

    // A run of play frames rendered at consecutive lane frames.
    struct Span {
        std::int64_t lane;
        std::int64_t play;
        std::int64_t frames;
        std::int64_t laneEnd() const { return lane + frames; }
    };
    // A fade of the play's own frames from `from` on, out or in.
    struct Fade {
        std::int64_t from;
        bool out;
    };

    // Null once stopped: not read again.
    AudioSource* source;
    const std::uint64_t id;
    const std::size_t capacity;
    std::vector<float> ring;
    // Play frames held in the ring, and read from the source; `done` once the source had no more.
    std::int64_t ringStart = 0;
    std::int64_t readEnd = 0;
    bool done = false;
    // The next play frame to render, and the frames heard so far.
    std::int64_t rendered = 0;
    std::int64_t heard = 0;
    // The lane frame before which it does not sound (-1: not placed yet), the silence before it when it
    // follows another, and the lane frame after its last one once rendered (-1 before).
    std::int64_t start = -1;
    std::int64_t gap = 0;
    std::int64_t end = -1;
    // Queued to follow the play before it.
    bool follows = false;
    // A play that a command started at the write point begins this far after wherever a rewind puts the
    // write point before it has rendered a frame (-1: placed for good).
    std::int64_t cutGap = -1;
    // The play frame at which a pause or a stop holds it (-1: none), and whether that is a stop.
    std::int64_t holdAt = -1;
    bool stopped = false;
    std::vector<Span> spans;
    std::vector<Fade> fades;

    float gain(std::int64_t frame, std::size_t fadeFrames) const;
    std::int64_t levelChange(std::int64_t frame, std::size_t fadeFrames, bool& ramp) const;
    // Reads from the source into the ring up to play frame `until`, as far as ready.
    void readSourceUpTo(std::int64_t until) noexcept;
    // Adds play frames from `rendered` on into `out`, for lane frames from `lane`, at most `frames`;
    // returns how many.
    std::size_t renderInto(float* out, std::size_t frames, std::int64_t lane,
                           std::size_t fadeFrames) noexcept;
    // The play frames heard once the lane is heard up to `lane`, and the span that is in.
    std::vector<Span>::const_iterator heardAt(std::int64_t lane, std::int64_t& frames) const;
    void advancePlayPoint(std::int64_t lane) noexcept;
    void rewindTo(std::int64_t lane, std::size_t fadeFrames) noexcept;
    bool finishedRendering() const { return end >= 0 || (holdAt >= 0 && rendered >= holdAt); }
    std::int64_t lastLane() const { return spans.empty() ? -1 : spans.back().laneEnd(); }
};
