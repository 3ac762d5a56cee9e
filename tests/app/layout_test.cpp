/*
 * Checks the window's geometry and keyboard order. inventory holds each control's stored place,
 * scaledRect converts it to the current font, and expectStoredPlaces compares the two, once on the
 * fresh window and once after a resize, which must move nothing. tabChain sends real Tab presses
 * and records where the focus lands, so the order tested is the one a user meets, with disabled
 * and hidden controls left out.
 */
#include "support/form_fixture.h"
#include "toolkit/directory_list_box.h"
#include "toolkit/drive_combo_box.h"
#include "toolkit/file_list_box.h"
#include "toolkit/filter_combo_box.h"
#include "toolkit/list_box.h"
#include "toolkit/spin_edit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QRect scaledRect(const TFormMain& form, int left, int top, int width, int height) {
    // Stored places are in pixels for a text height of 18. At a height of 27 the factor is 1.5,
    // and the top of DriveList moves from 32 to 48.
    const double scale = QFontMetrics(form.font()).height() / 18.0;
    // Rounds to the nearest pixel, halves upwards for these positive values: a width of 169 at 1.5
    // is 253.5 and becomes 254. A plain cast would cut it to 253.
    const auto scaled = [scale](int pixels) { return static_cast<int>(std::lround(pixels * scale)); };
    return QRect(scaled(left), scaled(top), scaled(width), scaled(height));
}

// Left and top are relative to the central widget, in unscaled pixels. The pointer is borrowed
// from the form, so a Placed must not outlive it.
struct Placed {
    QWidget* control;
    int left, top, width, height;
};

// Every placed control of the window with its stored place and size.
std::vector<Placed> inventory(const TFormMain& w) {
    return {
        {w.LabelCandidate, 8, 8, 75, 20},    {w.DriveList, 8, 32, 169, 24},
        {w.DirectoryList, 8, 64, 169, 113},  {w.FileList, 8, 184, 169, 233},
        {w.ButtonTestPlay, 184, 40, 65, 33}, {w.ButtonAdd, 184, 80, 65, 33},
        {w.AddAll, 184, 120, 65, 33},        {w.ButtonDelete, 184, 160, 65, 33},
        {w.ButtonUp, 184, 200, 65, 33},      {w.ButtonDown, 184, 240, 65, 33},
        {w.LabelSongList, 256, 8, 122, 20},  {w.LabelSongCount, 368, 8, 25, 20},
        {w.LabelSong, 400, 8, 56, 20},       {w.LabelPositionCaption, 472, 8, 120, 20},
        {w.LabelPosition, 592, 8, 22, 20},   {w.ListSong, 256, 32, 289, 385},
        {w.ListTime, 544, 32, 73, 385},      {w.ButtonPlay, 624, 40, 65, 33},
        {w.ButtonMinus, 624, 80, 33, 25},    {w.ButtonPlus, 656, 80, 33, 25},
        {w.ButtonPause, 624, 112, 65, 33},   {w.ButtonStop, 624, 152, 65, 33},
        {w.ButtonNext, 624, 192, 65, 33},    {w.ButtonCount, 624, 232, 65, 33},
        {w.LabelInterval, 632, 272, 57, 41}, {w.SpinInterval, 624, 312, 65, 33},
        {w.Filter, 272, 512, 185, 26},
    };
}

// Labels that size themselves keep their corner and take the size of their text; every other control
// keeps its stored place and size.
bool sizesItself(const QWidget* control) {
    // A control that is not a QLabel casts to null and counts as fixed. The two labels named here
    // are fixed as well, so they are checked against their stored size.
    const auto* label = qobject_cast<const QLabel*>(control);
    return label && label->objectName() != "LabelSongCount" && label->objectName() != "LabelInterval";
}

