#include "side_by_side.h"

#include "support/private_bus.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/prctl.h>
#include <thread>
#include <xcb/xcb.h>

// The built program plays a list of two short songs with a wait of 10 s between them, on a real X server
// and a session bus of its own. During the wait a remote reads PlaybackStatus and Metadata over the bus,
// and a window manager pings the window (_NET_WM_PING), every 50 ms, each from a thread of its own on a
// connection of its own. The figures are the slowest answer of each; an answer held until the wait ends
// shows as its true time. The song the reads see and the list's end show that they all fell in the wait.
namespace {

constexpr int IntervalMs = 10000;
constexpr int SongMs = 300;
// The reads and pings run from this long after the first song's end until this long before the wait's.
constexpr int StartMarginMs = 700;
constexpr int EndMarginMs = 500;
// Longer than any wait: a late answer is measured, not given up.
constexpr int AnswerLimitMs = 15000;
constexpr auto Every = std::chrono::milliseconds(50);
const QString Service = "org.mpris.MediaPlayer2.tunedeck";
const QString Path = "/org/mpris/MediaPlayer2";
const QString Player = "org.mpris.MediaPlayer2.Player";

using Stopwatch = std::chrono::steady_clock;

double msSince(Stopwatch::time_point start) {
    return std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "wait_alive: %s\n", why.c_str());
    std::exit(1);
}

// A child process that dies with this program and is ended with the object.
class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
          const QString& directory = {}) {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(directory);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
    }
    ~Child() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

xcb_atom_t atom(xcb_connection_t* x, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The viewable top-level window of process `pid` that takes _NET_WM_PING, if it has one yet.
std::optional<xcb_window_t> pingableWindowOf(xcb_connection_t* x, xcb_window_t root, std::uint32_t pid) {
    const xcb_atom_t pidAtom = atom(x, "_NET_WM_PID");
    const xcb_atom_t protocols = atom(x, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(x, "_NET_WM_PING");
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
    if (tree == nullptr)
        return std::nullopt;
    std::optional<xcb_window_t> found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        const xcb_window_t window = children[i];
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
        const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        xcb_get_property_reply_t* owner = xcb_get_property_reply(
            x, xcb_get_property(x, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool ours = owner != nullptr && xcb_get_property_value_length(owner) == 4 &&
                          *static_cast<std::uint32_t*>(xcb_get_property_value(owner)) == pid;
        std::free(owner);
        xcb_get_property_reply_t* taken = xcb_get_property_reply(
            x, xcb_get_property(x, 0, window, protocols, XCB_ATOM_ATOM, 0, 32), nullptr);
        bool pingable = false;
        if (taken != nullptr) {
            const auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(taken));
            const int count = xcb_get_property_value_length(taken) / 4;
            pingable = std::find(atoms, atoms + count, ping) != atoms + count;
        }
        std::free(taken);
        if (viewable && ours && pingable)
            found = window;
    }
    std::free(tree);
    return found;
}

// Pings the window as a window manager does while `going` holds; the slowest answer in ms, -1 when one
// did not come at all.
double pingWhile(xcb_connection_t* x, xcb_window_t root, xcb_window_t window,
                 const std::function<bool()>& going) {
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
        bool answered = false;
        while (!answered && msSince(start) < AnswerLimitMs) {
            xcb_generic_event_t* event = xcb_poll_for_event(x);
            if (event == nullptr) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* pong = reinterpret_cast<xcb_client_message_event_t*>(event);
                answered = pong->window == root && pong->type == protocols && pong->data.data32[0] == ping &&
                           pong->data.data32[1] == stamp;
            }
            std::free(event);
        }
        if (!answered)
            return -1;
        slowest = std::max(slowest, msSince(start));
        std::this_thread::sleep_for(Every);
    }
    return slowest;
}

QDBusMessage getProperty(QDBusConnection& bus, const QString& name) {
    QDBusMessage get =
        QDBusMessage::createMethodCall(Service, Path, "org.freedesktop.DBus.Properties", "Get");
    get << Player << name;
    return bus.call(get, QDBus::Block, AnswerLimitMs);
}

QVariant value(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage
               ? reply.arguments().value(0).value<QDBusVariant>().variant()
               : QVariant();
}

