// The main window's keys, hints and boxes: Esc, the hints and help cursors, the general error
// box and About.
#include "MainWindowFixture.h"
#include "tests/support/Patience.h"

#include <QElapsedTimer>
#include <QHelpEvent>
#include <QToolTip>

namespace kestrane {
namespace {

// Typing "a,b" and clicking Add gives two search items, and Ctrl+A in the list selects both. From
// then on the selected count shows whether an Esc reached the list, which deselects all lines, or
// was taken as Cancel and went no further.
TEST_F(MainWindowTest, EscClicksCancelOnlyWithoutModifiersAndWhileEnabled)
{
    QTest::keyClicks(ui->edHostname, QStringLiteral("a,b"));
    QTest::mouseClick(ui->rxsbAdd, Qt::LeftButton);
    ui->clbItems->setFocus();
    QTest::keyClick(ui->clbItems, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(window->Items().SelectedCount(), 2);

    ui->bbCancel->setEnabled(true);
    // Every modified Esc must leave the search uncancelled. The first one already clears the
    // selection, so the count after the loop is 0 whichever of them reached the list.
    for (Qt::KeyboardModifier m : {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier}) {
        QTest::keyClick(ui->clbItems, Qt::Key_Escape, m);
        EXPECT_FALSE(window->Engine().SearchCancelled());
    }
    EXPECT_EQ(window->Items().SelectedCount(), 0) << "Esc with a modifier went on to the list";
    // Select both items again so the selected count can show whether the Meta-held Esc reached the
    // list.
    QTest::keyClick(ui->clbItems, Qt::Key_A, Qt::ControlModifier);
    // The Meta (Super) key is no modifier here: Esc with it held still cancels.
    QTest::keyClick(ui->clbItems, Qt::Key_Escape, Qt::MetaModifier);
    EXPECT_TRUE(window->Engine().SearchCancelled());
    EXPECT_EQ(window->Items().SelectedCount(), 2) << "the list does not see an Esc that cancelled";

    // With Cancel disabled, a plain Esc is no longer taken for it and falls through to the list,
    // clearing the two selected lines.
    ui->bbCancel->setEnabled(false);
    QTest::keyClick(ui->clbItems, Qt::Key_Escape);
    EXPECT_EQ(window->Items().SelectedCount(), 0) << "with Cancel disabled Esc reaches the list";
}

TEST_F(MainWindowTest, HintsAndHelpCursors)
{
    EXPECT_EQ(ui->edHostname->toolTip(),
              "-> you can use (*) wildcard and/or can enter multiple values delimited by (,)\r\n"
              "    fileserver, print*, *-pc, *lab*\r\n"
              "-> if you add empty string, you can search for empty comments");
    EXPECT_EQ(ui->edFilterDomain->toolTip(),
              "-> only specified domain(s)/workgroup(s) will be searched\r\n"
              "-> you can enter multiple values delimited by (,)");
    EXPECT_EQ(ui->cbResolveIpAddr->toolTip(),
              "-> consumes time but required for comment and wildcard search\r\n"
              "-> don't use this if you only search for ip or computer name\r\n"
              "-> takes much more time if you search hostname(s) from ip(s)");
    EXPECT_EQ(ui->clbItems->toolTip(),
              "-> you can use \"shift+click\" or \"ctrl+click\" to select/deselect lines\r\n"
              "    press \"ctrl+a\" to select all lines\r\n"
              "    press \"esc\" to deselect all lines\r\n"
              "-> if you paste an erroneous ip, it does counted as a hostname!\r\n"
              "    legend: (hostname: teal, ip: purple, not found: red)");
    // Each of the seven tool buttons carries a one-line hint. The structured binding below splits
    // each pair into the button and its expected text.
    const std::pair<QWidget *, const char *> buttonHints[] = {
        {ui->rxsbAdd, "add search item"},
        {ui->rxsbSub, "sub search item"},
        {ui->rxsbClrAll, "clear all search items"},
        {ui->rxsbCheckAll, "check all selected search items"},
        {ui->rxsbUnCheckAll, "uncheck all selected search items"},
        {ui->rxsbCopy, "copy selected search items to clipboard"},
        {ui->rxsbPaste, "paste search items from clipboard"},
    };
    for (const auto &[button, hint] : buttonHints)
        EXPECT_EQ(button->toolTip(), hint);

    // The help cursor exactly on the hinted controls.
    for (QWidget *w : {static_cast<QWidget *>(ui->TreeList), static_cast<QWidget *>(ui->edHostname),
                       static_cast<QWidget *>(ui->edFilterDomain), static_cast<QWidget *>(ui->cbResolveIpAddr),
                       static_cast<QWidget *>(ui->clbItems), static_cast<QWidget *>(ui->rxsbAdd),
                       static_cast<QWidget *>(ui->rxsbPaste)}) {
        EXPECT_EQ(w->cursor().shape(), Qt::WhatsThisCursor) << w->objectName().toStdString();
    }
    // Controls without a hint must not set a cursor of their own (WA_SetCursor stays false), so
    // they show the inherited arrow. The IP edit and its Panel are checked too.
    for (QWidget *w : {static_cast<QWidget *>(ui->bbSearch), static_cast<QWidget *>(ui->gbSearch),
                       static_cast<QWidget *>(ui->Label1), static_cast<QWidget *>(ui->rbName), ui->IPEdit1->Panel(),
                       static_cast<QWidget *>(ui->IPEdit1)}) {
        EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor)) << w->objectName().toStdString();
        EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor) << w->objectName().toStdString();
    }
    EXPECT_EQ(ui->IPEdit1->OctetEdit(0)->cursor().shape(), Qt::IBeamCursor);

