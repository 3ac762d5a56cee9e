#pragma once

#include <QDBusConnection>
#include <future>

// Connects to the session bus on a thread of its own, so that the window is built meanwhile instead of
// waiting for the bus; get() gives the connection, one that is not connected when there is no bus. Call it
// once the application object exists.
std::future<QDBusConnection> connectToSessionBus();
