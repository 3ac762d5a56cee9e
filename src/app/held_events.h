#pragma once

#include <deque>
#include <functional>

// The handlers that arrive while a handler holds the event thread (the wait between songs, Count): they are
// kept in their order and run once it has returned, so that each meets the state that handler leaves, as it
// would had the thread taken no event meanwhile. Everything else the event loop does goes on.
class HeldEvents {
public:
    // While one exists, handlers are held instead of run.
    class Holding {
    public:
        explicit Holding(HeldEvents& events) : m_events(events) { ++m_events.m_holdings; }
        ~Holding() { --m_events.m_holdings; }
        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;

    private:
        HeldEvents& m_events;
    };

    bool holding() const { return m_holdings > 0; }
    // `source`, when given, stands for a repeating event such as a timer's tick: while one of its handlers
    // is held, later ones are dropped, as the ticks of a timer on a busy thread do not pile up.
    void hold(std::function<void()> handler, const void* source = nullptr);
    // Runs the held handlers in order, with those held meanwhile, until none is left; `run` runs one. A call
    // made while another one runs leaves them to it, so that their order stays.
    void replay(const std::function<void(const std::function<void()>&)>& run);

private:
    struct Held {
        std::function<void()> handler;
        const void* source;
    };
    std::deque<Held> m_held;
    int m_holdings = 0;
    bool m_replaying = false;
};
