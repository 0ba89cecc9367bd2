// The results tree's handlers: copying, opening folders, the popup items and sorting.
#include "tests/support/LocaleScope.h"
#include "tests/support/TreeListFixtures.h"
#include "views/QtUserFeedback.h"
#include "views/ResultsRows.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <map>

using namespace kestrane;
using namespace kestrane::testing;

namespace {

// clang-format off: one row per line, as the tree shows them
const QStringList FullTree = {
    "Windows Network (SMB) (#2)", "  WORKGROUP (#3)",       "    SRV02;10.0.0.9;print server",
    "    SRV01;10.0.0.10;",       "    ws03;10.0.0.3;Desk", "  OFFICE (#1)",
    "    PC;10.1.0.1;",
};
// clang-format on

// Selects rows in the order given, as Ctrl+clicks would.
void SelectInOrder(TreeList &tree, const QStringList &rows)
{
    // Clears first so only the given rows are selected. Each Ctrl-click adds one row, so the
    // list's first row joins first.
    tree.DeselectAllRows();
    for (const QString &row : rows)
        tree.ClickRow(FindRow(tree, row), Qt::ControlModifier);
}

// Tests results::CopyText alone. Fields are split at ';' and WholeRow turns them into
// tab-separated text. A domain row has no ';' and gives its whole text to every part. LastField of
// a two-field row is its address and leaves empty comments out, while WholeRow keeps empty fields,
// so ";;" becomes two tabs.
TEST(ResultsCopyTest, PartsOfTheSelectedRowsInTheOrderTheyJoined)
{
    // The joined list holds rows first joined first. Part is the field picked, and text is the
    // expected CRLF-joined result.
    struct Case {
        const char *name;
        QStringList joined; // first joined first
        CopyPart part;
        QString text;
    } cases[] = {
        {"quick rows, all", {"A;1.1.1.1", "B;2.2.2.2"}, CopyPart::WholeRow, "A\t1.1.1.1\r\nB\t2.2.2.2"},
        {"quick rows, comments are the addresses",
         {"A;1.1.1.1", "B;2.2.2.2"},
         CopyPart::LastField,
         "1.1.1.1\r\n2.2.2.2"},
        {"quick rows, ips", {"B;2.2.2.2", "A;1.1.1.1"}, CopyPart::IpField, "2.2.2.2\r\n1.1.1.1"},
        {"domain row and two computers, names",
         {"WORKGROUP (#3)", "SRV02;10.0.0.9;print server", "ws03;10.0.0.3;Desk"},
         CopyPart::NameField,
         "WORKGROUP (#3)\r\nSRV02\r\nws03"},
        {"domain row gives its whole text to every command", {"WORKGROUP (#3)"}, CopyPart::IpField, "WORKGROUP (#3)"},
        {"empty comments left out",
         {"SRV01;10.0.0.10;", "ws03;10.0.0.3;Desk", "PC;10.1.0.1;"},
         CopyPart::LastField,
         "Desk"},
        {"copy all keeps empty parts",
         {"SRV01;10.0.0.10;", "ws03;10.0.0.3;Desk"},
         CopyPart::WholeRow,
         "SRV01\t10.0.0.10\t\r\nws03\t10.0.0.3\tDesk"},
        {"all comments empty", {"SRV01;10.0.0.10;", "PC;10.1.0.1;"}, CopyPart::LastField, ""},
        {"nothing selected", {}, CopyPart::WholeRow, ""},
        {"copy all of an empty row keeps its line", {";;", "X;1.1.1.1;c"}, CopyPart::WholeRow, "\t\t\r\nX\t1.1.1.1\tc"},
    };
    for (const Case &c : cases) {
        QStringList selectionList = c.joined; // last joined first
        std::reverse(selectionList.begin(), selectionList.end());
        // The case name is streamed into the failure message, since this loop has no SCOPED_TRACE.
        EXPECT_EQ(results::CopyText(selectionList, c.part), c.text) << c.name;
    }
}

// Through the controller, CopySelected replaces the clipboard text. A copy that yields no text
// empties the clipboard and beeps.
TEST(ResultsCopyTest, ClipboardIsReplacedAndEmptyCopyBeeps)
{
    ShownTree shown;
    BuildTree(shown.tree, FullTree);
    RecordingFeedback &feedback = shown.feedback;
    QClipboard *clipboard = QGuiApplication::clipboard();

    // SRV02 joins before WORKGROUP and is copied first. The domain row contributes its whole text.
    SelectInOrder(shown.tree, {"SRV02;10.0.0.9;print server", "WORKGROUP (#3)"});
    shown.controller.CopySelected(CopyPart::WholeRow);
    EXPECT_EQ(clipboard->text(), QStringLiteral("SRV02\t10.0.0.9\tprint server\r\nWORKGROUP (#3)"));
    EXPECT_TRUE(feedback.events.isEmpty());

    // Both rows have empty comments, so LastField yields nothing. The clipboard is emptied and one
    // warning beep is recorded.
    SelectInOrder(shown.tree, {"SRV01;10.0.0.10;", "PC;10.1.0.1;"});
    shown.controller.CopySelected(CopyPart::LastField);
    EXPECT_EQ(feedback.events, QStringList{"warning-beep"});
    EXPECT_EQ(clipboard->text(), QString());

    // With nothing selected, the freshly set old text is removed as well and a second event is
    // recorded, making two in all.
    clipboard->setText(QStringLiteral("old"));
    shown.tree.DeselectAllRows();
    shown.controller.CopySelected(CopyPart::NameField);
    EXPECT_EQ(clipboard->text(), QString());
    EXPECT_EQ(feedback.events.size(), 2);
}

// The copy items' enabled state follows whether the tree holds any rows, not whether anything is
// selected.
TEST(ResultsPopupTest, ItemsFollowWhetherTheTreeHoldsRows)
{
    TreeList tree;
    RecordingFeedback feedback;
    FakeFolderOpener opener;
    ResultsController controller(tree, feedback, opener);
    const auto &items = tree.CopyItems();
    // Emitting aboutToShow directly runs what is connected to it, which sets the items' state,
    // without opening the menu.
    emit tree.PopupMenu()->aboutToShow();
    for (QAction *item : items)
        EXPECT_FALSE(item->isEnabled());
    // One row and no selection is enough to enable every copy item.
    tree.AddRootRow(QStringLiteral("A;1.1.1.1")); // nothing selected
    emit tree.PopupMenu()->aboutToShow();
    for (QAction *item : items)
        EXPECT_TRUE(item->isEnabled());
    tree.ClearRows();
    emit tree.PopupMenu()->aboutToShow();
    // After ClearRows the first item is disabled again.
    EXPECT_FALSE(items[0]->isEnabled());
}

// ---------------------------------------------------------------- opening folders

struct OpenFixture {
    // The tree is built but never shown. Open goes straight to OpenSelectedFolders.
    OpenFixture(const QStringList &outline) { BuildTree(tree, outline); }
    void Open() { controller.OpenSelectedFolders(); }
    TreeList tree;
    FakeFolderOpener opener;
    RecordingFeedback feedback;
    // Declared after the tree, opener and feedback it is given, so they already exist when it is
    // constructed.
    ResultsController controller{tree, feedback, opener};
};

QStringList Computers(int count, const QString &comment = QString())
{
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << QStringLiteral("PC%1;10.0.0.%1;%2").arg(i).arg(comment);
    return rows;
}

TEST(ResultsOpenTest, AsksBeforeOpeningMoreThanTen)
{
    // Each case gives the number of rows selected, the scripted answer, whether a question is
    // expected, and how many open requests reach the opener.
    struct Case {
        int rows;
        bool answer;
        bool asked;
        int opened;
    } cases[] = {{10, false, false, 10}, {11, true, true, 11}, {11, false, true, 0}, {1, false, false, 1}};
    for (const Case &c : cases) {
        OpenFixture f(Computers(c.rows));
        f.feedback.openManyAnswer = c.answer;
        f.tree.SelectAllRows();
        f.Open();
        EXPECT_EQ(f.opener.requests.size(), c.opened) << c.rows << " rows";
        if (c.asked) {
            // A question is preceded by a warning beep. Only the first two events are checked, and
            // the question text must carry the row count.
            EXPECT_EQ(f.feedback.events.mid(0, 2), (QStringList{"warning-beep", "question"}));
            EXPECT_EQ(f.feedback.questions.value(0),
                      QStringLiteral("You attempted to open %1 shares at a time!\nYour computer may become "
                                     "irresponsive! Dou you really want to continue?")
                          .arg(c.rows));
        } else {
            // At ten rows or fewer there is neither a beep nor a question.
            EXPECT_TRUE(f.feedback.events.isEmpty()) << c.rows << " rows";
        }
    }
}

// The outline is one domain with ten PCs plus GW and OLD. SelectAllRows takes all 13 rows, and the
// count in the question is 12.
TEST(ResultsOpenTest, OpensInReverseOrderOfSelectingAndSkipsReachedAndSingleFieldRows)
{
    QStringList outline = {"WG (#12)"};
    for (const QString &row : Computers(10))
        outline << "  " + row;
    outline << "  GW;10.0.0.254;not reached"
            << "  OLD;10.0.0.253;reached by vpn";
    OpenFixture f(outline);
    f.tree.SelectAllRows(); // 12 rows with ";": asks, though two are skipped later
    f.Open();
    EXPECT_EQ(f.feedback.questions.size(), 1);
    EXPECT_TRUE(f.feedback.questions.value(0).startsWith("You attempted to open 12 shares"));
    // The expected opens are PC10 down to PC1, the reverse of their tree order, with neither GW
    // nor OLD among them.
    QStringList expected;
    for (int i = 10; i >= 1; --i)
        expected << QStringLiteral("PC%1").arg(i);
    EXPECT_EQ(f.opener.requests, expected);

    OpenFixture g(outline);
    // PC3, WG, then PC1 are joined. The domain row is skipped and the last joined opens first,
    // giving PC1 then PC3.
    SelectInOrder(g.tree, {"PC3;10.0.0.3;", "WG (#12)", "PC1;10.0.0.1;"});
    g.Open();
    EXPECT_EQ(g.opener.requests, (QStringList{"PC1", "PC3"}));

    // A domain row alone opens nothing and records no event, not even a beep.
    OpenFixture domainOnly(outline);
    SelectInOrder(domainOnly.tree, {"WG (#12)"});
    domainOnly.Open();
    EXPECT_TRUE(domainOnly.opener.requests.isEmpty());
    EXPECT_TRUE(domainOnly.feedback.events.isEmpty());

    // No selection at all: no request and no event.
    OpenFixture nothing(outline);
    nothing.Open();
    EXPECT_TRUE(nothing.opener.requests.isEmpty());
    EXPECT_TRUE(nothing.feedback.events.isEmpty());
}

// Names that cannot be host names (leading hyphen, blank, slash) never reach the opener. They are
// listed with the opener's failure for GHOST in one box after all requests, preceded by an error
// beep.
TEST(ResultsOpenTest, FailuresAreReportedTogetherAfterAllRequests)
{
    OpenFixture f({"GHOST;10.9.9.9;nobody", "SRV;10.0.0.1;files", "-rf;10.0.0.2;evil", "a b;10.0.0.3;", "x/y;10.0.0.4;",
                   "SRV2;10.0.0.5;"});
    // The fake opener reports GHOST as a failure.
    f.opener.failing = {"GHOST"};
    SelectInOrder(f.tree,
                  {"SRV2;10.0.0.5;", "x/y;10.0.0.4;", "a b;10.0.0.3;", "-rf;10.0.0.2;evil", "SRV;10.0.0.1;files",
                   "GHOST;10.9.9.9;nobody"});
    f.Open();
    // Names that are no host names never reach the opener.
    EXPECT_EQ(f.opener.requests, (QStringList{"GHOST", "SRV", "SRV2"}));
    // The selection reversed is GHOST, SRV, -rf, a b, x/y, SRV2. The box lists the failing rows in
    // that same order, leaving out SRV and SRV2, which opened.
    EXPECT_EQ(f.feedback.events, (QStringList{"error-beep", "failures"}));
    EXPECT_EQ(f.feedback.failureTexts.value(0),
              QStringLiteral("Network folder(s) couldn't opened!\nGHOST;10.9.9.9;nobody\n-rf;10.0.0.2;evil\n"
                             "a b;10.0.0.3;\nx/y;10.0.0.4;"));
}

// The fixtures' clicks fail the test (in every build type) when the row they should click on
// is missing or out of the tree's sight, rather than clicking somewhere else.
TEST(ResultsFixtures, AClickOnARowThatIsNotThereFailsTheTest)
{
    // ShownTree::Click meets a missing row at its ASSERT_NE, a fatal failure whose message must
    // name the row.
    EXPECT_FATAL_FAILURE(
        {
            ShownTree shown;
            BuildTree(shown.tree, {"A;1.1.1.1;"});
            shown.Click("B;1.1.1.2;");
        },
        "no row B;1.1.1.2;");
    // In a tree 30 pixels wide, RowPoint's point 40 pixels into the row lies outside the viewport.
    // ADD_FAILURE then records a nonfatal failure.
    EXPECT_NONFATAL_FAILURE(
        {
            ShownTree shown;
            shown.tree.resize(30, 200);
            BuildTree(shown.tree, {"A;1.1.1.1;"});
            DoubleClickRow(shown.tree, FindRow(shown.tree, "A;1.1.1.1;"));
        },
        "out of the tree's sight");
}

// A is clicked and B Ctrl-clicked, then a Ctrl double click on B opens the selection. B opens
// first since it joined last.
TEST(ResultsOpenTest, DoubleClickOnTheTreeOpensTheSelection)
{
    ShownTree shown;
    BuildTree(shown.tree, {"WG (#2)", "  A;1.1.1.1;", "  B;1.1.1.2;"});
    shown.Click("A;1.1.1.1;");
    shown.Click("B;1.1.1.2;", Qt::ControlModifier);
    DoubleClickRow(shown.tree, FindRow(shown.tree, "B;1.1.1.2;"), Qt::ControlModifier);
    EXPECT_EQ(shown.opener.requests, (QStringList{"B", "A"}));
}

// The real boxes: the question stops only on No; the title-bar close goes on.
TEST(ResultsOpenTest, QuestionBoxAnswers)
{
    QtUserFeedback feedback;
    struct Case {
        const char *name;
        std::function<void(QMessageBox *)> act;
        bool goesOn;
    } cases[] = {
        {"Esc answers No", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
        {"No", [](QMessageBox *box) { box->button(QMessageBox::No)->click(); }, false},
        {"Enter answers Yes", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); }, true},
        {"closing goes on", [](QMessageBox *box) { box->close(); }, true},
    };
    for (const Case &c : cases) {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // A zero-delay single shot runs once the modal box's event loop is running. The lambda
        // finds the box as the active modal widget, records its title, text and icon, then answers
        // it.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            c.act(box);
        });
        // ConfirmOpenMany returns only after the box is answered. True means opening goes on.
        EXPECT_EQ(feedback.ConfirmOpenMany(nullptr, QStringLiteral("question")), c.goesOn) << c.name;
        // The question box is titled Error and shows the critical icon in every case.
        EXPECT_EQ(title, QStringLiteral("Error"));
        EXPECT_EQ(text, QStringLiteral("question"));
        EXPECT_EQ(icon, QMessageBox::Critical);
    }
}

