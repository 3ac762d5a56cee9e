/*
 * Checks the commands that edit a loaded song list (delete, move up, move down, new list) and the
 * mirroring of selection and scroll position between the song column and the length column. The
 * two columns are separate list boxes, and the length column may be shorter or empty, so many
 * cases turn on whether a row exists in both. Rows are loaded directly into the form, then
 * buttons, keys or mouse events act on it and both columns are compared. Loading appends, so a
 * test that loads repeatedly triggers the new list command first.
 */
#include "support/form_fixture.h"
#include "support/rows.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "toolkit/list_box.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::string>;

// songs a, b, c... and lengths 0:1, 0:2... as many as asked for.
struct Editing : ::testing::Test {
    // Bypasses the add buttons, so the count caption and the Play button are set by hand to match
    // the rows. Tests that load more than 26 songs check positions only, since the one-letter
    // names run past 'z'.
    void load(int songs, int lengths) {
        for (int i = 0; i < songs; ++i)
            w.ListSong->Append(std::string(1, static_cast<char>('a' + i)));
        for (int i = 0; i < lengths; ++i)
            w.ListTime->Append("0:" + std::to_string(i + 1));
        w.LabelSongCount->setText(QString::number(songs));
        w.ButtonPlay->setEnabled(songs > 0);
        // A sample total: a command that makes it outdated puts "Count" back, any other leaves
        // "0:9" standing.
        w.ButtonCount->setText("0:9");
    }

    FormFixture f;
    // Must stay below f, because members are initialised in the order of their declaration and
    // this one dereferences f.form.
    TFormMain& w = *f.form;
};

// The field lengths is the number of rows loaded into the length column, and selectedAfter is the
// row selected in the song column. The selection expected in the length column is worked out in
// the test.
struct DeleteCase {
    const char* name;
    int lengths;
    int selected;
    Rows songs;
    Rows times;
    int selectedAfter;
};

// The selection stays at the same index if a row is still there: after deleting row 1 of a, b, c,
// row 1 is c. Deleting the last row leaves nothing selected.
TEST_F(Editing, DeleteRemovesTheSameRowFromBothLists) {
    const DeleteCase cases[] = {
        {"middle row, lengths counted", 3, 1, {"a", "c"}, {"0:1", "0:3"}, 1},
        {"last row", 3, 2, {"a", "b"}, {"0:1", "0:2"}, -1},
        {"row the length column lacks", 1, 2, {"a", "b"}, {"0:1"}, -1},
        {"before any count", 0, 0, {"b", "c"}, {}, 0},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        w.MenuFileNewSongList->trigger();
        load(3, c.lengths);
        // Deleting rows does not renumber CurrentSong, which is expected to keep this value in
        // every case.
        w.CurrentSong = 2;
        w.ListSong->SetItemIndex(c.selected);
        w.ButtonDelete->click();
        EXPECT_EQ(rowsOf(*w.ListSong), c.songs);
        EXPECT_EQ(rowsOf(*w.ListTime), c.times);
        EXPECT_EQ(w.ListSong->ItemIndex(), c.selectedAfter);
        // The length column follows where it has the row. Deleting row 0 without any lengths gives
        // 0 > 0, which is false, so -1 is expected although the song column selects row 0.
        EXPECT_EQ(w.ListTime->ItemIndex(), c.lengths > c.selectedAfter ? c.selectedAfter : -1);
        EXPECT_EQ(w.LabelSongCount->text(), "2");
        EXPECT_EQ(w.ButtonCount->text(), "Count");
        EXPECT_TRUE(w.ButtonPlay->isEnabled());
        EXPECT_EQ(w.CurrentSong, 2);
        EXPECT_TRUE(f.boxes.calls.empty());
    }
}

