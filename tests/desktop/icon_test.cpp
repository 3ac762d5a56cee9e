#include "app/app_icon.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

#include <QImage>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The scalable icon, drawn by a desktop's own SVG renderer at 32 x 32, is the window's icon.
TEST(Icon, ScalableIconIsTheSameDrawing) {
    const TempDir dir;
    const QString rendered = QString::fromStdString(dir.file("rendered.png"));
    const ChildResult result =
        runWhileServing("rsvg-convert", {"-w", "32", "-h", "32", "-o", rendered, TUNEDECK_SCALABLE_ICON},
                        QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QImage svg = QImage(rendered).convertToFormat(QImage::Format_RGB32);
    const QImage png = drawAppIcon().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(svg.size(), png.size());
    long total = 0;
    int largest = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb a = svg.pixel(x, y);
            const QRgb b = png.pixel(x, y);
            for (const int difference : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                total += std::abs(difference);
                largest = std::max(largest, std::abs(difference));
            }
        }
    // Two renderers smooth the edges each their own way; the drawing itself must not differ.
    EXPECT_LT(total / (32.0 * 32 * 3), 1.5);
    EXPECT_LT(largest, 64);
}

} // namespace