// ---------------------------------------------------------------- sorting

struct SortFixture {
    explicit SortFixture(const QStringList &outline) { BuildTree(tree, outline); }
    // Sets whether the search group is enabled before the header click. A disabled group makes the
    // click change nothing, as step four of the header test shows.
    void Header(int column, bool withSender = true, bool searchEnabled = true)
    {
        searchGroup.setEnabled(searchEnabled);
        controller.HeaderClick(withSender, column);
    }
    TreeList tree;
    QWidget searchGroup;
    RecordingFeedback feedback;
    FakeFolderOpener opener;
    // The search group is passed as the fourth argument, which is what Header's enabled flag acts
    // on.
    ResultsController controller{tree, feedback, opener, &searchGroup};
};

class ResultsSortTest : public ::testing::Test {
protected:
    // Every sort test runs with an English (US) locale held for the fixture's lifetime, so
    // locale-aware comparisons give the same order on any machine.
    LocaleScope english{QLocale(QLocale::English, QLocale::UnitedStates)};
};

TEST_F(ResultsSortTest, EveryLevelSortsByTheChosenField)
{
    const QStringList tree = {
        "NET (#2)",        "  ZULU (#3)",  "    b;10.0.0.9;Printer", "    A;10.0.0.10;archive",
        "    c;10.0.0.1;", "  alpha (#1)", "    z;1.1.1.1;",
    };
    struct Case {
        int column;
        bool ascending;
        QStringList outline;
    } cases[] = {
        {0,
         true,
         {"NET (#2)", "  alpha (#1)", "    z;1.1.1.1;", "  ZULU (#3)", "    A;10.0.0.10;archive",
          "    b;10.0.0.9;Printer", "    c;10.0.0.1;"}},
        {0,
         false,
         {"NET (#2)", "  ZULU (#3)", "    c;10.0.0.1;", "    b;10.0.0.9;Printer", "    A;10.0.0.10;archive",
          "  alpha (#1)", "    z;1.1.1.1;"}},
        // Addresses sort as text (.10 before .9); domains keep name order by their whole text.
        {1,
         true,
         {"NET (#2)", "  alpha (#1)", "    z;1.1.1.1;", "  ZULU (#3)", "    c;10.0.0.1;", "    A;10.0.0.10;archive",
          "    b;10.0.0.9;Printer"}},
        {1,
         false,
         {"NET (#2)", "  ZULU (#3)", "    b;10.0.0.9;Printer", "    A;10.0.0.10;archive", "    c;10.0.0.1;",
          "  alpha (#1)", "    z;1.1.1.1;"}},
        {2,
         true,
         {"NET (#2)", "  alpha (#1)", "    z;1.1.1.1;", "  ZULU (#3)", "    c;10.0.0.1;", "    A;10.0.0.10;archive",
          "    b;10.0.0.9;Printer"}},
        {2,
         false,
         {"NET (#2)", "  ZULU (#3)", "    b;10.0.0.9;Printer", "    A;10.0.0.10;archive", "    c;10.0.0.1;",
          "  alpha (#1)", "    z;1.1.1.1;"}},
    };
    for (const Case &c : cases) {
        SortFixture f(tree);
        f.tree.SortRows(c.column, c.ascending);
        EXPECT_EQ(Outline(f.tree), c.outline) << "column " << c.column << (c.ascending ? " asc" : " desc");
    }
}

