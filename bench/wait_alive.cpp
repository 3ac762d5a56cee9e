#include "program_on_x.h"
#include "side_by_side.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <xcb/xcb.h>

// The built program plays a list of two short songs with a wait of 10 s between them, on a real X server
// and a session bus of its own. During the wait a remote reads PlaybackStatus and Metadata over the bus,
// a screen reader reads the accessible name and children over AT-SPI, and a window manager pings the
// window (_NET_WM_PING), every 50 ms, each from a thread of its own on a
// connection of its own. The figures are the slowest answer of each; an answer held until the wait ends
// shows as its true time. The song the reads see and the list's end show that they all fell in the wait.
namespace {

using namespace program_on_x;

constexpr int IntervalMs = 10000;
constexpr int SongMs = 300;
// The reads and pings run from this long after the first song's end until this long before the wait's.
constexpr int StartMarginMs = 700;
constexpr int EndMarginMs = 500;
constexpr auto Every = std::chrono::milliseconds(50);

// Pings the window as a window manager does while `going` holds, counting the answers in `pongs`; the
// slowest answer in ms, -1 when one did not come at all.
double pingWhile(xcb_connection_t* x, xcb_window_t root, xcb_window_t window,
                 const std::function<bool()>& going, int& pongs) {
    // The answer goes to the root window: to its window manager, and to whoever listens for changes of
    // the root itself (Qt) or of its children (other toolkits). Without a window manager, listen for both.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(x, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(x, "_NET_WM_PING");
    double slowest = 0;
    for (std::uint32_t stamp = 1; going(); ++stamp) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = stamp;
        message.data.data32[2] = window;
        const auto start = Stopwatch::now();
        xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(x);
        if (!awaitEvent(x, AnswerLimitMs, [&](const xcb_generic_event_t& event) {
                const auto& pong = reinterpret_cast<const xcb_client_message_event_t&>(event);
                return (event.response_type & 0x7f) == XCB_CLIENT_MESSAGE && pong.window == root &&
                       pong.type == protocols && pong.data.data32[0] == ping && pong.data.data32[1] == stamp;
            }))
            return -1;
        ++pongs;
        slowest = std::max(slowest, msSince(start));
        std::this_thread::sleep_for(Every);
    }
    return slowest;
}

struct Reads {
    double slowestMs = 0;
    int answered = 0; // within the wait
    QString wrong;    // what a read answered within the wait said, when it was not the wait's
};

// Reads PlaybackStatus and Metadata as a remote does while `going` holds.
Reads readWhile(const QString& address, const std::function<bool()>& going) {
    Reads reads;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, "wait-alive-remote");
        while (going() && reads.wrong.isEmpty()) {
            for (const char* property : {"PlaybackStatus", "Metadata"}) {
                const auto start = Stopwatch::now();
                const QVariant answer = value(getProperty(bus, property));
                reads.slowestMs = std::max(reads.slowestMs, msSince(start));
                if (!going())
                    break; // answered after the wait, when the next song may play
                // The row after the wait is selected as the wait begins; the list plays on meanwhile.
                const QString seen =
                    property == std::string("Metadata") ? songUrl(answer) : answer.toString();
                if (!(property == std::string("Metadata") ? seen.endsWith("/second.wav") : seen == "Playing"))
                    reads.wrong = QString(property) + " read \"" + seen + "\"";
                ++reads.answered;
            }
            std::this_thread::sleep_for(Every);
        }
    }
    QDBusConnection::disconnectFromBus("wait-alive-remote");
    return reads;
}

// The accessibility bus of the session, as a screen reader finds it; empty when there is none.
QString accessibilityBus(QDBusConnection& session) {
    const QDBusMessage reply = session.call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
        QDBus::Block, AnswerLimitMs);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
}

