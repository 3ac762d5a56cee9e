#pragma once

#include <QGuiApplication>

// Shows the wait cursor for as long as it lives: for a handler that holds the event thread. Restored when
// the handler ends, by a failure as well.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
