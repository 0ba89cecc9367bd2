// The results tree and the stored settings through the real main window: a full search ends
// sorted, header clicks, copying, opening folders, and the window's state surviving a restart.
#include "WindowControls.h"
#include "WindowServices.h"
#include "tests/support/TreeListFixtures.h"

#include "app/FormStorage.h"
#include "app/UnitMain.h"
#include "ipaddredit/UEditIPAddr.h"
#include "platform/MemoryBrowser.h"
#include "platform/ScriptedResolver.h"
#include "platform/desktop/SettingsFile.h"
#include "searchlist/SearchList.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace kestrane {
namespace {

const char *const ResultsNetwork = R"(Windows Network (SMB)
  WORKGROUP | office
    \\PC02 | print server
    \\PC10 | reached by vpn
    \\PC01 | file server
  OFFICE
    \\PC03
)";

class ResultsWindowTest : public ::testing::Test {
protected:
    std::unique_ptr<TfrmKestrane> MakeWindow()
    {
        resolver =
            ScriptedResolver::FromText(QStringLiteral("pc01=10.0.0.10\npc02=10.0.0.9\npc03=10.1.0.1\npc10=10.0.0.2"));
        auto window = std::make_unique<TfrmKestrane>(
            testing::WindowServices(resolver, QString::fromLatin1(ResultsNetwork), feedback, ConfigPath(), opener));
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    void TearDown() override
    {
        if (resolver)
            resolver->Release();
    }
    static testing::WindowControls Ui(const TfrmKestrane &window) { return testing::WindowControls(window); }

    // A full search for PC* over the whole network, typed and clicked.
    void FullSearch(TfrmKestrane &window)
    {
        const testing::WindowControls ui = Ui(window);
        QTest::keyClick(ui.edFilterDomain, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ui.edFilterDomain, Qt::Key_Delete);
        QTest::keyClicks(ui.edHostname, QStringLiteral("PC*"));
        QTest::keyClick(ui.edHostname, Qt::Key_Return);
        ASSERT_TRUE(ui.edFilterDomain->text().isEmpty());
        ASSERT_TRUE(ui.cbResolveIpAddr->isChecked());
        ASSERT_TRUE(ui.bbSearch->isEnabled());
        QTest::mouseClick(ui.bbSearch, Qt::LeftButton);
        ASSERT_TRUE(ui.gbSearch->isEnabled());
    }

    // A click as the window system delivers it, on the row or at a point of the tree's rows area.
    static void Click(TfrmKestrane &window, QPoint inRows, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = {})
    {
        const TreeList &tree = *Ui(window).TreeList;
        QTest::mouseClick(window.windowHandle(), button, modifiers, tree.viewport()->mapTo(&window, inRows));
    }
    static void Click(TfrmKestrane &window, QTreeWidgetItem *item, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = {})
    {
        Click(window, testing::RowPoint(*Ui(window).TreeList, item), button, modifiers);
    }

    // A right click that opens the popup menu, which is answered with `key` once it shows.
    struct Popup {
        bool shown = false;
        QStringList selected;     // the selection list when it showed
        QList<bool> itemsEnabled; // its four items
    };
    template<class Where>
    static Popup RightClickAndPress(TfrmKestrane &window, Where where, Qt::Key key)
    {
        Popup popup;
        const testing::WindowControls ui = Ui(window);
        std::function<void()> answer = [&] {
            QWidget *menu = QApplication::activePopupWidget();
            if (!menu) {
                QTimer::singleShot(10, &window, answer);
                return;
            }
            popup.shown = menu == ui.pmTreeList;
            popup.selected = ui.TreeList->SelectionTexts();
            for (QAction *item : {ui.miCopyAll, ui.miCopyCompNames, ui.miCopyIPs, ui.miCopyComments})
                popup.itemsEnabled << item->isEnabled();
            QTest::keyClick(menu, key);
        };
        QTimer::singleShot(0, &window, answer);
        Click(window, where, Qt::RightButton);
        EXPECT_TRUE(popup.shown);
        return popup;
    }
    // A point of the tree's rows area below its last row.
    static QPoint BelowTheRows(const TfrmKestrane &window)
    {
        const QWidget *viewport = Ui(window).TreeList->viewport();
        return {40, viewport->height() - 5};
    }
    QStringList Names(const TreeList &tree)
    {
        QStringList names;
        for (const QString &line : testing::Outline(tree))
            names << line.section(';', 0, 0);
        return names;
    }
    // The windows' settings file, in a folder of the test's own that does not exist yet.
    QString ConfigPath() const { return SettingsFile::PathIn(settingsDir.path()); }

    QTemporaryDir settingsDir;

    std::shared_ptr<ScriptedResolver> resolver;
    std::shared_ptr<testing::RecordingFeedback> feedback = std::make_shared<testing::RecordingFeedback>();
    std::shared_ptr<FakeFolderOpener> opener = std::make_shared<FakeFolderOpener>();
};

TEST_F(ResultsWindowTest, SearchEndsSortedAndHeaderClicksResort)
{
    auto window = MakeWindow();
    FullSearch(*window);
    TreeList &tree = *Ui(*window).TreeList;
    const QStringList ascending = {"Windows Network (SMB) (#2)",
                                   "  OFFICE (#1)",
                                   "    PC03",
                                   "  WORKGROUP (#3)",
                                   "    PC01",
                                   "    PC02",
                                   "    PC10"};
    EXPECT_EQ(Names(tree), ascending);
    EXPECT_EQ(tree.Header()->ImageIndexOf(0), 0);

    // A press on the Hostname header: descending, the up arrow.
    QHeaderView *header = tree.header();
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
    EXPECT_FALSE(window->FSortAscending());
    EXPECT_EQ(Names(tree),
              (QStringList{"Windows Network (SMB) (#2)", "  WORKGROUP (#3)", "    PC10", "    PC02", "    PC01",
                           "  OFFICE (#1)", "    PC03"}));
    EXPECT_EQ(tree.Header()->ImageIndexOf(0), 1);

    // The IP header sorts by address text; header clicks wait while the search group is off.
    const QPoint ipHeader(header->sectionViewportPosition(1) + 20, 8);
    Ui(*window).gbSearch->setEnabled(false);
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, ipHeader);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, ipHeader);
    EXPECT_EQ(window->FSortColumn(), 0);
    Ui(*window).gbSearch->setEnabled(true);
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, ipHeader);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, ipHeader);
    EXPECT_EQ(window->FSortColumn(), 1);
    EXPECT_EQ(Names(tree),
              (QStringList{"Windows Network (SMB) (#2)", "  OFFICE (#1)", "    PC03", "  WORKGROUP (#3)", "    PC01",
                           "    PC10", "    PC02"}))
        << "10.0.0.10 < 10.0.0.2 < 10.0.0.9 as text";
    EXPECT_EQ(tree.Header()->ImageIndexOf(0), -1);
    EXPECT_EQ(tree.Header()->ImageIndexOf(1), 0);

    // The next search ends sorted by host name ascending again.
    QTest::mouseClick(Ui(*window).bbSearch, Qt::LeftButton);
    EXPECT_EQ(Names(tree), ascending);
    EXPECT_EQ(window->FSortColumn(), 0);
    EXPECT_TRUE(window->FSortAscending());
}

