/*
 * Puts synthetic mouse and key events into Qt's window-system queue, addressed to the native
 * window of a top-level widget.
 */
#include "support/window_system_input.h"

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace {

using Queued = QWindowSystemInterface::AsynchronousDelivery;

} // namespace

void queueClick(QWidget& widget) {
    queueClickAt(widget, widget.rect().center());
}

void queueClickAt(QWidget& widget, QPoint at) {
    QWidget& top = *widget.window();
    // The event goes to the top-level window, so the point is needed in that window's coordinates,
    // not the widget's.
    const QPointF local = widget.mapTo(&top, at);
    const QPointF global = widget.mapToGlobal(at);
    QWindowSystemInterface::handleMouseEvent<Queued>(top.windowHandle(), local, global, Qt::LeftButton,
                                                     Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Queued>(top.windowHandle(), local, global, Qt::NoButton,
                                                     Qt::LeftButton, QEvent::MouseButtonRelease);
}

// The window must already have its native window, as after show(), because windowHandle() is null
// before that.
void queueKey(QWidget& window, Qt::Key key) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<Queued>(window.windowHandle(), type, key, Qt::NoModifier);
}
