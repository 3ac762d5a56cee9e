/*
 * Paints the program's icon with plain QPainter calls in a fixed 32 by 32 coordinate space. The
 * image function only supplies a raster surface and hands its painter to the shared drawing
 * routine, where later shapes cover earlier ones.
 */
#include "app/app_icon.h"

#include <QPainter>
#include <QPainterPath>

QImage drawAppIcon() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    paintAppIcon(painter);
    return image;
}

void paintAppIcon(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Two-coloured background: navy above the diagonal, teal below.
    painter.fillRect(QRect(0, 0, 32, 32), QColor(0, 0, 128));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 128, 128));
    painter.drawPolygon(QPolygonF({QPointF(32, 0), QPointF(32, 32), QPointF(0, 32)}));
    // The ear: an outer shell, the inner fold and the canal.
    QPainterPath shell;
    shell.moveTo(11, 22);
    shell.cubicTo(6, 14, 9, 4, 17, 4);
    shell.cubicTo(25, 4, 27, 12, 23, 17);
    shell.cubicTo(20, 20, 19, 23, 17, 27);
    // The path ends at (11, 25), short of its start at (11, 22): the fill closes that gap, the
    // outline leaves it open.
    shell.cubicTo(15, 30, 11, 28, 11, 25);
    painter.setBrush(QColor(255, 204, 153));
    painter.setPen(QPen(QColor(128, 64, 0), 1.5));
    painter.drawPath(shell);
    QPainterPath fold;
    fold.moveTo(13, 12);
    fold.cubicTo(13, 7, 21, 7, 21, 12);
    fold.cubicTo(21, 15, 17, 16, 17, 19);
    // Without this the open fold would be filled too.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(fold);
    painter.setBrush(QColor(128, 64, 0));
    painter.drawEllipse(QPointF(16, 14), 1.5, 1.5);
}