TEST_F(ResultsWindowTest, CopyPopupAndOpenThroughTheWindow)
{
    auto window = MakeWindow();
    TreeList &tree = *Ui(*window).TreeList;
    // The popup's items are enabled exactly when the tree holds a row, selected or not.
    EXPECT_EQ(RightClickAndPress(*window, BelowTheRows(*window), Qt::Key_Escape).itemsEnabled,
              (QList<bool>{false, false, false, false}));
    FullSearch(*window);
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_Escape);
    const Popup unselected = RightClickAndPress(*window, BelowTheRows(*window), Qt::Key_Escape);
    EXPECT_TRUE(unselected.selected.isEmpty());
    EXPECT_EQ(unselected.itemsEnabled, (QList<bool>{true, true, true, true}));

    auto row = [&](const char *name) { return testing::FindRowStartingWith(tree, QLatin1String(name)); };
    Click(*window, row("WORKGROUP"));
    Click(*window, row("PC02;"), Qt::LeftButton, Qt::ControlModifier);
    Click(*window, row("PC01;"), Qt::LeftButton, Qt::ControlModifier);
    RightClickAndPress(*window, row("PC01;"), Qt::Key_2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("WORKGROUP (#3)\r\nPC02\r\nPC01"));
    RightClickAndPress(*window, row("PC01;"), Qt::Key_4);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("WORKGROUP (#3)\r\nprint server\r\nfile server"));

    // Opening: the last selected first; the domain row and the "reached" row are skipped.
    opener->failing = {"PC02"};
    feedback->events.clear();
    Click(*window, row("PC10;"), Qt::LeftButton, Qt::ControlModifier);
    // Ctrl+double-click on a selected row: the first press takes it out of the selection, the
    // second puts it back, first; then the selection opens.
    testing::DoubleClickRow(tree, row("PC01;"), Qt::ControlModifier);
    EXPECT_EQ(opener->requests, (QStringList{"PC01", "PC02"}));
    EXPECT_EQ(feedback->events, (QStringList{"error-beep", "failures"}));
    EXPECT_EQ(feedback->failureTexts.value(0),
              "Network folder(s) couldn't opened!\n" + TreeList::RowText(row("PC02;")));
}

