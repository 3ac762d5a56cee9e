#include "side_by_side.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/text.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <cstdlib>

// AddAll of n candidates into a song list of n rows, for n = 10 000 and 20 000: the time must grow linearly.
// The only candidate already listed is the last one, against the last row, so a comparison done row by
// row would meet it only at the very end: the worst case of the quadratic way.
namespace {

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

        const auto start = std::chrono::steady_clock::now();
        form.AddAll->click();
        const auto end = std::chrono::steady_clock::now();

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
        return std::chrono::duration<double, std::milli>(end - start).count();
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
    AddAllCase small(10000);
    AddAllCase large(20000);
    const SideBySide times = SideBySide::run(
        9, [&] { return small.measure(); }, [&] { return large.measure(); });
    const double smallMs = SideBySide::median(times.a);
    const double largeMs = SideBySide::median(times.b);
    printFigure("addall_10k_into_10k", smallMs, "ms");
    printFigure("addall_20k_into_20k", largeMs, "ms");
    printFigure("addall_scaling", largeMs / smallMs, "ratio");
    return 0;
}
