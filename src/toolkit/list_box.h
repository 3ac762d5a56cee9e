#pragma once

#include "toolkit/line_list.h"
#include "toolkit/row_model.h"

#include <QTableView>

// A single-selection list box whose rows are byte strings.
// Click is emitted when the user changes the selection (mouse or keyboard), and again when the view
// then scrolls the clicked row into sight; never when the program changes the list.
// It is a one-column table without headers or grid: a table places rows of a fixed height by arithmetic,
// where a QListView lays out every row again on each insertion, removal or change, a frame's time at
// 100 000 rows.
class ListBox : public QTableView, public LineList {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    int Count() const override { return m_model.count(); }
    const std::string& Row(int i) const override;
    void Append(std::string row) override;
    void Clear() override;
    void BeginUpdate() override;
    void EndUpdate() override;

    // Deletes row i; nothing when there is no row i. Deleting the selected row leaves no selection.
    void Delete(int i);
    // Exchanges rows a and b; ListIndexFailure, with the list unchanged, when either is missing.
    void Exchange(int a, int b);

    // -1 when no row is selected.
    int ItemIndex() const;
    // Selects row i and scrolls it into view; a row the list does not have leaves no selection.
    void SetItemIndex(int i);
    int TopIndex() const;
    // Scrolls row i to the top as far as the list can; never fails.
    void SetTopIndex(int i);

signals:
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // Runs the view's own handling of a user input event and raises Click when it changed the
    // selection.
    template <typename Input> void userInput(Input input);
    // Runs a change of the program's own without raising Click.
    template <typename Change> void quietly(Change change);
    // One line of the list's font, as a list box row is high.
    void fitRowHeight();

    RowModel m_model;
    int m_quiet = 0;
    // A row was clicked, and the view may still scroll it into sight; until other input or a change of
    // the program's own.
    bool m_clickMayScroll = false;
};
