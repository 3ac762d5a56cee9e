#pragma once

#include <QAbstractListModel>
#include <string>
#include <vector>

// The rows of a ListBox as bytes; the view shows them decoded as UTF-8.
//
// While deferred, appended rows are held back from the view: it goes on seeing the rows it was told of
// (rowCount), and endDeferred announces the new ones as one insertion at the end. An insertion, unlike a
// reset, leaves the view's selection, current row and scroll position as they were.
class RowModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // The rows the view has been told of.
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Every row, those held back included.
    int count() const { return static_cast<int>(m_rows.size()); }
    const std::string& row(int i) const { return m_rows[static_cast<std::size_t>(i)]; }
    void append(std::string row);
    void remove(int i);
    void exchange(int a, int b);
    void clear();
    // Calls nest; the outermost endDeferred announces the rows appended meanwhile.
    void beginDeferred();
    void endDeferred();

private:
    void announceHeldBack();

    std::vector<std::string> m_rows;
    // The first m_shown rows are known to the view; the rest are held back while deferred.
    int m_shown = 0;
    int m_deferred = 0;
};
