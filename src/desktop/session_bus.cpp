/*
 * Runs QDBusConnection::sessionBus on a new thread and returns its future.
 */
#include "desktop/session_bus.h"

std::future<QDBusConnection> connectToSessionBus() {
    return std::async(std::launch::async, [] { return QDBusConnection::sessionBus(); });
}
