#pragma once

#include "media/timeline/audio_lane.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class AudioSource;

// Where the plays of one lane sit on its frame timeline, and the sound they make there. Lane frames count
// the frames rendered for the lane's stream from 0. The stream's owner renders what the stream asks for
// (the write point moves on), tells how far the stream has been heard (the play point), and, where the
// stream dropped what it held beyond a frame (a flush), rewinds the write point there: what was rendered
// after it is rendered again, from the history of frames each play keeps from its play point on.
//
// - play() starts a play at the write point, cutting the current one (a fade out from the write point)
//   and dropping the queued one. With `fadeIn` the new sound fades in.
// - queue() places a play after the current one's last frame plus `gapFrames` of silence, once that last
//   frame is rendered; it may be replaced until its first frame is rendered, by one whose place is not
//   behind the write point. With no current play it is placed `gapFrames` after
//   the last play's end, or at the write point where that is past.
// - move() places a queued play again, or one that followed the last end and has not sounded yet, as
//   long as the new place and everything of the play are still ahead of the write point.
// - stop(), setPaused(): the cut fades from the write point; a paused play keeps its place, the frame
//   after its fade, and goes on from there with a fade in.
// - A rewind to a frame before a cut that the commands placed at the write point (not yet heard) moves the
//   cut there: the cut play fades from the frame rendered next, a play the command started begins at it;
//   a cut play of which nothing is heard before that frame is dropped.
//   So a stream's owner may give the commands first and decide afterwards where they take effect.
// - advancePlayPoint(): a play whose last frame is at or before the play point has ended
// (listener.playEnded); its
//   queued successor becomes the current play.
// Fades are a function of the play's own frames, so what is rendered again after a rewind is the same
// sound; a song that plays to its end gets none.
//
// Not thread-safe: the lane's owner calls it under its own guard, the commands from the event thread and
// render(), advancePlayPoint() and rewind() from the output's thread. Only the commands allocate; nothing
// waits.
class LaneTimeline {
public:
    // `historyFrames`: the most the stream may hold beyond its play point; `fadeFrames`: a cut's length.
    LaneTimeline(std::size_t historyFrames, std::size_t fadeFrames);
    ~LaneTimeline();
    LaneTimeline(const LaneTimeline&) = delete;
    LaneTimeline& operator=(const LaneTimeline&) = delete;

    void play(AudioSource& source, std::uint64_t id, bool fadeIn);
    bool queue(AudioSource& source, std::uint64_t id, std::int64_t gapFrames);
    bool move(std::uint64_t id, std::int64_t gapFrames);
    // Once this returns the source is not read again: the fade's frames are read now, as far as ready.
    void stop(std::uint64_t id);
    void setPaused(std::uint64_t id, bool paused);
    // The play's own frames heard so far (0 for a play not known or not yet heard).
    std::int64_t framesHeard(std::uint64_t id) const;
    // The same once the lane is heard up to `frame` (at least the play point).
    std::int64_t framesHeard(std::uint64_t id, std::int64_t frame) const;
    // Some play is neither paused nor ended, or a fade still sounds, so frames to come hold sound; one queued
    // behind a paused play waits with it and counts for nothing.
    bool hasSoundAhead() const;
    // No play is held at all.
    bool empty() const;
    // How many of the next `frames` lane frames render without a sounding play running short of its
    // source's frames (a source decoding behind), reading the sources as far as ready.
    std::size_t readyFrames(std::size_t frames) noexcept;
    // The lane frame after the current play's last frame once that is rendered, -1 before (its owner
    // looks in again when the end is heard).
    std::int64_t currentEnd() const;
    // Drops every play without a word (the output lost its device; the owner tells the listener), and what
    // was written for the device: the play point moves to the write point.
    void clear();

    // Fills `out` with the next `frames` stereo frames at the write point, silence where nothing sounds,
    // and moves the write point on. Returns whether any play gave a frame.
    bool render(float* out, std::size_t frames) noexcept;
    std::int64_t written() const { return m_written; }
    std::int64_t playPoint() const { return m_playPoint; }
    // The stream has played every frame before `frame` (at most written(); a smaller value than before
    // changes nothing).
    void advancePlayPoint(std::int64_t frame, AudioLane::Listener& listener) noexcept;
    // The stream dropped what it held from `frame` on (from the play point up to the write point).
    void rewind(std::int64_t frame) noexcept;
    // The first lane frame that the commands since the last rewind changed: a queued play stopped changes
    // only what follows its start, a play queued where silence is rendered already only what follows its
    // place; any other command takes effect at once (the lowest frame). The highest frame while no command
    // changed what was rendered.
    std::int64_t changedFrom() const { return m_changedFrom; }

private:
    struct Play;

    // At most the history's frames.
    bool renderPart(float* out, std::size_t frames) noexcept;
    Play* find(std::uint64_t id) const;
    void place(Play& next, std::int64_t after);
    // Nothing of the play has been rendered, and its place (if it has one) is not behind the write point.
    bool unwritten(const Play& play) const;
    void retire(std::unique_ptr<Play>& play);
    void bury(std::unique_ptr<Play>& play) noexcept;

    const std::size_t m_historyFrames;
    const std::size_t m_fadeFrames;
    std::int64_t m_written = 0;
    std::int64_t m_playPoint = 0;
    // The lane frame after the last play that ended, for a queue() that comes after it: -1 for none.
    std::int64_t m_lastEnd = -1;
    std::int64_t m_changedFrom = std::numeric_limits<std::int64_t>::max();
    std::unique_ptr<Play> m_current;
    std::unique_ptr<Play> m_queued;
    // Plays cut off while their fade out may still be rendered again.
    std::vector<std::unique_ptr<Play>> m_fading;
    // Plays the output's thread is done with, freed by the next command.
    std::vector<std::unique_ptr<Play>> m_finished;
};
