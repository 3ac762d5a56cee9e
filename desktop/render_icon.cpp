#include "app/app_icon.h"

#include <QPainter>
#include <QString>
#include <QSvgGenerator>

// Writes the program's icon as a 32 x 32 PNG file and as a scalable SVG file of the same drawing, so the
// installed icons are the one the window shows.
// Usage: render_icon OUTPUT.png OUTPUT.svg
int main(int argc, char* argv[]) {
    if (argc != 3)
        return 2;
    if (!drawAppIcon().save(QString::fromLocal8Bit(argv[1]), "PNG"))
        return 1;
    QSvgGenerator svg;
    svg.setFileName(QString::fromLocal8Bit(argv[2]));
    svg.setSize(QSize(32, 32));
    svg.setViewBox(QRect(0, 0, 32, 32));
    svg.setTitle("Tunedeck");
    svg.setDescription("An ear on a two-coloured background");
    QPainter painter;
    if (!painter.begin(&svg))
        return 1;
    paintAppIcon(painter);
    return painter.end() ? 0 : 1;
}
