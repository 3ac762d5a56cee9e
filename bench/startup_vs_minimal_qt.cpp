#include "side_by_side.h"

#include "app/form_main.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Start-up to the first painted window: the built tunedeck program itself, on a session bus of its own as a
// desktop starts it, against a minimal Qt Widgets program that shows one window of the same size, each
// started by exec, alternately. The moment is the first flush of a top-level window to the platform, as
// Qt's widget painting log tells it on standard error: both programs are watched the same way, and neither
// carries any code of the benchmark. The children run in a directory with a settings file and a few
// candidates, as a user's would.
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
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit().constData(), 1);
    setenv("QT_LOGGING_RULES", "qt.widgets.painting=true", 1);
    const TempDir home;
    for (const char* name : {"intro.wav", "song one.wav", "song two.wav", "notes.txt"})
        home.write(name, "RIFF");
    home.write("tunedeck.ini", "workdirectory=" + home.path() + "\r\ninterval=2000\r\n");
    const std::vector<std::string> tunedeck = {TUNEDECK_BINARY};
    const std::vector<std::string> minimal = {MINIMAL_QT_BINARY, std::to_string(TFormMain::OuterWidth),
                                              std::to_string(TFormMain::OuterHeight)};
    SideBySide::run(
        15, [&] { return timeToFirstPaint(tunedeck, home.path()); },
        [&] { return timeToFirstPaint(minimal, home.path()); })
        .printMedians("startup_tunedeck", "startup_minimal_qt", "startup_vs_minimal_qt");
    return 0;
}
