#pragma once

#include <QAbstractListModel>
#include <string>
#include <vector>

// The rows of a ListBox as bytes; the view shows them decoded as UTF-8.
class RowModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    const std::string& row(int i) const { return m_rows[static_cast<std::size_t>(i)]; }
    void append(std::string row);
    void remove(int i);
    void exchange(int a, int b);
    void clear();
    // While deferred, appends are not announced; endDeferred announces them in one reset.
    void beginDeferred();
    void endDeferred();

private:
    std::vector<std::string> m_rows;
    bool m_deferred = false;
};
