/*
 * Passes the bus calls Raise and Quit on to the RemoteCommands object it was given.
 */
#include "desktop/mpris_root.h"

#include "desktop/remote_commands.h"

MprisRoot::MprisRoot(QObject* object, RemoteCommands& commands)
    : QDBusAbstractAdaptor(object), m_commands(commands) {}

void MprisRoot::Raise() {
    m_commands.raise();
}

void MprisRoot::Quit() {
    m_commands.quit();
}
