#pragma once

#include "app/held_events.h"
#include "app/services.h"
#include "media/media_device.h"
#include "toolkit/file_dialog.h"

#include <QMainWindow>
#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class FilterComboBox;
class ListBox;
class SpinEdit;

// The main window. Controls and handlers bear the names the program is described by; each handler is
// defined in the folder of its subsystem (songlist/, playback/, lengths/, files/), this folder builds the
// window and routes every event through Dispatch.
class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    // The window's outer size, frame, caption bar and menu bar included.
    static constexpr int OuterWidth = 711;
    static constexpr int OuterHeight = 491;

    explicit TFormMain(Services services, QWidget* parent = nullptr);
    ~TFormMain() override;

    // Runs the creation handler through the dispatch; call once, before the window is shown.
    void Create();

    // Program-wide state. CurrentSong is a row of ListSong, which may hold more rows than 16 bits count.
    int CurrentSong = 0;
    std::string StartDir;
    std::string SongListFile;

    // Candidate browser.
    QLabel* LabelCandidate;
    DriveComboBox* DriveList;
    DirectoryListBox* DirectoryList;
    FileListBox* FileList;
    FilterComboBox* Filter;
    // Song list editing.
    QPushButton* ButtonTestPlay;
    QPushButton* ButtonAdd;
    QPushButton* AddAll;
    QPushButton* ButtonDelete;
    QPushButton* ButtonUp;
    QPushButton* ButtonDown;
    // Song list.
    QLabel* LabelSongList;
    QLabel* LabelSongCount;
    QLabel* LabelSong;
    QLabel* LabelPositionCaption;
    QLabel* LabelPosition;
    ListBox* ListSong;
    ListBox* ListTime;
    // Playback.
    QPushButton* ButtonPlay;
    QPushButton* ButtonMinus;
    QPushButton* ButtonPlus;
    QPushButton* ButtonPause;
    QPushButton* ButtonStop;
    QPushButton* ButtonNext;
    QPushButton* ButtonCount;
    QLabel* LabelInterval;
    SpinEdit* SpinInterval;
    QTimer* TimerPositionDisplay;
    MediaDevice MediaPlayer1;
    MediaDevice MediaPlayer2;
    // Menu and dialogs.
    QMenu* MenuFile;
    QAction* MenuFileNewSongList;
    QAction* MenuFileOpenSongList;
    QAction* MenuFileSaveSongList;
    QAction* MenuFileVersion;
    QAction* MenuFileExit;
    FileDialog OpenDialog;
    FileDialog SaveDialog;

    // Handlers, under the file that defines each. Each receives the control that raised the event and
    // ignores it.
    // app/version.cpp
    void MenuFileVersionClick(QObject* Sender);
    // songlist/adding.cpp
    void ButtonAddClick(QObject* Sender);
    // Add's steps once a file is chosen, for each file in turn; a drop adds its files through it.
    void addSongs(const std::vector<std::string>& files);
    void AddAllClick(QObject* Sender);
    void addAllOf(const FileListBox& candidates); // AddAll's steps on any list of candidates; drops use it
    // songlist/editing.cpp
    void ButtonDeleteClick(QObject* Sender);
    void DeleteKeyPress(QObject* Sender, int Key);
    void DeleteSelectedSong(); // shared by the two delete events
    void ButtonUpClick(QObject* Sender);
    void ButtonDownClick(QObject* Sender);
    void MenuFileNewSongListClick(QObject* Sender);
    void ListSongClick(QObject* Sender);
    void ListTimeClick(QObject* Sender);
    // playback/list_playback.cpp
    void ButtonPlayClick(QObject* Sender);
    void ButtonPauseClick(QObject* Sender);
    void ButtonStopClick(QObject* Sender);
    void ButtonNextClick(QObject* Sender);
    void MediaPlayer2Notify(QObject* Sender);
    // playback/position.cpp
    void TimerPositionDisplayTimer(QObject* Sender);
    void ButtonMinusClick(QObject* Sender);
    void ButtonPlusClick(QObject* Sender);
    void seekSongBy(std::int32_t stepMs); // the steps of -3 and +3 with any step; remote control seeks by it
    // playback/song_cue.cpp
    void cueNextSong(); // after every event and every change of the interval: the song to follow, ahead
    // playback/preview.cpp
    void ButtonTestPlayClick(QObject* Sender);
    void MediaPlayer1Notify(QObject* Sender);
    // lengths/count.cpp
    void ButtonCountClick(QObject* Sender);
    // files/settings_file.cpp
    void FormCreate(QObject* Sender);
    void MenuFileExitClick(QObject* Sender);
    // files/song_list_file.cpp
    void MenuFileOpenSongListClick(QObject* Sender);
    void openSongList(const std::string& fileName); // Open's steps once a file is chosen; the command line's
    void MenuFileSaveSongListClick(QObject* Sender);

    const Services& services() const { return m_services; }

    // Runs one event's handler: a failure ends it and is shown in the error box; nothing escapes. While a
    // handler holds the event thread (holdEvents), the handler is held and runs after that one has returned,
    // in the order of arrival: it must then own what it uses. `source` names a repeating event (a timer)
    // whose held handler stands for all its later ones.
    template <typename Handler> void Dispatch(Handler&& handler, const void* source = nullptr);
    // Runs `command` now, or, while a handler holds the event thread, after it, in order with the held
    // handlers; for ways in that decide which handler to run only when it runs.
    void whenFree(std::function<void()> command);
    // For a handler that keeps the event thread longer than a frame while the event loop goes on in it:
    // while the result lives, every handler that arrives is held.
    HeldEvents::Holding holdEvents() { return HeldEvents::Holding(m_held); }

signals:
    // After every handler the dispatch ran, failed or not: the state the window shows may have changed.
    void EventHandled();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildLayout();
    void wireEvents();
    void reportFailure(const char* message);
    template <typename Handler> void runHandler(Handler& handler);
    void replayHeld();
    void fitOuterSize();

    Services m_services;
    bool m_shown = false;
    bool m_outerSizeFitted = false;
    HeldEvents m_held;
};

template <typename Handler> void TFormMain::Dispatch(Handler&& handler, const void* source) {
    if (m_held.holding()) {
        m_held.hold(std::function<void()>(std::forward<Handler>(handler)), source);
        return;
    }
    runHandler(handler);
    replayHeld();
}

template <typename Handler> void TFormMain::runHandler(Handler& handler) {
    try {
        handler();
    } catch (const std::exception& failure) {
        reportFailure(failure.what());
    } catch (...) {
        reportFailure("Unexpected failure");
    }
    emit EventHandled();
}
