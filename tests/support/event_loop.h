#pragma once

#include <chrono>
#include <functional>

// Runs the event loop as the program does (it sleeps until something happens, and handles each event at
// once, unlike QTest::qWaitFor, which sleeps 10 ms between rounds) until `done` holds or `timeoutMs` has
// passed; returns whether `done` holds.
bool runEventLoopUntil(const std::function<bool()>& done, int timeoutMs);
// Runs it for `milliseconds`, waking for nothing but the program's own events.
void runEventLoopFor(int milliseconds);
// Milliseconds since `start` on the steady clock.
double msSince(std::chrono::steady_clock::time_point start);
