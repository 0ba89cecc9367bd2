// The entry fields of the main window: the modes, the IP fields, the Enter keys that add to
// the search list, and pasting into it.
#include "MainWindowFixture.h"

#include "app/ScreenshotRun.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

namespace kestrane {
namespace {

TEST_F(MainWindowTest, ClicksIntoTheIpFieldFocusWhereClicked)
{
    TIPEdit *field = ui->IPEdit1;
    QLineEdit *box0 = field->OctetEdit(0);
    QLineEdit *box2 = field->OctetEdit(2);
    // Checking rbIP switches to IP mode, which enables IPEdit1. Before that the field is disabled,
    // and the clicks below would not reach it.
    Click(ui->rbIP, ui->rbIP->rect().center());
    // The focus goes to the filter box before each case, so every click into the field is an
    // arrival from outside it, not a move within it.
    auto focusElsewhere = [&] {
        Click(ui->edFilterDomain, ui->edFilterDomain->rect().center());
        ASSERT_EQ(QApplication::focusWidget(), ui->edFilterDomain);
    };

    // Into box 0: the keys typed next go into the field.
    focusElsewhere();
    Click(box0, box0->rect().center());
    EXPECT_EQ(QApplication::focusWidget(), box0);
    // Typed as keys into whatever has the focus, dots included. The field must carry the digits on
    // past each dot into the next box for the whole address to come out.
    TypeIntoFocus(QStringLiteral("192.168.1.20"));
    EXPECT_EQ(field->Text(), "192.168.1.20");
    EXPECT_TRUE(ui->edFilterDomain->text().isEmpty());

    // Into box 2: the caret goes where the click was.
    focusElsewhere();
    // Box 2 holds "1" from the address typed above. A click at its left edge puts the caret at 0,
    // and one at its right edge puts it at 1, after the digit.
    Click(box2, QPoint(1, box2->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), box2);
    EXPECT_EQ(box2->cursorPosition(), 0);
    Click(box2, QPoint(box2->width() - 2, box2->height() / 2));
    EXPECT_EQ(box2->cursorPosition(), 1);
    // On the frame just above box 2: box 2 as well.
    focusElsewhere();
    // At y = 0 on the panel, one pixel into box 2's column: a point on the frame outside any box,
    // which the field maps to the box below it.
    Click(field->Panel(), QPoint(box2->x() + 1, 0));
    EXPECT_EQ(QApplication::focusWidget(), box2);
    EXPECT_EQ(box2->cursorPosition(), 0);

    // On the panel right of the last box: box 0, so an address typed there comes out whole.
    field->SetText(QString());
    focusElsewhere();
    // The panel's right-most column at mid height, past the last box.
    Click(field->Panel(), QPoint(field->Panel()->width() - 1, field->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), box0);
    TypeIntoFocus(QStringLiteral("10.0.0.7"));
    EXPECT_EQ(field->Text(), "10.0.0.7");
}

TEST_F(MainWindowTest, OnlyTheFocusedOctetBoxShowsACaret)
{
    TIPEdit *field = ui->IPEdit1;
    Click(ui->rbIP, ui->rbIP->rect().center());
    // "10.10" leaves "10" in box 0 and "10" in box 1. Because the text is the same, pixel images
    // of the two boxes differ only if box 0 draws a caret or anything else box 1 does not.
    TypeIntoFocus(QStringLiteral("10.10"));
    Click(ui->edFilterDomain, ui->edFilterDomain->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), ui->edFilterDomain);
    // Leaving the field selected box 0; it must look like box 1, which holds the same digits.
    ASSERT_EQ(field->OctetEdit(0)->selectedText(), "10");
    ASSERT_EQ(field->OctetEdit(1)->text(), "10");
    EXPECT_EQ(field->OctetEdit(0)->grab().toImage(), field->OctetEdit(1)->grab().toImage())
        << "box 0 shows a caret while the filter box has the focus";
    // Writing the address from the program selects box 0 as well.
    field->SetText(QStringLiteral("10.10.1.1"));
    EXPECT_EQ(field->OctetEdit(0)->grab().toImage(), field->OctetEdit(1)->grab().toImage());
}

TEST_F(MainWindowTest, OnlyTheCheckedModeButtonIsATabStop)
{
    // The focus checks below start from edHostname having the focus, which they assert first. That
    // needs the window active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto backTab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        return QApplication::focusWidget();
    };
    auto tab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    ASSERT_EQ(QApplication::focusWidget(), ui->edHostname);
    // Back from the host name, the focus lands on rbName and then on TreeList, so the unchecked
    // rbIP is skipped. Only the checked radio button is in the tab chain.
    EXPECT_EQ(backTab(), ui->rbName) << "from the first show on";
    EXPECT_EQ(backTab(), ui->TreeList);
    EXPECT_EQ(tab(), ui->rbName);

