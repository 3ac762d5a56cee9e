#pragma once

#include "media/pulse/pulse_lane_host.h"
#include "media/timeline/audio_lane.h"
#include "media/timeline/lane_timeline.h"

#include <cstdint>
#include <optional>
#include <string>

struct pa_context;
struct pa_operation;
struct pa_server_info;
struct pa_stream;
struct pa_timing_info;

// One lane of the pulse output: a playback stream named by the lane, with an application id of its own,
// connected to the server's default sink and free to be moved, float stereo at the rate of the play that
// opened it, with a deep buffer held by the server (no pre-buffering, started corked). The stream's
// write requests render from the lane's timeline; the output's tick feeds it the play point (frames
// written minus the stream's latency).
//
// A cut (play, stop, pause, resume) puts the command on the timeline at once; the stream plays on what it
// holds until the sound that follows the cut has been decoded (a slow decoder or share is waited for before
// the cut, never heard as silence after it). Then the timeline is rewound to the play point, which moves the
// command's cut there, and the new sound is written over what the stream holds from the server's read point
// on, so the cut is heard at once with the timeline's fade. A sink that cannot rewind (pipewire-pulse, a null
// sink with norewinds) still plays what it had mixed, about one cycle of it. A pause corks once its fade has
// been heard, whatever is queued behind it. The stream closes once nothing has sounded for longer than the
// longest pause, and opens again when sound is next needed.
class PulseLane final : public AudioLane {
public:
    // `name` for the user, `applicationId` for the server to remember the stream by.
    PulseLane(PulseLaneHost& output, std::string name, std::string applicationId, Listener& listener);
    ~PulseLane() override;
    PulseLane(const PulseLane&) = delete;
    PulseLane& operator=(const PulseLane&) = delete;

    // What the lane plays (pulse_lane_sound.cpp). play() plays at the rate that the last rateFor() gave.
    int rateFor(int fileRate, bool queued) const override;
    void play(AudioSource& source, std::uint64_t id, bool fadeIn) override;
    bool queue(AudioSource& source, std::uint64_t id, std::int64_t gapFrames) override;
    // Only where the stream holds nothing at or after either place: no cut is made for it.
    bool move(std::uint64_t id, std::int64_t gapFrames) override;
    void stop(std::uint64_t id) override;
    void setPaused(std::uint64_t id, bool paused) override;
    std::int64_t framesHeard(std::uint64_t id) const override;
    void holdCuts() override;
    void releaseCuts() override;

    // For the output, with the main loop's lock held: the stream's life (pulse_lane_stream.cpp).
    // The context is ready: the stream, when the lane wants one.
    void contextReady();
    // Main loop thread: the play point, the server's answers, the cork after a pause, the idle close.
    // Returns how soon the lane wants the next tick: at the moment a play's end or a pause's silence is
    // heard, often while it connects or starts, seldom otherwise.
    PulseLaneHost::Clock::duration tick(PulseLaneHost::Clock::time_point now);
    // Main loop thread: the output is lost (`reason`: the server's); the lane drops its plays and keeps
    // the loss to tell.
    void lose(const std::string& reason);
    // Drops the stream: the event thread's, of a lost context; the main loop thread's, of one that failed.
    void release();
    bool wantsTicks() const { return m_stream != nullptr || m_rate != 0; }
    // Event thread: the loss to tell, if one is pending (taken).
    bool takeLoss(std::string& reason);
    Listener& listener() const { return m_listener; }

protected:
    // The main loop's lock for the change's length: the main loop thread neither ticks nor writes meanwhile.
    void beginChange() override;
    void endChange() override;

private:
    // The stream's life (pulse_lane_stream.cpp).
    // MediaFailure when the server cannot have the lane's stream.
    void want(int rate);
    // The stream at m_rate: why it cannot be had (a rate beyond any the server plays), empty when it can.
    std::string openStream();
    void fail(const std::string& reason);
    void closeStream();
    bool giveUp(bool overdue);
    void cork(bool corked);
    bool streamReady() const;
    std::int64_t playPoint() const;
    std::int64_t readIndexFrame() const;
    std::int64_t readPoint() const;
    std::int64_t cutPoint() const;
    std::int64_t indexBeyondRead(std::int64_t frame) const;
    // The tick's end once the stream holds only silence from a frame that has been heard: the cork after a
    // pause, the idle close.
    PulseLaneHost::Clock::duration quietTick(PulseLaneHost::Clock::time_point now,
                                             PulseLaneHost::Clock::duration seldom, bool empty);
    static void streamChanged(pa_stream* stream, void* self);
    static void timingAnswered(pa_stream* stream, void* self);
    void learnCycle(const pa_timing_info& timing);
    static void serverAnswered(pa_context* context, const pa_server_info* info, void* self);
    static void timingAfterCut(pa_stream* stream, int success, void* self);
    void dropTimingAsk();
    static void timingAsked(pa_stream* stream, int success, void* self);

