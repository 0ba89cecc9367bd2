// The search list view with its buttons, keys, colours, panels and clipboard, on real widgets.
#include "tests/support/RecordingFeedback.h"
#include "views/SearchListController.h"
#include "views/QtUserFeedback.h"
#include "views/SearchListView.h"
#include "tests/support/Patience.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace kestrane {
namespace {

using testing::RecordingFeedback;

// Fixture that builds a shown window with a SearchListView over `list`, seven tool buttons and a
// search button, and wires them into a SearchListController through SearchListWidgets. The status
// panels and the entry input are plain fields, so tests read what the controller wrote and set
// what it will read.
class SearchListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The view and the buttons are children of `window`, so Qt deletes them when the window is
        // destroyed; the fixture keeps only raw pointers.
        view = new SearchListView(list, &window);
        view->setGeometry(8, 40, 249, 229);
        SearchListWidgets widgets;
        widgets.list = view;
        // Buttons sit 22 px apart along the top, above the view at y 40, so clicks on them never
        // land on the list.
        for (int i = 0; i < 7; ++i) {
            buttons[i] = new QToolButton(&window);
            buttons[i]->setGeometry(12 + 22 * i, 10, 21, 21);
        }
        search = new QPushButton(QStringLiteral("Search"), &window);
        // Search and buttons 1 to 5 start disabled while add and paste stay enabled, which is the
        // state ActionsEnabled(false) expects for an empty list; the tests then check that the
        // controller switches them on and off.
        search->setEnabled(false);
        for (int i = 1; i < 6; ++i)
            buttons[i]->setEnabled(false);
        // Tests name buttons only by index: 0 add, 1 remove, 2 clear all, 3 check all, 4 uncheck
        // all, 5 copy, 6 paste.
        widgets.add = buttons[0];
        widgets.sub = buttons[1];
        widgets.clearAll = buttons[2];
        widgets.checkAll = buttons[3];
        widgets.uncheckAll = buttons[4];
        widgets.copy = buttons[5];
        widgets.paste = buttons[6];
        widgets.search = search;
        // Panel 0 holds the item count, 1 the checked count and 2 the selected count; the tests
        // compare against these strings.
        widgets.setStatusPanel = [this](int panel, const QString &text) { panels[panel] = text; };
        // The lambda reads `input` when the controller calls it, not when it is built, so AddNames
        // only has to set the field before clicking add.
        widgets.readInput = [this] { return input; };
        // The controller is built last, once every member of `widgets` has been assigned.
        controller = std::make_unique<SearchListController>(list, widgets, feedback);
        window.resize(300, 300);
        window.show();
        // Mouse clicks and visualRect need a laid-out, exposed view; without this wait the row
        // rectangles could still be empty.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Key clicks in the tests go to the view, so it must hold focus from the start.
        view->setFocus();
    }

    // Host names typed into the entry field, then the add button.
    void AddNames(const QString &hostText)
    {
        // Resetting the whole struct keeps fields from an earlier call out of this one.
        input = AddInput{};
        input.nameMode = true;
        input.hostText = hostText;
        Click(buttons[0]);
    }

    static void Click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The default x of 60 lies right of the check box, so a click there selects the row without
    // toggling its check; the check box test clicks at left + 8 instead.
    QPoint RowPoint(int row, int x = 60) const
    {
        const QRect r = view->visualRect(view->ListModel()->index(row));
        return {x, r.center().y()};
    }

    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, RowPoint(row));
    }

    // True when search and buttons 1 to 5 are all in state `on`, while add and paste stay enabled
    // either way.
    bool ActionsEnabled(bool on) const
    {
        for (int i = 1; i < 6; ++i) {
            if (buttons[i]->isEnabled() != on)
                return false;
        }
        return search->isEnabled() == on && buttons[0]->isEnabled() && buttons[6]->isEnabled();
    }

    // Members are destroyed in reverse order: the controller first, then the window with its
    // widgets, and `list` and `feedback` last, so both outlive everything that refers to them.
    SearchList list;
    RecordingFeedback feedback;
    QWidget window;
    SearchListView *view = nullptr;
    QToolButton *buttons[7] = {};
    QPushButton *search = nullptr;
    QString panels[6];
    AddInput input; // what the entry fields hold
    std::unique_ptr<SearchListController> controller;
};

