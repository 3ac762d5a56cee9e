/*
 * Runs the libpulse main loop, the context and a single timer that the lanes share. Opening a lane
 * starts the loop thread; a lane that needs sound calls connect(), and contextChanged() later lets
 * the lanes open their streams. From then on tick() serves the lanes and sets its own next time
 * from their answers. A loss takes two steps: lose() marks it and clears the lanes, then the bell
 * runs tellLosses(), which releases the context and informs the listeners. Callbacks on the loop
 * thread already hold the lock that other callers must take.
 */
#include "media/pulse/pulse_audio_output.h"

#include "media/pulse/pulse_lane.h"
#include "toolkit/failure.h"

#include <algorithm>
#include <cctype>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <utility>

namespace {

// How soon the tick comes after a command or while the context connects.
constexpr auto SoonTick = std::chrono::milliseconds(20);

// What the desktop knows a lane's stream by: the song list is the program itself (the id of its desktop
// entry), any other lane has an id of its own beneath it ("Preview": tunedeck.preview).
std::string applicationId(const std::string& laneName) {
    // Any other name is lowered byte by byte, and what is not a letter or digit becomes a dash:
    // "Radio 2" gives tunedeck.radio-2.
    if (laneName == "Song list")
        return "tunedeck";
    std::string id = "tunedeck.";
    for (const char c : laneName) {
        // std::isalnum and std::tolower are undefined for negative values, which a plain char may
        // hold.
        const auto letter = static_cast<unsigned char>(c);
        id += std::isalnum(letter) != 0 ? static_cast<char>(std::tolower(letter)) : '-';
    }
    return id;
}

struct Proplist {
    Proplist() : list(pa_proplist_new()) {}
    ~Proplist() { pa_proplist_free(list); }
    Proplist(const Proplist&) = delete;
    Proplist& operator=(const Proplist&) = delete;
    pa_proplist* list;
};

} // namespace

void PulseAudioOutput::lock() {
    pa_threaded_mainloop_lock(m_loop);
}

void PulseAudioOutput::unlock() {
    pa_threaded_mainloop_unlock(m_loop);
}

PulseAudioOutput::PulseAudioOutput() : m_lossBell([this] { tellLosses(); }) {}

PulseAudioOutput::~PulseAudioOutput() {
    // Without a loop there is no context or timer either, and lock() would have nothing to lock.
    if (m_loop == nullptr)
        return;
    {
        const Lock lock(*this);
        release();
        if (m_tick != nullptr)
            pa_threaded_mainloop_get_api(m_loop)->time_free(m_tick);
    }
    // Stopping waits for the loop thread to finish, so the lock must be given back first or both
    // would hang.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

std::unique_ptr<AudioLane> PulseAudioOutput::openLane(const std::string& name,
                                                      AudioLane::Listener& listener) {
    // The loop must exist before the lane does, as the lane's constructor calls attach(), which
    // locks it.
    startLoop();
    return std::make_unique<PulseLane>(static_cast<PulseLaneHost&>(*this), name, applicationId(name),
                                       listener);
}

void PulseAudioOutput::startLoop() {
    if (m_loop != nullptr)
        return;
    m_loop = pa_threaded_mainloop_new();
    if (m_loop == nullptr)
        throw MediaFailure("The sound output cannot be opened (no main loop)");
    pa_threaded_mainloop_set_name(m_loop, "tunedeck-pulse");
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        // Back to null, so that the next openLane() tries afresh and the destructor has nothing to
        // stop.
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        throw MediaFailure("The sound output cannot be opened (no main loop thread)");
    }
}

void PulseAudioOutput::attach(PulseLane& lane) {
    const Lock lock(*this);
    m_lanes.push_back(&lane);
}

void PulseAudioOutput::detach(PulseLane& lane) {
    const Lock lock(*this);
    m_lanes.erase(std::remove(m_lanes.begin(), m_lanes.end(), &lane), m_lanes.end());
}

// Call with the lock held. The context returned may still be connecting; ready() tells, and
// contextReady() follows.
pa_context* PulseAudioOutput::connect() {
    // A command may come before tellLosses() has run; the dead context then goes here, and the
    // lanes keep their untold losses.
    if (m_lost)
        release();
    if (m_context != nullptr)
        return m_context;
    const Proplist props;
    pa_proplist_sets(props.list, PA_PROP_APPLICATION_NAME, "Tunedeck");
    pa_proplist_sets(props.list, PA_PROP_APPLICATION_ID, "tunedeck");
    pa_proplist_sets(props.list, PA_PROP_APPLICATION_ICON_NAME, "tunedeck");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Tunedeck", props.list);
    if (m_context == nullptr)
        throw MediaFailure("The sound output cannot be opened (no context)");
    pa_context_set_state_callback(m_context, &PulseAudioOutput::contextChanged, this);
    // Connecting is asynchronous; a server that does not answer is noticed by the tick.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        // The error belongs to the context, so its text is copied before the unref.
        const std::string reason = pa_strerror(pa_context_errno(m_context));
        pa_context_unref(m_context);
        m_context = nullptr;
        throw MediaFailure("The sound output cannot be opened (" + reason + ")");
    }
    m_connectStarted = Clock::now();
    tickSoon();
    return m_context;
}

