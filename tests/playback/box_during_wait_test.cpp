#include "playback/playback_fixture.h"
#include "support/wake_up_clock.h"
#include "support/wav_writer.h"
#include "support/window_system_input.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/qt_file_dialog_runner.h"
#include "toolkit/qt_message_boxes.h"
#include "toolkit/spin_edit.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The Qt boxes and dialogs, noting the playback controls each time one returns to the handler that asked.
struct Returns {
    std::vector<Controls> seen;
    std::function<Controls()> controls;
    void note() { seen.push_back(controls()); }
};

class WatchedBoxes : public QtMessageBoxes {
public:
    explicit WatchedBoxes(Returns& returns) : m_returns(returns) {}
    AlertResult AlertBox(const std::string& text, const std::string& caption, AlertButtons buttons) override {
        const AlertResult answer = QtMessageBoxes::AlertBox(text, caption, buttons);
        m_returns.note();
        return answer;
    }

private:
    Returns& m_returns;
};

class WatchedDialogs : public QtFileDialogRunner {
public:
    explicit WatchedDialogs(Returns& returns) : m_returns(returns) {}
    bool Run(FileDialog& dialog) override {
        const bool chosen = QtFileDialogRunner::Run(dialog);
        m_returns.note();
        return chosen;
    }

private:
    Returns& m_returns;
};

// On the test's clock the wait lasts until the test wakes it.
constexpr int IntervalMs = 8000;
// A box still open this long after the wait began is cancelled, so that a failing test cannot hang.
constexpr int GiveUpMs = 6000;
constexpr int ClickTakenMs = 50;

// Two songs of a second on the sound device the test drives, a clock whose sleep keeps the windows alive as
// the program's does until the test wakes it, and the Qt boxes and dialogs.
struct QtBoxesFixture {
    QtBoxesFixture() {
        returns.controls = [this] { return controlsOf(*form); };
        for (int row = 0; row < 2; ++row)
            writeTone(song(row), 1000, WavSpec{8000, 1});
        form->show();
        form->FileList->SetDirectory(dir.path());
        form->AddAll->click();
        form->SpinInterval->findChild<QLineEdit*>()->setText(QString::number(IntervalMs));
    }
    ~QtBoxesFixture() {
        form.reset();
        QCoreApplication::processEvents();
    }
    std::string song(int row) const { return dir.file("song" + std::to_string(row) + ".wav"); }

    TempDir dir;
    Returns returns;
    WatchedBoxes boxes{returns};
    WatchedDialogs dialogs{returns};
    ManualAudio audio;
    WakeUpClock clock;
    std::unique_ptr<TFormMain> form = std::make_unique<TFormMain>(Services{boxes, dialogs, audio, clock});
};

QAbstractButton& messageButton(QWidget& box, QMessageBox::StandardButton which) {
    return *qobject_cast<QMessageBox*>(&box)->button(which);
}

QAbstractButton& dialogButton(QWidget& box, QDialogButtonBox::StandardButton which) {
    return *box.findChild<QDialogButtonBox*>()->button(which);
}

void askToAddTheFirstSongAgain(QtBoxesFixture& f) {
    f.form->FileList->setCurrentRow(0);
    f.form->ButtonAdd->click();
}

// What the playback controls were when the box was answered and when it closed.
struct AnswerSeen {
    std::optional<Controls> atAnswer, atClose;
};

// Plays the first song to just before its end and opens a box with `open`. Once the box runs its own loop,
// the song ends; in the wait that follows `answer` answers the box, and `closed` runs once it has closed
// (by default the wait ends then). Returns once the handler that opened the box has returned.
AnswerSeen answerInTheWait(QtBoxesFixture& f, const std::function<void(QtBoxesFixture&)>& open,
                           const std::function<void(QWidget& box)>& answer,
                           const std::function<void()>& closed = nullptr) {
    f.form->ButtonPlay->click();
    f.audio.advance(900);
    QCoreApplication::processEvents();
    AnswerSeen seen;
    f.clock.whileSleeping = [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QTimer::singleShot(GiveUpMs, box, &QDialog::reject);
        QObject::connect(box, &QDialog::finished, [&] {
            seen.atClose = controlsOf(*f.form);
            if (closed)
                closed();
            else
                f.clock.wakeUp();
        });
        seen.atAnswer = controlsOf(*f.form);
        answer(*box);
    };
    // The song ends; its end is handled in the box's own loop.
    QTimer::singleShot(0, [&] { f.audio.advanceToAnEnd(); });
    open(f);
    f.clock.whileSleeping = nullptr;
    return seen;
}

void openTheSaveDialog(QtBoxesFixture& f) {
    f.form->MenuFileSaveSongList->trigger();
}

