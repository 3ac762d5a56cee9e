#pragma once

#include <QImage>

// The program's icon: an ear on a two-coloured background, 32 x 32.
QImage drawAppIcon();