void PulseAudioOutput::contextChanged(pa_context* context, void* self) {
    auto& output = *static_cast<PulseAudioOutput*>(self);
    // After a loss, further state changes add nothing; the first reason stands.
    if (context != output.m_context || output.m_lost)
        return;
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        output.m_ready = true;
        for (PulseLane* lane : output.m_lanes)
            lane->contextReady();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        output.lose(pa_strerror(pa_context_errno(context)));
        break;
    default:
        break;
    }
}

void PulseAudioOutput::lose(const std::string& reason) {
    if (m_lost)
        return;
    // The context is only marked here, as this may run inside its own callback or a lane's tick;
    // release() comes later.
    m_lost = true;
    for (PulseLane* lane : m_lanes)
        lane->lose(reason);
    m_lossBell.wake();
}

void PulseAudioOutput::release() {
    for (PulseLane* lane : m_lanes)
        lane->release();
    if (m_context != nullptr) {
        // Disconnecting changes the state to terminated, which contextChanged() would otherwise
        // take for a loss.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    m_ready = false;
    m_lost = false;
}

// Listeners are told without the lock: a listener may give the lane its next command at once.
void PulseAudioOutput::tellLosses() {
    std::vector<std::pair<AudioLane::Listener*, std::string>> losses;
    {
        const Lock lock(*this);
        // Not set when one lane failed alone, or when connect() has released already; pending lane
        // losses are still collected below.
        if (m_lost)
            release();
        for (PulseLane* lane : m_lanes) {
            std::string reason;
            if (lane->takeLoss(reason))
                losses.emplace_back(&lane->listener(), std::move(reason));
        }
    }
    for (const auto& [listener, reason] : losses)
        listener->lost(reason);
}

void PulseAudioOutput::tellLossSoon() {
    m_lossBell.wake();
}

void PulseAudioOutput::tickSoon() {
    tickIn(std::chrono::duration_cast<Clock::duration>(SoonTick));
}

void PulseAudioOutput::tickIn(Clock::duration delay) {
    const Clock::time_point due = Clock::now() + delay;
    // The earlier time wins: with a tick due in 20 ms, a wish for 500 ms changes nothing, while
    // one for 3 ms moves it forward. The later wish is not lost, since tick() asks the lanes
    // again.
    if (m_ticking && m_tickDue <= due)
        return;
    m_ticking = true;
    m_tickDue = due;
    timeval when{};
    pa_timeval_add(
        pa_gettimeofday(&when),
        static_cast<pa_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(delay).count()));
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    if (m_tick == nullptr)
        m_tick = api->time_new(
            api, &when,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
                static_cast<PulseAudioOutput*>(self)->tick();
            },
            this);
    else
        api->time_restart(m_tick, &when);
}

void PulseAudioOutput::tick() {
    // Cleared first, or tickIn() would take the tick now running for one still to come and set no
    // timer.
    m_ticking = false;
    if (m_lost || m_context == nullptr)
        return;
    const Clock::time_point now = Clock::now();
    bool wanted = false;
    for (PulseLane* lane : m_lanes)
        wanted = wanted || lane->wantsTicks();
    if (!m_ready) {
        // Time counts from connect(). If no lane wants ticks, the wait is neither limited nor
        // ticked on.
        if (wanted && now - m_connectStarted > SilenceLimit)
            lose("the sound server does not answer");
        else if (wanted)
            tickSoon();
        return;
    }
    auto next = Clock::duration::max();
    for (PulseLane* lane : m_lanes) {
        const Clock::duration laneNext = lane->tick(now);
        // The lane's tick may have given the server up, which cleared all lanes.
        if (m_lost)
            return;
        if (lane->wantsTicks())
            next = std::min(next, laneNext);
    }
    // The soonest wish counts: 500 ms and 20 ms give 20 ms. If no lane wants ticks, the timer
    // rests until a command sets it again.
    if (next != Clock::duration::max())
        tickIn(next);
}
