/*
 * Drives a real player window over D-Bus with playerctl and dbus-send, and checks what the remote
 * reads back as well as what the window's own controls, players and message boxes show. Most tests
 * build a RemoteFixture, which publishes a window with three songs on a private bus; a command
 * goes out as a child process and the form is then inspected directly in this process. Sound moves
 * on only through advance and playToEnd, so positions can be compared exactly. Signals arrive
 * through the event loop: a SignalRecorder has to exist before the action, and waitFor has to run
 * before its records are read.
 */
#include "remote_fixture.h"

#include "app/form_main.h"
#include "support/rows.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"

#include <QAction>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string text(const QString& value) {
    return value.toStdString();
}

// One property of the window's object as dbus-send prints its value ("variant  string "x"" gives
// `string "x"`), or the error it got.
std::string property(RemoteFixture& f, const char* interface, const char* name) {
    // Get takes the interface and the property name as two strings, and dbus-send wants the type
    // written before each value.
    const ChildResult result = f.dbusSend(
        {"org.freedesktop.DBus.Properties.Get", QString("string:") + interface, QString("string:") + name});
    if (result.exitCode != 0)
        return "error: " + text(result.err.trimmed());
    // The first line of the output is the header of the reply, so section drops it. simplified
    // then folds line breaks and indentation into single spaces, which lets an array printed over
    // several lines be compared with one string.
    const QString reply = result.out.section('\n', 1).simplified();
    // "variant " is eight characters long: `variant boolean true` becomes `boolean true`. A reply
    // without that prefix is returned whole.
    return text(reply.startsWith("variant ") ? reply.mid(8) : reply);
}

TEST(Mpris, RootSaysWhoThePlayerIs) {
    RemoteFixture f;
    // The first window on a bus gets the plain name; the suffixed form is for a window that finds
    // this one taken.
    EXPECT_EQ(f.service->busName(), "org.mpris.MediaPlayer2.tunedeck");
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"Identity", "string \"Tunedeck\""},
        {"DesktopEntry", "string \"tunedeck\""},
        {"CanRaise", "boolean true"},
        {"CanQuit", "boolean true"},
        {"HasTrackList", "boolean false"},
        {"SupportedUriSchemes", "array [ string \"file\" ]"},
        {"SupportedMimeTypes",
         "array [ string \"audio/x-wav\" string \"audio/wav\" string \"audio/vnd.wave\" string "
         "\"audio/flac\" "
         "string \"audio/x-flac\" string \"audio/ogg\" string \"audio/x-vorbis+ogg\" string "
         "\"audio/x-opus+ogg\" string \"audio/opus\" string \"audio/mpeg\" ]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(property(f, "org.mpris.MediaPlayer2", c.name), c.value) << c.name;
    EXPECT_EQ(property(f, "org.mpris.MediaPlayer2.Player", "CanGoPrevious"), "boolean false");
    EXPECT_EQ(property(f, "org.mpris.MediaPlayer2.Player", "CanControl"), "boolean true");
}