TEST_F(ResultsSortTest, LocaleAwareCaseSensitiveAndStable)
{
    // Ascending puts the lowercase name before the same name in uppercase (alpha before Alpha).
    // Rows whose name fields are equal keep their order in either direction.
    SortFixture f({"beta;1", "Alpha;2", "alpha;3", "same;4;x", "same;5;y", "SAME;6"});
    f.tree.SortRows(0, true);
    EXPECT_EQ(Outline(f.tree), (QStringList{"alpha;3", "Alpha;2", "beta;1", "same;4;x", "same;5;y", "SAME;6"}));
    f.tree.SortRows(0, false); // ties keep their order in both directions
    EXPECT_EQ(Outline(f.tree), (QStringList{"SAME;6", "same;4;x", "same;5;y", "beta;1", "Alpha;2", "alpha;3"}));
    const FieldOrder order;
    // CompareRows returns a negative value when the first row goes first for the given column and
    // direction.
    EXPECT_LT(CompareRows(order, "alpha;1", "Alpha;1", 0, true), 0);
    EXPECT_GT(CompareRows(order, "alpha;1", "Alpha;1", 0, false), 0);
    // Equal third fields compare equal; the other fields do not break the tie.
    EXPECT_EQ(CompareRows(order, "x;1;same", "y;2;same", 2, true), 0);
    // Column 7 is beyond these rows' fields, so the whole texts are compared, giving exactly -1
    // here.
    EXPECT_EQ(CompareRows(order, "x;1;a", "x;1;b", 7, true), -1); // whole texts
}

