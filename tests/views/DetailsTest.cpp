// Details of result rows and search list items: kept with their row or item, shown as the hint
// of the row or item under the pointer (real tool tip events), copied by "copy details", and
// never shown for another item after items were removed.
#include "tests/support/RecordingFeedback.h"
#include "tests/support/TreeListFixtures.h"
#include "views/Details.h"
#include "views/SearchListController.h"
#include "views/SearchListView.h"

#include <QAction>
#include <QClipboard>
#include <QHelpEvent>
#include <QMenu>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace kestrane;
using namespace kestrane::testing;

namespace {

// Details that say whom they were given for; `alive` counts the ones not yet freed.
class NoteDetails : public Details {
public:
    // Counts itself in *alive when a counter is given. A test can then read from the counter how
    // many details objects a row or item still holds. With no counter, nothing is counted.
    NoteDetails(QString note, int *alive = nullptr) : m_note(std::move(note)), m_alive(alive)
    {
        if (m_alive)
            ++*m_alive;
    }
    // Undoes the constructor's count. A counter that falls back to zero shows that every details
    // object given it was destroyed.
    ~NoteDetails() override
    {
        if (m_alive)
            --*m_alive;
    }
    // The first line is the text the details are asked about and the second is the note. So the
    // expected hints, copies and Notes() read as the row or item text, a break, then the note.
    QStringList Lines(const QString &text) const override { return {text, m_note}; }

private:
    QString m_note;
    // Not owned; null leaves construction and destruction uncounted. The int it points to must
    // outlive every NoteDetails given it, which is why the ownership test declares the counter
    // outside the tree's block.
    int *m_alive;
};

// Wraps a NoteDetails in the form the tests hand to SetRowDetails and SetItemDetails. Whoever ends
// up holding it frees it, and the alive counter observes that.
std::unique_ptr<const Details> Note(const QString &note, int *alive = nullptr)
{
    return std::make_unique<NoteDetails>(note, alive);
}

// The hint a pointer resting at `at` of `viewport` brings up, as the toolkit delivers it.
QString HintAt(QWidget *viewport, QPoint at)
{
    // A ToolTip help event carries the point in viewport coordinates and also mapped to the
    // screen, as the toolkit sends it for a resting pointer.
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    // Sent synchronously, so the widget has handled the event before the next line looks at the
    // tool tip.
    QApplication::sendEvent(viewport, &help);
    // A fixed sentinel stands for no visible tip, so a missing hint can be told apart from an
    // empty one. Tests hide the tip when done so a later call does not read one left over.
    return QToolTip::isVisible() ? QToolTip::text() : QStringLiteral("<no hint>");
}

// ---------------------------------------------------------------- results tree

const QStringList Outline = {
    "Windows Network (SMB) (#1)",
    "  WORKGROUP (#2)",
    "    SRV02;10.0.0.9;print server",
    "    ws03;10.0.0.3;Desk",
};

// Five pointer positions are checked. Both cells of the row with details show its text plus the
// note. A computer row without details, a domain row and the empty space below the four rows fall
// back to the tree's own tool tip.
TEST(RowDetailsTest, ARowWithDetailsShowsThemElsewhereTheTreesHint)
{
    ShownTree shown;
    TreeList &tree = shown.tree;
    BuildTree(tree, Outline);
    // This tree-wide hint is what every position without row details must show.
    tree.setToolTip(QStringLiteral("the tree's hint"));
    TreeList::SetRowDetails(FindRow(tree, "SRV02;10.0.0.9;print server"), Note("seen by the provider"));

    // Each case names a position, gives its point in viewport coordinates and the hint expected
    // there. For the empty space, 5 pixels above the bottom of a 500-pixel-high tree lies below
    // all four rows.
    struct Case {
        const char *where;
        QPoint at;
        QString hint;
    } cases[] = {
        {"a row with details", RowPoint(tree, FindRow(tree, "SRV02;10.0.0.9;print server")),
         "SRV02;10.0.0.9;print server\nseen by the provider"},
        {"the same row in its comment cell",
         QPoint(tree.columnViewportPosition(2) + 20, RowPoint(tree, FindRow(tree, "SRV02;10.0.0.9;print server")).y()),
         "SRV02;10.0.0.9;print server\nseen by the provider"},
        {"a computer row without details", RowPoint(tree, FindRow(tree, "ws03;10.0.0.3;Desk")), "the tree's hint"},
        {"a domain row", RowPoint(tree, FindRow(tree, "WORKGROUP (#2)")), "the tree's hint"},
        {"below the rows", QPoint(40, tree.viewport()->height() - 5), "the tree's hint"},
    };
    for (const Case &c : cases) {
        // Adds the case name to any failure in this iteration, since all cases share one EXPECT.
        SCOPED_TRACE(c.where);
        EXPECT_EQ(HintAt(tree.viewport(), c.at), c.hint);
    }
    // What the row tells as its tool tip, without an event.
    EXPECT_EQ(FindRow(tree, "SRV02;10.0.0.9;print server")->data(0, Qt::ToolTipRole).toString(),
              "SRV02;10.0.0.9;print server\nseen by the provider");
    // Hides the last shown tip so it is not still visible when a following test calls HintAt.
    QToolTip::hideText();
}

// Markup in a row's text must reach the shown hint escaped, not rendered. A control character in
// the details must be replaced.
TEST(RowDetailsTest, DetailsAreShownAsPlainTextWithoutControlCharacters)
{
    ShownTree shown;
    TreeList &tree = shown.tree;
    BuildTree(tree, {"PC;10.0.0.1;<b>bold</b>"});
    QTreeWidgetItem *row = FindRow(tree, "PC;10.0.0.1;<b>bold</b>");
    // The note holds a bell character. The ToolTipRole text checked next has it replaced by
    // U+FFFD, the replacement character.
    TreeList::SetRowDetails(row, Note(QStringLiteral("bell\athere")));
    EXPECT_EQ(row->data(0, Qt::ToolTipRole).toString(), QStringLiteral("PC;10.0.0.1;<b>bold</b>\nbell\uFFFDthere"));
    // The checks that follow expect the angle brackets as HTML entities in the shown hint, so the
    // row text is not taken as bold markup.
    const QString shown1 = HintAt(tree.viewport(), RowPoint(tree, row));
    EXPECT_TRUE(shown1.contains("&lt;b&gt;bold&lt;/b&gt;")) << shown1.toStdString();
    EXPECT_FALSE(shown1.contains("<b>")) << shown1.toStdString();
    EXPECT_FALSE(shown1.contains(QChar('\a')));
    QToolTip::hideText();
}

// Here alive counts the NoteDetails not yet destroyed. That tells whether replacing details,
// clearing the rows and destroying the tree each free the details they held.
TEST(RowDetailsTest, DetailsGoWithTheirRow)
{
    // Declared outside the block so it can still be read after the tree is destroyed at the
    // block's end.
    int alive = 0;
    {
        TreeList tree;
        BuildTree(tree, Outline);
        TreeList::SetRowDetails(FindRow(tree, "SRV02;10.0.0.9;print server"), Note("a", &alive));
        TreeList::SetRowDetails(FindRow(tree, "ws03;10.0.0.3;Desk"), Note("b", &alive));
        // Two rows with details, so two live objects.
        ASSERT_EQ(alive, 2);
        // Given again: the old ones go.
        TreeList::SetRowDetails(FindRow(tree, "ws03;10.0.0.3;Desk"), Note("c", &alive));
        // Still 2 rather than 3: setting details on a row that already has them destroys the old
        // object (b) as c is counted in.
        EXPECT_EQ(alive, 2);
        // DetailLines returns the row text followed by the note of the row's current details, so
        // the replacement by c shows here.
        EXPECT_EQ(TreeList::DetailLines(FindRow(tree, "ws03;10.0.0.3;Desk")), (QStringList{"ws03;10.0.0.3;Desk", "c"}));
        tree.ClearRows();
        // ClearRows must free both remaining objects, bringing the count back to zero.
        EXPECT_EQ(alive, 0) << "cleared rows keep their details";

        BuildTree(tree, Outline);
        TreeList::SetRowDetails(FindRow(tree, "ws03;10.0.0.3;Desk"), Note("d", &alive));
        // After rebuilding, only one row has details. The count must drop from this 1 to 0 when
        // the tree is destroyed at the closing brace below.
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0) << "the tree's rows keep their details after the tree";
}

// The copy-details command copies each selected row's text and detail lines, taking the rows in
// the order they were Ctrl-clicked into the selection.
TEST(RowDetailsTest, CopyDetailsCopiesTheSelectedRowsInTheOrderTheyJoined)
{
    ShownTree shown;
    TreeList &tree = shown.tree;
    BuildTree(tree, Outline);
    TreeList::SetRowDetails(FindRow(tree, "SRV02;10.0.0.9;print server"), Note("about SRV02"));
    TreeList::SetRowDetails(FindRow(tree, "ws03;10.0.0.3;Desk"), Note("about ws03"));
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The item is taken by its position among the copy items. The objectName check makes the test
    // fail plainly if that position holds another item.
    QAction *copyDetails = tree.CopyItems()[4];
    ASSERT_EQ(copyDetails->objectName(), "miCopyDetails");

    // The joined list holds the rows in the order they are added to the selection. The text is the
    // expected clipboard: lines joined by CRLF, with rows separated by one empty line.
    struct Case {
        const char *name;
        QStringList joined; // first joined first
        QString text;
    } cases[] = {
        {"two rows, last joined last",
         {"ws03;10.0.0.3;Desk", "SRV02;10.0.0.9;print server"},
         "ws03;10.0.0.3;Desk\r\nabout ws03\r\n\r\nSRV02;10.0.0.9;print server\r\nabout SRV02"},
        {"a domain row has its text alone",
         {"SRV02;10.0.0.9;print server", "WORKGROUP (#2)"},
         "SRV02;10.0.0.9;print server\r\nabout SRV02\r\n\r\nWORKGROUP (#2)"},
        {"one row", {"ws03;10.0.0.3;Desk"}, "ws03;10.0.0.3;Desk\r\nabout ws03"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty selection, so only its own rows are joined.
        tree.DeselectAllRows();
        for (const QString &row : c.joined)
            tree.ClickRow(FindRow(tree, row), Qt::ControlModifier);
        // Pre-filling the clipboard shows that the command replaces its content.
        clipboard->setText(QStringLiteral("old"));
        copyDetails->trigger();
        EXPECT_EQ(clipboard->text(), c.text);
    }
    // Every case has a selection, so none of them may beep.
    EXPECT_TRUE(shown.feedback.events.isEmpty());

    // Nothing selected: the warning beep, and the clipboard emptied.
    tree.DeselectAllRows();
    // Nothing is selected now. The text left by the last case must be gone, and exactly one
    // warning beep is recorded.
    copyDetails->trigger();
    EXPECT_EQ(clipboard->text(), QString());
    EXPECT_EQ(shown.feedback.events, QStringList{"warning-beep"});
}

// Tests results::DetailsText on its own, without a tree. Each entry pairs a row text with its
// detail lines, and an empty list means the row has no details.
TEST(RowDetailsTest, DetailsTextTable)
{
    struct Case {
        const char *name;
        QList<results::RowDetailsText> joined; // first joined first
        QString text;
    } cases[] = {
        {"none", {}, ""},
        {"a row without details", {{"A;1.1.1.1", {}}}, "A;1.1.1.1"},
        {"lines only, no line break after the last", {{"A;1.1.1.1", {"A;1.1.1.1", "x", "y"}}}, "A;1.1.1.1\r\nx\r\ny"},
        {"rows apart by one empty line", {{"A", {}}, {"B;2", {"B;2", "z"}}, {"C", {}}}, "A\r\n\r\nB;2\r\nz\r\n\r\nC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The table lists rows first joined first, but DetailsText is given the selection newest
        // first. Each case is reversed before the call. For example, the last case passes C, B;2,
        // A and still expects A first.
        QList<results::RowDetailsText> selectionList = c.joined; // last joined first
        std::reverse(selectionList.begin(), selectionList.end());
        // Worked example for the last case: A, then B;2 with lines B;2 and z, then C gives A,
        // empty line, B;2, z, empty line, C. A row without details contributes only its text.
        EXPECT_EQ(results::DetailsText(selectionList), c.text);
    }
}

// ---------------------------------------------------------------- search list

class ItemDetailsTest : public ::testing::Test {
public: // the cases' changes work the fixture
    // Builds a shown window with the list view and the two buttons the controller drives. The view
    // and buttons must exist before the controller, which receives them in widgets.
    void SetUp() override
    {
        // The view is built on the fixture's list member, which the tests also query and change
        // directly through list.
        view = new SearchListView(list, &window);
        view->setGeometry(8, 40, 249, 229);
        // The list-wide hint that items without details must fall back to.
        view->setToolTip(QStringLiteral("the list's hint"));
        SearchListWidgets widgets;
        widgets.list = view;
        widgets.sub = new QToolButton(&window);
        widgets.clearAll = new QToolButton(&window);
        // Status panel updates are ignored in these tests.
        widgets.setStatusPanel = [](int, const QString &) {};
        // The controller gets its add input through this callback. Add therefore works by setting
        // input before calling AddClick, and the callback is tied to this fixture through the
        // captured this.
        widgets.readInput = [this] { return input; };
        sub = widgets.sub;
        clearAll = widgets.clearAll;
        // Declared last among the members, so it is destroyed before the list, feedback and window
        // it was given.
        controller = std::make_unique<SearchListController>(list, widgets, feedback);
        window.resize(300, 300);
        window.show();
        // Stops the test if the window is never exposed, since hints and clicks need it on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Adds comma-separated names as the add button would. The input is reset to its defaults and
    // switched to name mode with the names as host text, then AddClick reads it through readInput.
    void Add(const QString &names)
    {
        input = AddInput{};
        input.nameMode = true;
        input.hostText = names;
        controller->AddClick();
    }

    // Each item gets details that name it.
    void NoteEveryItem()
    {
        // Item i gets "about" plus its own text. A note later found beside another name shows
        // details that did not move with their item.
        for (int i = 0; i < list.ItemCount(); ++i)
            view->ListModel()->SetItemDetails(i, Note("about " + list.ItemText(i)));
    }

    // Per item: the note its details carry, or "-" for none.
    QStringList Notes() const
    {
        QStringList notes;
        for (int i = 0; i < list.ItemCount(); ++i) {
            // Detail lines are the item text and then the note, so item a with its own details
            // reads "a|about a". An empty result reads "-".
            const QStringList lines = view->ListModel()->ItemDetailLines(i);
            notes << (lines.isEmpty() ? QStringLiteral("-") : lines.join('|'));
        }
        return notes;
    }

    // Replaces the selection with the given rows and makes the first one current, then calls the
    // controller's Flush. The list must not be empty, since its first element is read.
    void Select(std::initializer_list<int> rows)
    {
        list.DeselectAllItems();
        for (int row : rows)
            list.SetSelected(row, true);
        list.SetCurrentIndex(*rows.begin());
        controller->Flush();
    }

    // Centre of the item's visual rect in the view's viewport coordinates, which is where HintAt
    // sends its event.
    QPoint ItemPoint(int row) const { return view->visualRect(view->ListModel()->index(row)).center(); }

    SearchList list;
    RecordingFeedback feedback;
    // Parent of the view and both buttons, which it frees.
    QWidget window;
    SearchListView *view = nullptr;
    QAbstractButton *sub = nullptr;
    QAbstractButton *clearAll = nullptr;
    // Read by the readInput callback when AddClick runs.
    AddInput input;
    std::unique_ptr<SearchListController> controller;
};

// Every case starts from five items, a to e, each holding its own details, and applies one change.
// Remaining items must still show their own note, and new items none.
TEST_F(ItemDetailsTest, DetailsMoveWithTheirItemsAndGoWithThem)
{
    struct Case {
        const char *name;
        std::function<void(ItemDetailsTest &)> change;
        QStringList notes; // after the change, per item
    } cases[] = {
        {"nothing changes",
         [](ItemDetailsTest &) {},
         {"a|about a", "b|about b", "c|about c", "d|about d", "e|about e"}},
        {"two in the middle removed",
         [](ItemDetailsTest &t) {
             // The sub button removes b and d. Then c and e move up and must bring their details
             // with them.
             t.Select({1, 3});
             QTest::mouseClick(t.sub, Qt::LeftButton);
         },
         {"a|about a", "c|about c", "e|about e"}},
        {"the first and the last removed",
         [](ItemDetailsTest &t) {
             // Removes a and e, so b, c and d shift down one index each.
             t.Select({0, 4});
             QTest::mouseClick(t.sub, Qt::LeftButton);
         },
         {"b|about b", "c|about c", "d|about d"}},
        {"removed with the Delete key",
         [](ItemDetailsTest &t) {
             t.Select({2});
             // Focus goes to the view first so the Delete key press reaches it.
             t.view->setFocus();
             QTest::keyClick(t.view, Qt::Key_Delete);
         },
         {"a|about a", "b|about b", "d|about d", "e|about e"}},
        {"items added after them have none",
         [](ItemDetailsTest &t) { t.Add(QStringLiteral("f, g")); },
         {"a|about a", "b|about b", "c|about c", "d|about d", "e|about e", "-", "-"}},
        {"cleared, and the same names added again",
         [](ItemDetailsTest &t) {
             // The clear is confirmed, then the same names come back without details. Details were
             // dropped with the cleared items, not kept by name.
             t.feedback.confirmAnswer = true;
             QTest::mouseClick(t.clearAll, Qt::LeftButton);
             t.Add(QStringLiteral("a, b, c"));
         },
         {"-", "-", "-"}},
        {"clearing refused keeps them",
         [](ItemDetailsTest &t) {
             // The refused confirmation leaves all five items and their details in place.
             t.feedback.confirmAnswer = false;
             QTest::mouseClick(t.clearAll, Qt::LeftButton);
         },
         {"a|about a", "b|about b", "c|about c", "d|about d", "e|about e"}},
        {"a delete that removes nothing (no current item) keeps them",
         [](ItemDetailsTest &t) {
             // No selection and no current item, so the sub click that follows removes nothing.
             t.list.DeselectAllItems();
             t.list.SetCurrentIndex(-1);
             t.controller->Flush();
             QTest::mouseClick(t.sub, Qt::LeftButton);
         },
         {"a|about a", "b|about b", "c|about c", "d|about d", "e|about e"}},
        {"all forgotten",
         [](ItemDetailsTest &t) { t.view->ListModel()->ClearItemDetails(); },
         {"-", "-", "-", "-", "-"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before ClearAllClick because the previous case may have left it false, and the
        // refused-clearing case shows that a false answer keeps the items.
        feedback.confirmAnswer = true;
        controller->ClearAllClick();
        Add(QStringLiteral("a, b, c, d, e"));
        NoteEveryItem();
        c.change(*this);
        EXPECT_EQ(Notes(), c.notes);
    }
}

// Details are set on one item and on an index past the end. Removals around the one item must keep
// its details with it.
TEST_F(ItemDetailsTest, OnlySomeItemsHaveDetails)
{
    Add(QStringLiteral("a, b, c, d"));
    view->ListModel()->SetItemDetails(2, Note("about c"));
    // Index 9 with only four items: no item gains details.
    view->ListModel()->SetItemDetails(9, Note("no such item"));
    EXPECT_EQ(Notes(), (QStringList{"-", "-", "c|about c", "-"}));
    Select({0});
    // Removing a, the item before c, moves c to index 1 together with its details.
    QTest::mouseClick(sub, Qt::LeftButton);
    EXPECT_EQ(Notes(), (QStringList{"-", "c|about c", "-"}));
    Select({1});
    // Removing c at index 1 removes its details too, leaving no item with any.
    QTest::mouseClick(sub, Qt::LeftButton);
    EXPECT_EQ(Notes(), (QStringList{"-", "-"}));
}

TEST_F(ItemDetailsTest, AnItemWithDetailsShowsThemElsewhereTheListsHint)
{
    Add(QStringLiteral("alpha, beta"));
    view->ListModel()->SetItemDetails(1, Note("not found"));
    // The centre of item 1, beta, shows its text followed by its note.
    EXPECT_EQ(HintAt(view->viewport(), ItemPoint(1)), "beta\nnot found");
    EXPECT_EQ(HintAt(view->viewport(), ItemPoint(0)), "the list's hint");
    // This point, 5 pixels above the viewport's bottom, is below both items, so the list's own
    // hint shows.
    EXPECT_EQ(HintAt(view->viewport(), QPoint(20, view->viewport()->height() - 5)), "the list's hint");

    // The item that moves into the place of a removed one shows its own, not the removed one's.
    view->ListModel()->SetItemDetails(0, Note("found"));
    // Removing alpha moves beta to index 0. The hint there must be beta's "not found", not
    // "found", which belonged to alpha at that index.
    Select({0});
    QTest::mouseClick(sub, Qt::LeftButton);
    ASSERT_EQ(list.ItemText(0), "beta");
    EXPECT_EQ(HintAt(view->viewport(), ItemPoint(0)), "beta\nnot found");
    QToolTip::hideText();
}

} // namespace