// Clicks through the window system, so that a right press opens the popup menu as it does for
// a user; the menu is answered with a key once it shows.
TEST_F(ResultsWindowTest, RightClickAndCtrlCCopyTheRowsPointedAt)
{
    auto window = MakeWindow();
    FullSearch(*window);
    TreeList &tree = *Ui(*window).TreeList;
    auto row = [&](const char *name) { return testing::FindRowStartingWith(tree, QLatin1String(name)); };
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString pc01 = TreeList::RowText(row("PC01;"));
    const QString pc02 = TreeList::RowText(row("PC02;"));
    auto tabbed = [](QString text) { return text.replace(QLatin1Char(';'), QLatin1Char('\t')); };

    // A row outside the selection: it alone is copied.
    Click(*window, row("PC01;"));
    EXPECT_EQ(RightClickAndPress(*window, row("PC02;"), Qt::Key_1).selected, QStringList{pc02});
    EXPECT_EQ(clipboard->text(), tabbed(pc02));

    // A row inside the selection: the selection stays.
    Click(*window, row("PC01;"), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(RightClickAndPress(*window, row("PC02;"), Qt::Key_2).selected, (QStringList{pc01, pc02}));
    EXPECT_EQ(clipboard->text(), "PC02\r\nPC01");

    // Ctrl+C copies the selected rows as the menu's first item does, never the current row alone.
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), tabbed(pc02) + "\r\n" + tabbed(pc01));
}

TEST_F(ResultsWindowTest, IpModeWithRangeSurvivesARestart)
{
    {
        auto window = MakeWindow();
        QTest::mouseClick(Ui(*window).rbIP, Qt::LeftButton);
        QTest::mouseClick(Ui(*window).cbIpRange, Qt::LeftButton);
        QTest::keyClick(Ui(*window).edFilterDomain, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Ui(*window).edFilterDomain, QStringLiteral("  LAB  "));
        window->setGeometry(40, 50, 700, 420);
        window->close();
    }
    auto window = MakeWindow();
    EXPECT_TRUE(Ui(*window).rbIP->isChecked());
    EXPECT_FALSE(Ui(*window).edHostname->isEnabled());
    EXPECT_TRUE(Ui(*window).cbIpRange->isEnabled());
    EXPECT_TRUE(Ui(*window).cbIpRange->isChecked());
    EXPECT_TRUE(Ui(*window).IPEdit1->Enabled());
    EXPECT_TRUE(Ui(*window).IPEdit2->Enabled());
    EXPECT_EQ(Ui(*window).edFilterDomain->text(), QStringLiteral("LAB"));
    EXPECT_TRUE(window->FormStorage1().PlacementApplied());
    EXPECT_EQ(window->geometry(), QRect(40, 50, 700, 420));
    QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && (focus == Ui(*window).IPEdit1 || Ui(*window).IPEdit1->isAncestorOf(focus)));
}