// A word sort: hyphens, apostrophes, blanks and the other punctuation count only where the rest
// ties ("printer" before "print server", as the usual locales of the platform sort). The table
// is in ascending order; the C locale (no collation of its own) sorts as the root collation does.
TEST_F(ResultsSortTest, HyphensAndApostrophesOnlyBreakTies)
{
    const QStringList ascending = {"co-op", "coop",    "O'Neil",       "ONeil", "pc",   "PC",  "PC1",  "PC-10",
                                   "PC2",   "printer", "print server", "WSA",   "WS-B", "WSC", "WS-D1"};
    // Both the English (US) and the C locale must produce the same ascending order.
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Overrides the fixture's locale for this iteration only. The FieldOrder below is
        // constructed inside this scope.
        const LocaleScope scope(locale);
        const FieldOrder order;
        // Every pair i < j is checked in both argument orders: the 15 names give 105 pairs and 210
        // checks.
        for (qsizetype i = 0; i + 1 < ascending.size(); ++i) {
            for (qsizetype j = i + 1; j < ascending.size(); ++j) {
                const QString a = ascending.at(i) + ";10.0.0.1";
                const QString b = ascending.at(j) + ";10.0.0.1";
                EXPECT_LT(CompareRows(order, a, b, 0, true), 0) << a.toStdString() << " < " << b.toStdString();
                EXPECT_GT(CompareRows(order, b, a, 0, true), 0) << b.toStdString() << " > " << a.toStdString();
            }
        }
        // The tree's own sort agrees, from the reverse order and in both directions.
        QStringList outline;
        // The rows go in reversed, so the sort starts from the opposite of the expected order.
        for (auto it = ascending.crbegin(); it != ascending.crend(); ++it)
            outline << *it + ";10.0.0.1;";
        SortFixture f(outline);
        f.tree.SortRows(0, true);
        QStringList names;
        for (const QString &row : Outline(f.tree))
            names << NameField(row);
        EXPECT_EQ(names, ascending);
        f.tree.SortRows(0, false);
        names.clear();
        // The descending result is read back to front with prepend, so it must equal the ascending
        // list exactly.
        for (const QString &row : Outline(f.tree))
            names.prepend(NameField(row));
        EXPECT_EQ(names, ascending);
    }
}

