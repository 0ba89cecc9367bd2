// The results tree widget: cells, layout, the selection list's order under real clicks and
// keys, and the header's press mapping.
#include "tests/support/TreeListFixtures.h"
#include "views/ResultsRows.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::testing;

namespace {

// Five flat rows, each "name;ip" with no comment field. The shift-range and Ctrl+A expectations
// below depend on their top-to-bottom order, ALPHA through ECHO.
const QStringList QuickRows = {"ALPHA;10.0.0.1", "BRAVO;10.0.0.2", "CHARLIE;10.0.0.3", "DELTA;10.0.0.4",
                               "ECHO;10.0.0.5"};

TEST(TreeListTest, RowsKeepTheirTextAndSplitIntoCells)
{
    TreeList tree;
    struct Case {
        QString row;
        QStringList cells;
    } cases[] = {
        {"SRV01;10.0.0.7;file server", {"SRV01", "10.0.0.7", "file server"}},
        {"NAME;10.1.1.1", {"NAME", "10.1.1.1", ""}},
        {"WORKGROUP (#3)", {"WORKGROUP (#3)", "", ""}},
        {"PC;10.0.0.8;a;b", {"PC", "10.0.0.8", "a;b"}},
        {";;", {"", "", ""}},
    };
    for (const Case &c : cases) {
        QTreeWidgetItem *item = tree.AddRootRow(c.row);
        EXPECT_EQ(TreeList::RowText(item), c.row);
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(item->text(col), c.cells.at(col)) << c.row.toStdString() << " column " << col;
    }
    QTreeWidgetItem *first = tree.topLevelItem(0);
    // SetRowText splits an existing row again, so the comment cell follows the new text.
    TreeList::SetRowText(first, QStringLiteral("SRV01;10.0.0.7;file server (#2)"));
    EXPECT_EQ(first->text(2), QStringLiteral("file server (#2)"));
}

// Checks the fixed layout: captions and widths of 180, 90 and 800, an 18-pixel header, 16-pixel
// indentation and row height, whole-row extended selection, the popup captions in order, and the
// hint's CR LF lines.
TEST(TreeListTest, LayoutHeaderAndMenu)
{
    ShownTree shown;
    TreeList &tree = shown.tree;
    BuildTree(tree, {"NET (#1)", "  WG (#1)", "    PC;1.2.3.4;x"});
    EXPECT_EQ(tree.columnCount(), 3);
    EXPECT_EQ(tree.headerItem()->text(0), QStringLiteral("Hostname"));
    EXPECT_EQ(tree.headerItem()->text(1), QStringLiteral("IP"));
    EXPECT_EQ(tree.headerItem()->text(2), QStringLiteral("Comment"));
    EXPECT_EQ(tree.columnWidth(0), 180);
    EXPECT_EQ(tree.columnWidth(1), 90);
    EXPECT_EQ(tree.columnWidth(2), 800);
    EXPECT_EQ(tree.header()->height(), 18);
    EXPECT_EQ(tree.indentation(), 16);
    // Row height is measured on the last row built.
    EXPECT_EQ(tree.visualItemRect(FindRow(tree, "PC;1.2.3.4;x")).height(), 16);
    EXPECT_EQ(tree.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(tree.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(tree.header()->sectionResizeMode(0), QHeaderView::Interactive);

    QStringList captions;
    for (QAction *a : tree.PopupMenu()->actions())
        captions << a->text();
    EXPECT_EQ(captions,
              (QStringList{"&1- copy all selected (2,3,4)", "&2- copy selected comp name(s)", "&3- copy selected ip(s)",
                           "&4- copy selected comment(s)", "&5- copy details"}));
    EXPECT_EQ(TreeList::HintText(),
              QStringLiteral("-> you can use \"shift+click\" or \"ctrl+click\" to select/deselect lines\r\n"
                             "    press \"ctrl+a\" to select all lines\r\n"
                             "    press \"esc\" to deselect all lines\r\n"
                             "-> double-click to open network folder(s)\r\n"
                             "-> right-click for popup menu"));
    // The arrows: 13 x 13, down for ascending on Hostname at start.
    EXPECT_EQ(TreeListHeader::ArrowImage(0).size(), QSize(13, 13));
    // Images 0 and 1 must differ. ImageIndexOf gives 0 on Hostname at start and -1 for a column
    // that shows no arrow.
    EXPECT_NE(TreeListHeader::ArrowImage(0).toImage(), TreeListHeader::ArrowImage(1).toImage());
    EXPECT_EQ(tree.Header()->ImageIndexOf(0), 0);
    EXPECT_EQ(tree.Header()->ImageIndexOf(1), -1);
}

// The header's arrow is the sort state: it moves with a sort and stays while a search empties
// and refills the tree.
TEST(TreeListTest, TheSortArrowIsTheSortState)
{
    ShownTree shown;
    TreeList &tree = shown.tree;
    BuildTree(tree, QuickRows);
    // SortRows alone sets the sort state and the arrow. The state survives ClearRows and a
    // rebuild, leaving image 1 on IP and no image on Hostname.
    tree.SortRows(TreeList::ColumnIP, false);
    EXPECT_EQ(tree.SortColumn(), TreeList::ColumnIP);
    EXPECT_FALSE(tree.SortAscending());
    tree.ClearRows();
    BuildTree(tree, QuickRows);
    EXPECT_EQ(tree.SortColumn(), TreeList::ColumnIP);
    EXPECT_FALSE(tree.SortAscending());
    EXPECT_EQ(tree.Header()->ImageIndexOf(TreeList::ColumnHostname), -1);
    EXPECT_EQ(tree.Header()->ImageIndexOf(TreeList::ColumnIP), 1);
}

// Each step: a click on a row with modifiers, or a key. The expected selection list is given
// in the order the copy commands put out (the order the rows joined).
struct Step {
    // An empty row marks a key step, and for click steps key stays Key_unknown.
    QString row; // empty: a key
    Qt::KeyboardModifiers modifiers;
    Qt::Key key = Qt::Key_unknown;
};

// Runs each sequence of clicks and keys on a fresh tree. A shift-range joins from the anchor
// toward the clicked row, so going upwards gives DELTA, CHARLIE, BRAVO. A second shift-click
// replaces the range but keeps the anchor. Ctrl-clicking a selected row removes it, and
// ctrl-clicking it again adds it last.
TEST(TreeListTest, SelectionListFollowsTheOrderRowsJoined)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    struct Case {
        const char *name;
        std::vector<Step> steps;
        QStringList joined; // first joined first
    } cases[] = {
        {"plain click", {{"BRAVO;10.0.0.2", none}}, {"BRAVO;10.0.0.2"}},
        {"plain click replaces", {{"BRAVO;10.0.0.2", none}, {"DELTA;10.0.0.4", none}}, {"DELTA;10.0.0.4"}},
        {"ctrl+click in order of selecting",
         {{"DELTA;10.0.0.4", none}, {"ALPHA;10.0.0.1", ctrl}, {"CHARLIE;10.0.0.3", ctrl}},
         {"DELTA;10.0.0.4", "ALPHA;10.0.0.1", "CHARLIE;10.0.0.3"}},
        {"ctrl+click removes",
         {{"ALPHA;10.0.0.1", none}, {"BRAVO;10.0.0.2", ctrl}, {"ALPHA;10.0.0.1", ctrl}},
         {"BRAVO;10.0.0.2"}},
        {"ctrl+click again puts it last",
         {{"ALPHA;10.0.0.1", none}, {"BRAVO;10.0.0.2", ctrl}, {"ALPHA;10.0.0.1", ctrl}, {"ALPHA;10.0.0.1", ctrl}},
         {"BRAVO;10.0.0.2", "ALPHA;10.0.0.1"}},
        {"shift+click downwards",
         {{"BRAVO;10.0.0.2", none}, {"DELTA;10.0.0.4", shift}},
         {"BRAVO;10.0.0.2", "CHARLIE;10.0.0.3", "DELTA;10.0.0.4"}},
        {"shift+click upwards",
         {{"DELTA;10.0.0.4", none}, {"BRAVO;10.0.0.2", shift}},
         {"DELTA;10.0.0.4", "CHARLIE;10.0.0.3", "BRAVO;10.0.0.2"}},
        {"shift+click keeps the anchor",
         {{"CHARLIE;10.0.0.3", none}, {"ECHO;10.0.0.5", shift}, {"ALPHA;10.0.0.1", shift}},
         {"CHARLIE;10.0.0.3", "BRAVO;10.0.0.2", "ALPHA;10.0.0.1"}},
        {"ctrl+a top to bottom", {{"DELTA;10.0.0.4", none}, {"", ctrl, Qt::Key_A}}, QuickRows},
        {"ctrl+shift+a selects nothing", {{"DELTA;10.0.0.4", none}, {"", ctrl | shift, Qt::Key_A}}, {"DELTA;10.0.0.4"}},
        {"alt+ctrl+a selects nothing", {{"", ctrl | Qt::AltModifier, Qt::Key_A}}, {}},
        {"esc deselects all", {{"", ctrl, Qt::Key_A}, {"", none, Qt::Key_Escape}}, {}},
        {"shift+esc deselects all", {{"", ctrl, Qt::Key_A}, {"", shift, Qt::Key_Escape}}, {}},
        {"ctrl+click after ctrl+a joins last",
         {{"", ctrl, Qt::Key_A}, {"BRAVO;10.0.0.2", ctrl}, {"BRAVO;10.0.0.2", ctrl}},
         {"ALPHA;10.0.0.1", "CHARLIE;10.0.0.3", "DELTA;10.0.0.4", "ECHO;10.0.0.5", "BRAVO;10.0.0.2"}},
    };
    for (const Case &c : cases) {
        ShownTree shown;
        BuildTree(shown.tree, QuickRows);
        for (const Step &step : c.steps) {
            // Key steps are sent to the tree widget itself; clicks go through the fixture.
            if (step.row.isEmpty())
                QTest::keyClick(&shown.tree, step.key, step.modifiers);
            else
                shown.Click(step.row, step.modifiers);
        }
        QStringList list = shown.tree.SelectionTexts(); // last joined first
        // SelectionTexts lists the newest row first, so the list is reversed to compare it with
        // the joined order.
        std::reverse(list.begin(), list.end());
        EXPECT_EQ(list, c.joined) << c.name;
        // The widget's own selection agrees with the list.
        EXPECT_EQ(shown.tree.selectedItems().size(), c.joined.size()) << c.name;
        // The copy commands put the rows out in the order they joined.
        QStringList names;
        // CopyText reverses the newest-first list again, so the names come out in joined order
        // separated by CR LF. An empty selection gives "" on both sides.
        for (const QString &row : c.joined)
            names << NameField(row);
        EXPECT_EQ(results::CopyText(shown.tree.SelectionTexts(), CopyPart::NameField), names.join("\r\n")) << c.name;
    }
}

// Ctrl+A must also select rows hidden under collapsed parents, parents before children, in tree
// order.
TEST(TreeListTest, SelectAllReachesRowsUnderCollapsedParents)
{
    ShownTree shown;
    BuildTree(shown.tree, {"NET (#1)", "  WG (#2)", "    A;1.1.1.1;", "    B;1.1.1.2;"});
    shown.tree.collapseAll();
    QTest::keyClick(&shown.tree, Qt::Key_A, Qt::ControlModifier);
    QStringList list = shown.tree.SelectionTexts();
    std::reverse(list.begin(), list.end());
    EXPECT_EQ(list, (QStringList{"NET (#1)", "WG (#2)", "A;1.1.1.1;", "B;1.1.1.2;"}));
}

TEST(TreeListTest, SelectionListDropsRowsThatAreGone)
{
    ShownTree shown;
    BuildTree(shown.tree, QuickRows);
    QTest::keyClick(&shown.tree, Qt::Key_A, Qt::ControlModifier);
    // Deleting a selected item drops it from the list, leaving 4 of 5. ClearRows empties the list,
    // and a click after rebuilding gives exactly one entry.
    delete FindRow(shown.tree, "CHARLIE;10.0.0.3");
    EXPECT_EQ(shown.tree.SelectionTexts().size(), 4);
    shown.tree.ClearRows();
    EXPECT_TRUE(shown.tree.SelectionTexts().isEmpty());
    BuildTree(shown.tree, QuickRows);
    shown.Click("ECHO;10.0.0.5");
    EXPECT_EQ(shown.tree.SelectionTexts(), QStringList{"ECHO;10.0.0.5"});
}

TEST(TreeListTest, KeyboardSelectionJoinsTheList)
{
    ShownTree shown;
    BuildTree(shown.tree, QuickRows);
    shown.Click("BRAVO;10.0.0.2");
    // Moving the current row with Down replaces the selection, and the list follows.
    QTest::keyClick(&shown.tree, Qt::Key_Down);
    EXPECT_EQ(shown.tree.SelectionTexts(), QStringList{"CHARLIE;10.0.0.3"});
}

// With widths 180, 90 and 800, columns begin at x=0, 180 and 270. The cases stay off those exact
// boundaries. Presses past the last column's end at 1070, up to 1399 in the 1400-pixel tree, still
// report column 2.
TEST(TreeListTest, HeaderPressReportsTheColumnUnderThePointer)
{
    ShownTree shown;
    shown.tree.resize(1400, 300); // room right of the last column
    QSignalSpy spy(&shown.tree, &TreeList::HeaderClicked);
    QHeaderView *header = shown.tree.header();
    // Vertical middle of the header, so every press lands inside a section row.
    const int y = header->height() / 2;
    struct Case {
        int x;
        int column;
    } cases[] = {
        {0, 0}, {100, 0}, {179, 0}, {181, 1}, {269, 1}, {271, 2}, {1060, 2}, {1069, 2}, {1200, 2}, {1399, 2},
    };
    for (const Case &c : cases) {
        spy.clear();
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(c.x, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(c.x, y));
        // Stops this case before spy.at(0) would read from an empty spy.
        ASSERT_EQ(spy.size(), 1) << "x=" << c.x;
        EXPECT_EQ(spy.at(0).at(0).toInt(), c.column) << "x=" << c.x;
    }
    // The right button reports nothing.
    spy.clear();
    QTest::mousePress(header->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(50, y));
    QTest::mouseRelease(header->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(50, y));
    // Right presses must not emit HeaderClicked.
    EXPECT_EQ(spy.size(), 0);
}

TEST(TreeListTest, DoubleClickFocusAndRightClickSignals)
{
    ShownTree shown;
    BuildTree(shown.tree, QuickRows);
    QSignalSpy doubleClicks(&shown.tree, &TreeList::RowsDoubleClicked);
    QSignalSpy entered(&shown.tree, &TreeList::Entered);
    const QRect rect = shown.tree.visualItemRect(FindRow(shown.tree, "BRAVO;10.0.0.2"));
    // A double click on a row and one below the rows each emit RowsDoubleClicked once.
    QTest::mouseDClick(shown.tree.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    EXPECT_EQ(doubleClicks.size(), 1);
    // A double click on empty space below the rows counts too.
    QTest::mouseDClick(shown.tree.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 400));
    EXPECT_EQ(doubleClicks.size(), 2);

    // Clearing the focus first makes sure a real focus-in happens. The count is checked with
    // at-least because focus can arrive more than once.
    shown.tree.clearFocus();
    shown.tree.activateWindow();
    shown.tree.setFocus(Qt::OtherFocusReason);
    EXPECT_GE(entered.size(), 1);

    // A right press on a row outside the selection selects that row alone, as the first of the
    // selection list; on a selected row the selection stays; below the rows nothing changes.
    shown.Click("ALPHA;10.0.0.1");
    // BRAVO lies outside the selection {ALPHA}, so a right press makes BRAVO the only selected
    // row.
    QTest::mousePress(shown.tree.viewport(), Qt::RightButton, Qt::NoModifier, rect.center());
    QTest::mouseRelease(shown.tree.viewport(), Qt::RightButton, Qt::NoModifier, rect.center());
    EXPECT_EQ(shown.tree.SelectionTexts(), QStringList{"BRAVO;10.0.0.2"});
    // After ctrl-clicking DELTA the list is DELTA, BRAVO, newest first. Right presses on BRAVO and
    // below the rows leave it unchanged.
    shown.Click("DELTA;10.0.0.4", Qt::ControlModifier);
    for (const QPoint at : {rect.center(), QPoint(50, 400)}) {
        QTest::mousePress(shown.tree.viewport(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(shown.tree.viewport(), Qt::RightButton, Qt::NoModifier, at);
        EXPECT_EQ(shown.tree.SelectionTexts(), (QStringList{"DELTA;10.0.0.4", "BRAVO;10.0.0.2"}));
    }
}

// Double clicks as the window system delivers them: each press of one on the header is a
// header click, and one on a divider leaves the column widths as they are.
TEST(TreeListTest, EveryPressOfAHeaderDoubleClickCounts)
{
    // Double clicks are sent through the window handle, so Qt delivers press, release,
    // double-click and release as it would for a real double click. Each press emits
    // HeaderClicked, giving two per double click.
    ShownTree shown;
    BuildTree(shown.tree, QuickRows);
    QSignalSpy spy(&shown.tree, &TreeList::HeaderClicked);
    QHeaderView *header = shown.tree.header();
    auto doubleClick = [&](int x) {
        // Converts the point from the header viewport's coordinates into the tree's coordinates,
        // which the window-level click uses.
        const QPoint at = header->viewport()->mapTo(&shown.tree, QPoint(x, header->height() / 2));
        QTest::mouseDClick(shown.tree.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    };
    struct Case {
        const char *where;
        int x;
        int column;
    };
    // Where the IP section starts in the viewport, which is 180 here. The point at divider - 1 is
    // the last pixel of Hostname and still reports column 0.
    const int divider = header->sectionViewportPosition(1);
    const Case cases[] = {{"Hostname", 60, 0}, {"IP", divider + 30, 1}, {"divider", divider - 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        spy.clear();
        doubleClick(c.x);
        EXPECT_EQ(spy.size(), 2);
        for (const QList<QVariant> &press : spy)
            EXPECT_EQ(press.at(0).toInt(), c.column);
        // The widths must stay 180 and 90 after each case, including a double click on the
        // divider.
        EXPECT_EQ(header->sectionSize(0), 180) << "the column was fitted to its contents";
        EXPECT_EQ(header->sectionSize(1), 90);
    }
}

} // namespace