// The URL of the song the player shows, or empty.
QString songUrl(const QVariant& metadata) {
    if (!metadata.canConvert<QDBusArgument>())
        return {};
    QVariantMap map;
    metadata.value<QDBusArgument>() >> map;
    return map.value("xesam:url").toString();
}

struct Reads {
    double slowestMs = 0;
    QString wrong; // what a read answered within the wait said, when it was not the wait's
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
            }
            std::this_thread::sleep_for(Every);
        }
    }
    QDBusConnection::disconnectFromBus("wait-alive-remote");
    return reads;
}

// Calls `step` every 10 ms until it holds or `limitMs` have passed; whether it held.
bool waitUntil(int limitMs, const std::function<bool()>& step) {
    const auto start = Stopwatch::now();
    while (!step()) {
        if (msSince(start) > limitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    Child xvfb("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
               QProcessEnvironment::systemEnvironment());
    if (!xvfb.process().waitForReadyRead(10000))
        fail("Xvfb did not start");
    const std::string display = ":" + xvfb.process().readLine().trimmed().toStdString();
    const PrivateBus bus;
    if (bus.address().isEmpty())
        fail(bus.failure().toStdString());

    const TempDir home;
    for (const char* name : {"first.wav", "second.wav"})
        writeTone(home.file(name), SongMs, WavSpec{8000, 1});
    home.write("list.slt", home.file("first.wav") + "\r\n" + home.file("second.wav") + "\r\n");
    home.write("tunedeck.ini",
               "workdirectory=" + home.path() + "\r\ninterval=" + std::to_string(IntervalMs) + "\r\n");
    const TempDir runtime;
    QProcessEnvironment environment = bus.environment();
    environment.insert("DISPLAY", QString::fromStdString(display));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("SDL_AUDIODRIVER", "dummy");
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
    environment.remove("WAYLAND_DISPLAY");
    Child program(TUNEDECK_BINARY, {"list.slt"}, environment, QString::fromStdString(home.path()));

    QDBusConnection remote = QDBusConnection::connectToBus(bus.address(), "wait-alive-control");
    if (!waitUntil(10000, [&] { return remote.interface()->isServiceRegistered(Service).value(); }))
        fail("the program did not come onto the bus");
    xcb_connection_t* x = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(x))
        fail("no connection to Xvfb");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    std::optional<xcb_window_t> window;
    if (!waitUntil(10000, [&] {
            window = pingableWindowOf(x, root, static_cast<std::uint32_t>(program.process().processId()));
            return window.has_value();
        }))
        fail("the program's window was not mapped");

    const QDBusMessage play = remote.call(QDBusMessage::createMethodCall(Service, Path, Player, "Play"));
    if (play.type() != QDBusMessage::ReplyMessage)
        fail("Play was not answered");
    const auto played = Stopwatch::now();
    const auto during = [&] { return msSince(played) < SongMs + IntervalMs - EndMarginMs; };
    const auto inTheWait = [&] {
        std::this_thread::sleep_until(played + std::chrono::milliseconds(SongMs + StartMarginMs));
    };
    double pingMs = -1;
    Reads reads;
    std::thread pinger([&] {
        inTheWait();
        pingMs = pingWhile(x, root, *window, during);
    });
    std::thread reader([&] {
        inTheWait();
        reads = readWhile(bus.address(), during);
    });
    pinger.join();
    reader.join();
    const double measuredUntil = std::min(msSince(played), double(SongMs + IntervalMs - EndMarginMs));
    if (!waitUntil(AnswerLimitMs,
                   [&] { return value(getProperty(remote, "PlaybackStatus")).toString() == "Stopped"; }))
        fail("the list did not end");
    const double endedMs = msSince(played);
    xcb_disconnect(x);

    // The second song began after every read and ping that counts, and lasted at most its length.
    if (measuredUntil > endedMs - SongMs)
        fail("the list ended " + std::to_string(endedMs) + " ms after Play, before the wait could end");
    if (!reads.wrong.isEmpty())
        fail("during the wait " + reads.wrong.toStdString());
    if (pingMs < 0)
        fail("a ping was never answered");
    printFigure("wait_mpris_answer_ms_max", reads.slowestMs, "ms");
    printFigure("wait_ping_answer_ms_max", pingMs, "ms");
    return 0;
}
