#include "toolkit/spin_edit.h"

#include "toolkit/failure.h"
#include "toolkit/text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>
#include <limits>

SpinEdit::SpinEdit(int minValue, int maxValue, int increment, QWidget* parent)
    : QAbstractSpinBox(parent), m_min(minValue), m_max(maxValue), m_increment(increment) {
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    lineEdit()->setText(QString::number(m_min));
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::Changed);
}

namespace {

// An optional sign and at least one ASCII digit, nothing else: a whole number of any size.
bool isWholeNumber(const std::string& text) {
    const std::size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    return text.size() > digits && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(),
                                               [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<std::int64_t> SpinEdit::typedNumber() const {
    const std::string text = lineEdit()->text().toStdString();
    try {
        return decimalToInt(text);
    } catch (const ConversionFailure&) {
        if (!isWholeNumber(text))
            return std::nullopt;
        // Beyond the integer type: below or above every value.
        return text[0] == '-' ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
    }
}

int SpinEdit::Value() const {
    const std::optional<std::int64_t> typed = typedNumber();
    if (!typed)
        return m_min;
    if (*typed > std::numeric_limits<int>::max())
        return m_max;
    if (*typed < std::numeric_limits<int>::min())
        return m_min;
    return static_cast<int>(*typed);
}

int SpinEdit::clamp(std::int64_t value) const {
    return static_cast<int>(std::clamp<std::int64_t>(value, m_min, m_max));
}

void SpinEdit::SetValue(int value) {
    lineEdit()->setText(QString::number(clamp(value)));
}

void SpinEdit::stepBy(int steps) {
    const long long stepped = static_cast<long long>(Value()) + static_cast<long long>(steps) * m_increment;
    SetValue(static_cast<int>(std::clamp<long long>(stepped, m_min, m_max)));
}

// Digits of other scripts would read as no number at all.
bool SpinEdit::acceptedCharacter(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == QLocale().decimalPoint().front();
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

// A menu or the menu bar taking the focus is not leaving the field: the typed number stays unclamped, so
// that File > Exit writes it as typed.
void SpinEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::MenuBarFocusReason)
        return;
    const std::optional<std::int64_t> typed = typedNumber();
    if (typed && clamp(*typed) != *typed)
        SetValue(clamp(*typed));
}