// Traces the three panels and the button states through adding, selecting, checking, toggling,
// removing and clearing.
TEST_F(SearchListViewTest, CountersAndButtonsFollowEveryChange)
{
    AddNames(QStringLiteral("alpha, beta, gamma"));
    EXPECT_EQ(view->model()->rowCount(), 3);
    EXPECT_EQ(panels[0], "search list # : 3");
    EXPECT_EQ(panels[1], "checked # : 3");
    EXPECT_TRUE(ActionsEnabled(true));

    ClickRow(0);
    // Ctrl-click adds row 1 to the selection and makes it current, giving two selected rows.
    ClickRow(1, Qt::ControlModifier);
    EXPECT_EQ(list.SelectedCount(), 2);
    EXPECT_EQ(panels[2], "selected # : 2");
    EXPECT_EQ(list.CurrentIndex(), 1);

    // With rows 0 and 1 selected, unchecking leaves one of three checked, so the button acts on
    // the selected rows only; checking then brings all three back.
    Click(buttons[4]);
    EXPECT_EQ(panels[1], "checked # : 1");
    Click(buttons[3]);
    EXPECT_EQ(panels[1], "checked # : 3");

    // The user toggles row 2's check box with the mouse: panel 1 drops at once.
    const QRect r = view->visualRect(view->ListModel()->index(2));
    // x = left + 8 lands on the check box indicator rather than the text.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 8, r.center().y()));
    EXPECT_FALSE(list.Checked(2));
    EXPECT_EQ(panels[1], "checked # : 2");
    EXPECT_EQ(list.SelectedCount(), 2) << "toggling a check box must not change the selection";
    // Space toggles the current row's check box.
    QTest::keyClick(view, Qt::Key_Space);
    // Row 1 is current after the Ctrl-click, so Space toggles row 1, and a second Space restores
    // it.
    EXPECT_FALSE(list.Checked(1));
    EXPECT_EQ(panels[1], "checked # : 1");
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(list.Checked(1));
    EXPECT_EQ(panels[1], "checked # : 2");

    // Delete: the item that moves into the current position becomes current and selected.
    buttons[1]->click();
    // Rows 0 and 1 were selected, so removing them leaves only gamma, which moves into the current
    // position and becomes selected.
    EXPECT_EQ(list.ItemCount(), 1);
    EXPECT_EQ(list.ItemText(0), "gamma");
    EXPECT_EQ(panels[0], "search list # : 1");
    EXPECT_EQ(panels[2], "selected # : 1");
    EXPECT_TRUE(view->selectionModel()->isSelected(view->ListModel()->index(0)));
    EXPECT_EQ(view->currentIndex().row(), 0);

    // The recorded feedback answers yes, so clear all goes ahead.
    feedback.confirmAnswer = true;
    Click(buttons[2]);
    EXPECT_EQ(panels[0], "search list # : 0");
    EXPECT_EQ(panels[1], "checked # : 0");
    EXPECT_EQ(panels[2], "selected # : 0");
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_TRUE(ActionsEnabled(false));
    // None of these steps beeps.
    EXPECT_EQ(feedback.beeps, 0);
}

