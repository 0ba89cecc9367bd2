// Where every answer came from, in the main window: searches run on the made-up network with a
// resolver whose lookups report their sources, then the hints of result rows and search list
// items under the pointer (real tool tip events), the popup's "copy details", and the items'
// accounts as items are removed and runs repeat.
#include "MainWindowFixture.h"
#include "tests/support/Patience.h"
#include "tests/support/TreeListFixtures.h"

#include "views/SearchListController.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <vector>

namespace kestrane {
namespace {

const char *const Office = R"(Windows Network (SMB)
  OFFICE | main office
    \\SRV01 | File Server [at=10.0.0.1]
    \\PC01 | alice
    \\PC02 | <i>lab</i>
)";

// PC01 is found by NetBIOS after the DNS server stayed silent; GHOST is asked everywhere and
// answered nowhere, while other hosts answered each LAN protocol during the run.
const char *const Script = "PC01=10.0.0.3\n"
                           "PC02=10.0.0.4\n"
                           "facts: netbios 3, llmnr 2, mdns 5\n"
                           "PC01 ? system (192.168.1.1) silent, netbios answered 7 ms\n"
                           "GHOST ? system (192.168.1.1) refused 3 ms, netbios silent, llmnr silent, mdns silent";

const QString Pc01Account = QStringLiteral("PC01;10.0.0.3;alice\n"
                                           "provider: Windows Network (SMB)\n"
                                           "domain: OFFICE\n"
                                           "address: 10.0.0.3, from a lookup\n"
                                           "lookup of PC01: 10.0.0.3 in 7 ms\n"
                                           "system resolver (192.168.1.1): no answer by the deadline\n"
                                           "NetBIOS: answered 10.0.0.3 in 7 ms");
const QString Srv01Account = QStringLiteral("SRV01;10.0.0.1;File Server\n"
                                            "provider: Windows Network (SMB)\n"
                                            "domain: OFFICE\n"
                                            "address: 10.0.0.1, seen by the provider");
const QString GhostAccount =
    QStringLiteral("GHOST\n"
                   "not found\n"
                   "lookup of GHOST: no answer\n"
                   "system resolver (192.168.1.1): refused in 3 ms\n"
                   "NetBIOS: no answer by the deadline\n"
                   "LLMNR: no answer by the deadline\n"
                   "multicast DNS: no answer by the deadline\n"
                   "the computer does not answer LAN name queries: turned off, or its firewall");

class AccountsWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        network = QString::fromLatin1(Office);
        resolver = ScriptedResolver::FromText(QString::fromLatin1(Script));
        OpenWindow();
    }

    void TearDown() override
    {
        QToolTip::hideText();
        MainWindowTest::TearDown();
    }

    // Items typed into the host name field, added with Enter.
    void AddItems(const QString &names)
    {
        ui->edHostname->setFocus();
        QTest::keyClick(ui->edHostname, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ui->edHostname, names);
        QTest::keyClick(ui->edHostname, Qt::Key_Return);
    }

    // A search over the whole network (full mode) or of each item alone (quick mode), clicked.
    void Search(bool fullMode)
    {
        if (ui->cbResolveIpAddr->isChecked() != fullMode)
            QTest::mouseClick(ui->cbResolveIpAddr, Qt::LeftButton);
        if (fullMode) {
            QTest::keyClick(ui->edFilterDomain, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(ui->edFilterDomain, Qt::Key_Delete);
        }
        ASSERT_TRUE(ui->bbSearch->isEnabled());
        QTest::mouseClick(ui->bbSearch, Qt::LeftButton);
        ASSERT_TRUE(ui->gbSearch->isEnabled());
    }

    // The hint that a pointer resting at `at` of `viewport` brings up, as the toolkit delivers
    // it to the viewport under the pointer.
    static QString HintAt(QWidget *viewport, QPoint at)
    {
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QStringLiteral("<no hint>");
    }

    QTreeWidgetItem *Row(const char *start) const
    {
        return testing::FindRowStartingWith(*ui->TreeList, QLatin1String(start));
    }
    QString RowHint(const char *start)
    {
        return HintAt(ui->TreeList->viewport(), testing::RowPoint(*ui->TreeList, Row(start)));
    }

    QPoint ItemPoint(int item) const
    {
        return ui->clbItems->visualRect(ui->clbItems->model()->index(item, 0)).center();
    }
    QString ItemHint(int item) { return HintAt(ui->clbItems->viewport(), ItemPoint(item)); }

    static QString Lf(QString hint) { return hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

    // A click as the window system delivers it to the window.
    void ClickRow(const char *start, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Click(ui->TreeList->viewport(), testing::RowPoint(*ui->TreeList, Row(start)), button, modifiers);
    }
    void ClickItem(int item, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Click(ui->clbItems->viewport(), QPoint(60, ItemPoint(item).y()), Qt::LeftButton, modifiers);
    }

    // A right click on a row, and the popup menu answered with `key` once it shows; the
    // popup's items' captions and enabled states as it showed.
    QStringList RightClickAndPress(const char *start, Qt::Key key)
    {
        QStringList items;
        std::function<void()> answer = [&] {
            QWidget *menu = QApplication::activePopupWidget();
            if (!menu) {
                QTimer::singleShot(10, window.get(), answer);
                return;
            }
            for (QAction *item : ui->pmTreeList->actions())
                items << item->text() + (item->isEnabled() ? "" : " (disabled)");
            QTest::keyClick(menu, key);
        };
        QTimer::singleShot(0, window.get(), answer);
        ClickRow(start, Qt::RightButton);
        return items;
    }
};

TEST_F(AccountsWindowTest, ARowsHintIsItsAccountAndTheTreesHintShowsElsewhere)
{
    AddItems(QStringLiteral("SRV01, PC0*, GHOST"));
    Search(true);
    ASSERT_NE(Row("PC01;"), nullptr);

    EXPECT_EQ(RowHint("PC01;"), Pc01Account);
    EXPECT_EQ(RowHint("SRV01;"), Srv01Account);
    // The rows of the provider and the domain have no account: the tree's own hint.
    EXPECT_EQ(RowHint("OFFICE"), Lf(TreeList::HintText()));
    EXPECT_EQ(RowHint("Windows Network"), Lf(TreeList::HintText()));
    const QPoint below(40, ui->TreeList->viewport()->height() - 5);
    EXPECT_EQ(HintAt(ui->TreeList->viewport(), below), Lf(TreeList::HintText()));

    // A comment that looks like markup shows as the text it is.
    const QString pc02 = RowHint("PC02;");
    EXPECT_TRUE(pc02.contains("&lt;i&gt;lab&lt;/i&gt;")) << pc02.toStdString();
    EXPECT_FALSE(pc02.contains("<i>")) << pc02.toStdString();

    // What the rows tell as their tool tips agrees with what showed.
    EXPECT_EQ(Row("PC01;")->data(0, Qt::ToolTipRole).toString(), Pc01Account);
}

TEST_F(AccountsWindowTest, AnItemsHintSaysHowItWasFoundOrWhyNot)
{
    AddItems(QStringLiteral("SRV01, PC0*, GHOST"));
    Search(true);
    EXPECT_EQ(ItemHint(0), "SRV01\nfound: matched 1 row");
    EXPECT_EQ(ItemHint(1), "PC0*\nfound: matched 2 rows");
    EXPECT_EQ(ItemHint(2), "GHOST\nnot found");

    // Quick mode: each item's own lookup, and for GHOST each source's outcome and the
    // conclusion the run's facts support.
    Search(false);
    EXPECT_EQ(ItemHint(2), GhostAccount);
    EXPECT_EQ(ItemHint(0),
              "SRV01\n"
              "not found\n"
              "lookup of SRV01: no answer\n"
              "system resolver: refused in 0 ms");
    // Below the items: the list's own hint.
    EXPECT_EQ(HintAt(ui->clbItems->viewport(), QPoint(40, ui->clbItems->viewport()->height() - 5)),
              Lf(SearchListTexts::ListHint()));
}

TEST_F(AccountsWindowTest, CopyDetailsCopiesTheSelectedRowsAccountsInTheOrderOfSelecting)
{
    AddItems(QStringLiteral("SRV01, PC0*"));
    Search(true);
    ClickRow("PC01;");
    ClickRow("SRV01;", Qt::LeftButton, Qt::ControlModifier);
    const QStringList items = RightClickAndPress("SRV01;", Qt::Key_5);
    EXPECT_EQ(items,
              (QStringList{"&1- copy all selected (2,3,4)", "&2- copy selected comp name(s)", "&3- copy selected ip(s)",
                           "&4- copy selected comment(s)", "&5- copy details"}));
    QString expected = Pc01Account + "\n\n" + Srv01Account;
    expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

    // The other way round, with the domain row (no account) last.
    ClickRow("SRV01;");
    ClickRow("PC01;", Qt::LeftButton, Qt::ControlModifier);
    ClickRow("OFFICE", Qt::LeftButton, Qt::ControlModifier);
    RightClickAndPress("PC01;", Qt::Key_5);
    expected = Srv01Account + "\n\n" + Pc01Account + "\n\nOFFICE (#3)";
    expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_TRUE(feedback->events.isEmpty()) << feedback->events.join(',').toStdString();
}

TEST_F(AccountsWindowTest, NoItemShowsTheAccountOfAnItemRemovedOrMoved)
{
    AddItems(QStringLiteral("PC01, GHOST, SRV01"));
    Search(false);
    ASSERT_EQ(ItemHint(1), GhostAccount);
    const QString pc01Item = ItemHint(0);
    ASSERT_TRUE(pc01Item.startsWith("PC01\nfound\n")) << pc01Item.toStdString();

    // PC01 removed: GHOST moves up and shows its own account.
    ClickItem(0);
    QTest::mouseClick(ui->rxsbSub, Qt::LeftButton);
    ASSERT_EQ(window->Items().ItemText(0), "GHOST");
    EXPECT_EQ(ItemHint(0), GhostAccount);
    EXPECT_TRUE(ItemHint(1).startsWith("SRV01\nnot found\n"));

    // PC01 added again, at the end: a new item, not searched yet.
    AddItems(QStringLiteral("PC01"));
    ASSERT_EQ(window->Items().ItemText(2), "PC01");
    EXPECT_EQ(ItemHint(2), Lf(SearchListTexts::ListHint()));

    // Cleared and added again in the old order: none has an account.
    feedback->confirmAnswer = true;
    QTest::mouseClick(ui->rxsbClrAll, Qt::LeftButton);
    AddItems(QStringLiteral("PC01, GHOST, SRV01"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ItemHint(i), Lf(SearchListTexts::ListHint())) << "item " << i;
}

TEST_F(AccountsWindowTest, ANewRunForgetsTheItemsAccountsOfTheRunBefore)
{
    AddItems(QStringLiteral("PC01, GHOST"));
    Search(false);
    ASSERT_EQ(ItemHint(1), GhostAccount);

    // GHOST unchecked sits the next run out: it keeps no account of the run before.
    const QRect ghost = ui->clbItems->visualRect(ui->clbItems->model()->index(1, 0));
    QTest::mouseClick(ui->clbItems->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(ghost.left() + 8, ghost.center().y()));
    ASSERT_FALSE(window->Items().Checked(1));
    // PC01 answers otherwise this time.
    SourceAccount netbios;
    ASSERT_TRUE(ScriptedResolver::ParseSource(QStringLiteral("netbios answered 9 ms"), netbios));
    resolver->SetSources(QStringLiteral("PC01"), {netbios});
    Search(false);
    EXPECT_EQ(ItemHint(1), Lf(SearchListTexts::ListHint()));
    EXPECT_EQ(ItemHint(0),
              "PC01\n"
              "found\n"
              "lookup of PC01: 10.0.0.3 in 9 ms\n"
              "NetBIOS: answered 10.0.0.3 in 9 ms");
}

TEST_F(AccountsWindowTest, ARowsHintGoesAfterTenSecondsAsEveryHintDoes)
{
    // A long account: left to itself the toolkit would keep it for 10 s and 40 ms for each
    // character over 100, well over the ten seconds and the slack that this test allows.
    std::vector<SourceAccount> sources;
    for (const char *source : {"system (192.168.1.1) silent", "book (Web Services) refused 0 ms", "netbios silent",
                               "llmnr silent", "mdns answered 30 ms from 10.0.0.50"}) {
        sources.emplace_back();
        ASSERT_TRUE(ScriptedResolver::ParseSource(QLatin1String(source), sources.back())) << source;
    }
    resolver->SetSources(QStringLiteral("PC01"), sources);
    AddItems(QStringLiteral("PC01"));
    Search(true);
    QElapsedTimer timer;
    timer.start();
    const QString hint = RowHint("PC01;");
    ASSERT_TRUE(hint.startsWith("PC01;10.0.0.3;alice\n")) << hint.toStdString();
    ASSERT_GT(hint.size(), 300) << "the toolkit's own time, over 18 s, would pass as ten seconds";
    ExpectHintShownForTenSeconds(timer);
}

} // namespace
} // namespace kestrane
