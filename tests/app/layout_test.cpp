#include "support/form_fixture.h"
#include "toolkit/directory_list_box.h"
#include "toolkit/drive_combo_box.h"
#include "toolkit/file_list_box.h"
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
    const double scale = QFontMetrics(form.font()).height() / 18.0;
    const auto scaled = [scale](int pixels) { return static_cast<int>(std::lround(pixels * scale)); };
    return QRect(scaled(left), scaled(top), scaled(width), scaled(height));
}

TEST(Layout, ControlsStandAtTheirPlacesScaledToTheTextHeight) {
    FormFixture f;
    TFormMain& w = *f.form;
    struct Row {
        QWidget* control;
        int left, top, width, height;
    };
    const Row rows[] = {
        {w.DriveList, 8, 32, 169, 24},       {w.DirectoryList, 8, 64, 169, 113},
        {w.FileList, 8, 184, 169, 233},      {w.ButtonDown, 184, 240, 65, 33},
        {w.LabelSongCount, 368, 8, 25, 20},  {w.ListSong, 256, 32, 289, 385},
        {w.ListTime, 544, 32, 73, 385},      {w.ButtonPlus, 656, 80, 33, 25},
        {w.LabelInterval, 632, 272, 57, 41}, {w.SpinInterval, 624, 312, 65, 33},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control->objectName().toStdString());
        EXPECT_EQ(row.control->parentWidget(), w.centralWidget());
        EXPECT_EQ(row.control->geometry(), scaledRect(w, row.left, row.top, row.width, row.height));
    }
    // Labels that size themselves keep their corner and fit their text.
    EXPECT_EQ(w.LabelSongList->pos(), scaledRect(w, 256, 8, 0, 0).topLeft());
    EXPECT_GE(w.LabelSongList->width(),
              w.LabelSongList->fontMetrics().horizontalAdvance(w.LabelSongList->text()));
    EXPECT_EQ(w.frameGeometry().size(), QSize(711, 491));

    w.resize(900, 700);
    EXPECT_EQ(w.ListSong->geometry(), scaledRect(w, 256, 32, 289, 385));
}

// Walks the focus chain from `from`, `steps` presses of Tab, naming the control that takes the focus each
// time.
std::vector<std::string> tabChain(QWidget* from, int steps) {
    from->setFocus(Qt::TabFocusReason);
    std::vector<std::string> names;
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        while (focused && focused->objectName().isEmpty())
            focused = focused->parentWidget(); // the inner editor of a compound control
        names.push_back(focused ? focused->objectName().toStdString() : "none");
    }
    return names;
}

TEST(Layout, FirstFocusAndTabOrderSkipDisabledAndHiddenControls) {
    FormFixture f;
    TFormMain& w = *f.form;
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(w.DriveList->hasFocus());

    EXPECT_EQ(tabChain(w.DriveList, 13),
              (std::vector<std::string>{"DirectoryList", "FileList", "ButtonTestPlay", "ButtonAdd", "AddAll",
                                        "ButtonDelete", "ButtonUp", "ButtonDown", "ListSong", "ListTime",
                                        "ButtonCount", "SpinInterval", "DriveList"}));

    // While a song list plays, the next command follows the interval.
    for (QPushButton* button :
         {w.ButtonPlay, w.ButtonPause, w.ButtonStop, w.ButtonNext, w.ButtonMinus, w.ButtonPlus})
        button->setEnabled(true);
    EXPECT_EQ(
        tabChain(w.ButtonCount, 5),
        (std::vector<std::string>{"SpinInterval", "ButtonNext", "ButtonMinus", "ButtonPlus", "DriveList"}));
}

} // namespace
