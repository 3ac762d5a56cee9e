#include "side_by_side.h"

#include "desktop/song_drop.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <cstdlib>
#include <ctime>

// 10 000 wave files dropped onto an empty song list, against AddAll of the directory that holds them: the
// browser lists the directory (each entry looked at, as the drop looks at each file), then AddAll. The click
// of AddAll alone is shown too. Time is the user-interface thread's processor time until the rows are in and
// the events that follow are handled, so that other work on a busy machine does not count.
namespace {

constexpr int Files = 10000;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

std::string candidate(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "c%06d.wav", i);
    return name;
}

// Exits when a run did not add every file, or showed a box.
void check(const FormFixture& f, const char* what) {
    if (f.form->ListSong->Count() != Files || f.form->LabelSongCount->text() != QString::number(Files) ||
        !f.boxes.calls.empty()) {
        std::fprintf(stderr, "%s of %d files gave a wrong result\n", what, Files);
        std::exit(1);
    }
}

void emptyList(FormFixture& f) {
    f.form->ListSong->Clear();
    f.form->LabelSongCount->setText("0");
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tunedeck");
    const TempDir dir;
    QList<QUrl> urls;
    for (int i = 0; i < Files; ++i)
        urls.append(QUrl::fromLocalFile(QString::fromStdString(dir.write(candidate(i), ""))));
    QMimeData data;
    data.setUrls(urls);

    FormFixture dropping;
    const SongDrop drop(*dropping.form);
    FormFixture choosing;
    double clickMs = 0;

    const auto measureDrop = [&] {
        emptyList(dropping);
        QApplication::processEvents();
        QWidget* list = dropping.form->ListSong->viewport();
        const double start = threadCpuMs();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &dropped);
        QApplication::processEvents();
        const double end = threadCpuMs();
        check(dropping, "a drop");
        return end - start;
    };
    const auto measureAddAll = [&] {
        emptyList(choosing);
        choosing.form->FileList->SetDirectory("/");
        QApplication::processEvents();
        const double start = threadCpuMs();
        choosing.form->FileList->SetDirectory(dir.path());
        const double listed = threadCpuMs();
        choosing.form->AddAll->click();
        QApplication::processEvents();
        const double end = threadCpuMs();
        check(choosing, "AddAll");
        clickMs = end - listed;
        return end - start;
    };
    std::vector<double> clicks;
    const SideBySide result = SideBySide::run(11, measureDrop, [&] {
        const double ms = measureAddAll();
        clicks.push_back(clickMs);
        return ms;
    });
    result.printMedians("drop_10k_ms", "addall_10k_ms", "drop_10k_vs_addall_10k");
    printFigure("addall_10k_click_only_ms", SideBySide::median(clicks), "ms");
    return 0;
}
