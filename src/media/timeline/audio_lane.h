#pragma once

#include <cstdint>
#include <string>

class AudioSource;

// One player's stream on an output: plays placed one after another on the stream's own frame timeline,
// so that a pause between two of them is exact to the frame. Each play is named by an id of its owner's
// (above 0, new for every play).
//
// - play() starts a play at once: whatever the lane sounded is cut with a short fade and its queued play
//   dropped; `fadeIn` fades the new sound in too (a resumed or moved song), otherwise it starts as it is.
// - queue() places a play after the lane's current one: its first frame follows the current play's last
//   frame after `gapFrames` frames of silence. It replaces an earlier queued play, unless the stream (which
//   holds at most about a second ahead of what is heard) holds frames of that one already, or the frame
//   where the new one would begin: then nothing changes and it returns false, and stop() takes the earlier
//   one back. With nothing playing it starts at once.
// - move() places the queued play again, `gapFrames` after its predecessor's last frame, without a new
//   source; that holds also once it is placed, until the stream holds any frame at or after its new or its
//   old place. Then nothing changes and it returns false. A queued play that became the current one but
//   has not begun to sound may still be moved after the last frame of the play before it.
// - A queued play becomes the current one when its predecessor's last frame has been heard.
// - stop() ends a play, current or queued: its sound fades out over a few milliseconds where it sounds; once
//   stop() returns the lane never reads its source again.
// - setPaused() pauses the current play with a short fade (its position stays at the end of the fade) and
//   resumes it with a fade in.
// - framesHeard() counts the frames of a play that have been heard so far (its own frames, from the frame
//   it was started at): the position a user hears, not what was handed out ahead of it.
// - Ends: once the last frame of a play has been heard the listener's playEnded() runs with its id, on the
//   output's own thread, within about 50 ms, once per play; a stopped play gives none. A play whose sound
//   cannot go on because the output lost its sound device is told through lost(), on the event thread from
//   the event loop, for every play of the lane at once; the lane then holds no play.
//
// - Commands given while a Change lives reach the output as one: nothing is rendered or cut between them, so
//   that a stop and the play that follows it (a seek, a Play over the playing song) are heard as one cut
//   however long the event thread takes between the two. Changes do not nest.
// - Commands given between holdCuts() and releaseCuts() reach the output as one cut too, without holding
//   anything the output needs meanwhile: the event thread may do other work between them (a Next's stop,
//   the opening of the next file, its play). A hold that lasts longer than the lane allows (an open that a
//   share stalls) lets the cut through, so that the stop is heard.
//
// Threads: everything here is called on the event thread, and nothing waits on the sound server.
class AudioLane {
public:
    class Change {
    public:
        explicit Change(AudioLane& lane) : m_lane(lane) { m_lane.beginChange(); }
        ~Change() { m_lane.endChange(); }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        AudioLane& m_lane;
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void playEnded(std::uint64_t id) noexcept = 0;
        virtual void lost(const std::string& reason) = 0;
    };

    virtual ~AudioLane() = default;

    // The rate at which a sound of `fileRate` is to be started for play() (`queued` false) or queue() (true).
    virtual int rateFor(int fileRate, bool queued) const = 0;
    // MediaFailure with the sound system's text when there is no sound output to play to.
    virtual void play(AudioSource& source, std::uint64_t id, bool fadeIn) = 0;
    virtual bool queue(AudioSource& source, std::uint64_t id, std::int64_t gapFrames) = 0;
    virtual bool move(std::uint64_t id, std::int64_t gapFrames) = 0;
    virtual void stop(std::uint64_t id) = 0;
    // MediaFailure as play() when resuming needs a sound output that cannot be had.
    virtual void setPaused(std::uint64_t id, bool paused) = 0;
    virtual std::int64_t framesHeard(std::uint64_t id) const = 0;
    // A lane that renders only when asked to cuts where the next render asks.
    virtual void holdCuts() {}
    virtual void releaseCuts() {}

protected:
    // A lane that renders only when asked to has nothing to hold.
    virtual void beginChange() {}
    virtual void endChange() {}
};
