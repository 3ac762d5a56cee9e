#pragma once

#include "media/pulse/pulse_lane_host.h"
#include "media/timeline/audio_output.h"
#include "media/wakeup/event_loop_wakeup.h"

#include <memory>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_time_event;

// The desktop's sound server through libpulse: one context for the program on a threaded main loop, one
// playback stream per lane (PulseLane), connected when a lane first needs sound.
//
// Losing the server: a context that fails, does not become ready, or a stream whose timing answers stop
// (a killed, hung or stopped server) is a lost output. The main loop thread clears every lane and rings
// the loss bell; the event thread then drops the dead context and tells each lane's listener. A stream
// that fails alone (killed at the server) is its lane's loss only, told the same way. The next play
// connects again. Nothing on the event thread waits on the server: it only takes the main loop's lock,
// which the main loop thread holds for its callbacks alone, and every libpulse call it makes is queued.
class PulseAudioOutput final : public AudioOutput, private PulseLaneHost {
public:
    PulseAudioOutput();
    ~PulseAudioOutput() override;
    PulseAudioOutput(const PulseAudioOutput&) = delete;
    PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

    std::unique_ptr<AudioLane> openLane(const std::string& name, AudioLane::Listener& listener) override;

private:
    pa_context* connect() override;
    bool ready() const override { return m_ready; }
    bool lost() const override { return m_lost; }
    void lose(const std::string& reason) override;
    void tellLossSoon() override;
    void tickSoon() override;
    void tickIn(Clock::duration delay) override;
    void attach(PulseLane& lane) override;
    void detach(PulseLane& lane) override;
    void lock() override;
    void unlock() override;

    void startLoop();
    void release();
    void tellLosses();
    static void contextChanged(pa_context* context, void* self);
    void tick();

    pa_threaded_mainloop* m_loop = nullptr;
    EventLoopWakeup m_lossBell;

    // Under the main loop's lock.
    pa_context* m_context = nullptr;
    bool m_ready = false;
    bool m_lost = false;
    Clock::time_point m_connectStarted;
    pa_time_event* m_tick = nullptr;
    bool m_ticking = false;
    Clock::time_point m_tickDue;
    std::vector<PulseLane*> m_lanes;
};
