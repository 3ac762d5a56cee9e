/*
 * Connects the main form's menus, buttons, lists, timer and media players to its handler methods.
 * Nearly all of these events go through Dispatch, with the handler receiving the object that
 * raised the event; the cueing of the next song is connected directly. The controls and players
 * must exist before the wiring runs, and it should run once, since a second run would connect each
 * signal again and call its handler twice.
 */
#include "app/form_main.h"

#include "toolkit/list_box.h"
#include "toolkit/spin_edit.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace {

// Passes the key presses of the song list to its key-down handler; the key keeps its usual effect.
class KeyDownFilter : public QObject {
public:
    // The list is the filter's parent, so it deletes the filter along with itself.
    KeyDownFilter(TFormMain& form, ListBox* list) : QObject(list), m_form(form), m_list(list) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The lambda copies the key code and pointers, so it needs neither the event nor this
            // filter once it has been created.
            m_form.Dispatch([form = &m_form, list = m_list, key] { form->DeleteKeyPress(list, key); });
        }
        // False lets the list handle the key as well, so arrow keys, for instance, still move the
        // selection.
        return false;
    }

private:
    TFormMain& m_form;
    ListBox* m_list;
};

} // namespace

void TFormMain::wireEvents() {
    const auto onClick = [this](QPushButton* control, void (TFormMain::*handler)(QObject*)) {
        connect(control, &QPushButton::clicked, this,
                [=, this] { Dispatch([=, this] { (this->*handler)(control); }); });
    };
    const auto onMenu = [this](QAction* item, void (TFormMain::*handler)(QObject*)) {
        connect(item, &QAction::triggered, this,
                [=, this] { Dispatch([=, this] { (this->*handler)(item); }); });
    };
    const auto onNotice = [this](MediaDevice& player, void (TFormMain::*handler)(QObject*)) {
        // OnNotify is assigned, not connected, so a later assignment would replace this callback.
        // It refers to the player itself, which must outlive it.
        player.OnNotify = [this, &player, handler] {
            Dispatch([this, &player, handler] { (this->*handler)(&player); });
        };
    };

    onMenu(MenuFileNewSongList, &TFormMain::MenuFileNewSongListClick);
    onMenu(MenuFileOpenSongList, &TFormMain::MenuFileOpenSongListClick);
    onMenu(MenuFileSaveSongList, &TFormMain::MenuFileSaveSongListClick);
    onMenu(MenuFileVersion, &TFormMain::MenuFileVersionClick);
    onMenu(MenuFileExit, &TFormMain::MenuFileExitClick);

    onClick(ButtonTestPlay, &TFormMain::ButtonTestPlayClick);
    onClick(ButtonAdd, &TFormMain::ButtonAddClick);
    onClick(AddAll, &TFormMain::AddAllClick);
    onClick(ButtonDelete, &TFormMain::ButtonDeleteClick);
    onClick(ButtonUp, &TFormMain::ButtonUpClick);
    onClick(ButtonDown, &TFormMain::ButtonDownClick);
    onClick(ButtonPlay, &TFormMain::ButtonPlayClick);
    onClick(ButtonPause, &TFormMain::ButtonPauseClick);
    onClick(ButtonStop, &TFormMain::ButtonStopClick);
    onClick(ButtonNext, &TFormMain::ButtonNextClick);
    onClick(ButtonMinus, &TFormMain::ButtonMinusClick);
    onClick(ButtonPlus, &TFormMain::ButtonPlusClick);
    onClick(ButtonCount, &TFormMain::ButtonCountClick);

    connect(ListSong, &ListBox::Click, this, [this] { Dispatch([this] { ListSongClick(ListSong); }); });
    connect(ListTime, &ListBox::Click, this, [this] { Dispatch([this] { ListTimeClick(ListTime); }); });
    ListSong->installEventFilter(new KeyDownFilter(*this, ListSong));
    connect(TimerPositionDisplay, &QTimer::timeout, this, [this] {
        Dispatch([this] { TimerPositionDisplayTimer(TimerPositionDisplay); }, TimerPositionDisplay);
    });

    onNotice(MediaPlayer1, &TFormMain::MediaPlayer1Notify);
    onNotice(MediaPlayer2, &TFormMain::MediaPlayer2Notify);

    // Rows and the interval may change in any handler, and the interval as it is typed.
    connect(this, &TFormMain::EventHandled, this, &TFormMain::cueNextSong);
    // Typing in the interval box calls cueNextSong straight away, without passing through
    // Dispatch.
    connect(SpinInterval, &SpinEdit::Changed, this, &TFormMain::cueNextSong);
}