TEST_F(SearchListViewTest, AddingMovesTheWidgetsCurrentRowAlsoWhenNothingIsNew)
{
    AddNames(QStringLiteral("a,b,c"));
    ClickRow(0);
    // "A" matches the existing "a", so nothing is added, yet the current row still moves to the
    // last row while the selection stays on row 0.
    AddNames(QStringLiteral("A")); // a duplicate: nothing added, the last row becomes current
    EXPECT_EQ(list.ItemCount(), 3);
    EXPECT_EQ(list.CurrentIndex(), 2);
    EXPECT_EQ(view->currentIndex().row(), 2);
    EXPECT_EQ(list.SelectedCount(), 1) << "adding leaves the selection alone";
    EXPECT_TRUE(view->selectionModel()->isSelected(view->ListModel()->index(0)));
}

TEST_F(SearchListViewTest, ClearAllAsksFirstAndNoKeepsTheList)
{
    AddNames(QStringLiteral("a, b"));
    feedback.confirmAnswer = false;
    Click(buttons[2]);
    ASSERT_EQ(feedback.confirmations.size(), 1);
    // The recording joins caption and text with '|'.
    EXPECT_EQ(feedback.confirmations[0], "confirm delete ...|are you sure you want to delete all list?");
    EXPECT_EQ(list.ItemCount(), 2);
    EXPECT_EQ(view->model()->rowCount(), 2);
}

TEST_F(SearchListViewTest, ConfirmBoxIsAYesNoQuestionWithNoAsDefault)
{
    // Uses the real message box instead of the recording, to check its buttons, icon and default.
    QtUserFeedback real;
    QString caption, text;
    bool noIsDefault = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons shown;
    // ConfirmBox blocks in the box's own event loop; a zero-delay timer fires inside that loop,
    // while the box is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Failing here returns only from the lambda, so the box stays open and the checks after
        // ConfirmBox fail too.
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        shown = box->standardButtons();
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        QTest::keyClick(box, Qt::Key_Return); // the default button
    });
    const bool yes = real.ConfirmBox(&window, QStringLiteral("confirm delete ..."),
                                     QStringLiteral("are you sure you want to delete all list?"));
    // Return presses the default button, so false shows No was pressed and is the default.
    EXPECT_FALSE(yes);
    EXPECT_EQ(caption, "confirm delete ...");
    EXPECT_EQ(text, "are you sure you want to delete all list?");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(shown, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(noIsDefault);
}

struct KeyCase {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int itemsBefore; // items in the list
    // Rows 0 and 2 are selected by a click and a Ctrl-click, so row 2 is current.
    bool selectSome; // rows 0 and 2 selected before the key
    int selectedAfter;
    int itemsAfter;
    int beeps;
    // Expected text of panel 2 after the key; the panel is cleared first, so a key that does not
    // refresh it leaves it empty and fails.
    const char *panel2;
};

class SearchListKeys : public SearchListViewTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SearchListKeys, KeyActsOnlyUnderItsModifierRule)
{
    const KeyCase &c = GetParam();
    const QString names[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    QStringList some;
    for (int i = 0; i < c.itemsBefore; ++i)
        some << names[i];
    if (!some.isEmpty())
        AddNames(some.join(QLatin1Char(',')));
    if (c.selectSome) {
        ClickRow(0);
        ClickRow(2, Qt::ControlModifier);
    }
    // See the panel2 field: this clear makes a missing refresh visible.
    panels[2].clear();
    QTest::keyClick(view, c.key, c.modifiers);
    EXPECT_EQ(list.SelectedCount(), c.selectedAfter);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), c.selectedAfter) << "widget and list disagree";
    EXPECT_EQ(list.ItemCount(), c.itemsAfter);
    EXPECT_EQ(feedback.beeps, c.beeps);
    EXPECT_EQ(panels[2], c.panel2);
}

