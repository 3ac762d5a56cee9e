#include "side_by_side.h"

#include "app/form_main.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Start-up to the first painted window: the built tunedeck program itself, as a desktop starts it, against
// a minimal Qt Widgets program (linked against Qt Widgets alone) that shows one window of the same size;
// each started by exec, alternately, in rounds.
// - The moment is the first flush of a top-level window's painted contents to the platform, as Qt's
//   widget painting log says it on standard error. Both programs are watched the same way and neither
//   carries any code of the benchmark. The log itself costs the program more than the reference, as it
//   writes a line for every widget marked for painting (about 130 lines against 10, 1 ms or so): the
//   figure errs against the program, never for it.
// - Both run on a session bus of their own (a dbus-daemon the benchmark starts), so the program's bus
//   connection and its name on the bus are real, and in a fresh XDG_RUNTIME_DIR.
// - On a real X server (Xvfb), as a user starts it: startup_vs_minimal_qt. And on Qt's offscreen
//   platform, where no display server's cost is shared by both and what the program does itself weighs
//   most: startup_vs_minimal_qt_offscreen.
// The children run in a directory with a settings file and a few candidates, as a user's would.
extern char** environ;

namespace {

constexpr auto GiveUpAfter = std::chrono::seconds(20);

// The log line that Qt writes as it hands a window's painted contents to the platform ("Flushing QRegion(...)
// of TFormMain(...)"; the line before it, "Flushing top level ...", only announces it).
bool isFlushOfAWindow(const std::string& line) {
    const std::string flushing = "qt.widgets.painting: Flushing ";
    return line.rfind(flushing, 0) == 0 && line.rfind(flushing + "top level", 0) != 0 &&
           line.find(" of ") != std::string::npos;
}

// An X server of the benchmark's own (Xvfb on a free display), ended with the object.
class XServer {
public:
    XServer() {
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // -displayfd: the server picks a free display and prints its number once it accepts clients.
        m_server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        QByteArray said;
        const QDeadlineTimer deadline(10000);
        while (!said.contains('\n') && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(100);
            said += m_server.readAllStandardOutput();
        }
        if (said.trimmed().isEmpty())
            m_failure = "Xvfb did not start: " + m_server.errorString().toStdString() + " " +
                        m_server.readAllStandardError().toStdString();
        else
            m_name = ":" + said.trimmed().toStdString();
    }
    ~XServer() {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Empty when the server could not start (the reason is in failure()).
    const std::string& name() const { return m_name; }
    const std::string& failure() const { return m_failure; }

private:
    QProcess m_server;
    std::string m_name;
    std::string m_failure;
};

// Milliseconds from exec until the child's first window is flushed; the child is then killed.
double timeToFirstPaint(const std::vector<std::string>& command, const std::string& directory) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    std::string said;
    std::size_t looked = 0;
    bool painted = false;
    while (!painted) {
        const auto left = GiveUpAfter - (std::chrono::steady_clock::now() - start);
        pollfd readable{pipeEnds[0], POLLIN, 0};
        char buffer[4096];
        ssize_t got = 0;
        if (left <= left.zero() ||
            poll(&readable, 1,
                 static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count())) <= 0 ||
            (got = read(pipeEnds[0], buffer, sizeof buffer)) <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; !painted && (end = said.find('\n', looked)) != std::string::npos;
             looked = end + 1)
            painted = isFlushOfAWindow(said.substr(looked, end - looked));
    }
    const auto shown = std::chrono::steady_clock::now();
    close(pipeEnds[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (!painted) {
        std::fprintf(stderr, "%s painted no window within %lld s; it said:\n%s\n", argv[0],
                     static_cast<long long>(GiveUpAfter.count()), said.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(shown - start).count();
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const PrivateBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(bus.failure()));
        return 1;
    }
    const XServer display;
    if (display.name().empty()) {
        std::fprintf(stderr, "%s\n", display.failure().c_str());
        return 1;
    }
    const TempDir runtime;
    const TempDir home;
    chmod(runtime.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit().constData(), 1);
    setenv("QT_LOGGING_RULES", "qt.widgets.painting=true", 1);
    for (const char* name : {"intro.wav", "song one.wav", "song two.wav", "notes.txt"})
        home.write(name, "RIFF");
    home.write("tunedeck.ini", "workdirectory=" + home.path() + "\r\ninterval=2000\r\n");
    const std::vector<std::string> tunedeck = {TUNEDECK_BINARY};
    const std::vector<std::string> minimal = {MINIMAL_QT_BINARY, std::to_string(TFormMain::OuterWidth),
                                              std::to_string(TFormMain::OuterHeight)};
    const auto sideBySide = [&] {
        return SideBySide::run(
            21, [&] { return timeToFirstPaint(tunedeck, home.path()); },
            [&] { return timeToFirstPaint(minimal, home.path()); });
    };
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DISPLAY", display.name().c_str(), 1);
    sideBySide().printMedians("startup_tunedeck", "startup_minimal_qt", "startup_vs_minimal_qt");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DISPLAY");
    sideBySide().printMedians("startup_tunedeck_offscreen", "startup_minimal_qt_offscreen",
                              "startup_vs_minimal_qt_offscreen");
    return 0;
}