TEST_F(ResultsWindowTest, NameModeWithRangeAndFullSearchOffSurviveARestart)
{
    {
        auto window = MakeWindow();
        QTest::mouseClick(Ui(*window).rbIP, Qt::LeftButton);
        QTest::mouseClick(Ui(*window).cbIpRange, Qt::LeftButton);
        QTest::mouseClick(Ui(*window).rbName, Qt::LeftButton);
        QTest::mouseClick(Ui(*window).cbResolveIpAddr, Qt::LeftButton);
        window->close();
    }
    auto window = MakeWindow();
    EXPECT_TRUE(Ui(*window).rbName->isChecked());
    EXPECT_TRUE(Ui(*window).edHostname->isEnabled());
    EXPECT_TRUE(Ui(*window).cbIpRange->isChecked());
    EXPECT_FALSE(Ui(*window).cbIpRange->isEnabled());
    EXPECT_FALSE(Ui(*window).IPEdit1->Enabled());
    EXPECT_FALSE(Ui(*window).IPEdit2->Enabled());
    EXPECT_FALSE(Ui(*window).cbResolveIpAddr->isChecked());
    EXPECT_FALSE(Ui(*window).edFilterDomain->isEnabled());
}

TEST_F(ResultsWindowTest, MinimisedCloseStartsMinimised)
{
    {
        auto window = MakeWindow();
        window->setWindowState(Qt::WindowMinimized);
        window->close();
    }
    SettingsFile file(ConfigPath());
    file.Load();
    EXPECT_EQ(file.Value("TfrmKestrane", "ShowCmd"), std::optional<QString>("2"));
    auto window = MakeWindow();
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(ResultsWindowTest, FailedSaveShowsTheErrorBoxAndIsRetriedAtDestruction)
{
    const QString folder = QFileInfo(ConfigPath()).absolutePath();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile blocker(folder); // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        auto window = MakeWindow();
        window->close();
        ASSERT_EQ(feedback->stopBoxes.size(), 1);
        EXPECT_TRUE(feedback->stopBoxes.at(0).startsWith("Kestrane v1.2|Failed to save settings to '"))
            << feedback->stopBoxes.at(0).toStdString();
    }
    EXPECT_EQ(feedback->stopBoxes.size(), 2);
}

// A settings file that cannot be read: the error box, the window in its start state, and
// nothing written over the file at close (it still holds this section and others).
TEST_F(ResultsWindowTest, AnUnreadableSettingsFileIsReportedAndNeverWrittenOver)
{
    QDir().mkpath(QFileInfo(ConfigPath()).absolutePath());
    const QByteArray stored = "[TfrmKestrane]\nrbIP_Checked=True\nedFilterDomain_Text=LAB\nNormPos=40,50,740,470\n"
                              "; "
        + QByteArray(1024 * 1024, '-') + "\n[Other]\nkeep=1\n";
    {
        QFile file(ConfigPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    {
        auto window = MakeWindow();
        ASSERT_EQ(feedback->stopBoxes.size(), 1);
        EXPECT_TRUE(feedback->stopBoxes.at(0).startsWith("Kestrane v1.2|Failed to read settings from '" + ConfigPath()))
            << feedback->stopBoxes.at(0).toStdString();
        EXPECT_TRUE(Ui(*window).rbName->isChecked());
        EXPECT_TRUE(Ui(*window).edFilterDomain->text().isEmpty());
        EXPECT_FALSE(window->FormStorage1().PlacementApplied());
        QTest::mouseClick(Ui(*window).rbIP, Qt::LeftButton);
        QTest::mouseClick(Ui(*window).bbExit, Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
    }
    EXPECT_EQ(feedback->stopBoxes.size(), 1) << "closing neither saved nor failed";
    QFile file(ConfigPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == stored) << "the file was written over";
}

TEST_F(ResultsWindowTest, AWindowNeverShownStoresNothing)
{
    {
        TfrmKestrane window(
            testing::WindowServices(ScriptedResolver::FromText(QString()), QString(), feedback, ConfigPath()));
    }
    EXPECT_FALSE(QFile::exists(ConfigPath()));
}

} // namespace
} // namespace kestrane
