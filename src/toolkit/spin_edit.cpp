#include "toolkit/spin_edit.h"

#include "toolkit/failure.h"
#include "toolkit/text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>

SpinEdit::SpinEdit(int minValue, int maxValue, int increment, QWidget* parent)
    : QAbstractSpinBox(parent), m_min(minValue), m_max(maxValue), m_increment(increment) {
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    lineEdit()->setText(QString::number(m_min));
}

int SpinEdit::Value() const {
    try {
        return decimalToInt(lineEdit()->text().toStdString());
    } catch (const ConversionFailure&) {
        return m_min;
    }
}

int SpinEdit::clamp(int value) const {
    return std::clamp(value, m_min, m_max);
}

void SpinEdit::SetValue(int value) {
    lineEdit()->setText(QString::number(clamp(value)));
}

void SpinEdit::stepBy(int steps) {
    const long long stepped = static_cast<long long>(Value()) + static_cast<long long>(steps) * m_increment;
    SetValue(static_cast<int>(std::clamp<long long>(stepped, m_min, m_max)));
}

bool SpinEdit::acceptedCharacter(QChar c) {
    return c.isDigit() || c == u'+' || c == u'-' || c == QLocale().decimalPoint().front();
}

QValidator::State SpinEdit::validate(QString& input, int&) const {
    return std::all_of(input.begin(), input.end(), acceptedCharacter) ? QValidator::Acceptable
                                                                      : QValidator::Invalid;
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.front().isPrint();
    if (enter || (printable && !std::all_of(text.begin(), text.end(), acceptedCharacter))) {
        QApplication::beep();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void SpinEdit::focusInEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusInEvent(event);
    lineEdit()->deselect(); // the text is not selected when the field takes the focus
}

void SpinEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    const int value = Value();
    if (clamp(value) != value)
        SetValue(value);
}
