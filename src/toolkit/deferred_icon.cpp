/*
 * Puts off making an icon until something needs its pixels or sizes. deferredIcon hands the
 * callback to an engine that the returned QIcon owns. The engine's drawing and measuring calls go
 * through icon(), which makes the icon on first use and forwards to it afterwards.
 */
#include "toolkit/deferred_icon.h"

#include <QIconEngine>
#include <utility>

namespace {

class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    // The size is in device pixels here, the icon's own in device-independent ones.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // At scale 2, a request for 32x32 asks the icon for 16x16 at ratio 2, which is again 32
        // device pixels.
        return icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // Saying so without making the icon keeps a button's size hint from making it.
    bool isNull() override { return false; }
    // A copy taken before the first use carries the callback too and makes its own icon.
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon() {
        // m_make is emptied before the call, so it runs at most once per engine, even if it
        // throws.
        if (m_make)
            m_icon = std::exchange(m_make, nullptr)();
        return m_icon;
    }

    std::function<QIcon()> m_make;
    QIcon m_icon;
};

} // namespace

QIcon deferredIcon(std::function<QIcon()> make) {
    return QIcon(new DeferredIconEngine(std::move(make)));
}
