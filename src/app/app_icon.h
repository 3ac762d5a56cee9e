#pragma once

#include <QImage>

class QPainter;

// The program's icon: an ear on a two-coloured background, 32 x 32.
QImage drawAppIcon();
// The same drawing on any 32 x 32 surface (the scalable icon is painted with it).
void paintAppIcon(QPainter& painter);
