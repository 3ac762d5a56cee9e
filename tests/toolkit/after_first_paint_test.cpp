/*
 * Checks that a callback tied to a window runs once, after the first paint or at a latest time,
 * and is dropped when the window is destroyed first.
 */
#include "toolkit/after_first_paint.h"

#include <QEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Counts the paints it receives.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(AfterFirstPaint, RunsOnceRightAfterTheFirstPaintAndNotAgain) {
    PaintCounter window;
    int runs = 0;
    int paintsWhenRun = -1;
    afterFirstPaint(
        window,
        [&] {
            ++runs;
            paintsWhenRun = window.paints;
        },
        200ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "not before the window is shown";
    window.show();
    // The wait stops at 150 ms, short of the 200 ms limit, so a pass points to the paint as the
    // trigger.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 150)) << "not within the latest time";
    EXPECT_EQ(paintsWhenRun, 1);
    window.update();
    // Outlasts the 200 ms limit, so a timer still armed would raise runs to 2.
    QTest::qWait(300);
    EXPECT_EQ(runs, 1) << "once, neither on a later paint nor at the latest time";
}

TEST(AfterFirstPaint, RunsAtTheLatestTimeWhenTheWindowIsNeverPainted) {
    QWidget window;
    int runs = 0;
    afterFirstPaint(
        window, [&] { ++runs; }, 50ms);
    QTest::qWait(20);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 1000));
    QTest::qWait(100);
    EXPECT_EQ(runs, 1);
}

TEST(AfterFirstPaint, NeverRunsWhenTheWindowGoesFirst) {
    int runs = 0;
    {
        QWidget window;
        afterFirstPaint(
            window, [&] { ++runs; }, 10ms);
    }
    // Runs well past the 10 ms limit, giving a timer that outlived the window time to fire.
    QTest::qWait(50);
    EXPECT_EQ(runs, 0);
}

} // namespace
