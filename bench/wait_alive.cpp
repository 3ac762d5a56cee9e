#include "side_by_side.h"

#include "app/form_main.h"
#include "desktop/mpris_service.h"
#include "media/sdl_audio_output.h"
#include "support/private_bus.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "toolkit/clock.h"
#include "toolkit/file_list_box.h"
#include "toolkit/spin_edit.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <xcb/xcb.h>

// During a wait of 10 s between two songs, on a real X server of its own: a remote reads PlaybackStatus
// over a private bus, and a window manager pings the window (_NET_WM_PING), every 50 ms, each from a
// thread of its own, on connections of their own. The figures are the slowest answer of each.
namespace {

constexpr int IntervalMs = 10000;
constexpr auto Every = std::chrono::milliseconds(50);

using Stopwatch = std::chrono::steady_clock;

double msSince(Stopwatch::time_point start) {
    return std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
}

// The program's clock, telling the other threads while its sleep lasts.
class ObservedClock : public SteadyClock {
public:
    void SleepMs(std::int64_t milliseconds) override {
        sleeping = true;
        SteadyClock::SleepMs(milliseconds);
        sleeping = false;
        slept = true;
    }
    std::atomic<bool> sleeping{false};
    std::atomic<bool> slept{false};
};

// A private X server; its display name, or empty.
class XServer {
public:
    XServer() {
        m_server.setProgram("Xvfb");
        m_server.setArguments({"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        m_server.start();
        if (m_server.waitForReadyRead(10000))
            m_display = ":" + QString::fromLatin1(m_server.readLine()).trimmed();
    }
    ~XServer() {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    const QString& display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

xcb_atom_t atom(xcb_connection_t* x, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return result;
}

// Pings the window as a window manager does until `done`; the slowest answer in ms, -1 when one did not come.
double pingWhile(const std::string& display, xcb_window_t window, const std::function<bool()>& going) {
    xcb_connection_t* x = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(x))
        return -1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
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
        while (!answered && msSince(start) < 2000) {
            xcb_generic_event_t* event = xcb_poll_for_event(x);
            if (event == nullptr) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* pong = reinterpret_cast<xcb_client_message_event_t*>(event);
                answered =
                    pong->type == protocols && pong->data.data32[0] == ping && pong->data.data32[1] == stamp;
            }
            std::free(event);
        }
        if (!answered) {
            slowest = -1;
            break;
        }
        slowest = std::max(slowest, msSince(start));
        std::this_thread::sleep_for(Every);
    }
    xcb_disconnect(x);
    return slowest;
}

// Reads PlaybackStatus as a remote does until `done`; the slowest answer in ms, -1 when one failed or was
// not "Playing".
double readStatusWhile(const QString& address, const QString& service, const std::function<bool()>& going) {
    double slowest = 0;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, "wait-alive-remote");
        while (going()) {
            QDBusMessage get = QDBusMessage::createMethodCall(service, "/org/mpris/MediaPlayer2",
                                                              "org.freedesktop.DBus.Properties", "Get");
            get << QString("org.mpris.MediaPlayer2.Player") << QString("PlaybackStatus");
            const auto start = Stopwatch::now();
            const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
            const double ms = msSince(start);
            if (reply.type() != QDBusMessage::ReplyMessage ||
                reply.arguments().value(0).value<QDBusVariant>().variant().toString() != "Playing") {
                slowest = -1;
                break;
            }
            slowest = std::max(slowest, ms);
            std::this_thread::sleep_for(Every);
        }
    }
    QDBusConnection::disconnectFromBus("wait-alive-remote");
    return slowest;
}

} // namespace

int main(int argc, char* argv[]) {
    const XServer x;
    if (x.display().isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", x.display().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tunedeck");
    const PrivateBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(bus.failure()));
        return 1;
    }
    const TempDir dir;
    for (const char* name : {"a.wav", "b.wav"})
        writeTone(dir.file(name), 300, WavSpec{8000, 1});

    ScriptedBoxes boxes;
    ScriptedDialogs dialogs;
    SdlAudioOutput audio;
    ObservedClock clock;
    TFormMain form(Services{boxes, dialogs, audio, clock});
    form.show();
    form.FileList->SetDirectory(dir.path());
    form.AddAll->click();
    form.SpinInterval->SetValue(IntervalMs);
    const MprisService service(form, QDBusConnection::connectToBus(bus.address(), "wait-alive-window"));
    const xcb_window_t window = static_cast<xcb_window_t>(form.winId());

    // Both start with the wait and go on until a moment before its end.
    const auto waiting = [&] {
        while (!clock.sleeping && !clock.slept)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Stopwatch::now();
    };
    double pingMs = -1;
    double statusMs = -1;
    std::thread pinger([&] {
        const auto start = waiting();
        pingMs =
            pingWhile(x.display().toStdString(), window, [&] { return msSince(start) < IntervalMs - 500; });
    });
    std::thread remote([&] {
        const auto start = waiting();
        statusMs = readStatusWhile(bus.address(), service.busName(),
                                   [&] { return msSince(start) < IntervalMs - 500; });
    });
    form.ButtonPlay->click();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clock.slept && !clock.sleeping)
            application.quit();
    });
    poll.start(20);
    application.exec();
    pinger.join();
    remote.join();
    form.ButtonStop->click();
    if (pingMs < 0 || statusMs < 0 || !boxes.calls.empty()) {
        std::fprintf(stderr, "an answer did not come during the wait (ping %g, status %g)\n", pingMs,
                     statusMs);
        return 1;
    }
    printFigure("wait_mpris_answer_ms_max", statusMs, "ms");
    printFigure("wait_ping_answer_ms_max", pingMs, "ms");
    return 0;
}
