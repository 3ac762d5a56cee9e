/*
 * Keeps handlers in a queue during a hold and later passes them one by one, oldest first, to the
 * caller's run function.
 */
#include "app/held_events.h"

#include <algorithm>

void HeldEvents::hold(std::function<void()> handler, const void* source) {
    if (source != nullptr &&
        std::any_of(m_held.begin(), m_held.end(), [&](const Held& held) { return held.source == source; }))
        return;
    m_held.push_back({std::move(handler), source});
}

void HeldEvents::replay(const std::function<void(const std::function<void()>&)>& run) {
    if (m_replaying)
        return;
    m_replaying = true;
    while (!holding() && !m_held.empty()) {
        // Taken off the queue before it runs, since the handler may cause others to be held and so
        // change the deque.
        const std::function<void()> next = std::move(m_held.front().handler);
        m_held.pop_front();
        run(next);
    }
    m_replaying = false;
}
