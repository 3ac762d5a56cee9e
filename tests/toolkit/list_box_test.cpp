/*
 * Checks the list box as a program and as a user would drive it: rows, selection, scrolling, and
 * appends made between BeginUpdate and EndUpdate. Each test builds its own shown list and compares
 * the rows and indexes it reads back, using -1 for no selection. Several also look at the Qt model
 * underneath, since the view works from that.
 */
#include "support/rows.h"
#include "toolkit/failure.h"
#include "toolkit/list_box.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A list of a fixed, small size, shown so that it has a real viewport to click and scroll in.
struct ListFixture {
    explicit ListFixture(std::initializer_list<const char*> rows) {
        list.resize(200, 100);
        for (const char* row : rows)
            list.Append(row);
        list.show();
    }
    std::vector<std::string> rows() const { return rowsOf(list); }
    ListBox list;
};

TEST(ListBox, RowsAreBytesKeptAsTheyAre) {
    ListFixture f({});
    // Single bytes above 0x7F are not valid UTF-8 here, so a round trip through decoded text would
    // change them.
    const std::string latin1 = "C:\\M\xFCsic\\S\xF6ng.WAV";
    f.list.Append(latin1);
    f.list.Append("");
    EXPECT_EQ(f.rows(), (std::vector<std::string>{latin1, ""}));
    EXPECT_THROW(f.list.Row(2), ListIndexFailure);
    EXPECT_THROW(f.list.Row(-1), ListIndexFailure);
}

TEST(ListBox, DeleteAndSelection) {
    ListFixture f({"a", "b", "c"});
    f.list.SetItemIndex(1);
    f.list.Delete(1);
    EXPECT_EQ(f.rows(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(f.list.ItemIndex(), -1) << "deleting the selected row leaves no selection";
    f.list.Delete(7); // no such row: nothing happens
    EXPECT_EQ(f.list.Count(), 2);
    f.list.SetItemIndex(1);
    // Row 1 of a, c is selected; with row 0 gone, c is row 0.
    f.list.Delete(0);
    EXPECT_EQ(f.list.ItemIndex(), 0) << "the selected row moves up with its text";
    f.list.SetItemIndex(5);
    EXPECT_EQ(f.list.ItemIndex(), -1);
}

TEST(ListBox, ExchangeFailsWithTheListUnchanged) {
    ListFixture f({"a", "b"});
    f.list.Exchange(0, 1);
    EXPECT_EQ(f.rows(), (std::vector<std::string>{"b", "a"}));
    // The bad index is tried in both places, so a check of just the first argument, or one made
    // after moving a row, would show.
    EXPECT_THROW(f.list.Exchange(1, 2), ListIndexFailure);
    EXPECT_THROW(f.list.Exchange(2, 1), ListIndexFailure);
    EXPECT_EQ(f.rows(), (std::vector<std::string>{"b", "a"}));
}

TEST(ListBox, ClickOnlyForTheUsersChanges) {
    ListFixture f({"a", "b", "c"});
    QSignalSpy clicks(&f.list, &ListBox::Click);
    f.list.SetItemIndex(0);
    f.list.Delete(0);
    f.list.Append("d");
    f.list.Clear();
    f.list.Append("x");
    f.list.Append("y");
    EXPECT_EQ(clicks.count(), 0);

    // The rows are now x and y, so the click lands on y, and the Up key then moves to x.
    const QRect second = f.list.visualRect(f.list.model()->index(1, 0));
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(f.list.ItemIndex(), 1);
    QTest::keyClick(&f.list, Qt::Key_Up);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(f.list.ItemIndex(), 0);
}

TEST(ListBox, TopIndexFollowsScrollingAndNeverFails) {
    ListFixture f({});
    for (int i = 0; i < 100; ++i)
        f.list.Append("row " + std::to_string(i));
    EXPECT_EQ(f.list.TopIndex(), 0);
    f.list.SetTopIndex(40);
    EXPECT_EQ(f.list.TopIndex(), 40);
    // A row past the end scrolls as far as the list goes, beyond row 40, instead of throwing.
    f.list.SetTopIndex(100000);
    EXPECT_GT(f.list.TopIndex(), 40);
    f.list.Clear();
    f.list.SetTopIndex(5);
    EXPECT_EQ(f.list.TopIndex(), 0);
}

// A bulk append inserts rows behind the others: what the user had selected and scrolled to stays, also when
// redrawing is suspended and resumed without any change.
TEST(ListBox, BulkAppendsKeepSelectionCurrentRowAndFirstVisibleRow) {
    for (const int added : {0, 1, 500}) {
        SCOPED_TRACE(added);
        ListFixture f({});
        for (int i = 0; i < 50; ++i)
            f.list.Append("row " + std::to_string(i));
        f.list.SetItemIndex(20);
        f.list.SetTopIndex(15);
        f.list.BeginUpdate();
        for (int i = 0; i < added; ++i)
            f.list.Append("more " + std::to_string(i));
        f.list.EndUpdate();
        // Lets queued layout and scroll events run first, so a late jump of the view would be
        // caught below.
        QApplication::processEvents();
        EXPECT_EQ(f.list.Count(), 50 + added);
        EXPECT_EQ(f.list.model()->rowCount(), 50 + added);
        EXPECT_EQ(f.list.ItemIndex(), 20);
        EXPECT_EQ(f.list.currentIndex().row(), 20);
        EXPECT_EQ(f.list.TopIndex(), 15);
    }
}

TEST(ListBox, DeferredAppendsArriveTogether) {
    ListFixture f({"a"});
    f.list.BeginUpdate();
    // Clearing inside the update drops the earlier row as well: 1000 rows must remain, not 1001.
    f.list.Clear();
    for (int i = 0; i < 1000; ++i)
        f.list.Append(std::to_string(i));
    f.list.EndUpdate();
    ASSERT_EQ(f.list.Count(), 1000);
    EXPECT_EQ(f.list.model()->rowCount(), 1000);
    EXPECT_EQ(f.list.Row(999), "999");
}

} // namespace