// The connection of process `pid` among the applications the accessibility registry knows, or empty.
QString accessibleApplicationOf(QDBusConnection& a11y, qint64 pid) {
    const QDBusMessage reply =
        a11y.call(QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                                 "org.a11y.atspi.Accessible", "GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    const QDBusArgument children = reply.arguments().value(0).value<QDBusArgument>();
    children.beginArray();
    QString found;
    while (!children.atEnd()) {
        QString name;
        QDBusObjectPath path;
        children.beginStructure();
        children >> name >> path;
        children.endStructure();
        const QDBusReply<uint> owner = a11y.interface()->servicePid(name);
        if (owner.isValid() && owner.value() == pid)
            found = name;
    }
    children.endArray();
    return found;
}

// Reads the application's accessible name and its children, as a screen reader does, while `going` holds.
Reads readAccessibleWhile(const QString& address, const QString& application,
                          const std::function<bool()>& going) {
    Reads reads;
    {
        QDBusConnection a11y = QDBusConnection::connectToBus(address, "wait-alive-reader");
        const QString root = "/org/a11y/atspi/accessible/root";
        while (going() && reads.wrong.isEmpty()) {
            QDBusMessage name =
                QDBusMessage::createMethodCall(application, root, "org.freedesktop.DBus.Properties", "Get");
            name << QString("org.a11y.atspi.Accessible") << QString("Name");
            const QDBusMessage children =
                QDBusMessage::createMethodCall(application, root, "org.a11y.atspi.Accessible", "GetChildren");
            for (const QDBusMessage& call : {name, children}) {
                const auto start = Stopwatch::now();
                const QDBusMessage reply = a11y.call(call, QDBus::Block, AnswerLimitMs);
                reads.slowestMs = std::max(reads.slowestMs, msSince(start));
                if (reply.type() != QDBusMessage::ReplyMessage)
                    reads.wrong = call.member() + " failed: " + reply.errorMessage();
                else
                    ++reads.answered;
            }
            std::this_thread::sleep_for(Every);
        }
    }
    QDBusConnection::disconnectFromBus("wait-alive-reader");
    return reads;
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    ProgramOnX program({SongMs, SongMs, IntervalMs, true});
    QDBusConnection& remote = program.remote;

    const QString a11yAddress = accessibilityBus(remote);
    if (a11yAddress.isEmpty())
        fail("no accessibility bus on the session (at-spi2-core)");
    QDBusConnection a11y = QDBusConnection::connectToBus(a11yAddress, "wait-alive-a11y");
    QString accessibleProgram;
    if (!waitUntil(10000, [&] {
            accessibleProgram = accessibleApplicationOf(a11y, program.pid());
            return !accessibleProgram.isEmpty();
        }))
        fail("the program did not come onto the accessibility bus");

    const auto played = program.play();
    const auto during = [&] { return msSince(played) < SongMs + IntervalMs - EndMarginMs; };
    const auto inTheWait = [&] {
        std::this_thread::sleep_until(played + std::chrono::milliseconds(SongMs + StartMarginMs));
    };
    double pingMs = -1;
    int pongs = 0;
    Reads reads;
    std::thread pinger([&] {
        inTheWait();
        pingMs = pingWhile(program.x, program.root, program.window, during, pongs);
    });
    std::thread reader([&] {
        inTheWait();
        reads = readWhile(program.bus.address(), during);
    });
    Reads accessible;
    std::thread screenReader([&] {
        inTheWait();
        accessible = readAccessibleWhile(a11yAddress, accessibleProgram, during);
    });
    pinger.join();
    reader.join();
    screenReader.join();
    const double measuredUntil = std::min(msSince(played), double(SongMs + IntervalMs - EndMarginMs));
    if (!waitUntil(AnswerLimitMs, [&] { return program.status() == "Stopped"; }))
        fail("the list did not end");
    const double endedMs = msSince(played);

    // The second song began after every read and ping that counts, and lasted at most its length.
    if (measuredUntil > endedMs - SongMs)
        fail("the list ended " + std::to_string(endedMs) + " ms after Play, before the wait could end");
    if (!reads.wrong.isEmpty())
        fail("during the wait " + reads.wrong.toStdString());
    if (!accessible.wrong.isEmpty())
        fail("during the wait the accessibility " + accessible.wrong.toStdString());
    if (pingMs < 0)
        fail("a ping was never answered");
    // Figures of no answer at all would read as instant ones.
    if (pongs == 0 || reads.answered == 0 || accessible.answered == 0)
        fail("the wait passed with no ping, remote read or screen reader's read answered in it");
    printFigure("wait_mpris_answer_ms_max", reads.slowestMs, "ms");
    printFigure("wait_ping_answer_ms_max", pingMs, "ms");
    printFigure("wait_atspi_answer_ms_max", accessible.slowestMs, "ms");
    return 0;
}