// Each step is a playerctl command; afterwards the window must stand as its buttons would have left it.
TEST(Mpris, PlayerctlDrivesTheListAsItsButtonsWould) {
    RemoteFixture f;
    // The rows share one window, so each starts from the state the row before it left, and their
    // order matters. After "next" has moved to row 1 and "stop" has ended it, the last
    // "play-pause" has to start row 1 and not row 0.
    const struct {
        QStringList command;
        std::string status;
        int currentSong;
        const char* pauseCaption;
        bool stopEnabled;
    } steps[] = {
        {{"play"}, "Playing", 0, "Pause", true},       {{"pause"}, "Paused", 0, "Resume", true},
        {{"pause"}, "Paused", 0, "Resume", true}, // pausing a paused song changes nothing
        {{"play"}, "Playing", 0, "Pause", true},  // resumes, as Pause/Resume would
        {{"play"}, "Playing", 0, "Pause", true},  // already playing: nothing
        {{"play-pause"}, "Paused", 0, "Resume", true}, {{"play-pause"}, "Playing", 0, "Pause", true},
        {{"next"}, "Playing", 1, "Pause", true},       {{"stop"}, "Stopped", 1, "Pause", false},
        {{"play-pause"}, "Playing", 1, "Pause", true}, // Play from the selected row
    };
    for (const auto& step : steps) {
        const std::string name = text(step.command.join(' '));
        EXPECT_EQ(text(f.playerctl(step.command)), "") << name;
        EXPECT_EQ(text(f.status()), step.status) << name;
        EXPECT_EQ(f.form->CurrentSong, step.currentSong) << name;
        EXPECT_EQ(text(f.form->ButtonPause->text()), step.pauseCaption) << name;
        EXPECT_EQ(f.form->ButtonStop->isEnabled(), step.stopEnabled) << name;
    }
    // No sound passed during the steps, and the last one started song 1 from its beginning, so 500
    // ms of sound must give exactly position 500.
    f.advance(500);
    EXPECT_EQ(f.form->MediaPlayer2.Position(), 500) << "the song plays on from the remote's Play";
    EXPECT_TRUE(f.boxes.calls.empty());
}

TEST(Mpris, MetadataNamesTheSongPlayedOrWaitedFor) {
    RemoteFixture f;
    // The failure text holds the exit code of playerctl and what it printed, so this also proves
    // that the command did not succeed with empty output.
    EXPECT_EQ(text(f.playerctl({"metadata"})), "failed (1): No player could handle this command")
        << "no song while stopped";
    f.playerctl({"play"});
    // The length is in microseconds, 3 s giving 3000000, and the track id ends in the row number,
    // counted from 0. The quotes come from the way playerctl prints an object path.
    EXPECT_EQ(
        text(f.playerctl({"metadata", "--format", "{{xesam:title}} {{mpris:length}} {{mpris:trackid}}"})),
        "song0 3000000 '/org/tunedeck/row/0'");
    EXPECT_EQ(text(f.playerctl({"metadata", "xesam:url"})), "file://" + f.song(0));
    f.playerctl({"next"});
    EXPECT_EQ(text(f.playerctl({"metadata", "title"})), "song1");
    // The song ends and the list moves on.
    f.playToEnd();
    // The title is that of row 2 as soon as song 1 has ended, even if the wait between songs is
    // still running.
    EXPECT_EQ(text(f.playerctl({"metadata", "title"})), "song2");
}

TEST(Mpris, PositionAndSeekMoveTheSongAsMinusAndPlusDo) {
    RemoteFixture f;
    SignalRecorder recorder(f.bus, f.service->busName());
    f.playerctl({"play"});
    f.advance(1000);
    // The bus counts in microseconds and the form's player in milliseconds: 1000 ms of sound reads
    // as 1000000.
    EXPECT_EQ(property(f, "org.mpris.MediaPlayer2.Player", "Position"), "int64 1000000");
    // playerctl prints seconds, hence the tolerance here and the exact comparison above.
    EXPECT_NEAR(f.playerctl({"position"}).toDouble(), 1.0, 0.1);
    f.playerctl({"position", "1.5+"});
    // 1000 ms plus 1.5 s makes 2500 ms.
    EXPECT_EQ(f.form->MediaPlayer2.Position(), 2500);
    EXPECT_EQ(f.form->MediaPlayer2.Mode(), MediaMode::Playing);
    f.playerctl({"position", "9-"}); // before the start: the start
    EXPECT_EQ(f.form->MediaPlayer2.Position(), 0);
    f.playerctl({"pause"});
    f.playerctl({"position", "2"}); // SetPosition on the current track, while paused
    EXPECT_EQ(f.form->MediaPlayer2.Position(), 2000);
    EXPECT_EQ(f.form->MediaPlayer2.Mode(), MediaMode::Paused) << "a paused song stays paused";
    EXPECT_EQ(text(f.status()), "Paused");
    // A signal can arrive after the command that caused it has returned, so the list is compared
    // only once three have come. They stand for the moves to 2.5 s, to 0 and to 2 s.
    ASSERT_TRUE(RemoteFixture::waitFor([&] { return recorder.seeks.size() == 3; }));
    EXPECT_EQ(recorder.seeks, (std::vector<qlonglong>{2500000, 0, 2000000}));
    // The window's own -3 moves the song too, and says so.
    f.form->ButtonMinus->click();
    // 2000 ms less 3 s would be -1000, which is held at 0. The Seeked signal carries the position
    // reached, not the distance asked for.
    EXPECT_EQ(f.form->MediaPlayer2.Position(), 0);
    ASSERT_TRUE(RemoteFixture::waitFor([&] { return recorder.seeks.size() == 4; }));
    EXPECT_EQ(recorder.seeks.back(), 0);
}

