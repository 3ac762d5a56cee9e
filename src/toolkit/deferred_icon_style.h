#pragma once

#include <QProxyStyle>

// The desktop's own style, except that the icons of the tool bar and menu bar extension buttons are
// fetched from it only when first drawn. Every menu bar makes such a button, mostly never shown, and
// fetching its icon reads an image file, which loads every image format plug-in Qt has.
class DeferredIconStyle final : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