// The key-based sort orders exactly as a stable sort with the pairwise comparison would.
TEST_F(ResultsSortTest, AgreesWithThePairwiseComparison)
{
    // A fixed seed of 1234 makes the random outline the same on every run, so a failure can be
    // repeated.
    QRandomGenerator rng(1234);
    const QStringList words = {"srv",       "SRV", "Srv", "äpfel", "apfel", "Zeta", "",   "10.0.0.9",
                               "10.0.0.10", "b-c", "bc",  "b c",   "b'c",   "PC-1", "PC1"};
    QStringList outline;
    // Six domains of 20 computers each, with every field drawn from the word list. Ties, empty
    // fields and punctuation variants therefore occur at every level.
    for (int d = 0; d < 6; ++d) {
        outline << words.at(rng.bounded(words.size())) + QStringLiteral(" (#20)");
        for (int i = 0; i < 20; ++i)
            outline << QStringLiteral("  %1;%2;%3")
                           .arg(words.at(rng.bounded(words.size())), words.at(rng.bounded(words.size())),
                                words.at(rng.bounded(words.size())));
    }
    const FieldOrder order;
    // Column 5 is beyond the three fields, which covers the whole-text comparison too.
    for (int column : {0, 1, 2, 5}) {
        for (bool ascending : {true, false}) {
            SortFixture f(outline);
            auto byCompare = [&](const QString &a, const QString &b) {
                return CompareRows(order, a, b, column, ascending) < 0;
            };
            auto texts = [](QTreeWidgetItem *parent) {
                QStringList out;
                for (int i = 0; i < parent->childCount(); ++i)
                    out << TreeList::RowText(parent->child(i));
                return out;
            };
            // Expected: a stable sort of each level's original order with the comparison.
            std::map<QTreeWidgetItem *, QStringList> expected;
            QTreeWidgetItem *root = f.tree.invisibleRootItem();
            expected[root] = texts(root);
            for (int r = 0; r < root->childCount(); ++r)
                expected[root->child(r)] = texts(root->child(r));
            // A stable sort with the pairwise comparison gives what SortRows must produce for each
            // level.
            for (auto &[parent, list] : expected)
                std::stable_sort(list.begin(), list.end(), byCompare);

            f.tree.SortRows(column, ascending);
            for (const auto &[parent, list] : expected)
                EXPECT_EQ(texts(parent), list) << "column " << column << (ascending ? " asc" : " desc");
        }
    }
}