    // Clicking rbIP moves the focus into the first octet box (asserted next). From there, backtab
    // reaches rbIP, now the group's tab stop.
    Click(ui->rbIP, ui->rbIP->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), ui->IPEdit1->OctetEdit(0));
    EXPECT_EQ(backTab(), ui->rbIP);
    EXPECT_EQ(backTab(), ui->TreeList);
    EXPECT_EQ(tab(), ui->rbIP);

    // Checked by the program, as the stored settings do.
    ui->rbName->setChecked(true);
    // setChecked from code, not a click, must move the tab stop as well. Tab from TreeList reaches
    // rbName and then edHostname.
    ui->TreeList->setFocus();
    EXPECT_EQ(tab(), ui->rbName);
    EXPECT_EQ(tab(), ui->edHostname);
}

TEST_F(MainWindowTest, ModesSwitchTheEntryControls)
{
    // The expected state after each action: the host name box enabled, the range box enabled and
    // checked, and each IP field enabled.
    struct Step {
        const char *action;
        bool hostname, range, rangeChecked, ip1, ip2;
    };
    // The steps are a sequence, not separate cases: each starts from the state the one before
    // left. The range check survives a switch to name mode (step 4), where it is merely disabled,
    // and goes off only at the second "range" click. IPEdit2 is enabled only in IP mode with the
    // range on.
    const Step steps[] = {
        {"start", true, false, false, false, false}, {"ip", false, true, false, true, false},
        {"range", false, true, true, true, true},    {"name", true, false, true, false, false},
        {"ip", false, true, true, true, true},       {"range", false, true, false, true, false},
        {"name", true, false, false, false, false},
    };
    // An enabled host name box must show the palette's Base colour and a disabled one the Button
    // colour. Both come from the application palette, so the test does not depend on particular
    // colours.
    const QColor windowColour = QApplication::palette().color(QPalette::Base);
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    for (const Step &s : steps) {
        const QString action = QString::fromLatin1(s.action);
        // "start" matches none of the branches, so the first step checks the state the window
        // opened in.
        if (action == "ip")
            QTest::mouseClick(ui->rbIP, Qt::LeftButton);
        else if (action == "name")
            QTest::mouseClick(ui->rbName, Qt::LeftButton);
        else if (action == "range")
            QTest::mouseClick(ui->cbIpRange, Qt::LeftButton);
        SCOPED_TRACE(s.action);
        EXPECT_EQ(ui->edHostname->isEnabled(), s.hostname);
        EXPECT_EQ(ui->edHostname->palette().color(QPalette::Base), s.hostname ? windowColour : buttonFace);
        EXPECT_EQ(ui->cbIpRange->isEnabled(), s.range);
        EXPECT_EQ(ui->cbIpRange->isChecked(), s.rangeChecked);
        EXPECT_EQ(ui->IPEdit1->Enabled(), s.ip1);
        EXPECT_EQ(ui->IPEdit2->Enabled(), s.ip2);
    }
    // The last switch to name mode put the focus back into the host name box.
    EXPECT_EQ(QApplication::focusWidget(), ui->edHostname);
}

TEST_F(MainWindowTest, FullSearchSwitchAndWildcardTyping)
{
    // One click turns full search off, so it was on when the window opened. The domain filter is
    // then disabled and drawn in the Button colour.
    QTest::mouseClick(ui->cbResolveIpAddr, Qt::LeftButton);
    EXPECT_FALSE(ui->cbResolveIpAddr->isChecked());
    EXPECT_FALSE(ui->edFilterDomain->isEnabled());
    EXPECT_EQ(ui->edFilterDomain->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));

    ui->edHostname->setFocus();
    // A letter alone leaves full search off; the "*" typed next turns it on and enables the filter
    // again.
    QTest::keyClicks(ui->edHostname, QStringLiteral("a"));
    EXPECT_FALSE(ui->cbResolveIpAddr->isChecked());
    QTest::keyClicks(ui->edHostname, QStringLiteral("*"));
    EXPECT_TRUE(ui->cbResolveIpAddr->isChecked());
    EXPECT_TRUE(ui->edFilterDomain->isEnabled());
    EXPECT_EQ(ui->edFilterDomain->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    QTest::keyClick(ui->edHostname, Qt::Key_Backspace);
    EXPECT_TRUE(ui->cbResolveIpAddr->isChecked()) << "removing the * leaves full search on";
}

