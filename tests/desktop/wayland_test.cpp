#include "support/private_bus.h"
#include "support/raw_capture.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace {

const QString Program = TUNEDECK_BINARY;
const QString Socket = "tunedeck-test";

// A child process that dies with the test program and is ended with the object.
struct Child {
    Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
          const QString& directory = {}) {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(directory);
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process.start(program, arguments);
    }
    ~Child() {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished();
    }
    QProcess process;
};

// A headless Weston of the test's own, in a runtime directory of its own, with its debug protocol on so
// that the test can read the compositor's scene graph.
struct HeadlessWeston {
    HeadlessWeston() {
        ::chmod(runtime.path().c_str(), 0700); // as a user's runtime directory, or Wayland clients refuse it
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
        environment.insert("WAYLAND_DISPLAY", Socket);
        environment.remove("DISPLAY");
        compositor = std::make_unique<Child>(
            "weston",
            QStringList{"--backend=headless-backend.so", "--socket=" + Socket, "--idle-time=0", "--no-config",
                        "--debug", "--log=" + QString::fromStdString(runtime.file("weston.log"))},
            environment);
    }
    bool ready() const {
        const QDeadlineTimer deadline(10000);
        while (!QFile::exists(QString::fromStdString(runtime.file(Socket.toStdString())))) {
            if (deadline.hasExpired() || compositor->process.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(20);
        }
        return true;
    }
    // What the compositor shows, as weston-debug prints it.
    QString sceneGraph() const {
        return runWhileServing("weston-debug", {"scene-graph"}, environment, 10000).out;
    }
    std::string log() const { return readBytes(runtime.file("weston.log")); }

    TempDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<Child> compositor;
};

// The lines of the scene graph about the one view of process `pid`, or empty while it has none.
QString viewOf(const QString& sceneGraph, qint64 pid) {
    const QStringList lines = sceneGraph.split('\n');
    const QString owner = QString(", PID %1,").arg(pid);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].trimmed().startsWith("View ") || !lines[i].contains(owner))
            continue;
        QString view = lines[i];
        for (qsizetype j = i + 1; j < lines.size() && lines[j].startsWith("\t\t"); ++j)
            view += "\n" + lines[j];
        return view;
    }
    return {};
}

// How many frames of the capture's left channel hold `value`, and the first of them.
struct Stretch {
    std::ptrdiff_t first = -1;
    std::ptrdiff_t frames = 0;
};
Stretch framesOf(const std::vector<float>& stereo, float value) {
    Stretch run;
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
        if (stereo[i] != value)
            continue;
        if (run.first < 0)
            run.first = static_cast<std::ptrdiff_t>(i / 2);
        ++run.frames;
    }
    return run;
}

// The program as a native Wayland client of a headless Weston: the compositor maps its window with the
// list's name as title and the app id the desktop entry has; a list of two songs plays through to its
// end on SDL's disk driver, and File > Exit (MPRIS Quit) ends it.
TEST(OnWayland, TheWindowIsMappedAsTunedeckAndAListPlaysThrough) {
    ASSERT_FALSE(QStandardPaths::findExecutable("weston").isEmpty())
        << "scripts/install-deps installs weston";
    HeadlessWeston weston;
    ASSERT_TRUE(weston.ready()) << weston.log();

    TempDir home;
    constexpr int SongFrames = 44100;
    writeSamples(home.file("first.wav"), std::vector<float>(2 * SongFrames, 0.25f));
    writeSamples(home.file("second.wav"), std::vector<float>(2 * SongFrames, -0.25f));
    const std::string list =
        home.write("show.slt", home.file("first.wav") + "\r\n" + home.file("second.wav") + "\r\n");
    home.write("tunedeck.ini", "workdirectory=" + home.path() + "\r\ninterval=500\r\n");
    const PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << bus.failure().toStdString();
    QProcessEnvironment environment = weston.environment;
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    environment.insert("QT_QPA_PLATFORM", "wayland");
    environment.insert("SDL_AUDIODRIVER", "disk");
    environment.insert("SDL_DISKAUDIOFILE", QString::fromStdString(home.file("capture.raw")));
    Child program(Program, {QString::fromStdString(list)}, environment, QString::fromStdString(home.path()));
    ASSERT_TRUE(program.process.waitForStarted(10000));

    QString view;
    const QString mapped = QString("role xdg_toplevel, PID %1,").arg(program.process.processId());
    const QString named = "top-level window '" + QString::fromStdString(list) + "' of tunedeck,";
    const QDeadlineTimer shown(15000);
    do {
        view = viewOf(weston.sceneGraph(), program.process.processId());
        if (view.contains(named))
            break;
        QThread::msleep(100);
    } while (!shown.hasExpired());
    EXPECT_TRUE(view.contains(mapped)) << view.toStdString() << "\n"
                                       << program.process.readAllStandardError().toStdString();
    EXPECT_TRUE(view.contains(named)) << view.toStdString();
    EXPECT_TRUE(view.contains("outputs: 0 (headless)")) << "not on the screen: " << view.toStdString();

    const QProcessEnvironment client = bus.environment();
    const auto playerctl = [&](const QStringList& arguments) {
        return runWhileServing("playerctl", QStringList{"--player=tunedeck"} + arguments, client)
            .out.trimmed();
    };
    ASSERT_EQ(runWhileServing("playerctl", {"--player=tunedeck", "play"}, client).exitCode, 0);
    // Playing, then stopped at the list's end.
    const auto statusBecomes = [&](const QString& status) {
        const QDeadlineTimer deadline(10000);
        while (playerctl({"status"}) != status)
            if (deadline.hasExpired())
                return false;
        return true;
    };
    EXPECT_TRUE(statusBecomes("Playing"));
    EXPECT_TRUE(statusBecomes("Stopped")) << "the list did not play to its end";
    const ChildResult quit =
        runWhileServing("dbus-send",
                        {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.tunedeck",
                         "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"},
                        client);
    EXPECT_EQ(quit.exitCode, 0) << quit.err.toStdString();
    ASSERT_TRUE(program.process.waitForFinished(10000)) << "File > Exit did not end the program";
    EXPECT_EQ(program.process.exitCode(), 0);

    // Closing the sound output ended the capture: both songs whole, in the list's order.
    const std::vector<float> captured = readRawFloats(home.file("capture.raw"));
    const Stretch first = framesOf(captured, 0.25f);
    const Stretch second = framesOf(captured, -0.25f);
    EXPECT_EQ(first.frames, SongFrames);
    EXPECT_EQ(second.frames, SongFrames);
    EXPECT_GT(second.first, first.first + first.frames);
}

} // namespace
