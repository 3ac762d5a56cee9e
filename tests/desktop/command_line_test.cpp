#include "support/private_bus.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace {

const QString Program = TUNEDECK_BINARY;

// The environment of a start with no display at all: Qt then finds no platform.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    return environment;
}

TEST(CommandLine, AnswersWithoutADisplay) {
    const struct {
        QStringList arguments;
        int exitCode;
        const char* out; // how standard output starts
        const char* err; // how standard error starts
    } cases[] = {
        {{"--version"},
         0,
         "Tunedeck 16bit Version 0.04 (1997/01/25)\nA song list player for rehearsals, classes and shows.\n",
         ""},
        {{"--help"}, 0, "Usage: tunedeck [FILE.slt]\n", ""},
        {{"list.slt", "--help"}, 0, "Usage: tunedeck [FILE.slt]\n", ""},
        {{"--bogus"}, 2, "", "tunedeck: unknown option --bogus\nUsage: tunedeck [FILE.slt]\n"},
        {{"-x", "--version"}, 2, "", "tunedeck: unknown option -x\nUsage: tunedeck [FILE.slt]\n"},
        {{"a.slt", "b.slt"},
         2,
         "",
         "tunedeck: only one song list can be opened\nUsage: tunedeck [FILE.slt]\n"},
        {{}, 1, "", "tunedeck: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
        {{"list.slt"},
         1,
         "",
         "tunedeck: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
    };
    for (const auto& c : cases) {
        const std::string name = c.arguments.join(' ').toStdString();
        const ChildResult result = runWhileServing(Program, c.arguments, withoutDisplay());
        EXPECT_EQ(result.exitCode, c.exitCode) << name << ": " << result.err.toStdString();
        EXPECT_EQ(result.out.toStdString().rfind(c.out, 0), 0u) << name << ": " << result.out.toStdString();
        EXPECT_EQ(result.err.toStdString().rfind(c.err, 0), 0u) << name << ": " << result.err.toStdString();
        if (c.exitCode == 1) {
            EXPECT_EQ(result.err.count('\n'), 1) << name << ": one line, " << result.err.toStdString();
        }
        if (*c.out == '\0') {
            EXPECT_TRUE(result.out.isEmpty()) << name;
        }
    }
    const ChildResult usage = runWhileServing(Program, {"--help"}, withoutDisplay());
    EXPECT_TRUE(usage.out.contains("--version")) << usage.out.toStdString();
}

// The program itself, started as the desktop starts it, with the list's name as bytes; it is then driven
// through the bus to see which list it opened.
struct StartedProgram {
    StartedProgram(const TempDir& home, const QByteArray& list) {
        home.write("tunedeck.ini", "workdirectory=" + home.path() + "\r\ninterval=0\r\n");
        QProcessEnvironment environment = bus.environment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("SDL_AUDIODRIVER", "dummy");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(home.path()));
        // The program ends with the test program, also when that one crashes.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // The argument's bytes as they are: QProcess would encode a QString.
        process.setProgram("/bin/sh");
        process.setArguments({"-c", "exec \"$0\" \"$(printf '%b' \"$1\")\"", Program, escaped(list)});
        process.start();
    }
    ~StartedProgram() {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished();
    }
    static QString escaped(const QByteArray& bytes) {
        QString text;
        for (const char byte : bytes)
            text += QString("\\%1").arg(static_cast<unsigned char>(byte), 4, 8, QChar('0'));
        return text;
    }
    // playerctl's answer once the program is on the bus; it has ten seconds to get there.
    QString playerctl(const QStringList& arguments) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const ChildResult result =
                runWhileServing("playerctl", QStringList{"--player=tunedeck"} + arguments, bus.environment());
            if (result.exitCode == 0)
                return result.out.trimmed();
            QThread::msleep(100);
        }
        return "no answer; the program said: " + QString::fromUtf8(process.readAllStandardError());
    }

    PrivateBus bus;
    QProcess process;
};

TEST(CommandLine, ProgramOpensTheListItIsGiven) {
    TempDir home;
    writeTone(home.file("first \xe9.wav"), 1000, WavSpec{8000, 1});
    writeTone(home.file("second.wav"), 1000, WavSpec{8000, 1});
    const std::string list =
        home.write("show \xff.slt", home.file("first \xe9.wav") + "\r\n" + home.file("second.wav") + "\r\n");
    StartedProgram program(home, QByteArray::fromStdString(list));
    EXPECT_EQ(program.playerctl({"play"}).toStdString(), "");
    EXPECT_EQ(program.playerctl({"metadata", "xesam:url"}).toStdString(),
              "file://" + home.path() + "/first%20%E9.wav");
}

// A name that cannot be read as a list never holds the program up: it comes up, and can be driven.
TEST(CommandLine, ProgramStartsWhateverTheListNames) {
    TempDir home;
    const std::string fifo = home.file("pipe.slt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, home.mkdir("folder.slt"), home.file("caf\xe9.slt")}) {
        StartedProgram program(home, QByteArray::fromStdString(name));
        EXPECT_EQ(program.playerctl({"status"}).toStdString(), "Stopped") << name;
    }
}

} // namespace
