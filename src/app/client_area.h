#pragma once

#include <QWidget>

// The window's client area: controls stand at fixed places. Children marked with setAutoSize keep
// their top-left corner and grow or shrink with their text, as labels that size themselves do.
class ClientArea : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    static void setAutoSize(QWidget* child);

protected:
    // A child's text change asks its parent for a new layout; the marked children are resized then.
    bool event(QEvent* event) override;
};