TEST(Mpris, StaleTrackAndPositionOutsideTheSongAreIgnored) {
    RemoteFixture f;
    f.playerctl({"play"});
    f.advance(1000);
    // Row 0 is playing at 1 s and lasts 3000000 µs, so 3000001 is the first position past its end
    // and -1 the last before its start. The first two cases have a valid position and fail on the
    // track alone.
    const struct {
        const char* name;
        QString track;
        qlonglong positionUs;
    } cases[] = {
        {"another row", "/org/tunedeck/row/1", 2000000},
        {"a path of no row", "/org/mpris/MediaPlayer2/TrackList/NoTrack", 2000000},
        {"before the start", "/org/tunedeck/row/0", -1},
        {"past the end", "/org/tunedeck/row/0", 3000001},
    };
    for (const auto& c : cases) {
        const ChildResult result =
            f.dbusSend({"org.mpris.MediaPlayer2.Player.SetPosition", "objpath:" + c.track,
                        "int64:" + QString::number(c.positionUs)});
        // An ignored request is still answered without an error; only the unchanged position and
        // mode show that it had no effect.
        EXPECT_EQ(result.exitCode, 0) << c.name << ": " << text(result.err);
        EXPECT_EQ(f.form->MediaPlayer2.Position(), 1000) << c.name;
        EXPECT_EQ(f.form->MediaPlayer2.Mode(), MediaMode::Playing) << c.name;
    }
    EXPECT_TRUE(f.boxes.calls.empty());
}

