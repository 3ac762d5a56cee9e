#pragma once

#include <QWidget>
#include <chrono>
#include <functional>

// Runs `work` once, in the event loop, right after `window` has been painted for the first time, so that
// it does not hold up the first sight of the window; or `latest` after this call if the window has not
// been painted by then (one started minimised, say). Call it before the window is shown.
void afterFirstPaint(QWidget& window, std::function<void()> work, std::chrono::milliseconds latest);
