#include "desktop/sleep_inhibitor.h"

#include "app/form_main.h"
#include "desktop/player_state.h"

#include <QDBusMessage>
#include <QPushButton>
#include <QTimer>
#include <utility>

namespace {

const QString Portal = "org.freedesktop.portal.Desktop";
const QString PortalPath = "/org/freedesktop/portal/desktop";
constexpr uint SuspendFlag = 4;

bool soundPlays(const TFormMain& form) {
    return listStatus(form) == ListStatus::Playing || form.ButtonTestPlay->text() == "Stop";
}

} // namespace

SleepInhibitor::SleepInhibitor(TFormMain& form, QDBusConnection connection)
    : m_form(form), m_connection(std::move(connection)) {
    if (m_connection.isConnected())
        connect(&form, &TFormMain::EventHandled, this, &SleepInhibitor::scheduleUpdate);
}

SleepInhibitor::~SleepInhibitor() {
    release();
}

// Once for all the changes a handler made.
void SleepInhibitor::scheduleUpdate() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &SleepInhibitor::update);
}

void SleepInhibitor::update() {
    m_scheduled = false;
    if (soundPlays(m_form) != m_inhibiting)
        soundPlays(m_form) ? inhibit() : release();
}

// The request's path follows from the connection's name and the token, so it is known without waiting for
// the portal's answer, and the request can be closed even while that answer is on its way.
void SleepInhibitor::inhibit() {
    m_inhibiting = true;
    const QString token = "tunedeck" + QString::number(++m_requests);
    m_request = PortalPath + "/request/" + m_connection.baseService().mid(1).replace('.', '_') + "/" + token;
    QDBusMessage call =
        QDBusMessage::createMethodCall(Portal, PortalPath, "org.freedesktop.portal.Inhibit", "Inhibit");
    call << QString() << SuspendFlag
         << QVariantMap{{"handle_token", token}, {"reason", QString("Playing a song list")}};
    m_connection.send(call);
}

void SleepInhibitor::release() {
    m_inhibiting = false;
    if (!m_request.isEmpty())
        close(std::exchange(m_request, QString()));
}

void SleepInhibitor::close(const QString& request) {
    m_connection.send(
        QDBusMessage::createMethodCall(Portal, request, "org.freedesktop.portal.Request", "Close"));
}