TEST_F(MainWindowTest, EnterInTheHostNameBoxAddsAndSelectsTheText)
{
    ui->edHostname->setFocus();
    // Enter with an empty box still adds an item, with empty text, and enables the search button.
    QTest::keyClick(ui->edHostname, Qt::Key_Return);
    ASSERT_EQ(window->Items().ItemCount(), 1);
    EXPECT_EQ(window->Items().ItemText(0), "") << "an empty entry searches for empty comments";
    EXPECT_TRUE(ui->edHostname->text().isEmpty());
    EXPECT_TRUE(ui->bbSearch->isEnabled());

    // One entry holding a comma adds two items, "pc01" and "srv*". With the empty one that makes
    // three, and the current item is the last one added, index 2.
    QTest::keyClicks(ui->edHostname, QStringLiteral("pc01, srv*"));
    QTest::keyClick(ui->edHostname, Qt::Key_Enter);
    EXPECT_EQ(window->Items().ItemCount(), 3);
    EXPECT_EQ(ui->edHostname->selectedText(), "pc01, srv*");
    EXPECT_EQ(ui->clbItems->model()->rowCount(), 3);
    // The first two status panels count the items and the checked items. Both read 3, so each
    // added item came in checked.
    EXPECT_EQ(Panel(0), "search list # : 3");
    EXPECT_EQ(Panel(1), "checked # : 3");
    EXPECT_EQ(window->Items().CurrentIndex(), 2);
}