// The commands go straight to the window's object, so that no client decides for it what is allowed.
TEST(Mpris, CommandOfADisabledButtonDoesNothing) {
    const struct {
        const char* method;
        QStringList arguments;
    } commands[] = {
        {"Play", {}},
        {"PlayPause", {}},
        {"Pause", {}},
        {"Stop", {}},
        {"Next", {}},
        {"Previous", {}},
        {"Seek", {"int64:2000000"}},
        {"SetPosition", {"objpath:/org/tunedeck/row/0", "int64:1000000"}},
    };
    RemoteFixture f(0); // nothing on the list: every playback button is disabled
    for (const auto& c : commands) {
        const ChildResult result =
            f.dbusSend(QStringList{QString("org.mpris.MediaPlayer2.Player.") + c.method} + c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.method << ": " << text(result.err);
        EXPECT_EQ(text(f.status()), "Stopped") << c.method;
        EXPECT_FALSE(f.form->MediaPlayer2.IsOpen()) << c.method;
    }
    EXPECT_TRUE(f.boxes.calls.empty()) << "no handler ran, so none failed";

    // Stopped after a list: Play is enabled, but Next, Stop and the seek buttons are not.
    RemoteFixture g;
    // Selecting row 1 leaves CurrentSong at 0, so a command that took up the selection would show
    // in the checks below.
    g.form->ListSong->SetItemIndex(1);
    for (const char* method : {"Next", "Stop", "Pause"}) {
        g.dbusSend({QString("org.mpris.MediaPlayer2.Player.") + method});
        EXPECT_EQ(text(g.status()), "Stopped") << method;
        EXPECT_EQ(g.form->CurrentSong, 0) << method;
    }
    g.dbusSend({"org.mpris.MediaPlayer2.Player.Seek", "int64:1000000"});
    EXPECT_FALSE(g.form->MediaPlayer2.IsOpen());
}

// While a modal box is open the window takes no input, from a remote neither.
TEST(Mpris, NothingRunsWhileAModalBoxIsOpen) {
    RemoteFixture f;
    // The box is opened with show and not exec, because exec would block in its own event loop and
    // the commands below could not be sent.
    QDialog box;
    box.setModal(true);
    box.show();
    f.dbusSend({"org.mpris.MediaPlayer2.Player.Play"});
    f.dbusSend({"org.mpris.MediaPlayer2.Quit"});
    EXPECT_FALSE(f.form->MediaPlayer2.IsOpen());
    EXPECT_TRUE(f.form->isVisible());
    box.hide();
    // The same command works once the box is hidden, which shows that the box, and not the state
    // of the list, held it back.
    f.playerctl({"play"});
    EXPECT_TRUE(f.form->MediaPlayer2.IsOpen());
}

// Status, song and the Can* flags are announced whenever they change, however they change.
TEST(Mpris, EveryChangeIsAnnounced) {
    RemoteFixture f;
    SignalRecorder recorder(f.bus, f.service->busName());
    f.form->ButtonPlay->click(); // the window's own button
    ASSERT_TRUE(RemoteFixture::waitFor([&] { return !recorder.changes.empty(); }));
    QVariantMap change = recorder.changes.back();
    EXPECT_EQ(text(change.value("PlaybackStatus").toString()), "Playing");
    EXPECT_EQ(change.value("CanPause").toBool(), true);
    EXPECT_EQ(change.value("CanGoNext").toBool(), true);
    EXPECT_EQ(change.value("CanSeek").toBool(), true);
    // Qt delivers a map nested in a variant as a QDBusArgument that is not yet unpacked; toMap
    // would give an empty map here, so it needs qdbus_cast.
    const QVariantMap metadata = qdbus_cast<QVariantMap>(change.value("Metadata").value<QDBusArgument>());
    EXPECT_EQ(text(metadata.value("xesam:title").toString()), "song0");
    EXPECT_EQ(metadata.value("mpris:length").toLongLong(), 3000000);

    // The end of a song moves the list on: the new song is announced.
    recorder.changes.clear();
    f.playToEnd();
    // The record was emptied before the song ended, so the wait cannot be satisfied by the
    // announcement of Play.
    ASSERT_TRUE(RemoteFixture::waitFor([&] { return !recorder.changes.empty(); }));
    // An announcement holds only what changed: going from song 0 to song 1 leaves the status at
    // Playing and Next enabled, so Metadata stands alone.
    EXPECT_EQ(recorder.changes.back().keys(), QStringList{"Metadata"});

    // A change of a button made outside any handler.
    recorder.changes.clear();
    f.form->ButtonNext->setEnabled(false);
    ASSERT_TRUE(RemoteFixture::waitFor([&] { return !recorder.changes.empty(); }));
    EXPECT_EQ(recorder.changes.back(), (QVariantMap{{"CanGoNext", false}}));

    // Pause changes only the status and its caption.
    recorder.changes.clear();
    f.form->ButtonPause->click();
    ASSERT_TRUE(RemoteFixture::waitFor([&] { return !recorder.changes.empty(); }));
    EXPECT_EQ(recorder.changes.back(), (QVariantMap{{"PlaybackStatus", "Paused"}}));
}

// A preview sounds on the other player: the list stays stopped.
TEST(Mpris, PreviewIsNotTheListsStatus) {
    RemoteFixture f;
    SignalRecorder recorder(f.bus, f.service->busName());
    f.form->FileList->setCurrentRow(0);
    f.form->ButtonTestPlay->click();
    ASSERT_TRUE(f.form->MediaPlayer1.IsOpen());
    ASSERT_TRUE(RemoteFixture::waitFor([&] { return !recorder.changes.empty(); }));
    EXPECT_EQ(recorder.changes.back(), (QVariantMap{{"CanPlay", false}})) << "the preview disables Play";
    EXPECT_EQ(text(f.status()), "Stopped");
    EXPECT_EQ(text(f.playerctl({"play"})), "failed (1): No player could handle this command")
        << "CanPlay mirrors Play, so playerctl finds no player that can play";
    // playerctl gives up on seeing CanPlay false, so the call is repeated with dbus-send to show
    // that the window itself refuses it too.
    f.dbusSend({"org.mpris.MediaPlayer2.Player.Play"});
    EXPECT_FALSE(f.form->MediaPlayer2.IsOpen());
}

// A failure in a handler a remote reached shows the error box; the caller gets its answer all the same.
TEST(Mpris, FailureShowsTheErrorBoxAndNothingCrossesTheBus) {
    RemoteFixture f;
    f.playerctl({"play"});
    // The file of row 1 goes while row 0 plays, so that Next fails on opening it.
    ASSERT_EQ(::unlink(f.song(1).c_str()), 0);
    EXPECT_EQ(text(f.playerctl({"next"})), "");
    ASSERT_EQ(f.boxes.texts("error").size(), 1u);
    EXPECT_NE(f.boxes.texts("error")[0].find(f.song(1)), std::string::npos) << f.boxes.texts("error")[0];
    // The list has moved to the row that failed and does not fall back to the song that played
    // before.
    EXPECT_EQ(f.form->CurrentSong, 1);
    EXPECT_EQ(text(f.status()), "Playing") << "as the window shows it: its controls are still playing";
}

TEST(Mpris, WrongArgumentTypesGetTheStandardErrorAndChangeNothing) {
    RemoteFixture f;
    f.playerctl({"play"});
    f.advance(1000);
    // The type of an argument is part of the method looked up, so a wrong one finds no method,
    // even an int32 where an int64 is wanted. The http address has the right type and reaches
    // OpenUri, which refuses it with NotSupported.
    const struct {
        QStringList call;
        const char* error;
    } cases[] = {
        {{"org.mpris.MediaPlayer2.Player.Seek", "string:3"}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {{"org.mpris.MediaPlayer2.Player.Seek", "int32:3000000"}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {{"org.mpris.MediaPlayer2.Player.SetPosition", "string:/org/tunedeck/row/0", "int64:0"},
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {{"org.mpris.MediaPlayer2.Player.Next", "int64:1"}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {{"org.mpris.MediaPlayer2.Player.OpenUri", "int32:1"}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {{"org.freedesktop.DBus.Properties.Set", "string:org.mpris.MediaPlayer2.Player", "string:Rate",
          "variant:string:fast"},
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {{"org.freedesktop.DBus.Properties.Get", "string:org.mpris.MediaPlayer2.Player", "int32:1"},
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {{"org.mpris.MediaPlayer2.Player.OpenUri", "string:http://example.org/a.wav"},
         "org.freedesktop.DBus.Error.NotSupported"},
    };
    for (const auto& c : cases) {
        const ChildResult result = f.dbusSend(c.call);
        EXPECT_NE(result.exitCode, 0) << text(c.call.join(' '));
        // dbus-send prints "Error", the error's name and then a message; only the start is
        // compared, since the message may vary.
        EXPECT_TRUE(result.err.startsWith(QString("Error ") + c.error)) << text(result.err);
    }
    EXPECT_EQ(f.form->MediaPlayer2.Position(), 1000);
    EXPECT_EQ(f.form->CurrentSong, 0);
    EXPECT_EQ(text(f.status()), "Playing");
    EXPECT_EQ(f.form->ListSong->Count(), 3);
    EXPECT_TRUE(f.boxes.calls.empty());
}

TEST(Mpris, RaiseShowsTheWindowAndQuitRunsExit) {
    RemoteFixture f;
    // The settings are written to StartDir on exit, so this keeps them in the temporary directory,
    // where the last check reads them.
    f.form->StartDir = f.dir.path();
    f.form->showMinimized();
    f.dbusSend({"org.mpris.MediaPlayer2.Raise"});
    EXPECT_FALSE(f.form->isMinimized());
    EXPECT_TRUE(f.form->isVisible());
    f.dbusSend({"org.mpris.MediaPlayer2.Quit"});
    EXPECT_FALSE(f.form->isVisible()) << "the window closed";
    // rfind with start 0 can match only at the beginning, so the result 0 means that the file
    // starts with this key.
    EXPECT_EQ(readBytes(f.dir.file("tunedeck.ini")).rfind("workdirectory=", 0), 0u) << "the settings written";
}

TEST(Mpris, OpenUriAddsAFileAsADropWould) {
    RemoteFixture f;
    // Song 2 is already on the list, so adding it raises the question about duplicates; the row is
    // added a second time after it.
    const ChildResult result =
        f.dbusSend({"org.mpris.MediaPlayer2.Player.OpenUri",
                    "string:" + QUrl::fromLocalFile(QString::fromStdString(f.song(2))).toString()});
    EXPECT_EQ(result.exitCode, 0) << text(result.err);
    EXPECT_EQ(rowsOf(*f.form->ListSong),
              (std::vector<std::string>{f.song(0), f.song(1), f.song(2), f.song(2)}));
    EXPECT_EQ(f.boxes.texts("alert"), std::vector<std::string>{"The file already exists. Add?"});
    EXPECT_EQ(text(f.form->LabelSongCount->text()), "4");
}

// A second window finds the name taken and takes one of its own; both can be driven.
TEST(Mpris, SecondInstanceTakesAnInstanceName) {
    RemoteFixture first;
    FormFixture other;
    // Both windows live in this process, so the second needs a connection of its own: on a shared
    // one the bus would see a single owner asking twice for the same name. The first window must
    // be published before this line to hold the plain name.
    MprisService second(*other.form, QDBusConnection::connectToBus(first.bus.address(), "tunedeck-second"));
    const QString expected = "org.mpris.MediaPlayer2.tunedeck.instance" + QString::number(::getpid());
    EXPECT_EQ(second.busName(), expected);
    const ChildResult listed = runWhileServing("playerctl", {"--list-all"}, first.bus.environment());
    QStringList players = listed.out.trimmed().split('\n');
    // The bus promises no order for its names, so they are sorted before the comparison.
    players.sort();
    EXPECT_EQ(players, (QStringList{"tunedeck", "tunedeck.instance" + QString::number(::getpid())}));
    EXPECT_EQ(text(first.playerctl({"play"})), "");
    EXPECT_TRUE(first.form->MediaPlayer2.IsOpen());
    EXPECT_FALSE(other.form->MediaPlayer2.IsOpen());
    // This only takes the name out of Qt's list of connections; the connection closes when the
    // last QDBusConnection object that refers to it is gone.
    QDBusConnection::disconnectFromBus("tunedeck-second");
}

// No bus at all: the window is not published, and works as before.
TEST(Mpris, WithoutABusTheWindowRunsAsBefore) {
    FormFixture other;
    // A name that was never connected gives a QDBusConnection that is not connected, which stands
    // in for a desktop without a session bus.
    const MprisService none(*other.form, QDBusConnection("no such connection"));
    EXPECT_TRUE(none.busName().isEmpty());
    other.form->ListSong->Append("x");
    // A click on a disabled button does nothing in Qt, so Play is enabled by hand. "x" is no
    // playable file, and the one error box is the proof that the handler ran.
    other.form->ButtonPlay->setEnabled(true);
    other.form->ButtonPlay->click();
    EXPECT_EQ(other.boxes.texts("error").size(), 1u) << "the handler ran as always";
}

} // namespace