TEST_F(Editing, DeletingTheLastSongIdlesThePlayer) {
    TempDir dir;
    w.MediaPlayer2.FileName = dir.file("song.wav");
    writeTone(w.MediaPlayer2.FileName, 100);
    // The player has to be open beforehand, or the later check that it is closed would show
    // nothing about the deletion.
    w.MediaPlayer2.Open();
    load(1, 1);
    // All are enabled by hand, so that the buttons the deletion turns off can be told from those
    // it leaves alone.
    for (QPushButton* button : {w.ButtonPause, w.ButtonStop, w.ButtonNext, w.ButtonMinus, w.ButtonPlus})
        button->setEnabled(true);
    w.ButtonPause->setText("Resume");
    w.TimerPositionDisplay->start();
    w.ListSong->SetItemIndex(0);
    w.ButtonDelete->click();

    EXPECT_EQ(w.ListSong->Count(), 0);
    EXPECT_EQ(w.ListTime->Count(), 0);
    EXPECT_EQ(w.LabelSongCount->text(), "0");
    EXPECT_FALSE(w.MediaPlayer2.IsOpen());
    EXPECT_FALSE(w.ButtonPlay->isEnabled());
    EXPECT_FALSE(w.ButtonPause->isEnabled());
    EXPECT_EQ(w.ButtonPause->text(), "Pause");
    EXPECT_FALSE(w.ButtonStop->isEnabled());
    // Only Play, Pause and Stop are turned off; the other three buttons and the position timer
    // keep their state.
    for (QPushButton* kept : {w.ButtonNext, w.ButtonMinus, w.ButtonPlus})
        EXPECT_TRUE(kept->isEnabled());
    EXPECT_TRUE(w.TimerPositionDisplay->isActive());
    EXPECT_TRUE(f.boxes.calls.empty());
}

TEST_F(Editing, TheDelKeyDeletesWithAnyModifier) {
    load(5, 0);
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        w.ListSong->SetItemIndex(0);
        QTest::keyClick(w.ListSong, Qt::Key_Delete, modifiers);
    }
    // Row d is still selected after the third deletion, so Backspace has a row it could remove.
    // That d and e both remain shows that the key is not taken for Del.
    QTest::keyClick(w.ListSong, Qt::Key_Backspace);
    EXPECT_EQ(rowsOf(*w.ListSong), (Rows{"d", "e"}));
    EXPECT_EQ(w.LabelSongCount->text(), "2");
    EXPECT_TRUE(f.boxes.calls.empty());
}

TEST_F(Editing, EveryCommandNeedsASelection) {
    for (const int songs : {0, 3}) {
        w.MenuFileNewSongList->trigger();
        load(songs, songs);
        f.boxes.calls.clear();
        w.ButtonDelete->click();
        QTest::keyClick(w.ListSong, Qt::Key_Delete);
        w.ButtonUp->click();
        w.ButtonDown->click();
        // One message for each of the four refused commands: the Delete button, the Del key, Up
        // and Down. The kept "0:9" shows that a refusal leaves the total alone.
        EXPECT_EQ(f.boxes.texts("info"), Rows(4, "No song is selected."));
        EXPECT_EQ(f.boxes.calls.size(), 4u);
        EXPECT_EQ(w.ListSong->Count(), songs);
        EXPECT_EQ(w.ListTime->Count(), songs);
        EXPECT_EQ(w.ButtonCount->text(), "0:9");
    }
}

// The field selected is the row chosen in the song column before the move. listIndexFailure marks
// the cases where the length column has some rows but lacks one of the two to be exchanged.
struct MoveCase {
    const char* name;
    int songs;
    int lengths;
    int selected;
    bool up;
    Rows songsAfter;
    Rows timesAfter;
    int selectedAfter;
    int timeSelectedAfter;
    bool listIndexFailure;
};

