/*
 * Drives a spin edit with a range of 0 to 10000 and a step of 500 through real key events. The
 * rule under test has two stages: typed text is read as it stands while the field has focus, and
 * is brought into range when focus leaves or an arrow is pressed. Values set by the program are
 * clamped at once.
 */
#include "toolkit/spin_edit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A spin edit beside another control, so that focus can leave it.
struct SpinFixture {
    SpinFixture() {
        spin = new SpinEdit(0, 10000, 500, &window);
        other = new QLineEdit(&window);
        spin->SetValue(2000);
        window.show();
        // Focus takes effect only in the active window, so the window is activated before the
        // field asks for it.
        QApplication::setActiveWindow(&window);
        spin->setFocus();
    }
    std::string text() const { return spin->findChild<QLineEdit*>()->text().toStdString(); }
    void clearText() { spin->findChild<QLineEdit*>()->clear(); }
    // Tab is what a user would press; the explicit setFocus makes sure the other control ends up
    // with the focus, and the event loop then delivers what is pending.
    void leave() {
        QTest::keyClick(spin, Qt::Key_Tab);
        other->setFocus();
        QApplication::processEvents();
    }
    QWidget window;
    // Both controls are children of the window, which deletes them.
    SpinEdit* spin;
    QLineEdit* other;
};

TEST(SpinEdit, TypedNumberIsReadUnclampedUntilTheFieldIsLeft) {
    SpinFixture f;
    // The field starts with 2000 in it, which would otherwise mix with the typed digits.
    f.clearText();
    QTest::keyClicks(f.spin, "12000");
    EXPECT_EQ(f.spin->Value(), 12000);
    f.leave();
    EXPECT_EQ(f.text(), "10000");
    EXPECT_EQ(f.spin->Value(), 10000);
}

// A typed number too large for the integer type is still a number, above every value of the field.
TEST(SpinEdit, NumbersBeyondTheIntegerTypeReadAsTheNearestEnd) {
    struct Case {
        const char* typed;
        int value;
        const char* afterLeaving;
    };
    // 2147483648 is one more than a 32-bit int holds, so it reads as the upper end at once;
    // 2147483647 still fits and stays unclamped until the field is left.
    const Case cases[] = {
        {"99999999999", 10000, "10000"},
        {"2147483648", 10000, "10000"},
        {"+99999999999999999999999", 10000, "10000"},
        {"-99999999999", 0, "0"},
        {"2147483647", 2147483647, "10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SpinFixture f;
        f.clearText();
        QTest::keyClicks(f.spin, c.typed);
        EXPECT_EQ(f.text(), c.typed);
        EXPECT_EQ(f.spin->Value(), c.value);
        f.leave();
        EXPECT_EQ(f.text(), c.afterLeaving);
    }
}

// Only ASCII digits make a number: other scripts' digits are discarded as any other key.
TEST(SpinEdit, OnlyAsciiDigitsAreTaken) {
    SpinFixture f;
    // The digits are ASCII 1, Arabic-Indic 1, fullwidth 2, Devanagari 1 and ASCII 3; just the
    // first and last may stay.
    f.clearText();
    // What a keyboard of another script sends: a key Qt has no code for, with the digit as its text.
    for (const QChar c : QString::fromUtf8("1\u0661\uFF12\u09673")) {
        QTest::sendKeyEvent(QTest::Press, f.spin, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, f.spin, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Inserting into the inner line edit sends no key event, so filtering keys alone would let
    // this digit in.
    f.spin->findChild<QLineEdit*>()->insert(QString::fromUtf8("\u0664")); // pasted
    EXPECT_EQ(f.text(), "13");
    EXPECT_EQ(f.spin->Value(), 13);
}

TEST(SpinEdit, LettersAndEnterAreDiscarded) {
    SpinFixture f;
    f.clearText();
    QTest::keyClicks(f.spin, "1x5");
    QTest::keyClick(f.spin, Qt::Key_Return);
    // Signs are accepted even after digits, which is how the text can stop being an integer.
    QTest::keyClicks(f.spin, "-+");
    EXPECT_EQ(f.text(), "15-+");
    EXPECT_EQ(f.spin->Value(), 0) << "text that is no integer reads as the minimum";
}

TEST(SpinEdit, EmptiedFieldStaysEmptyAndReadsZero) {
    SpinFixture f;
    f.clearText();
    f.leave();
    EXPECT_EQ(f.text(), "");
    EXPECT_EQ(f.spin->Value(), 0);
}

TEST(SpinEdit, NegativeNumberIsClampedOnLeaving) {
    SpinFixture f;
    f.clearText();
    QTest::keyClicks(f.spin, "-500");
    EXPECT_EQ(f.spin->Value(), -500);
    f.leave();
    EXPECT_EQ(f.text(), "0");
}

TEST(SpinEdit, ArrowsStepAndClamp) {
    SpinFixture f;
    QTest::keyClick(f.spin, Qt::Key_Up);
    EXPECT_EQ(f.spin->Value(), 2500);
    QTest::keyClick(f.spin, Qt::Key_Down);
    QTest::keyClick(f.spin, Qt::Key_Down);
    EXPECT_EQ(f.spin->Value(), 1500);
    // 9800 and a step of 500 would make 10300, so the arrow stops at 10000; below, 200 less 500
    // stops at 0.
    f.spin->SetValue(9800);
    QTest::keyClick(f.spin, Qt::Key_Up);
    EXPECT_EQ(f.spin->Value(), 10000);
    f.clearText();
    QTest::keyClicks(f.spin, "12000");
    QTest::keyClick(f.spin, Qt::Key_Up);
    EXPECT_EQ(f.spin->Value(), 10000) << "an arrow clamps a typed value out of range";
    f.spin->SetValue(200);
    QTest::keyClick(f.spin, Qt::Key_Down);
    EXPECT_EQ(f.spin->Value(), 0);
}

TEST(SpinEdit, SetValueClamps) {
    SpinFixture f;
    f.spin->SetValue(20000);
    EXPECT_EQ(f.text(), "10000");
    f.spin->SetValue(-1);
    EXPECT_EQ(f.text(), "0");
}

} // namespace