// Example: Delete with rows 0 and 2 of four selected leaves two items with one selected, the row
// that moves into the current position.
INSTANTIATE_TEST_SUITE_P(
    Keys, SearchListKeys,
    ::testing::Values(
        KeyCase{"EscDeselectsAll", Qt::Key_Escape, Qt::NoModifier, 4, true, 0, 4, 0, "selected # : 0"},
        KeyCase{"EscWithNothingSelected", Qt::Key_Escape, Qt::NoModifier, 4, false, 0, 4, 0, "selected # : 0"},
        KeyCase{"CtrlASelectsAll", Qt::Key_A, Qt::ControlModifier, 4, true, 4, 4, 0, "selected # : 4"},
        KeyCase{"CtrlShiftAIsNotSelectAll", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 4, true, 2, 4, 0,
                "selected # : 2"},
        KeyCase{"CtrlAltAIsNotSelectAll", Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, 4, true, 2, 4, 0,
                "selected # : 2"},
        // Meta (Super) is no modifier of its own: Ctrl is still the only one held.
        KeyCase{"CtrlMetaASelectsAll", Qt::Key_A, Qt::ControlModifier | Qt::MetaModifier, 4, true, 4, 4, 0,
                "selected # : 4"},
        KeyCase{"DeleteRemovesSelected", Qt::Key_Delete, Qt::NoModifier, 4, true, 1, 2, 0, "selected # : 1"},
        KeyCase{"DeleteWithNoneSelectedBeeps", Qt::Key_Delete, Qt::NoModifier, 4, false, 0, 4, 1, "selected # : 0"},
        KeyCase{"DeleteInEmptyListIsSilent", Qt::Key_Delete, Qt::NoModifier, 0, false, 0, 0, 0, "selected # : 0"}),
    [](const ::testing::TestParamInfo<KeyCase> &param) { return std::string(param.param.name); });

TEST_F(SearchListViewTest, CtrlAKeepsTheCurrentRow)
{
    AddNames(QStringLiteral("a,b,c"));
    ClickRow(1);
    // Selecting all must not move the current row away from row 1.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.SelectedCount(), 3);
    EXPECT_EQ(list.CurrentIndex(), 1);
    EXPECT_EQ(view->currentIndex().row(), 1);
}

// The colour of the pixel in the middle of the blank part of a row, and whether any pixel of
// the row's text part has exactly `ink`.
struct RowPixels {
    QColor background;
    bool hasInk;
};

RowPixels ReadRow(const QImage &image, const QRect &rowRect, QColor ink)
{
    // The background is sampled 3 px left of the row's right edge at its vertical centre, where no
    // text reaches; the text search runs from x + 18 to x + 80, past the check box.
    RowPixels result{image.pixelColor(rowRect.right() - 3, rowRect.center().y()), false};
    for (int y = rowRect.top(); y <= rowRect.bottom(); ++y) {
        for (int x = rowRect.left() + 18; x < rowRect.left() + 80; ++x) {
            // Only an exact colour match counts; antialiased glyph edges blend with the
            // background, so only solid stroke pixels can match.
            if (image.pixelColor(x, y) == ink)
                result.hasInk = true;
        }
    }
    return result;
}

