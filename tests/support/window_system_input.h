#pragma once

#include <QPoint>

class QWidget;

// Input as the window system hands it over: queued, and delivered when an event loop next takes user input,
// so that a loop which leaves user input aside leaves it waiting too. QTest's clicks and keys, delivered at
// once, pass by every loop.
void queueClick(QWidget& widget);              // the left button, pressed and released at the widget's centre
void queueClickAt(QWidget& widget, QPoint at); // the same at a point of the widget
void queueKey(QWidget& window, Qt::Key key);   // pressed and released on a top-level window
