/*
 * Watches the drag events of the song list's viewport and turns a drop of URLs into a dispatched
 * addDroppedSongs call. Drag and drop events are consumed here, accepted or not; other events pass
 * through.
 */
#include "desktop/song_drop.h"

#include "app/form_main.h"
#include "desktop/dropped_songs.h"
#include "toolkit/list_box.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

SongDrop::SongDrop(TFormMain& form) : m_form(form) {
    m_form.ListSong->viewport()->setAcceptDrops(true);
    m_form.ListSong->viewport()->installEventFilter(this);
}

// The list's own drag handling is never reached: its rows are not dragged about.
bool SongDrop::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData()->hasUrls() && m_form.ButtonAdd->isEnabled())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls() || !m_form.ButtonAdd->isEnabled()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // The URLs are copied into the lambda because the event and its data may be gone when the
        // timer fires.
        QTimer::singleShot(0, this, [this, urls = drop->mimeData()->urls()] {
            m_form.Dispatch([this, urls] { addDroppedSongs(m_form, urls); });
        });
        return true;
    }
    default:
        return false;
    }
}
