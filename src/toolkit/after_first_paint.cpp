#include "toolkit/after_first_paint.h"

#include <QEvent>
#include <QTimer>
#include <utility>

namespace {

// Watches the window for its first paint; gone once the work has run.
class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> work, std::chrono::milliseconds latest)
        : QObject(&window), m_work(std::move(work)) {
        window.installEventFilter(this);
        QTimer::singleShot(latest, this, &FirstPaintWatch::run);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The whole window is painted and handed to the platform within this one event; a call queued now
        // comes after that.
        if (watched == parent() && event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, &FirstPaintWatch::run);
        return false;
    }

private:
    void run() {
        if (!m_work)
            return;
        std::exchange(m_work, nullptr)();
        deleteLater();
    }

    std::function<void()> m_work;
};

} // namespace

void afterFirstPaint(QWidget& window, std::function<void()> work, std::chrono::milliseconds latest) {
    new FirstPaintWatch(window, std::move(work), latest);
}
