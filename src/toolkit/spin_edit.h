#pragma once

#include <QAbstractSpinBox>
#include <cstdint>
#include <optional>

// A spin edit with the typing, reading and clamping rules the program relies on:
// - typing takes ASCII digits, "+", "-", the decimal separator and editing keys; any other key (Enter
//   too) beeps;
// - Value() reads the whole text as a decimal integer, unclamped, and 0 (the minimum) when it is none; a
//   number too large for the integer type reads as the maximum, one too small as the minimum;
// - the arrows and the buttons step by Increment and clamp; leaving the field clamps a number that is
//   out of range, and leaves any other text (an empty field too) as it stands; opening a menu is not
//   leaving it.
class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    SpinEdit(int minValue, int maxValue, int increment, QWidget* parent = nullptr);

    int Value() const;
    // Clamps to MinValue..MaxValue and shows the clamped number.
    void SetValue(int value);
    int MinValue() const { return m_min; }
    int MaxValue() const { return m_max; }

    void stepBy(int steps) override;

signals:
    // The text changed, by typing, a step or SetValue.
    void Changed();

public:
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The text as a whole number: nullopt when it is none; one beyond the 32-bit range as the lowest or
    // highest 64-bit number, so that it still compares as out of the field's range.
    std::optional<std::int64_t> typedNumber() const;
    int clamp(std::int64_t value) const;
    static bool acceptedCharacter(QChar c);

    int m_min;
    int m_max;
    int m_increment;
};
