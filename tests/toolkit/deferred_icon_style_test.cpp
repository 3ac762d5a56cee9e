/*
 * Holds the icons of a DeferredIconStyle against those of its base style, by reported sizes, by
 * pixmaps and by direct painting. Both tests pass pairs of standard icons to one helper, which
 * takes the base style's answers as the expected ones, so no reference images are needed.
 */
#include "toolkit/deferred_icon_style.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage painted(const QIcon& icon, QIcon::Mode mode) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels; unfilled, two equal icons could differ wherever
    // they draw nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, image.rect(), Qt::AlignCenter, mode);
    return image;
}

// What anyone asks of an icon, asked of the deferred icon and of the base style's own: the same answers.
void expectDrawnAlike(const QIcon& deferred, const QIcon& own) {
    // Two null icons would agree on everything and prove nothing. The assertion leaves only this
    // helper, so the caller's loop goes on to its next icon.
    ASSERT_FALSE(own.isNull());
    EXPECT_FALSE(deferred.isNull());
    EXPECT_EQ(deferred.availableSizes(), own.availableSizes());
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
        for (const int side : {8, 16, 24})
            for (const qreal scale : {1.0, 1.5, 2.0}) {
                const QSize size(side, side);
                EXPECT_EQ(deferred.actualSize(size, mode), own.actualSize(size, mode)) << side;
                const QPixmap a = deferred.pixmap(size, scale, mode);
                const QPixmap b = own.pixmap(size, scale, mode);
                // QImage equality ignores the device pixel ratio, so it is compared apart: 16 at
                // 1.5 asks for 24 device pixels, as 24 at 1.0 does.
                EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio()) << side << " at " << scale;
                EXPECT_EQ(a.toImage(), b.toImage()) << side << " at " << scale << ", mode " << mode;
            }
    EXPECT_EQ(painted(deferred, QIcon::Normal), painted(own, QIcon::Normal));
    EXPECT_EQ(painted(deferred, QIcon::Disabled), painted(own, QIcon::Disabled));
}

} // namespace

TEST(DeferredIconStyle, ExtensionButtonIconsDrawAsTheBaseStylesOwn) {
    DeferredIconStyle style;
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
        expectDrawnAlike(style.standardIcon(which), style.baseStyle()->standardIcon(which));
}

TEST(DeferredIconStyle, OtherIconsAreTheBaseStylesOwn) {
    DeferredIconStyle style;
    for (const QStyle::StandardPixmap which : {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion,
                                               QStyle::SP_DirIcon, QStyle::SP_FileIcon})
        expectDrawnAlike(style.standardIcon(which), style.baseStyle()->standardIcon(which));
}
