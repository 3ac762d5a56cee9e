/*
 * Times a D-Bus method call together with the property signal that follows it, while a real window
 * plays a long tone. The main thread sets up the bus, the form and the service, then sits in an
 * event loop so that the window can answer. The client blocks and waits on a second thread, and
 * fills a vector that the main thread reads only after joining it. The end of that thread ends the
 * main loop. An incomplete set of times or a message box makes the program exit with 1 instead of
 * printing a figure.
 */
#include "median_timer.h"
#include "side_by_side.h"

#include "app/form_main.h"
#include "desktop/mpris_service.h"
#include "media/sdl/sdl_audio_output.h"
#include "support/private_bus.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "toolkit/clock.h"
#include "toolkit/file_list_box.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEventLoop>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

// A remote's PlayPause through the bus until the window announces the new PlaybackStatus: the client runs
// on a thread of its own with its own connection to a private bus, the window (the real one, on SDL's
// output) on the main thread. Median of 50 after a few to warm up.
namespace {

constexpr int Rounds = 50;
constexpr int WarmUp = 5;

// Has no parent, as moveToThread requires, and must live on the thread that runs measure(), so
// that its slot is called there too.
class Client : public QObject {
    Q_OBJECT
public:
    Client(QString address, QString service) : m_address(std::move(address)), m_service(std::move(service)) {}

    // Runs on the client's thread; the times in ms, or nothing when an answer did not come.
    std::vector<double> measure() {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, "roundtrip-client");
        bus.connect(m_service, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties",
                    "PropertiesChanged", this, SLOT(changed(QString, QVariantMap, QStringList)));
        bus.interface()->serviceOwner(m_service); // the match rule is in place once this is answered
        std::vector<double> times;
        for (int round = 0; round < WarmUp + Rounds; ++round) {
            // Cleared before the call, because the signal may arrive ahead of the reply; clearing
            // it later could lose that signal.
            m_statusSeen = false;
            const auto start = std::chrono::steady_clock::now();
            const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
                m_service, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player", "PlayPause"));
            if (reply.type() != QDBusMessage::ReplyMessage)
                return {};
            // The blocking call does not run the slot, so events are processed here until the
            // signal has been delivered.
            QEventLoop wait;
            QTimer::singleShot(5000, &wait, &QEventLoop::quit);
            while (!m_statusSeen && wait.processEvents(QEventLoop::WaitForMoreEvents))
                ;
            if (!m_statusSeen)
                return {};
            // Rounds 0 to 4 are played but not kept; rounds 5 to 54 give the 50 times.
            if (round >= WarmUp)
                times.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
        }
        QDBusConnection::disconnectFromBus("roundtrip-client");
        return times;
    }

private slots:
    // The new value is not examined, since PlayPause alternates between playing and paused.
    void changed(const QString&, const QVariantMap& properties, const QStringList&) {
        if (properties.contains("PlaybackStatus"))
            m_statusSeen = true;
    }

private:
    QString m_address;
    QString m_service;
    // Needs no lock: the slot writes it and measure() reads it on the same thread.
    bool m_statusSeen = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tunedeck");
    const PrivateBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(bus.failure()));
        return 1;
    }
    const TempDir dir;
    // Ten minutes of sound, so that the song does not run out during the rounds; 8 kHz mono keeps
    // the file small.
    writeTone(dir.file("long.wav"), 600000, WavSpec{8000, 1});

    ScriptedBoxes boxes;
    ScriptedDialogs dialogs;
    SdlAudioOutput audio;
    SteadyClock clock;
    // The form's four services are declared before it, and so are destroyed after it.
    TFormMain form(Services{boxes, dialogs, audio, clock});
    form.show();
    form.FileList->SetDirectory(dir.path());
    form.AddAll->click();
    form.ButtonPlay->click();
    const MprisService service(form, QDBusConnection::connectToBus(bus.address(), "roundtrip-window"));

    Client client(bus.address(), service.busName());
    QThread thread;
    client.moveToThread(&thread);
    std::vector<double> times;
    // With the client as context the lambda runs on the client's thread; on the main thread it
    // would block the window it waits for.
    QObject::connect(&thread, &QThread::started, &client, [&] {
        times = client.measure();
        thread.quit();
    });
    QEventLoop loop;
    // Connected before the start, so the end of the thread cannot be missed.
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread.start();
    loop.exec();
    // Joins the thread before times is read and before the QThread is destroyed.
    thread.wait();
    if (times.size() != Rounds || !boxes.calls.empty()) {
        std::fprintf(stderr, "the window did not answer every PlayPause\n");
        return 1;
    }
    printFigure("mpris_roundtrip_ms", median(times), "ms");
    form.ButtonStop->click();
    return 0;
}

#include "mpris_roundtrip.moc"
