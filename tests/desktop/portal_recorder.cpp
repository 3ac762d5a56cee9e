/*
 * Each Inhibit adds a line to `calls` and exports a request object for its caller, whose Close
 * adds a line to the same list, so a test sees both kinds of call in the order they came.
 */
#include "portal_recorder.h"

#include "support/private_bus.h"

#include <QDBusObjectPath>
#include <gtest/gtest.h>

namespace {

const QString PortalPath = "/org/freedesktop/portal/desktop";

} // namespace

class PortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    PortalRequest(PortalRecorder& portal, int number)
        : QObject(&portal), m_portal(portal), m_number(number) {}

public slots:
    void Close() { m_portal.calls.push_back("Close " + std::to_string(m_number)); }

private:
    PortalRecorder& m_portal;
    int m_number;
};

PortalRecorder::PortalRecorder(const PrivateBus& bus, bool silent)
    : m_connection(QDBusConnection::connectToBus(bus.address(), "tunedeck-test-portal")), m_silent(silent) {
    // The object goes on the bus before the name, so a client that finds the name finds the object
    // too.
    if (!m_connection.registerObject(PortalPath, this, QDBusConnection::ExportAllSlots) ||
        !m_connection.registerService("org.freedesktop.portal.Desktop"))
        ADD_FAILURE() << "the test's portal is not on the bus";
}

PortalRecorder::~PortalRecorder() {
    QDBusConnection::disconnectFromBus(m_connection.name());
}

QDBusObjectPath PortalRecorder::Inhibit(const QString& window, uint flags, const QVariantMap& options) {
    calls.push_back(QString("Inhibit '%1' %2 %3")
                        .arg(window)
                        .arg(flags)
                        .arg(options.value("reason").toString())
                        .toStdString());
    const int number = ++m_requests;
    // A caller :1.7 with the token t1 gets the path ending in /request/1_7/t1: the colon is
    // dropped and dots become underscores, since an object path allows neither.
    const QDBusObjectPath request(PortalPath + "/request/" + message().service().mid(1).replace('.', '_') +
                                  "/" + options.value("handle_token").toString());
    m_connection.registerObject(request.path(), new PortalRequest(*this, number),
                                QDBusConnection::ExportAllSlots);
    // QtDBus then sends no reply with the path; the request is exported by now and can be closed
    // all the same.
    if (m_silent)
        setDelayedReply(true);
    return request;
}

#include "portal_recorder.moc"
