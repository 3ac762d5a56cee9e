#include "toolkit/row_model.h"

#include <QString>

int RowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant RowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromUtf8(row(index.row()));
    return {};
}

void RowModel::append(std::string row) {
    if (m_deferred) {
        m_rows.push_back(std::move(row));
        return;
    }
    beginInsertRows({}, count(), count());
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void RowModel::remove(int i) {
    beginRemoveRows({}, i, i);
    m_rows.erase(m_rows.begin() + i);
    endRemoveRows();
}

void RowModel::exchange(int a, int b) {
    std::swap(m_rows[static_cast<std::size_t>(a)], m_rows[static_cast<std::size_t>(b)]);
    emit dataChanged(index(a), index(a));
    emit dataChanged(index(b), index(b));
}

void RowModel::clear() {
    if (m_deferred) {
        m_rows.clear();
        return;
    }
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void RowModel::beginDeferred() {
    if (m_deferred)
        return;
    beginResetModel();
    m_deferred = true;
}

void RowModel::endDeferred() {
    if (!m_deferred)
        return;
    m_deferred = false;
    endResetModel();
}
