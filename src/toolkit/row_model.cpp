/*
 * Stores all rows in m_rows but reports only the first m_shown to the view. Appended rows are
 * announced at once, or by the outermost endDeferred while deferred. Changes to m_shown lie
 * between the base class's begin and end calls, which keeps the view's indexes valid. Callers
 * check row numbers before remove and exchange.
 */
#include "toolkit/row_model.h"

#include <QString>

int RowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shown;
}

QVariant RowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromUtf8(row(index.row()));
    return {};
}

void RowModel::append(std::string row) {
    m_rows.push_back(std::move(row));
    if (m_deferred == 0)
        announceHeldBack();
}

void RowModel::announceHeldBack() {
    if (m_shown == count())
        return;
    // Both ends are inclusive: with 3 rows shown and 5 stored, rows 3 to 4 are inserted.
    beginInsertRows({}, m_shown, count() - 1);
    m_shown = count();
    endInsertRows();
}

void RowModel::remove(int i) {
    // The view does not know a held-back row, so it goes without notice and m_shown stays.
    if (i >= m_shown) {
        m_rows.erase(m_rows.begin() + i);
        return;
    }
    beginRemoveRows({}, i, i);
    m_rows.erase(m_rows.begin() + i);
    --m_shown;
    endRemoveRows();
}

void RowModel::exchange(int a, int b) {
    std::swap(m_rows[static_cast<std::size_t>(a)], m_rows[static_cast<std::size_t>(b)]);
    for (const int changed : {a, b})
        if (changed < m_shown)
            emit dataChanged(index(changed), index(changed));
}

// Emptying the list ends every selection anyway, so the view is simply reset.
void RowModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_shown = 0;
    endResetModel();
}

void RowModel::beginDeferred() {
    ++m_deferred;
}

void RowModel::endDeferred() {
    // An unmatched call changes nothing, so the depth never drops below 0.
    if (m_deferred == 0 || --m_deferred > 0)
        return;
    announceHeldBack();
}