// The songs are exchanged and selected before the lengths are touched. With three songs and one
// length, moving row 2 up gives a, c, b with row 1 selected, then the missing length row raises
// the index error and the length column stays as it was. An empty length column raises no error.
TEST_F(Editing, UpAndDownMoveTheSelectedSong) {
    const Rows abc = {"a", "b", "c"};
    const Rows lengths = {"0:1", "0:2", "0:3"};
    const MoveCase cases[] = {
        {"up, lengths equal", 3, 3, 2, true, {"a", "c", "b"}, {"0:1", "0:3", "0:2"}, 1, 1, false},
        {"down, lengths equal", 3, 3, 0, false, {"b", "a", "c"}, {"0:2", "0:1", "0:3"}, 1, 1, false},
        {"up on the first row", 3, 3, 0, true, abc, lengths, 0, 0, false},
        {"down on the last row", 3, 3, 2, false, abc, lengths, 2, 2, false},
        {"up, a single song", 1, 1, 0, true, {"a"}, {"0:1"}, 0, 0, false},
        {"down, a single song", 1, 1, 0, false, {"a"}, {"0:1"}, 0, 0, false},
        {"up, no lengths", 3, 0, 1, true, {"b", "a", "c"}, {}, 0, -1, false},
        {"up, lengths shorter but both rows there",
         3,
         2,
         1,
         true,
         {"b", "a", "c"},
         {"0:2", "0:1"},
         0,
         0,
         false},
        {"up, lengths shorter", 3, 1, 2, true, {"a", "c", "b"}, {"0:1"}, 1, 0, true},
        {"down, lengths shorter", 3, 2, 1, false, {"a", "c", "b"}, {"0:1", "0:2"}, 2, 1, true},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        w.MenuFileNewSongList->trigger();
        f.boxes.calls.clear();
        load(c.songs, c.lengths);
        w.CurrentSong = 1;
        w.ListSong->SetItemIndex(c.selected);
        // Gives the length column a known start: the same row if it has one, else row 0. After a
        // failed exchange this selection is expected unchanged.
        w.ListTime->SetItemIndex(c.selected < c.lengths ? c.selected : 0);
        (c.up ? w.ButtonUp : w.ButtonDown)->click();
        EXPECT_EQ(rowsOf(*w.ListSong), c.songsAfter);
        EXPECT_EQ(rowsOf(*w.ListTime), c.timesAfter);
        EXPECT_EQ(w.ListSong->ItemIndex(), c.selectedAfter);
        EXPECT_EQ(w.ListTime->ItemIndex(), c.timeSelectedAfter);
        EXPECT_EQ(w.LabelSongCount->text(), QString::number(c.songs));
        // Moving a song keeps the same set of songs, so the counted total still stands.
        EXPECT_EQ(w.ButtonCount->text(), "0:9");
        EXPECT_EQ(w.CurrentSong, 1);
        const Rows errors = f.boxes.texts("error");
        EXPECT_EQ(errors.size(), c.listIndexFailure ? 1u : 0u);
        if (c.listIndexFailure && !errors.empty()) {
            EXPECT_NE(errors[0].find("List index"), std::string::npos);
        }
        EXPECT_TRUE(f.boxes.texts("info").empty());
    }
}

// The command empties the columns and turns Play, Pause and Stop off, but the Pause caption, the
// file name and the window title stay. Tests that reuse the form must not expect those to be
// reset.
TEST_F(Editing, NewSongListEmptiesBothLists) {
    load(3, 3);
    w.ButtonPause->setEnabled(true);
    w.ButtonPause->setText("Resume");
    w.ButtonStop->setEnabled(true);
    w.SongListFile = "/lists/rock.slt";
    w.setWindowTitle("/lists/rock.slt");
    w.MenuFileNewSongList->trigger();
    EXPECT_EQ(w.ListSong->Count(), 0);
    EXPECT_EQ(w.ListTime->Count(), 0);
    EXPECT_EQ(w.LabelSongCount->text(), "0");
    EXPECT_EQ(w.ButtonCount->text(), "Count");
    EXPECT_FALSE(w.ButtonPlay->isEnabled());
    EXPECT_FALSE(w.ButtonPause->isEnabled());
    EXPECT_FALSE(w.ButtonStop->isEnabled());
    EXPECT_EQ(w.ButtonPause->text(), "Resume");
    EXPECT_EQ(w.SongListFile, "/lists/rock.slt");
    EXPECT_EQ(w.windowTitle(), "/lists/rock.slt");
}

// The point is in viewport coordinates and can be clicked only while the row is scrolled into
// view.
QPoint centreOfRow(const ListBox& list, int row) {
    return list.visualRect(list.model()->index(row, 0)).center();
}