    // What it plays (pulse_lane_sound.cpp).
    void cutSoon();
    void cutWhenReady(PulseLaneHost::Clock::time_point now);
    void cut();
    void resound();
    void writeToStream(std::size_t bytes);
    // The tick once the server has been looked after (`seldom`: when it is next to be asked): the cut, the
    // refill of a source that was behind, the play point, and when something is next heard.
    PulseLaneHost::Clock::duration soundTick(PulseLaneHost::Clock::time_point now,
                                             PulseLaneHost::Clock::duration seldom);
    static void timedForCut(pa_stream* stream, int success, void* self);
    static void writable(pa_stream* stream, std::size_t bytes, void* self);

    PulseLaneHost& m_output;
    const std::string m_name;
    const std::string m_applicationId;
    Listener& m_listener;
    // One lock orders everything below: the main loop's, which the event thread takes for each command
    // and the main loop thread holds for its callbacks and ticks. Both threads read and write each field,
    // unless its comment names one.
    // Event thread: the rate the last rateFor() gave.
    mutable int m_nextRate = 0;
    // Event thread: the lock taken for a Change.
    std::optional<PulseLaneHost::Lock> m_change;
    // m_rate: the stream's rate, 0 while the lane wants none.
    pa_stream* m_stream = nullptr;
    int m_rate = 0;
    // The rate of the last stream, for a paused play resumed after the idle close.
    int m_lastRate = 0;
    bool m_corked = true;
    // Commands are on the timeline and their cut waits for the sound that follows it: nothing is written
    // meanwhile. Since when, and when the last command came.
    bool m_cutPending = false;
    PulseLaneHost::Clock::time_point m_cutSince;
    PulseLaneHost::Clock::time_point m_lastCommand;
    // The event thread has more commands to come (holdCuts()), since when.
    bool m_cutsHeld = false;
    PulseLaneHost::Clock::time_point m_heldSince;
    // The timing asked for just before the cut, and whether it has come since the last command.
    pa_operation* m_cutAsk = nullptr;
    bool m_cutTimed = false;
    // Whether the server does a flush in order with the writes after it (PulseAudio, not pipewire-pulse):
    // asked when a stream opens. After a cut, the next write goes over what the stream holds from the
    // server's read point on.
    pa_operation* m_serverAsk = nullptr;
    bool m_flushesInOrder = true;
    bool m_writeAtRead = false;
    // After a cut that changed only what lies well ahead of the read point: how many frames before the
    // stream's write index the next write goes.
    std::int64_t m_rewriteFrames = 0;
    // Without the flush: the stream's byte index the write after a cut goes to where the server's read index
    // lags the cut (-1: the read point).
    std::int64_t m_cutIndex = -1;
    // pipewire-pulse: the stream frame of the read index at the last answer (-1: none yet), the step in
    // which the read index moves, learnt from the answers (0: not known yet), and the most the play point
    // was seen ahead of the read index while the stream played.
    std::int64_t m_lastReadFrame = -1;
    std::int64_t m_readStep = 0;
    std::int64_t m_mostAhead = 0;
    // After a cut, until the timing asked for after its write has come: where the stream stood.
    pa_operation* m_timingAsk = nullptr;
    bool m_timingStale = false;
    std::int64_t m_cutPoint = 0;
    PulseLaneHost::Clock::time_point m_streamStarted;
    PulseLaneHost::Clock::time_point m_lastAnswer;
    PulseLaneHost::Clock::time_point m_lastTiming;
    // The answers that found the stream playing since it was last uncorked, and when that was; where the
    // stream stood when last corked.
    int m_playingAnswers = 0;
    std::int64_t m_corkPoint = 0;
    PulseLaneHost::Clock::time_point m_uncorkedAt;
    // The timing the tick asked for, until the server answers.
    pa_operation* m_ask = nullptr;
    PulseLaneHost::Clock::time_point m_askedAt;
    // The last fill wrote less than asked for: a sounding source had no more frames ready.
    bool m_behind = false;
    // A limit was found passed at the last tick.
    bool m_doubting = false;
    // The lane frame from which the stream holds only silence (-1 while it sounds), and since when that
    // silence has been heard.
    std::int64_t m_quietFrom = -1;
    bool m_quietHeard = false;
    PulseLaneHost::Clock::time_point m_quietSince;

    // The commands change the plays, the callbacks and ticks render them and move the play point on.
    LaneTimeline m_timeline;
    // Set by the main loop thread, taken (and dropped by a new play) on the event thread.
    bool m_lossPending = false;
    std::string m_lossReason;
};
