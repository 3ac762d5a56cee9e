/*
 * Brings the benchmarked program up in an isolated environment and gives a benchmark the handles
 * to drive and time it. Constructing ProgramOnX starts the pieces in dependency order: X server,
 * song files and settings, program, then the waits for its bus name and its window. After that the
 * D-Bus calls go through `remote`, while `x`, `root` and `window` serve for watching the screen
 * directly over xcb. The free functions take their connection as a parameter, so a benchmark can
 * use them with other connections too. Setup failures end the process through fail() instead of
 * throwing.
 */
#pragma once

// The built program on an X server and a session bus of the benchmark's own, playing a song list of its
// own, with what a benchmark needs to watch it: its windows, its MPRIS properties and a stopwatch.

#include "support/private_bus.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <errno.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace program_on_x {

using Stopwatch = std::chrono::steady_clock;

inline double msSince(Stopwatch::time_point start) {
    return std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
}

// std::exit does not unwind the stack, so a ProgramOnX held in a local variable is not destroyed
// here; its children are then ended by the death signal set in Child.
[[noreturn]] inline void fail(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
    std::exit(1);
}

// Calls `step` every 10 ms until it holds or `limitMs` have passed; whether it held.
inline bool waitUntil(int limitMs, const std::function<bool()>& step) {
    const auto start = Stopwatch::now();
    // The step runs before the clock is looked at, so it is tried at least once even with a limit
    // of 0. A step that blocks can overrun the limit, which is checked only between tries.
    while (!step()) {
        if (msSince(start) > limitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Polls `x` until an event for which `wanted` holds comes, or `limitMs` have passed; whether one came.
inline bool awaitEvent(xcb_connection_t* x, int limitMs,
                       const std::function<bool(const xcb_generic_event_t&)>& wanted) {
    const auto start = Stopwatch::now();
    while (msSince(start) < limitMs) {
        // Events already queued before the call count too, and those that are not wanted are
        // consumed and lost to later calls. A broken connection also yields null here, so it ends
        // as a timeout.
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (event == nullptr) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        // The answer is kept in a variable because the event must be freed on both paths, and only
        // after `wanted` has looked at it.
        const bool came = wanted(*event);
        std::free(event);
        if (came)
            return true;
    }
    return false;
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
        // Runs in the child between fork and exec; the setting survives the exec. The kernel ties
        // it to the thread that started the child, so that thread has to outlive the child's use.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // Returns without waiting for the program to run; a failed start shows up in the caller's
        // later waits.
        m_process.start();
    }
    ~Child() {
        m_process.terminate();
        // Five seconds to leave on SIGTERM, then SIGKILL. The wait after that reaps the process
        // before the QProcess is destroyed.
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// Costs a round trip to the server and creates the atom if no client has named it yet. Without a
// reply the result is XCB_ATOM_NONE.
inline xcb_atom_t atom(xcb_connection_t* x, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// A viewable top-level window of the program.
struct TopLevel {
    xcb_window_t window;
    bool overrideRedirect; // a menu or tooltip, which no window manager places
    bool pingable;         // takes _NET_WM_PING
};

// Looks only at the root's direct children, which is where the program's windows stay as no window
// manager is started here to reparent them. The server lists them from the bottom of the stack to
// the top.
inline std::vector<TopLevel> viewableTopLevelsOf(xcb_connection_t* x, xcb_window_t root, std::uint32_t pid) {
    const xcb_atom_t pidAtom = atom(x, "_NET_WM_PID");
    const xcb_atom_t protocols = atom(x, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(x, "_NET_WM_PING");
    std::vector<TopLevel> found;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
    if (tree == nullptr)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        const xcb_window_t window = children[i];
        // A window may be destroyed between the tree query and this one; the null reply then makes
        // it count as not viewable.
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
        const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        const bool overrideRedirect = attributes != nullptr && attributes->override_redirect;
        std::free(attributes);
        xcb_get_property_reply_t* owner = xcb_get_property_reply(
            x, xcb_get_property(x, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        // A window without the property gives a value of length 0, so the length is tested before
        // the value is read.
        const bool ours = owner != nullptr && xcb_get_property_value_length(owner) == 4 &&
                          *static_cast<std::uint32_t*>(xcb_get_property_value(owner)) == pid;
        std::free(owner);
        xcb_get_property_reply_t* taken = xcb_get_property_reply(
            x, xcb_get_property(x, 0, window, protocols, XCB_ATOM_ATOM, 0, 32), nullptr);
        bool pingable = false;
        if (taken != nullptr) {
            const auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(taken));
            // The length is in bytes and an atom takes 4: a value of 12 bytes holds 3 atoms. The
            // request reads at most 32 of them.
            const int count = xcb_get_property_value_length(taken) / 4;
            pingable = std::find(atoms, atoms + count, ping) != atoms + count;
        }
        std::free(taken);
        if (viewable && ours)
            found.push_back({window, overrideRedirect, pingable});
    }
    std::free(tree);
    return found;
}

const QString Service = "org.mpris.MediaPlayer2.tunedeck";
const QString Path = "/org/mpris/MediaPlayer2";
const QString Player = "org.mpris.MediaPlayer2.Player";
// Longer than any wait: a late answer is measured, not given up.
constexpr int AnswerLimitMs = 15000;

// Blocks the calling thread until the answer or the limit; a failure comes back as an error
// message, which value() turns into an invalid QVariant.
inline QDBusMessage getProperty(QDBusConnection& bus, const QString& name) {
    QDBusMessage get =
        QDBusMessage::createMethodCall(Service, Path, "org.freedesktop.DBus.Properties", "Get");
    get << Player << name;
    return bus.call(get, QDBus::Block, AnswerLimitMs);
}

inline QVariant value(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage
               ? reply.arguments().value(0).value<QDBusVariant>().variant()
               : QVariant();
}

// The URL of the song the player shows, or empty.
inline QString songUrl(const QVariant& metadata) {
    // A dictionary arrives still marshalled as a QDBusArgument. An invalid QVariant from a failed
    // call stops here and gives the empty URL.
    if (!metadata.canConvert<QDBusArgument>())
        return {};
    QVariantMap map;
    metadata.value<QDBusArgument>() >> map;
    return map.value("xesam:url").toString();
}

// The program started on the list "first.wav", "second.wav" (tones of the given lengths) with the given
// interval, its window mapped and its player on the bus. Any step that fails ends the benchmark.
class ProgramOnX {
public:
    struct Setup {
        int firstSongMs;
        int secondSongMs;
        int intervalMs;
        bool accessibility = false; // Qt serves its accessibility tree, as with a screen reader running
    };

    // Given -displayfd 1, Xvfb picks a free display itself and writes its number to standard
    // output, so runs side by side do not collide. Output to read thus also means that the server
    // is up.
    explicit ProgramOnX(const Setup& setup)
        : m_xvfb("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
                 QProcessEnvironment::systemEnvironment()) {
        if (!m_xvfb.process().waitForReadyRead(10000))
            fail("Xvfb did not start");
        // A line "5\n" becomes ":5".
        display = QString(":" + m_xvfb.process().readLine().trimmed()).toStdString();
        if (bus.address().isEmpty())
            fail(bus.failure().toStdString());
        writeTone(home.file("first.wav"), setup.firstSongMs, WavSpec{8000, 1});
        writeTone(home.file("second.wav"), setup.secondSongMs, WavSpec{8000, 1});
        home.write("list.slt", home.file("first.wav") + "\r\n" + home.file("second.wav") + "\r\n");
        home.write("tunedeck.ini", "workdirectory=" + home.path() +
                                       "\r\ninterval=" + std::to_string(setup.intervalMs) + "\r\n");
        // The bus's environment is the base, and the display is put over it; WAYLAND_DISPLAY is
        // taken out so that the desktop's own session does not show through.
        QProcessEnvironment environment = bus.environment();
        environment.insert("DISPLAY", QString::fromStdString(display));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        // SDL's dummy driver takes the sound without a device, so no sound card is needed.
        environment.insert("SDL_AUDIODRIVER", "dummy");
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_runtime.path()));
        environment.remove("WAYLAND_DISPLAY");
        if (setup.accessibility)
            environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        // Started only now because its environment needs the display number. The list is named
        // relative to the working directory, which is where it was written above.
        m_program.emplace(TUNEDECK_BINARY, QStringList{"list.slt"}, environment,
                          QString::fromStdString(home.path()));

        remote = QDBusConnection::connectToBus(bus.address(), "program-on-x-control");
        if (!waitUntil(10000, [&] { return remote.interface()->isServiceRegistered(Service).value(); }))
            fail("the program did not come onto the bus");
        x = xcb_connect(display.c_str(), nullptr);
        // xcb_connect returns a non-null object even when it fails, so the error has to be asked
        // for.
        if (xcb_connection_has_error(x))
            fail("no connection to Xvfb");
        root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        if (!waitUntil(10000, [&] {
                // Each try scans afresh; if several windows take pings, the last one, highest in
                // the stack, is kept.
                for (const TopLevel& top : viewableTopLevelsOf(x, root, pid()))
                    if (top.pingable)
                        window = top.window;
                return window != XCB_WINDOW_NONE;
            }))
            fail("the program's window was not mapped");
    }
    // Runs before the members are destroyed, so Xvfb is still there when the connection closes.
    ~ProgramOnX() { xcb_disconnect(x); }
    ProgramOnX(const ProgramOnX&) = delete;
    ProgramOnX& operator=(const ProgramOnX&) = delete;

    std::uint32_t pid() { return static_cast<std::uint32_t>(m_program->process().processId()); }

    // Presses Play over the bus; the time it was answered.
    Stopwatch::time_point play() {
        const QDBusMessage played =
            remote.call(QDBusMessage::createMethodCall(Service, Path, Player, "Play"));
        if (played.type() != QDBusMessage::ReplyMessage)
            fail("Play was not answered");
        // Taken after the blocking call returns, so the reply's way back over the bus is included.
        return Stopwatch::now();
    }

    // Empty when the call fails, so a caller polling for a state such as "Playing" simply sees no
    // match.
    QString status() { return value(getProperty(remote, "PlaybackStatus")).toString(); }
    QString song() { return songUrl(value(getProperty(remote, "Metadata"))); }

    std::string display;
    PrivateBus bus;
    TempDir home;
    // A placeholder without a connection until the constructor connects it to the private bus.
    QDBusConnection remote{QString()};
    xcb_connection_t* x = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t window = XCB_WINDOW_NONE; // the main window

private:
    Child m_xvfb;
    TempDir m_runtime;
    // Declared last so that it is destroyed first: the program ends while its runtime directory, X
    // server, song files and bus still exist.
    std::optional<Child> m_program;
};

} // namespace program_on_x
