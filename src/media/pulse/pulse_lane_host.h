#pragma once

#include <chrono>
#include <string>

struct pa_context;
class PulseLane;

// What a pulse lane needs of its output (PulseAudioOutput): the main loop's lock, the clock, the context,
// the tick, and the ways to say that the output or the lane itself lost its sound.
//
// Every call but lock() and unlock() is made with the main loop's lock held: on the event thread through a
// Lock, on the main loop thread in a libpulse callback, which runs with it held.
class PulseLaneHost {
public:
    using Clock = std::chrono::steady_clock;
    // A server that has not answered for longer than this is lost: longer than a stall that the server's
    // buffer of about a second covers (PulseAudio resuming a suspended Bluetooth, HDMI or USB sink is
    // silent for up to a second), short enough that a hung server is told lost within two seconds.
    static constexpr Clock::duration SilenceLimit = std::chrono::milliseconds(1200);

    // The main loop's lock, recursive: it orders everything a lane shares between the event thread and
    // the main loop thread.
    class Lock {
    public:
        explicit Lock(PulseLaneHost& host) : m_host(host) { m_host.lock(); }
        ~Lock() { m_host.unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        PulseLaneHost& m_host;
    };

    // Event thread: the context, connecting to the server when there is none (or a lost one); MediaFailure
    // when libpulse cannot even begin. Ready once ready() says so.
    virtual pa_context* connect() = 0;
    virtual bool ready() const = 0;
    virtual bool lost() const = 0;
    // Main loop thread: the whole output is lost (the server failed or stopped answering).
    virtual void lose(const std::string& reason) = 0;
    // A lane holds a loss of its own to tell: the event thread asks each lane for it soon.
    virtual void tellLossSoon() = 0;
    // The tick runs while some lane has or wants a stream, soon after a command and then when the lanes
    // want it.
    virtual void tickSoon() = 0;
    virtual void tickIn(Clock::duration delay) = 0;
    virtual void attach(PulseLane& lane) = 0;
    virtual void detach(PulseLane& lane) = 0;

protected:
    PulseLaneHost() = default;
    ~PulseLaneHost() = default;
    PulseLaneHost(const PulseLaneHost&) = delete;
    PulseLaneHost& operator=(const PulseLaneHost&) = delete;

private:
    virtual void lock() = 0;
    virtual void unlock() = 0;
};
