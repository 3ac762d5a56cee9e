#include "toolkit/deferred_icon_style.h"

#include "toolkit/deferred_icon.h"

#include <QPointer>

QIcon DeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                      const QWidget* widget) const {
    const bool extensionButton =
        which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton;
    // Without an option the icon follows the application's layout direction, which the base style reads
    // just as well when the icon is drawn. The extension buttons' icons are images that Qt itself holds,
    // never missing.
    if (extensionButton && option == nullptr)
        return deferredIcon([style = QPointer<QStyle>(baseStyle()), which] {
            return style != nullptr ? style->standardIcon(which) : QIcon();
        });
    return QProxyStyle::standardIcon(which, option, widget);
}
