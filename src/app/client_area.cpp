/*
 * Resizes marked child widgets when a layout request arrives; the mark is a dynamic property on
 * the child itself, so no separate list needs upkeep.
 */
#include "app/client_area.h"

#include <QEvent>

namespace {
const char* const AutoSizeProperty = "tunedeckAutoSize";
}

void ClientArea::setAutoSize(QWidget* child) {
    child->setProperty(AutoSizeProperty, true);
    child->adjustSize();
}

bool ClientArea::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest)
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->property(AutoSizeProperty).toBool())
                child->adjustSize();
    return QWidget::event(event);
}
