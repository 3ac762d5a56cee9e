// Delete, Up, Down and the two mirrored list clicks on a 100 000-row song list with its length column,
// each timed from the user's input until the window has handled everything it caused (layout and
// painting included). The figure is the slowest command's median.
#include "median_timer.h"
#include "support/form_fixture.h"
#include "toolkit/list_box.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

constexpr int Rows = 100000;
constexpr int Rounds = 25;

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
    w.ListSong->BeginUpdate();
    w.ListTime->BeginUpdate();
    for (int i = 0; i < Rows + Rounds; ++i) {
        w.ListSong->Append("/home/u/music/album " + std::to_string(i / 12) + "/track " +
                           std::to_string(i % 12) + ".wav");
        w.ListTime->Append("3:" + std::to_string(i % 60));
    }
    w.ListSong->EndUpdate();
    w.ListTime->EndUpdate();
    QApplication::processEvents();

    struct Command {
        const char* figure;
        std::function<void(int)> prepare; // not timed
        std::function<void(int)> run;
        std::vector<double> ms;
    };
    const int middle = Rows / 2;
    Command commands[] = {
        {"edit_100k_delete_ms",
         [&](int) { w.ListSong->SetItemIndex(middle); },
         [&](int) { w.ButtonDelete->click(); },
         {}},
        {"edit_100k_up_ms",
         [&](int) { w.ListSong->SetItemIndex(middle); },
         [&](int) { w.ButtonUp->click(); },
         {}},
        {"edit_100k_down_ms",
         [&](int) { w.ListSong->SetItemIndex(middle); },
         [&](int) { w.ButtonDown->click(); },
         {}},
        {"edit_100k_song_click_ms",
         [&](int) {},
         [&](int round) { clickRow(*w.ListSong, middle + round % 2); },
         {}},
        {"edit_100k_time_click_ms",
         [&](int) {},
         [&](int round) { clickRow(*w.ListTime, middle + 10 + round % 2); },
         {}},
    };
    for (int round = 0; round < Rounds; ++round)
        for (Command& command : commands) {
            command.prepare(round);
            QApplication::processEvents();
            command.ms.push_back(timeMs([&] {
                command.run(round);
                QApplication::processEvents();
            }));
        }
    if (w.ListSong->Count() != Rows || !f.boxes.calls.empty())
        throw std::runtime_error("the commands did not run as expected");

    double slowest = 0;
    for (const Command& command : commands) {
        std::printf("%s: %.2f ms\n", command.figure, median(command.ms));
        slowest = std::max(slowest, median(command.ms));
    }
    std::printf("edit_100k_ms_max: %.2f ms\n", slowest);
    return 0;
}
