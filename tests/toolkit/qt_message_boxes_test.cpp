/*
 * Shows the real Qt message boxes and checks their look and their answers. A box blocks its caller
 * in a modal loop, so each test first schedules a callback that will record the box and answer it
 * from inside that loop, then makes the blocking call, and compares the record once the call
 * returns.
 */
#include "toolkit/qt_message_boxes.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What a shown box looked like.
struct Seen {
    std::string caption;
    std::string text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Distance from the middle of the primary screen's available area to the middle of the box,
    // frame included.
    QPoint offCentre;
    int textWidth = 0;
};

// Records the next modal box once its own loop runs, then answers it.
void answerNextBox(Seen& seen, std::function<void(QMessageBox&)> answer) {
    // A zero timer fires at the next turn of an event loop, which is the box's own, so this must
    // be set up before the box is shown. The record is held by reference and must live until then;
    // the answer is copied into the callback.
    QTimer::singleShot(0, [&seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.caption = box->windowTitle().toStdString();
        seen.text = box->text().toStdString();
        seen.icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            seen.buttons.push_back(box->standardButton(button));
        // A box without a default button leaves NoButton in the record.
        if (box->defaultButton())
            seen.defaultButton = box->standardButton(box->defaultButton());
        seen.offCentre =
            box->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        // Qt gives the label that holds a message box's text this object name.
        if (const auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
            seen.textWidth = label->width();
        // Answering comes last, because it may close the box whose properties are read above.
        answer(*box);
    });
}

// The box must have this button: QMessageBox::button returns null for one it lacks.
void press(QMessageBox& box, QMessageBox::StandardButton button) {
    box.button(button)->click();
}

TEST(QtMessageBoxes, InfoBoxShowsTheTextUnderTheProgramsFileName) {
    QtMessageBoxes boxes;
    Seen seen;
    answerNextBox(seen, [](QMessageBox& box) { press(box, QMessageBox::Ok); });
    // The 40 repeats of 34 characters make one line of 1360, far too long to show unwrapped in
    // half a screen's width.
    std::string text = "Tunedeck 16bit Version 0.04 (1997/01/25)\r\n";
    for (int i = 0; i < 40; ++i)
        text += "a second line long enough to wrap ";
    boxes.InfoBox(text);
    // The link names the running test program, so the caption is compared with its file name and
    // not with the application name set in main.
    EXPECT_EQ(seen.caption, std::filesystem::read_symlink("/proc/self/exe").filename().string());
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, std::vector{QMessageBox::Ok});
    EXPECT_LE(seen.textWidth, QGuiApplication::primaryScreen()->availableGeometry().width() / 2);
    // Centred up to the frame, which the window system may add after placing the box.
    EXPECT_LE(std::abs(seen.offCentre.x()), 4);
    EXPECT_LE(std::abs(seen.offCentre.y()), 4);
}

// Covers each way out of a box: a button, the window's close, Escape, and Enter on the default.
// Closing and Escape must both count as Cancel.
TEST(QtMessageBoxes, AlertBoxAnswersWithTheButtonPressedAndCancelWhenClosed) {
    struct Case {
        const char* name;
        AlertButtons buttons;
        std::function<void(QMessageBox&)> answer;
        AlertResult expected;
    };
    const Case cases[] = {
        {"OK of two", AlertButtons::OkCancel, [](QMessageBox& box) { press(box, QMessageBox::Ok); },
         AlertResult::Ok},
        {"Cancel", AlertButtons::OkCancel, [](QMessageBox& box) { press(box, QMessageBox::Cancel); },
         AlertResult::Cancel},
        {"closed", AlertButtons::OkCancel, [](QMessageBox& box) { box.close(); }, AlertResult::Cancel},
        {"Escape", AlertButtons::OkCancel, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
         AlertResult::Cancel},
        {"Enter takes the default", AlertButtons::OkCancel,
         [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, AlertResult::Ok},
        {"OK alone", AlertButtons::Ok, [](QMessageBox& box) { press(box, QMessageBox::Ok); },
         AlertResult::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtMessageBoxes boxes;
        Seen seen;
        answerNextBox(seen, c.answer);
        // Returns only after the scheduled answer has ended the box.
        EXPECT_EQ(boxes.AlertBox("The file already exists. Add?", "Caution", c.buttons), c.expected);
        EXPECT_EQ(seen.caption, "Caution");
        EXPECT_EQ(seen.text, "The file already exists. Add?");
        EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
        EXPECT_EQ(seen.defaultButton, QMessageBox::Ok);
        const std::vector<QMessageBox::StandardButton> buttons =
            c.buttons == AlertButtons::Ok ? std::vector{QMessageBox::Ok}
                                          : std::vector{QMessageBox::Ok, QMessageBox::Cancel};
        EXPECT_EQ(seen.buttons, buttons);
    }
}

TEST(QtMessageBoxes, ErrorBoxShowsTheMessageWithAFullStopUnderTheTitle) {
    QtMessageBoxes boxes;
    Seen seen;
    answerNextBox(seen, [](QMessageBox& box) { box.close(); });
    boxes.ErrorBox("Cannot open file \"a.slt\"");
    EXPECT_EQ(seen.caption, "Tunedeck");
    // U+3002, the ideographic full stop, is added after the message; both sides are compared as
    // UTF-8 bytes.
    EXPECT_EQ(seen.text, "Cannot open file \"a.slt\"\u3002");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, std::vector{QMessageBox::Ok});
}

} // namespace
