#include "side_by_side.h"

#include "app/form_main.h"
#include "desktop/mpris_service.h"
#include "desktop/session_bus.h"
#include "desktop/song_drop.h"
#include "media/sdl_audio_output.h"
#include "support/private_bus.h"
#include "support/scripted_boxes.h"
#include "support/temp_dir.h"
#include "toolkit/clock.h"
#include "toolkit/current_directory.h"
#include "toolkit/qt_file_dialog_runner.h"

#include <QApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Start-up to the first painted window: Tunedeck's main window, on the session bus as the program starts it,
// against a minimal Qt window, each started as a child process of this same program, alternately. The
// children run in a directory with a settings file and a few candidates, as a user's would, with a session
// bus of their own.
extern char** environ;

namespace {

// Writes "shown" to standard output once the window has been painted, then ends the event loop.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget& window) {
        window.installEventFilter(this);
        QTimer::singleShot(20000,
                           [] { QApplication::exit(3); }); // never painted: give up, the parent reports it
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QMetaObject::invokeMethod(
                watched,
                [] {
                    std::fputs("shown\n", stdout);
                    std::fflush(stdout);
                    QApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_seen = false;
};

int runTunedeck(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tunedeck");
    std::future<QDBusConnection> bus = connectToSessionBus();
    // Recorded, never shown: a failure at start-up must not wait for an answer here.
    ScriptedBoxes boxes;
    QtFileDialogRunner dialogs;
    SdlAudioOutput audio;
    SteadyClock clock;
    TFormMain FormMain(Services{boxes, dialogs, audio, clock});
    FormMain.Create();
    const MprisService mpris(FormMain, bus.get());
    if (mpris.busName().isEmpty())
        return 4; // started without its bus: the figure would not hold the connection
    const SongDrop drop(FormMain);
    const FirstPaint paint(FormMain);
    FormMain.show();
    return application.exec();
}

int runMinimal(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tunedeck");
    QMainWindow window;
    window.setCentralWidget(new QLabel("Tunedeck"));
    window.resize(TFormMain::OuterWidth, TFormMain::OuterHeight);
    const FirstPaint paint(window);
    window.show();
    return application.exec();
}

// Milliseconds from starting the child until it reports its window shown.
double timeChild(const std::string& program, const char* kind, const std::string& directory) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string mode = kind;
    char* childArgv[] = {const_cast<char*>(program.c_str()), mode.data(), nullptr};

    const std::string previous = currentDirectory();
    if (chdir(directory.c_str()) != 0)
        std::exit(1);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, childArgv, environ);
    if (chdir(previous.c_str()) != 0 || spawned != 0)
        std::exit(1);
    close(pipeEnds[1]);
    std::string said;
    char buffer[64];
    ssize_t got = 0;
    while (said.find('\n') == std::string::npos && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<std::size_t>(got));
    const auto shown = std::chrono::steady_clock::now();
    close(pipeEnds[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(child, &status, 0);
    if (said != "shown\n" || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the %s window did not start\n", kind);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(shown - start).count();
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "tunedeck") == 0)
        return runTunedeck(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "minimal") == 0)
        return runMinimal(argc, argv);

    const QCoreApplication application(argc, argv);
    const PrivateBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(bus.failure()));
        return 1;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit().constData(), 1);
    const TempDir home;
    for (const char* name : {"intro.wav", "song one.wav", "song two.wav", "notes.txt"})
        home.write(name, "RIFF");
    home.write("tunedeck.ini", "workdirectory=" + home.path() + "\r\ninterval=2000\r\n");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    SideBySide::run(
        15, [&] { return timeChild(self, "tunedeck", home.path()); },
        [&] { return timeChild(self, "minimal", home.path()); })
        .printMedians("startup_tunedeck", "startup_minimal_qt", "startup_vs_minimal_qt");
    return 0;
}
