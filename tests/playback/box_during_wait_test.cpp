#include "playback/playback_fixture.h"
#include "support/wav_writer.h"
#include "support/window_system_input.h"
#include "toolkit/clock.h"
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

constexpr int IntervalMs = 1500;
// How far into the wait the user answers: long before its end, so that a box that takes the answer only
// when the wait is over is told apart.
constexpr int AnswerAfterMs = 100;
// A box still open this long after it came up is cancelled, so that a failing test cannot hang.
constexpr int GiveUpMs = 5000;

// Two songs of a second on the sound device the test drives, the program's clock and the Qt boxes and
// dialogs.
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
    SteadyClock clock;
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
// the song ends, and AnswerAfterMs into the wait that follows `answer` answers it. Returns once the handler
// that opened the box has returned.
AnswerSeen answerInTheWait(QtBoxesFixture& f, const std::function<void(QtBoxesFixture&)>& open,
                           const std::function<void(QWidget& box)>& answer) {
    f.form->ButtonPlay->click();
    f.audio.advance(900);
    QCoreApplication::processEvents();
    AnswerSeen seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QObject::connect(box, &QDialog::finished, [&] { seen.atClose = controlsOf(*f.form); });
        QTimer::singleShot(GiveUpMs, box, &QDialog::reject);
        // The song ends; its end is handled in the box's own loop.
        f.audio.advanceToAnEnd();
        QTimer::singleShot(AnswerAfterMs, box, [&, box] {
            seen.atAnswer = controlsOf(*f.form);
            answer(*box);
        });
    });
    open(f);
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
    answerInTheWait(f, openTheSaveDialog, [&](QWidget& box) {
        queueKey(box, Qt::Key_Escape);
        QTimer::singleShot(AnswerAfterMs, f.form.get(), [&] {
            ListBox& songs = *f.form->ListSong;
            queueClickAt(*songs.viewport(), songs.visualRect(songs.model()->index(0, 0)).center());
            QTimer::singleShot(AnswerAfterMs, f.form.get(), [&] {
                EXPECT_EQ(controlsOf(*f.form), state::waiting);
                selectedInTheWait = f.form->ListSong->ItemIndex();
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
