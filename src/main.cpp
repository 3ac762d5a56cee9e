#include "app/form_main.h"
#include "desktop/command_line.h"
#include "desktop/display_check.h"
#include "desktop/mpris_service.h"
#include "desktop/session_bus.h"
#include "desktop/sleep_inhibitor.h"
#include "desktop/song_drop.h"
#include "media/chosen_audio_output.h"
#include "toolkit/after_first_paint.h"
#include "toolkit/clock.h"
#include "toolkit/deferred_icon_style.h"
#include "toolkit/qt_file_dialog_runner.h"
#include "toolkit/qt_message_boxes.h"

#include <QAction>
#include <QApplication>
#include <cstdio>
#include <memory>
#include <optional>

int main(int argc, char* argv[]) {
    const CommandLine line = parseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(UsageText, stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(versionLines().c_str(), stdout);
        return 0;
    case CommandLine::Action::Misuse:
        std::fprintf(stderr, "tunedeck: %s\n%s", line.misuse.c_str(), UsageText);
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    std::unique_ptr<QApplication> application;
    {
        const DisplayCheck check;
        application = std::make_unique<QApplication>(argc, argv);
    }
    QApplication::setStyle(new DeferredIconStyle);
    QApplication::setApplicationName("Tunedeck");
    QApplication::setDesktopFileName("tunedeck");
    std::future<QDBusConnection> bus = connectToSessionBus();

    QtMessageBoxes boxes;
    QtFileDialogRunner dialogs;
    ChosenAudioOutput audio;
    SteadyClock clock;
    TFormMain FormMain(Services{boxes, dialogs, audio, clock});
    // The other windows (boxes, dialogs) show the window's icon, drawn once.
    QApplication::setWindowIcon(FormMain.windowIcon());
    FormMain.Create();
    // The remote control and the sleep inhibitor join the bus once the window is first painted, so that the
    // name's round trip to the bus does not hold the window up; a remote's first command comes no sooner than
    // a user's.
    std::optional<MprisService> mpris;
    std::optional<SleepInhibitor> awake;
    afterFirstPaint(
        FormMain,
        [&] {
            const QDBusConnection connection = bus.get();
            mpris.emplace(FormMain, connection);
            awake.emplace(FormMain, connection);
        },
        std::chrono::milliseconds(500));
    const SongDrop drop(FormMain);
    FormMain.show();
    // A list named on the command line opens as File > Open SongList would open it once chosen.
    if (!line.songList.empty() && FormMain.MenuFileOpenSongList->isEnabled())
        FormMain.Dispatch([&] { FormMain.openSongList(line.songList); });
    return application->exec();
}
