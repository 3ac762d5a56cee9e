#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <vector>

class PrivateBus;

// The desktop portal's Inhibit interface on a bus, as the test's own service: it records every call, grants
// each Inhibit a Request object of its own, at the path that the caller's name and token give, and records
// that object's Close (by the request's number, counted from 1). A silent portal takes the
// calls and answers none.
class PortalRecorder : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    PortalRecorder(const PrivateBus& bus, bool silent = false);
    ~PortalRecorder() override;

    // "Inhibit <window> <flags> <reason>" or "Close <request number>", in order.
    std::vector<std::string> calls;

public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options);

private:
    friend class PortalRequest;
    QDBusConnection m_connection;
    bool m_silent;
    int m_requests = 0;
};
