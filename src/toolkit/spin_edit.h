#pragma once

#include <QAbstractSpinBox>

// A spin edit with the typing, reading and clamping rules the program relies on:
// - typing takes digits, "+", "-", the decimal separator and editing keys; any other key (Enter too) beeps;
// - Value() reads the whole text as a decimal integer, unclamped, and 0 (the minimum) when it is none;
// - the arrows and the buttons step by Increment and clamp; leaving the field clamps a number that is
//   out of range, and leaves any other text (an empty field too) as it stands.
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
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int clamp(int value) const;
    static bool acceptedCharacter(QChar c);

    int m_min;
    int m_max;
    int m_increment;
};
