#include "side_by_side.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/text.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <ctime>

// AddAll of n candidates into a song list of n rows, for n = 50 000 and 100 000: the time must grow linearly.
// The rows arrive as one insertion behind the others, as AddAll makes them.
// The only candidate already listed is the last one, against the last row, so a comparison done row by
// row would meet it only at the very end: the worst case of the quadratic way.
// Time is the user-interface thread's processor time, so that other work on a busy machine does not count.
namespace {

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

class AddAllCase {
public:
    explicit AddAllCase(int n) : m_n(n) {
        for (int i = 0; i < n; ++i)
            m_dir.write(candidate(i), "");
        m_form.form->FileList->SetDirectory(m_dir.path());
    }

    // Milliseconds of one AddAll click on a freshly filled song list; exits when the result is wrong.
    double measure() {
        TFormMain& form = *m_form.form;
        form.ListSong->Clear();
        form.ListSong->BeginUpdate();
        for (int i = 0; i + 1 < m_n; ++i)
            form.ListSong->Append("/elsewhere/song" + std::to_string(i) + ".wav");
        form.ListSong->Append(joinPath(m_dir.path(), candidate(m_n - 1)));
        form.ListSong->EndUpdate();
        form.LabelSongCount->setText(QString::number(m_n));
        m_form.boxes.calls.clear();
        QApplication::processEvents(); // the filling's own view work, before the clock starts

        // The view work that the insertion queued is part of AddAll's cost.
        const double start = threadCpuMs();
        form.AddAll->click();
        QApplication::processEvents();
        const double end = threadCpuMs();

        const bool right =
            form.ListSong->Count() == 2 * m_n &&
            form.ListSong->Row(m_n) == joinPath(m_dir.path(), candidate(0)) &&
            form.ListSong->Row(2 * m_n - 1) == joinPath(m_dir.path(), candidate(m_n - 1)) &&
            form.LabelSongCount->text() == QString::number(2 * m_n) &&
            m_form.boxes.texts("alert") == std::vector<std::string>{"The list now has repetition."} &&
            m_form.boxes.texts("error").empty();
        if (!right) {
            std::fprintf(stderr, "AddAll of %d candidates gave a wrong result\n", m_n);
            std::exit(1);
        }
        return end - start;
    }

private:
    static std::string candidate(int i) {
        char name[32];
        std::snprintf(name, sizeof name, "c%06d.wav", i);
        return name;
    }

    int m_n;
    TempDir m_dir;
    FormFixture m_form;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tunedeck");
    AddAllCase small(50000);
    AddAllCase large(100000);
    SideBySide::run(
        21, [&] { return large.measure(); }, [&] { return small.measure(); })
        .printMedians("addall_100k_into_100k", "addall_50k_into_50k", "addall_scaling");
    return 0;
}
