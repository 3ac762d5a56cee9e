#include "toolkit/list_box.h"

#include "toolkit/failure.h"

#include <QScrollBar>

ListBox::ListBox(QWidget* parent) : QListView(parent) {
    setModel(&m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

// A mouse press moves the current row before it selects it, so a signal of the selection model comes
// too early to read the new selection; the change is judged once the view has handled the event.
template <typename Input> void ListBox::userInput(Input input) {
    const int before = ItemIndex();
    input();
    if (m_quiet == 0 && ItemIndex() != before)
        emit Click();
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    userInput([&] { QListView::mousePressEvent(event); });
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
    userInput([&] { QListView::mouseMoveEvent(event); });
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    userInput([&] { QListView::keyPressEvent(event); });
}

// QListView lays out every row again on any change of data, which costs a frame at 100 000 rows. All rows
// take the size of row 0, so only a change there can move anything; other rows are just repainted.
void ListBox::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                          const QList<int>& roles) {
    if (topLeft.row() == 0)
        QListView::dataChanged(topLeft, bottomRight, roles);
    else
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

template <typename Change> void ListBox::quietly(Change change) {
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