// Real mouse and keyboard input on the views; the handlers' own selections raise no click.
TEST_F(Editing, UserSelectionIsMirroredIntoTheOtherList) {
    load(60, 60);
    QSignalSpy songClicks(w.ListSong, &ListBox::Click);
    QSignalSpy timeClicks(w.ListTime, &ListBox::Click);
    // Brings row 12 into view for the click, and makes the mirrored top row 10 distinguishable
    // from an untouched 0.
    w.ListSong->SetTopIndex(10);
    QTest::mouseClick(w.ListSong->viewport(), Qt::LeftButton, {}, centreOfRow(*w.ListSong, 12));
    EXPECT_EQ(w.ListSong->ItemIndex(), 12);
    EXPECT_EQ(w.ListTime->ItemIndex(), 12);
    EXPECT_EQ(w.ListTime->TopIndex(), 10);

    w.ListTime->setFocus();
    QTest::keyClick(w.ListTime, Qt::Key_Down);
    QTest::keyClick(w.ListTime, Qt::Key_PageDown);
    // Down goes from row 12 to 13 and PageDown further on. How far depends on the height of the
    // view, so only a lower bound is checked.
    const int row = w.ListTime->ItemIndex();
    EXPECT_GT(row, 13);
    EXPECT_EQ(w.ListSong->ItemIndex(), row);
    EXPECT_EQ(w.ListSong->TopIndex(), w.ListTime->TopIndex());
    EXPECT_GT(w.ListSong->TopIndex(), 10);
    // One mouse click in the song column and two keys in the length column. Mirroring a selection
    // into the other list must not raise Click there, or these counts would be higher.
    EXPECT_EQ(songClicks.count(), 1);
    EXPECT_EQ(timeClicks.count(), 2);

    w.ButtonUp->click();
    w.ButtonDown->click();
    w.ButtonDelete->click();
    w.MenuFileOpenSongList->trigger(); // cancelled
    EXPECT_EQ(songClicks.count(), 1);
    EXPECT_EQ(timeClicks.count(), 2);
    EXPECT_TRUE(f.boxes.calls.empty());
}

// The row at the bottom that the view shows only in part; -1 when the rows fit the view exactly.
int halfVisibleBottomRow(const ListBox& list) {
    const int bottom = list.viewport()->height();
    for (int row = list.TopIndex(); row < list.Count(); ++row) {
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        // QRect::bottom() is the last pixel inside the row. In a view 100 pixels high, a row over
        // pixels 90 to 119 is cut and returned, while a row ending at 99 fits, the next one starts
        // at 100, and the result is -1.
        if (rect.bottom() >= bottom)
            return rect.top() < bottom ? row : -1;
    }
    return -1;
}

// Clicks the half-visible bottom row where it is in sight, `clicks` times in a row (2: a double-click);
// returns that row.
int clickHalfVisibleRow(ListBox& list, int clicks) {
    const int row = halfVisibleBottomRow(list);
    EXPECT_GE(row, 0);
    const QRect rect = list.visualRect(list.model()->index(row, 0));
    // The centre of the row may lie below the view, so the point halfway between the row's top and
    // the view's lower edge is used: top 90 and height 100 give 95.
    const QPoint inSight(rect.center().x(), (rect.top() + list.viewport()->height()) / 2);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, inSight);
    // A double-click begins with an ordinary click, so the single click above is sent in both
    // cases.
    if (clicks == 2)
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, inSight);
    return row;
}

