/*
 * Each method builds a QMessageBox on the stack, runs it with exec and returns once it is closed,
 * so no state is kept between calls. Incoming bytes are decoded as UTF-8, and the text format is
 * set to plain, since Qt would otherwise guess and could render a message containing tags as rich
 * text.
 */
#include "toolkit/qt_message_boxes.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>

namespace {

QString decoded(const std::string& text) {
    return QString::fromUtf8(text);
}

} // namespace

void QtMessageBoxes::InfoBox(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QFileInfo(QApplication::applicationFilePath()).fileName(),
                    decoded(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // Wrapped at half the screen width; a box without a parent is centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box.setStyleSheet(
            QString("QLabel { max-width: %1px; }").arg(screen->availableGeometry().width() / 2));
    box.exec();
}

AlertResult QtMessageBoxes::AlertBox(const std::string& text, const std::string& caption,
                                     AlertButtons buttons) {
    const QMessageBox::StandardButtons choice =
        buttons == AlertButtons::Ok ? QMessageBox::Ok : (QMessageBox::Ok | QMessageBox::Cancel);
    QMessageBox box(QMessageBox::NoIcon, decoded(caption), decoded(text), choice,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    // With OK alone, Qt takes the single button as the escape button, so closing that box answers
    // Ok. With two buttons, Escape and the window's close button answer Cancel.
    if (buttons == AlertButtons::OkCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok ? AlertResult::Ok : AlertResult::Cancel;
}

void QtMessageBoxes::ErrorBox(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName().left(63),
                    decoded(message) + QString(QChar(0x3002)), QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
