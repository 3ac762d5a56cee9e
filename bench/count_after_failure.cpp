// The time from pressing Count to the error box when the third song is missing while the open of every
// later song hangs for 5 s, as on a network mount that has gone away: the count must stop at the missing
// song without waiting for the hanging opens. The hanging opens are injected through the reader Count
// reads ahead with; each is let go once its round is measured, so that the rounds do not pile up threads.
#include "median_timer.h"
#include "side_by_side.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "toolkit/list_box.h"

#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

constexpr int Rounds = 9;
constexpr int Songs = 200;
constexpr int Missing = 2;

// Opens of the songs after the missing one hang until released, for 5 s at most. Shared with the reading
// threads, which may outlive a round.
struct Hang {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int hanging = 0;
};

LengthReader hangingAfter(const std::string& missing, const std::shared_ptr<Hang>& hang) {
    return [missing, hang](const std::string& fileName, DeviceType type) {
        if (fileName > missing) { // the names sort in row order
            std::unique_lock lock(hang->mutex);
            ++hang->hanging;
            hang->changed.wait_for(lock, std::chrono::seconds(5), [&] { return hang->released; });
            --hang->hanging;
            hang->changed.notify_all();
        }
        return readSongLength(fileName, type);
    };
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TempDir dir;
    std::vector<std::string> rows;
    for (int i = 0; i < Songs; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "song%03d.wav", i);
        rows.push_back(dir.file(name));
        if (i != Missing)
            writeTone(rows.back(), 100);
    }

    std::vector<double> ms;
    for (int round = 0; round < Rounds; ++round) {
        const auto hang = std::make_shared<Hang>();
        FormFixture f(hangingAfter(rows[Missing], hang));
        for (const std::string& row : rows)
            f.form->ListSong->Append(row);
        std::chrono::steady_clock::time_point shown;
        f.boxes.whileShown = [&] { shown = std::chrono::steady_clock::now(); };
        const auto pressed = std::chrono::steady_clock::now();
        f.form->ButtonCount->click();
        ms.push_back(std::chrono::duration<double, std::milli>(shown - pressed).count());
        if (f.boxes.texts("error").size() != 1 || f.form->ListTime->Count() != Missing)
            throw std::runtime_error("the count did not stop at the missing song");
        std::unique_lock lock(hang->mutex);
        if (hang->hanging == 0)
            throw std::runtime_error("no open was hanging when the count stopped");
        hang->released = true;
        hang->changed.notify_all();
        hang->changed.wait(lock, [&] { return hang->hanging == 0; });
    }
    printFigure("count_after_failure_ms", median(ms), "ms");
    return 0;
}