// A box open when a song ends is answered during the wait that follows, by mouse or key as the window system
// delivers them: it closes while the list still waits; the handler that asked goes on with the answer once
// the next song plays, as it would had the song ended after the answer; and the list goes on as ever.
TEST(BoxDuringWait, ABoxOpenWhenASongEndsAnswersDuringTheWait) {
    struct Case {
        const char* name;
        std::function<void(QtBoxesFixture&)> open;
        std::function<void(QtBoxesFixture&, QWidget& box)> answer;
        std::function<void(QtBoxesFixture&)> tookEffect;
    };
    const Case cases[] = {
        {"Add's question, Cancel clicked", askToAddTheFirstSongAgain,
         [](QtBoxesFixture&, QWidget& box) { queueClick(messageButton(box, QMessageBox::Cancel)); },
         [](QtBoxesFixture& f) {
             EXPECT_EQ(f.form->ListSong->Count(), 2);
             EXPECT_EQ(f.form->LabelSongCount->text(), "2");
         }},
        {"Add's question, OK by Return", askToAddTheFirstSongAgain,
         [](QtBoxesFixture&, QWidget& box) { queueKey(box, Qt::Key_Return); },
         [](QtBoxesFixture& f) {
             ASSERT_EQ(f.form->ListSong->Count(), 3);
             EXPECT_EQ(f.form->ListSong->Row(2), f.song(0));
             EXPECT_EQ(f.form->LabelSongCount->text(), "3");
         }},
        {"Save dialog, Escape", openTheSaveDialog,
         [](QtBoxesFixture&, QWidget& box) { queueKey(box, Qt::Key_Escape); },
         [](QtBoxesFixture& f) {
             EXPECT_EQ(f.form->SongListFile, "");
             EXPECT_EQ(readBytes(f.dir.file("list.slt")), "");
         }},
        {"Save dialog, a name and Save clicked", openTheSaveDialog,
         [](QtBoxesFixture& f, QWidget& box) {
             box.findChild<QLineEdit*>("fileNameEdit")
                 ->setText(QString::fromStdString(f.dir.file("list.slt")));
             queueClick(dialogButton(box, QDialogButtonBox::Save));
         },
         [](QtBoxesFixture& f) {
             EXPECT_EQ(f.form->SongListFile, f.dir.file("list.slt"));
             EXPECT_EQ(readBytes(f.dir.file("list.slt")), f.song(0) + "\r\n" + f.song(1) + "\r\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtBoxesFixture f;
        const AnswerSeen seen = answerInTheWait(f, c.open, [&](QWidget& box) { c.answer(f, box); });
        EXPECT_EQ(seen.atAnswer, state::waiting) << "answered outside the wait";
        EXPECT_EQ(seen.atClose, state::waiting) << "the box did not close during the wait";
        EXPECT_EQ(f.returns.seen, std::vector<Controls>{state::playing});
        c.tookEffect(f);
        EXPECT_EQ(controlsOf(*f.form), state::playing);
        EXPECT_EQ(f.form->CurrentSong, 1);
        EXPECT_EQ(f.form->MediaPlayer2.FileName, f.song(1));
        EXPECT_EQ(f.audio.sounding(), 1);
    }
}

// Once the box has closed, the rest of the wait holds input to the window as ever: a click on the first row
// selects it only after the wait, which selected the second row.
TEST(BoxDuringWait, InputToTheWindowAfterTheBoxHasClosedWaitsForTheWaitsEnd) {
    QtBoxesFixture f;
    std::optional<int> selectedInTheWait;
    answerInTheWait(
        f, openTheSaveDialog, [](QWidget& box) { queueKey(box, Qt::Key_Escape); },
        [&] {
            // A click made after the box has gone.
            QTimer::singleShot(0, f.form.get(), [&] {
                ListBox& songs = *f.form->ListSong;
                queueClickAt(*songs.viewport(), songs.visualRect(songs.model()->index(0, 0)).center());
                // Time for the event loop to take the click, were it to.
                QTimer::singleShot(ClickTakenMs, f.form.get(), [&] {
                    EXPECT_EQ(controlsOf(*f.form), state::waiting);
                    selectedInTheWait = f.form->ListSong->ItemIndex();
                    f.clock.wakeUp();
                });
            });
        });
    EXPECT_EQ(selectedInTheWait, 1);
    EXPECT_EQ(f.form->ListSong->ItemIndex(), 1);
    QCoreApplication::processEvents(); // the click, now
    EXPECT_EQ(f.form->ListSong->ItemIndex(), 0);
    EXPECT_EQ(controlsOf(*f.form), state::playing);
    EXPECT_EQ(f.form->MediaPlayer2.FileName, f.song(1));
}

} // namespace