TEST_F(SearchListViewTest, RowsAreDrawnInTheColoursOfTheirTagAndSelection)
{
    struct Row {
        const char *text;
        int32_t tag;
        bool selected;
        QColor background; // invalid: the list's own background
        QColor ink;
    };
    // Host names draw in one ink and addresses in another, while the not-found mark overrides both
    // with red; a selected row fills with its kind's ink and draws text in a lighter shade.
    const Row rows[] = {
        {"HHHHHHHH", KindHostName, false, QColor(), QColor(0, 128, 128)},
        {"HHHHHHHI", KindHostName, true, QColor(0, 128, 128), QColor(0, 255, 255)},
        {"1.1.1.1", KindIPAddress, false, QColor(), QColor(128, 0, 128)},
        {"1.1.1.11", KindIPAddress, true, QColor(128, 0, 128), QColor(255, 0, 255)},
        {"HHHHHHIH", NotFoundMark | KindHostName, false, QColor(), QColor(255, 0, 0)},
        {"1.1.1.111", NotFoundMark | KindIPAddress, true, QColor(255, 0, 0), QColor(255, 200, 200)},
    };
    for (const Row &row : rows)
        list.AddItem(QString::fromLatin1(row.text), row.tag, true);
    for (int i = 0; i < int(std::size(rows)); ++i)
        list.SetSelected(i, rows[i].selected);
    // The rows were changed on the list directly, not through the controller, so the controller is
    // flushed before the view is read.
    controller->Flush();
    view->clearFocus(); // no focus mark over the pixels read below
    // A bold 14 px font gives strokes wide enough to hold pixels of the pure ink colour.
    QFont bold = view->font();
    bold.setPixelSize(14);
    bold.setBold(true);
    view->setFont(bold);

    const QImage image = view->viewport()->grab().toImage();
    const QColor base = view->palette().color(QPalette::Base);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].text);
        QRect rowRect = view->visualRect(view->ListModel()->index(i));
        const qreal dpr = image.devicePixelRatio();
        // visualRect is in logical pixels, the grabbed image in device pixels; at a ratio of 2 a
        // row at y 20 of height 18 becomes y 40 of height 36.
        rowRect = QRect(rowRect.topLeft() * dpr, rowRect.size() * dpr);
        const RowPixels pixels = ReadRow(image, rowRect, rows[i].ink);
        EXPECT_EQ(pixels.background, rows[i].background.isValid() ? rows[i].background : base);
        EXPECT_TRUE(pixels.hasInk);
    }
}

TEST_F(SearchListViewTest, CopyAndPasteGoThroughTheClipboard)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The text mixes CRLF, LF and CR line ends, padding and a repeated name; the repeat is dropped
    // and the padding trimmed, leaving three items.
    clipboard->setText(QStringLiteral("pc01\r\n10.0.0.1\n  010.0.0.1  \rpc01\n"));
    Click(buttons[6]);
    ASSERT_EQ(list.ItemCount(), 3);
    EXPECT_EQ(list.KindTag(0), KindHostName);
    EXPECT_EQ(list.KindTag(1), KindIPAddress);
    EXPECT_EQ(list.ItemText(2), "010.0.0.1");
    EXPECT_EQ(list.KindTag(2), KindHostName) << "a malformed address counts as a host name";
    EXPECT_EQ(view->model()->rowCount(), 3);
    EXPECT_EQ(panels[0], "search list # : 3");
    // Every busy-on call made during the paste is matched by a busy-off call.
    EXPECT_EQ(feedback.busyCalls.count(true), feedback.busyCalls.count(false));

    ClickRow(0);
    // Shift-click selects rows 0 to 2; copy joins them with CRLF and adds none after the last.
    ClickRow(2, Qt::ShiftModifier);
    Click(buttons[5]);
    EXPECT_EQ(clipboard->text(), "pc01\r\n10.0.0.1\r\n010.0.0.1");
    EXPECT_EQ(feedback.beeps, 0);

    // Escape clears the selection, so the next copy beeps and writes empty text.
    QTest::keyClick(view, Qt::Key_Escape);
    Click(buttons[5]);
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_EQ(clipboard->text(), "") << "copying nothing still replaces the clipboard";
}

// The list never copies its current row by itself: Ctrl+C (and the other copy keys) do what the
// copy button does, and nothing while the button is disabled.
TEST_F(SearchListViewTest, CopyKeysCopyAsTheCopyButtonDoes)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> copyKeys[] = {{Qt::Key_C, Qt::ControlModifier},
                                                                  {Qt::Key_Insert, Qt::ControlModifier}};
    // Each pass starts from an empty list and zero beeps, so the two key combinations are checked
    // independently.
    for (const auto &[key, modifiers] : copyKeys) {
        SCOPED_TRACE(QKeySequence(QKeyCombination(modifiers, key)).toString().toStdString());
        list.ClearItems();
        controller->Flush();
        feedback.beeps = 0;
        // A sentinel that shows whether the key wrote to the clipboard at all.
        clipboard->setText(QStringLiteral("untouched"));
        QTest::keyClick(view, key, modifiers);
        EXPECT_EQ(clipboard->text(), "untouched") << "the copy button is disabled in an empty list";

        AddNames(QStringLiteral("a,b,c"));
        ClickRow(0);
        ClickRow(2, Qt::ControlModifier); // row 2 is the current row
        QTest::keyClick(view, key, modifiers);
        EXPECT_EQ(clipboard->text(), "a\r\nc");
        EXPECT_EQ(feedback.beeps, 0);

        QTest::keyClick(view, Qt::Key_Escape);
        QTest::keyClick(view, key, modifiers);
        EXPECT_EQ(clipboard->text(), "") << "nothing selected: the empty text, as the button gives";
        EXPECT_EQ(feedback.beeps, 1);
    }
}