// Whatever the user does to move the selection, in either list, both lists end up showing the same first
// row, also after the view has scrolled a row that was only half in sight fully into view; a clicked row
// is the one selected, also after a double-click.
TEST_F(Editing, UserMovesLeaveBothListsOnTheSameFirstRow) {
    load(200, 200);
    // A short double-click time keeps the waits below short; the view's delays follow it.
    QStyleHints* hints = QGuiApplication::styleHints();
    // The interval belongs to the whole application, so it is kept here and put back at the end
    // for the tests that follow.
    const int doubleClick = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(50);
    struct Move {
        const char* name;
        // Returns the row the move selects; -1 where the test does not say.
        std::function<int(ListBox&)> input;
        // True where the scroll comes after the input has returned, so the test has to wait for
        // the top row to leave 100.
        bool viewScrollsLater;
    };
    const auto key = [](Qt::Key k) {
        return [k](ListBox& list) {
            QTest::keyClick(&list, k);
            return -1;
        };
    };
    const Move moves[] = {
        {"click on the half-visible bottom row", [](ListBox& list) { return clickHalfVisibleRow(list, 1); },
         true},
        // After a double-click the view forgets the pressed row, and so scrolls nothing into sight.
        {"double-click on the half-visible bottom row",
         [](ListBox& list) { return clickHalfVisibleRow(list, 2); }, false},
        {"click on the selected row, half visible",
         [](ListBox& list) {
             list.SetItemIndex(halfVisibleBottomRow(list));
             // Selecting the cut row may already scroll it into sight, so the top row is put back
             // to have it half visible again for the click.
             list.SetTopIndex(100);
             return clickHalfVisibleRow(list, 1);
         },
         true},
        {"Down at the bottom row",
         [](ListBox& list) {
             // Selects the last row that is wholly visible, so that Down lands on the cut one.
             list.SetItemIndex(halfVisibleBottomRow(list) - 1);
             QTest::keyClick(&list, Qt::Key_Down);
             return -1;
         },
         false},
        {"Up at the top row",
         [](ListBox& list) {
             // The selected row is also the top row, so Up has to scroll the list by one to show
             // row 49.
             list.SetTopIndex(50);
             list.SetItemIndex(50);
             QTest::keyClick(&list, Qt::Key_Up);
             return 49;
         },
         false},
        {"PageDown", key(Qt::Key_PageDown), false},
        {"PageUp", key(Qt::Key_PageUp), false},
        {"End", key(Qt::Key_End), false},
        {"Home", key(Qt::Key_Home), false},
    };
    for (ListBox* list : {w.ListSong, w.ListTime}) {
        ListBox* other = list == w.ListSong ? w.ListTime : w.ListSong;
        for (const Move& move : moves) {
            SCOPED_TRACE(std::string(list == w.ListSong ? "ListSong: " : "ListTime: ") + move.name);
            // Both lists start every move at the same place, far enough from either end of the 200
            // rows for a page up or down.
            other->SetTopIndex(100);
            list->SetTopIndex(100);
            list->SetItemIndex(101);
            list->setFocus();
            const int selects = move.input(*list);
            // The view scrolls a clicked row into sight only once a double-click can no longer come.
            if (move.viewScrollsLater) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return list->TopIndex() != 100; }, 5000))
                    << "the half-visible row was never scrolled into sight";
            }
            if (selects >= 0) {
                EXPECT_EQ(list->ItemIndex(), selects);
            }
            EXPECT_EQ(other->ItemIndex(), list->ItemIndex());
            EXPECT_EQ(other->TopIndex(), list->TopIndex());
            const QRect selected = list->visualRect(list->model()->index(list->ItemIndex(), 0));
            EXPECT_GE(selected.top(), 0) << "the selected row is in sight";
            EXPECT_LT(selected.top(), list->viewport()->height()) << "the selected row is in sight";
        }
    }
    hints->setMouseDoubleClickInterval(doubleClick);
    EXPECT_TRUE(f.boxes.calls.empty());
}

TEST_F(Editing, ClickOnARowTheLengthColumnLacks) {
    load(30, 8);
    QTest::mouseClick(w.ListSong->viewport(), Qt::LeftButton, {}, centreOfRow(*w.ListSong, 5));
    EXPECT_EQ(w.ListTime->ItemIndex(), 5);
    // Row 5 has a length and row 12 of the 30 songs does not. The selection mirrored before must
    // be cleared, not left on row 5 beside a different song.
    QTest::mouseClick(w.ListSong->viewport(), Qt::LeftButton, {}, centreOfRow(*w.ListSong, 12));
    EXPECT_EQ(w.ListSong->ItemIndex(), 12);
    EXPECT_EQ(w.ListTime->ItemIndex(), -1);
    EXPECT_TRUE(f.boxes.calls.empty());
}

} // namespace