void expectStoredPlaces(const TFormMain& w) {
    for (const Placed& placed : inventory(w)) {
        SCOPED_TRACE(placed.control->objectName().toStdString());
        // Positions are relative to the parent, so the comparisons below mean something only when
        // every control sits directly on the central widget.
        EXPECT_EQ(placed.control->parentWidget(), w.centralWidget());
        const QRect stored = scaledRect(w, placed.left, placed.top, placed.width, placed.height);
        if (sizesItself(placed.control)) {
            EXPECT_EQ(placed.control->pos(), stored.topLeft());
            EXPECT_EQ(placed.control->size(), placed.control->sizeHint());
        } else {
            EXPECT_EQ(placed.control->geometry(), stored);
        }
    }
}

TEST(Layout, ControlsStandAtTheirPlacesScaledToTheTextHeight) {
    FormFixture f;
    TFormMain& w = *f.form;
    expectStoredPlaces(w);
    // The window itself is compared in plain pixels, frame included; unlike its controls it is not
    // scaled with the font.
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(249, 109));
    EXPECT_EQ(w.frameGeometry().size(), QSize(711, 491));
    // The filter only links the mask to the file list: never shown, never in the tab order.
    EXPECT_TRUE(w.Filter->isHidden());
    EXPECT_EQ(w.Filter->focusPolicy(), Qt::NoFocus);
}

TEST(Layout, ControlsKeepTheirPlacesWhenTheWindowIsResized) {
    FormFixture f;
    TFormMain& w = *f.form;
    // Taken before the resize, because the central widget may get its new size only once events
    // are processed; the wait below watches for the change.
    const QSize area = w.centralWidget()->size();
    w.resize(900, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.centralWidget()->size() != area; }, 2000))
        << "the window took its new size";
    // The wait ends at any change of size. These two lines make sure that the area grew both ways,
    // since controls that stay put prove something only then.
    EXPECT_GT(w.centralWidget()->width(), area.width());
    EXPECT_GT(w.centralWidget()->height(), area.height());
    expectStoredPlaces(w);
}

// Walks the focus chain from `from`, `steps` presses of Tab, naming the control that takes the focus each
// time.
std::vector<std::string> tabChain(QWidget* from, int steps) {
    from->setFocus(Qt::TabFocusReason);
    std::vector<std::string> names;
    for (int i = 0; i < steps; ++i) {
        // The key goes to whichever widget has the focus now, so each press goes on from where the
        // last one led. The starting control is not recorded unless the chain comes back to it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        while (focused && focused->objectName().isEmpty())
            focused = focused->parentWidget(); // the inner editor of a compound control
        // "none" stands for a press after which no widget has the focus, or neither the focused
        // one nor its parents have a name.
        names.push_back(focused ? focused->objectName().toStdString() : "none");
    }
    return names;
}

TEST(Layout, FirstFocusAndTabOrderSkipDisabledAndHiddenControls) {
    FormFixture f;
    TFormMain& w = *f.form;
    w.activateWindow();
    // A widget has the keyboard focus only while its window is active, so without this wait the
    // focus checks could fail by timing alone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(w.DriveList->hasFocus());

    // Twelve controls and then DriveList again, which shows that the chain closes. The six
    // disabled playback buttons and the hidden filter are passed over.
    EXPECT_EQ(tabChain(w.DriveList, 13),
              (std::vector<std::string>{"DirectoryList", "FileList", "ButtonTestPlay", "ButtonAdd", "AddAll",
                                        "ButtonDelete", "ButtonUp", "ButtonDown", "ListSong", "ListTime",
                                        "ButtonCount", "SpinInterval", "DriveList"}));

    // While a song list plays, the next command follows the interval.
    for (QPushButton* button :
         {w.ButtonPlay, w.ButtonPause, w.ButtonStop, w.ButtonNext, w.ButtonMinus, w.ButtonPlus})
        button->setEnabled(true);
    // Starting at ButtonCount shows only the end of the chain. ButtonPlay, ButtonPause and
    // ButtonStop are enabled too, but must not turn up between ButtonCount and DriveList.
    EXPECT_EQ(
        tabChain(w.ButtonCount, 5),
        (std::vector<std::string>{"SpinInterval", "ButtonNext", "ButtonMinus", "ButtonPlus", "DriveList"}));
}

} // namespace