TEST_F(ResultsSortTest, HeaderClicksToggleTheDirectionAndMoveTheArrow)
{
    SortFixture f({"b;10.0.0.9;", "a;10.0.0.10;", "c;10.0.0.1;"});
    auto names = [&] {
        QStringList out;
        for (const QString &row : Outline(f.tree))
            out << NameField(row);
        return out.join("");
    };
    // Each step gives the column clicked, whether there is a sender, whether the search group is
    // enabled, the expected sort column and direction, the resulting name order, and the image
    // index of columns 0 and 1 (-1 for no arrow).
    struct Step {
        int column;
        bool withSender;
        bool searchEnabled;
        int sortColumn;
        bool ascending;
        const char *order;
        int image0, image1;
    } steps[] = {
        {0, false, true, 0, true, "abc", 0, -1}, // end of a search
        {0, true, true, 0, false, "cba", 1, -1}, // Hostname right after: descending, up arrow
        {0, true, true, 0, true, "abc", 0, -1},  // again: ascending, down arrow
        {1, true, false, 0, true, "abc", 0, -1}, // during a search: nothing
        {1, true, true, 1, true, "cab", -1, 0},  // IP ascending (text order), arrow moves
        {1, true, true, 1, false, "bac", -1, 1}, {1, false, true, 1, true, "cab", -1, 0}, // no sender: ascending
        {0, false, true, 0, true, "abc", 0, -1},
    };
    for (const Step &s : steps) {
        f.Header(s.column, s.withSender, s.searchEnabled);
        EXPECT_EQ(f.tree.SortColumn(), s.sortColumn);
        EXPECT_EQ(f.tree.SortAscending(), s.ascending);
        EXPECT_EQ(names(), QString::fromLatin1(s.order));
        EXPECT_EQ(f.tree.Header()->ImageIndexOf(0), s.image0);
        EXPECT_EQ(f.tree.Header()->ImageIndexOf(1), s.image1);
        // Column 2 never shows an arrow in any of these steps.
        EXPECT_EQ(f.tree.Header()->ImageIndexOf(2), -1);
    }
}

// Sorting moves rows without losing selection or expansion. Here b is selected before c, and
// SelectionTexts lists them newest first (c, b), so CopyText gives b before c.
TEST_F(ResultsSortTest, SortKeepsSelectionAndExpansion)
{
    ShownTree shown;
    BuildTree(shown.tree, {"WG (#3)", "  c;3;", "  a;1;", "  b;2;"});
    SelectInOrder(shown.tree, {"b;2;", "c;3;"});
    shown.tree.SortRows(0, true);
    EXPECT_TRUE(shown.tree.topLevelItem(0)->isExpanded());
    EXPECT_EQ(shown.tree.SelectionTexts(), (QStringList{"c;3;", "b;2;"}));
    EXPECT_EQ(results::CopyText(shown.tree.SelectionTexts(), CopyPart::NameField), QStringLiteral("b\r\nc"));
}

} // namespace