    // Hint timing: shown after a second of rest, then for ten seconds.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1000);
    // Sending a ToolTip help event at the field's centre shows its hint at once, without the
    // one-second rest. The text is matched only by its start.
    const QPoint at = ui->edHostname->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, ui->edHostname->mapToGlobal(at));
    QApplication::sendEvent(ui->edHostname, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().startsWith("-> you can use (*) wildcard"));
    // Hide the hint so it does not carry over into a later test that asks QToolTip::isVisible.
    QToolTip::hideText();
}

TEST_F(MainWindowTest, AHintGoesAfterTenSeconds)
{
    // The list's hint is long: left to itself the toolkit would keep it for over 16 s.
    const QPoint at = ui->clbItems->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, ui->clbItems->mapToGlobal(at));
    // The timer starts before the event is sent, so the ten seconds are counted from no later than
    // the moment the hint appears.
    QElapsedTimer timer;
    timer.start();
    QApplication::sendEvent(ui->clbItems, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    ExpectHintShownForTenSeconds(timer);
}

TEST_F(MainWindowTest, AnErrorInAHandlerShowsTheGeneralBoxAndTheProgramGoesOn)
{
    QTest::mouseClick(ui->rbIP, Qt::LeftButton);
    // setText puts letters in the first octet box without typed keys, so Add meets a value that is
    // not a number.
    ui->IPEdit1->OctetEdit(0)->setText(QStringLiteral("ab")); // as a paste from the edit menu could
    QTest::mouseClick(ui->rxsbAdd, Qt::LeftButton);
    // The failure reaches the recording feedback as exactly one stop box, with caption and message
    // joined by '|', and no item is added.
    ASSERT_EQ(feedback->stopBoxes.size(), 1);
    EXPECT_EQ(feedback->stopBoxes[0], "Kestrane v1.2|'ab' is not a valid integer value.");
    EXPECT_EQ(window->Items().ItemCount(), 0);
    EXPECT_EQ(Panel(0), "search list # : 0") << "the refresh still ran";

    // A numeric octet afterwards lets the same Add click add one item, so the window still works
    // after the error.
    ui->IPEdit1->OctetEdit(0)->setText(QStringLiteral("10"));
    QTest::mouseClick(ui->rxsbAdd, Qt::LeftButton);
    EXPECT_EQ(window->Items().ItemCount(), 1);
}

TEST_F(MainWindowTest, AboutShowsTheInformationBox)
{
    QTest::mouseClick(ui->bbAbout, Qt::LeftButton);
    // The About text is read from the information boxes the recording feedback collected. Only its
    // start and one phrase are checked.
    ASSERT_EQ(feedback->informationBoxes.size(), 1);
    EXPECT_TRUE(feedback->informationBoxes[0].startsWith("Kestrane v1.3"));
    EXPECT_TRUE(feedback->informationBoxes[0].contains("issue tracker"));
}

} // namespace
} // namespace kestrane