// Enter adds what the fields hold at that moment: a key typed after it and a click still
// waiting in the queue come after the add, not inside it.
TEST_F(MainWindowTest, AddReadsTheFieldsBeforeAnythingQueuedRuns)
{
    ui->edHostname->setFocus();
    QTest::keyClicks(ui->edHostname, QStringLiteral("pc01"));
    // Posted, not sent: the press and release of "x" wait in the event queue. The Return below is
    // delivered at once, so the add reads "pc01" before the "x" arrives.
    QCoreApplication::postEvent(ui->edHostname,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
    QCoreApplication::postEvent(ui->edHostname,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
    QTest::keyClick(ui->edHostname, Qt::Key_Return);
    ASSERT_EQ(window->Items().ItemCount(), 1);
    EXPECT_EQ(window->Items().ItemText(0), "pc01");
    // Now the queued "x" runs. The add left "pc01" selected, so the x replaces it.
    QApplication::processEvents();
    EXPECT_EQ(ui->edHostname->text(), "x") << "the late key replaced the selected text";

    // A click on "from ip" waiting in the queue does not turn this add into an IP add.
    QTest::keyClick(ui->edHostname, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(ui->edHostname, QStringLiteral("pc02"));
    const QPoint at = ui->rbIP->rect().center();
    // A press and a release, both queued for rbIP, make a click that would switch to IP mode if it
    // ran before the add.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(ui->rbIP,
                                    new QMouseEvent(type, at, ui->rbIP->mapToGlobal(at), Qt::LeftButton,
                                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                    Qt::NoModifier));
    }
    QTest::keyClick(ui->edHostname, Qt::Key_Return);
    EXPECT_EQ(window->Items().ItemCount(), 2);
    EXPECT_EQ(window->Items().ItemText(1), "pc02");
    EXPECT_EQ(feedback->beeps, 0);
    QApplication::processEvents();
    EXPECT_TRUE(ui->rbIP->isChecked()) << "the click ran after the add";
}

// Paste takes plain text only; a clipboard holding URLs alone (which the toolkit would offer
// as text) or no text at all gets the warning beep and adds nothing.
TEST_F(MainWindowTest, PasteTakesOnlyPlainText)
{
    // content builds a new QMimeData on each call, since the clipboard takes ownership of what it
    // is given. An empty items list means nothing may be added and a beep is expected.
    struct Case {
        const char *name;
        std::function<QMimeData *()> content;
        QStringList items;
    };
    const Case cases[] = {
        {"URLs alone",
         [] {
             auto *mime = new QMimeData;
             mime->setUrls({QUrl(QStringLiteral("smb://pc01/share")), QUrl(QStringLiteral("file:///etc/hosts"))});
             return mime;
         },
         {}},
        {"HTML alone",
         [] {
             auto *mime = new QMimeData;
             mime->setHtml(QStringLiteral("<b>pc01</b>"));
             return mime;
         },
         {}},
        {"plain text beside URLs",
         [] {
             auto *mime = new QMimeData;
             mime->setUrls({QUrl(QStringLiteral("smb://pc01/share"))});
             // Text with a line break yields one item per line.
             mime->setText(QStringLiteral("pc03\n10.0.0.3"));
             return mime;
         },
         {"pc03", "10.0.0.3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lists left by the case before are cleared with the clear-all button. confirmAnswer is
        // set first, so the confirmation the clear asks for is answered yes.
        if (window->Items().ItemCount() > 0) {
            feedback->confirmAnswer = true;
            QTest::mouseClick(ui->rxsbClrAll, Qt::LeftButton);
        }
        ASSERT_EQ(window->Items().ItemCount(), 0);
        // Reset for each case, so the check at its end counts only this paste's beep.
        feedback->beeps = 0;
        QGuiApplication::clipboard()->setMimeData(c.content());
        QTest::mouseClick(ui->rxsbPaste, Qt::LeftButton);
        QStringList items;
        for (int i = 0; i < window->Items().ItemCount(); ++i)
            items << window->Items().ItemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(feedback->beeps, c.items.isEmpty() ? 1 : 0);
    }
}

TEST_F(MainWindowTest, EnterInTheSecondAddressAddsTheRangeAndFocusesTheFirst)
{
    // IP mode puts the focus in the first field's first box, so typing goes there. Turning the
    // range on next enables IPEdit2.
    QTest::mouseClick(ui->rbIP, Qt::LeftButton);
    TypeIntoFocus(QStringLiteral("10.0.0.1"));
    QTest::mouseClick(ui->cbIpRange, Qt::LeftButton);
    QLineEdit *secondBox0 = ui->IPEdit2->OctetEdit(0);
    Click(secondBox0, secondBox0->rect().center());
    TypeIntoFocus(QStringLiteral("10.0.0.3"));
    ASSERT_TRUE(ui->IPEdit2->isAncestorOf(QApplication::focusWidget()));
    PressEnterInFocus();
    ASSERT_EQ(window->Items().ItemCount(), 3);
    EXPECT_EQ(window->Items().ItemText(0), "10.0.0.1");
    EXPECT_EQ(window->Items().ItemText(2), "10.0.0.3");
    EXPECT_EQ(window->Items().KindTag(1), KindIPAddress);
    // After the add the focus goes back to the first box of the first field, ready for the next
    // entry.
    EXPECT_EQ(QApplication::focusWidget(), ui->IPEdit1->OctetEdit(0));

    // Enter in the first field adds the single address when the range box is off.
    QTest::mouseClick(ui->cbIpRange, Qt::LeftButton);
    QLineEdit *box0 = ui->IPEdit1->OctetEdit(0);
    Click(box0, box0->rect().center());
    QTest::keyClick(box0, Qt::Key_A, Qt::ControlModifier); // its text, to type over
    TypeIntoFocus(QStringLiteral("10.0.0.7"));
    PressEnterInFocus();
    EXPECT_EQ(window->Items().ItemCount(), 4);
    EXPECT_EQ(window->Items().ItemText(3), "10.0.0.7");
}

// A screenshot run pastes its lines without the clipboard: what the user's session holds
// there stays, every format of it.
TEST_F(MainWindowTest, AScreenshotRunLeavesTheClipboardAlone)
{
    // Text plus a format of the test's own, so a run that put back only the text would still fail
    // the check on the custom data.
    auto *mine = new QMimeData;
    mine->setText(QStringLiteral("the user's text"));
    mine->setData(QStringLiteral("application/x-kestrane-test"), QByteArray("mark"));
    QGuiApplication::clipboard()->setMimeData(mine);
    QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("window.png"));
    int status = -1;
    // The run reports an exit code through the callback; status stays at -1 until it has.
    StartScreenshotRun(window.get(), {"10.0.2.5", "nas01"}, png, [&](int code) { status = code; });
    QElapsedTimer timer;
    timer.start();
    // Waits up to 20 s, polling every 20 ms. qWait keeps processing events, so the run goes on
    // while the test waits.
    while (status < 0 && timer.elapsed() < 20000)
        QTest::qWait(20);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(QFileInfo::exists(png));
    QStringList items;
    for (int i = 0; i < window->Items().ItemCount(); ++i)
        items << window->Items().ItemText(i);
    // The run's list starts with "*print*" and "fileserver", followed by the lines passed to it,
    // in their order.
    EXPECT_EQ(items, (QStringList{"*print*", "fileserver", "10.0.2.5", "nas01"}));
    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text(), "the user's text");
    EXPECT_EQ(now->data(QStringLiteral("application/x-kestrane-test")), QByteArray("mark"));
}

} // namespace
} // namespace kestrane
