// Delete, Up, Down and the two mirrored list clicks on a 100 000-row song list with its length column,
// each on the first rows, the middle and the last rows, each timed from the user's input until the window
// has handled everything it caused (layout and painting included). The figure is the slowest single
// command of all: a user waits for every one of them, not for a typical one.
#include "median_timer.h"
#include "support/form_fixture.h"
#include "toolkit/list_box.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

constexpr int Rows = 100000;
constexpr int Rounds = 15;

void clickRow(ListBox& list, int row) {
    list.SetTopIndex(row);
    QApplication::processEvents();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(row, 0)).center());
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    FormFixture f;
    TFormMain& w = *f.form;
    // Each round deletes three rows; the list starts with as many more, so it stays at 100 000 or above.
    const int deleted = 3 * Rounds;
    w.ListSong->BeginUpdate();
    w.ListTime->BeginUpdate();
    for (int i = 0; i < Rows + deleted; ++i) {
        w.ListSong->Append("/home/u/music/album " + std::to_string(i / 12) + "/track " +
                           std::to_string(i % 12) + ".wav");
        w.ListTime->Append("3:" + std::to_string(i % 60));
    }
    w.ListSong->EndUpdate();
    w.ListTime->EndUpdate();
    QApplication::processEvents();

    // Rows where each command does something: the first, the middle and the last one it can act on.
    // Place 0 is the first row, 1 the middle, 2 the last, as the list stands when the command runs.
    const auto row = [&](int place, int first, int fromEnd) {
        const int count = w.ListSong->Count();
        return place == 0 ? first : place == 1 ? count / 2 : count - 1 - fromEnd;
    };
    // A command timed on the selected row, and then looked at: where the selected row went (`moved` rows
    // on, or gone), so that a command that did nothing is not timed as a fast one.
    const auto selecting = [&](const char* name, const std::function<void()>& command, int moved, bool gone) {
        return [&, name, command, moved, gone](int selected) {
            w.ListSong->SetItemIndex(selected);
            QApplication::processEvents();
            const std::string row = w.ListSong->Row(selected);
            const int count = w.ListSong->Count();
            const double ms = timeMs([&] {
                command();
                QApplication::processEvents();
            });
            const bool done = gone ? w.ListSong->Count() == count - 1
                                   : w.ListSong->Row(selected + moved) == row && w.ListSong->Count() == count;
            if (!done)
                throw std::runtime_error(std::string(name) + " on row " + std::to_string(selected) +
                                         " did not do its work");
            return ms;
        };
    };
    const auto clicking = [&](ListBox& list) {
        return [&](int clicked) {
            list.SetItemIndex(-1);
            QApplication::processEvents();
            const double ms = timeMs([&] {
                clickRow(list, clicked);
                QApplication::processEvents();
            });
            if (w.ListSong->ItemIndex() != clicked || w.ListTime->ItemIndex() != clicked)
                throw std::runtime_error("a click on row " + std::to_string(clicked) +
                                         " did not select it in both lists");
            return ms;
        };
    };
    struct Command {
        const char* figure;
        int first, fromEnd; // the rows it acts on
        std::function<double(int)> timed;
        double slowest = 0;
    };
    Command commands[] = {
        {"edit_100k_delete_ms", 0, 0,
         selecting(
             "Delete", [&] { w.ButtonDelete->click(); }, 0, true)},
        {"edit_100k_up_ms", 1, 0,
         selecting(
             "Up", [&] { w.ButtonUp->click(); }, -1, false)},
        {"edit_100k_down_ms", 0, 1,
         selecting(
             "Down", [&] { w.ButtonDown->click(); }, 1, false)},
        {"edit_100k_song_click_ms", 0, 0, clicking(*w.ListSong)},
        {"edit_100k_time_click_ms", 0, 0, clicking(*w.ListTime)},
    };
    for (int round = 0; round < Rounds; ++round)
        for (Command& command : commands)
            for (int place = 0; place < 3; ++place)
                command.slowest =
                    std::max(command.slowest, command.timed(row(place, command.first, command.fromEnd)));
    if (w.ListSong->Count() != Rows || !f.boxes.calls.empty())
        throw std::runtime_error(
            "the commands did not run as expected: " + std::to_string(w.ListSong->Count()) + " rows, " +
            std::to_string(f.boxes.calls.size()) + " boxes" +
            (f.boxes.calls.empty() ? "" : ": " + f.boxes.calls[0].text));

    double slowest = 0;
    for (const Command& command : commands) {
        std::printf("%s: %.2f ms\n", command.figure, command.slowest);
        slowest = std::max(slowest, command.slowest);
    }
    std::printf("edit_100k_ms_max: %.2f ms\n", slowest);
    return 0;
}
