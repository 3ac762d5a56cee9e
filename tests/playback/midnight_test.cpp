#include "app/form_main.h"
#include "support/manual_audio.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "toolkit/clock.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/spin_edit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPushButton>
#include <QTime>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// A song that ends a moment before midnight, with an interval of 2000, on the program's own clock: the
// next song starts two seconds later, after midnight. The ctest entry playback_at_midnight runs this under
// faketime, which starts the process's time of day (and its monotonic clock with it) at 23:59:58; a clock
// that followed the time of day would read less after midnight than before, and the wait would not end.
TEST(AtMidnight, TheWaitLastsTheIntervalAcrossMidnight) {
    if (std::getenv("TUNEDECK_AT_MIDNIGHT") == nullptr)
        GTEST_SKIP() << "run by the ctest entry playback_at_midnight, under faketime";
    const int secondsToMidnight = QTime::currentTime().secsTo(QTime(23, 59, 59, 999)) + 1;
    ASSERT_GE(secondsToMidnight, 0);
    ASSERT_LE(secondsToMidnight, 2) << "the time of day is not the one faketime was to set";

    TempDir dir;
    for (int row = 0; row < 2; ++row)
        writeTone(dir.file("song" + std::to_string(row) + ".wav"), 100, WavSpec{8000, 1});
    ScriptedBoxes boxes;
    ScriptedDialogs dialogs;
    ManualAudio audio;
    SteadyClock clock;
    TFormMain form(Services{boxes, dialogs, audio, clock});
    form.FileList->SetDirectory(dir.path());
    form.AddAll->click();
    form.SpinInterval->SetValue(2000);
    form.ButtonPlay->click();

    const QDate day = QDate::currentDate();
    const qint64 endedAt = QDateTime::currentMSecsSinceEpoch();
    audio.advance(1000);
    QCoreApplication::processEvents(); // the notice, and the wait in its handler
    const qint64 pause = QDateTime::currentMSecsSinceEpoch() - endedAt;

    EXPECT_EQ(form.CurrentSong, 1);
    EXPECT_EQ(audio.sounding(), 1);
    EXPECT_GE(pause, 2000);
    EXPECT_LT(pause, 4000);
    EXPECT_EQ(QDate::currentDate(), day.addDays(1)) << "the wait did not cross midnight";
    EXPECT_TRUE(boxes.calls.empty());
}

} // namespace
