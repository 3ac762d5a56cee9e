#include "toolkit/list_box.h"

#include "toolkit/failure.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

ListBox::ListBox(QWidget* parent) : QTableView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    // The model comes once the headers are hidden: a shown header is measured as the model is set, which
    // loads the header's font.
    setModel(&m_model);
    fitRowHeight();
}

void ListBox::fitRowHeight() {
    verticalHeader()->setDefaultSectionSize(fontMetrics().height());
}

void ListBox::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowHeight();
}

// Home and End go to the first and last row, as in a list, not to the ends of the row.
QModelIndex ListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

// A mouse press moves the current row before it selects it, so a signal of the selection model comes
// too early to read the new selection; the change is judged once the view has handled the event.
template <typename Input> void ListBox::userInput(Input input) {
    m_clickMayScroll = false;
    const int before = ItemIndex();
    input();
    if (m_quiet == 0 && ItemIndex() != before)
        emit Click();
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    userInput([&] { QTableView::mousePressEvent(event); });
    m_clickMayScroll = indexAt(event->position().toPoint()).isValid();
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
    userInput([&] { QTableView::mouseMoveEvent(event); });
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    userInput([&] { QTableView::keyPressEvent(event); });
}

// The view brings a row clicked at the edge into sight only once the double-click time has passed (so
// that the second click of a double-click lands on the same row), from a timer: long after Click has told
// the other list where this one stands. When that scroll comes, it is part of the click, and Click is
// raised again so that the other list follows.
void ListBox::timerEvent(QTimerEvent* event) {
    const int top = verticalScrollBar()->value();
    QTableView::timerEvent(event);
    if (m_clickMayScroll && m_quiet == 0 && verticalScrollBar()->value() != top) {
        m_clickMayScroll = false;
        emit Click();
    }
}

template <typename Change> void ListBox::quietly(Change change) {
    m_clickMayScroll = false;
    ++m_quiet;
    try {
        change();
    } catch (...) {
        --m_quiet;
        throw;
    }
    --m_quiet;
}

const std::string& ListBox::Row(int i) const {
    if (i < 0 || i >= Count())
        throw ListIndexFailure(i);
    return m_model.row(i);
}

void ListBox::Append(std::string row) {
    quietly([&] { m_model.append(std::move(row)); });
}

void ListBox::Clear() {
    quietly([&] { m_model.clear(); });
}

void ListBox::BeginUpdate() {
    quietly([&] { m_model.beginDeferred(); });
}

void ListBox::EndUpdate() {
    quietly([&] { m_model.endDeferred(); });
}

void ListBox::Delete(int i) {
    if (i < 0 || i >= Count())
        return;
    quietly([&] {
        const bool wasSelected = ItemIndex() == i;
        m_model.remove(i);
        if (wasSelected)
            selectionModel()->clear();
    });
}

void ListBox::Exchange(int a, int b) {
    Row(a);
    Row(b);
    quietly([&] { m_model.exchange(a, b); });
}

int ListBox::ItemIndex() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ListBox::SetItemIndex(int i) {
    quietly([&] {
        if (i < 0 || i >= Count()) {
            selectionModel()->clear();
            return;
        }
        const QModelIndex index = m_model.index(i);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    });
}

// Scrolling is per item, so the scroll bar's value is the first visible row.
int ListBox::TopIndex() const {
    const_cast<ListBox*>(this)->executeDelayedItemsLayout();
    return verticalScrollBar()->value();
}

void ListBox::SetTopIndex(int i) {
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(i);
}