TEST_F(SearchListViewTest, PasteWithoutTextOnTheClipboardOnlyBeeps)
{
    // With no text on the clipboard the paste only beeps; panel 0 staying empty shows no refresh
    // ran.
    QGuiApplication::clipboard()->clear();
    Click(buttons[6]);
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_TRUE(panels[0].isEmpty()) << "no refresh without text";
}

TEST_F(SearchListViewTest, PastingAHundredThousandLinesStaysFast)
{
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines << QStringLiteral("host-%1").arg(i);
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    QElapsedTimer timer;
    timer.start();
    Click(buttons[6]);
    // Processing events and repainting puts the view's update and drawing inside the timed span,
    // not just the list insert.
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    const qint64 ms = timer.elapsed();
    EXPECT_EQ(view->model()->rowCount(), 100000);
    EXPECT_EQ(panels[0], "search list # : 100000");
    // Linear work takes well under a second; per-row widget work would take minutes.
    EXPECT_LT(ms, kestrane::test::Bound(15000));
    std::printf("paste of 100000 lines into the view: %lld ms\n", static_cast<long long>(ms));

    timer.restart();
    // Select-all over all rows is timed too, since a per-row selection update would be far slower.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 100000);
    EXPECT_LT(timer.elapsed(), kestrane::test::Bound(15000));
}

TEST_F(SearchListViewTest, HoldingTheRemoveButtonRepeatsAfterHalfASecond)
{
    QToolButton *sub = buttons[1];
    // The first repeat comes 500 ms after the press, then one every 100 ms while the button stays
    // down.
    sub->setAutoRepeat(true);
    sub->setAutoRepeatDelay(500);
    sub->setAutoRepeatInterval(100);
    AddNames(QStringLiteral("a,b,c,d,e,f,g,h,i,j"));
    // Row 0 is selected; after each removal the row moving into its place becomes selected, so
    // every repeat has something to remove.
    ClickRow(0);
    QElapsedTimer timer;
    timer.start();
    // Pressing without releasing holds the button; the loop below waits for the first removal.
    QTest::mousePress(sub, Qt::LeftButton);
    kestrane::test::WaitUntil([&] { return list.ItemCount() != 10; });
    const qint64 first = timer.elapsed();
    EXPECT_GE(first, 450) << "the first repeat comes after half a second"; // coarse timers may be 5% early
    EXPECT_LT(first, kestrane::test::Bound(10000));
    const int afterFirst = list.ItemCount();
    EXPECT_EQ(afterFirst, 9);
    // About four more repeats fall in 450 ms; the bounds below accept anywhere from one to five,
    // since a loaded machine may run fewer.
    QTest::qWait(450);
    // A busy machine may have run no repeat yet: then wait for the next one.
    kestrane::test::WaitUntil([&] { return list.ItemCount() < afterFirst; });
    const int held = list.ItemCount();
    EXPECT_LT(held, afterFirst) << "repeats go on every 100 ms while held";
    EXPECT_GE(held, afterFirst - 5);
    QTest::mouseRelease(sub, Qt::LeftButton);
    EXPECT_EQ(list.ItemCount(), held - 1) << "releasing over the button clicks once more";
}

} // namespace
} // namespace kestrane
