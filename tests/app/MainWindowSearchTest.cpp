// Whole quick searches clicked through the main window, and closing it while a search runs.
#include "MainWindowFixture.h"
#include "tests/support/Patience.h"

#include "app/EndRequests.h"
#include "search/WorkerPool.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <functional>

namespace kestrane {
namespace {

// A quick search over pc01 (resolves), ghost (hangs, then does not resolve) and 10.0.0.9
// (reverse-resolves to a name with a domain suffix), clicked through the window.
class QuickSearchTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        QTest::mouseClick(ui->cbResolveIpAddr, Qt::LeftButton);
        ui->edHostname->setFocus();
        QTest::keyClicks(ui->edHostname, QStringLiteral("pc01, ghost"));
        QTest::keyClick(ui->edHostname, Qt::Key_Return);
        QTest::mouseClick(ui->rbIP, Qt::LeftButton);
        TypeIntoFocus(QStringLiteral("10.0.0.9"));
        QTest::mouseClick(ui->rxsbAdd, Qt::LeftButton);
        ASSERT_EQ(window->Items().ItemCount(), 3);
        resolver->Hang(QStringLiteral("ghost"));
    }

    // Runs `during` once the run waits for the hung lookup, then lets the lookup go on.
    void SearchWhile(const std::function<void()> &during)
    {
        bool ran = false;
        int seen = 0;
        std::function<void()> poll;
        poll = [&] {
            // Every lookup starts with the run; the run gets to ghost once pc01's row is there.
            // Seen on two polls in a row: the first may come in the yield before ghost's turn,
            // the second comes while the run waits for ghost.
            const bool there = resolver->CallLog().contains(QStringLiteral("fwd ghost")) && !RootTexts().isEmpty();
            seen = there ? seen + 1 : 0;
            if (seen >= 2) {
                ran = true;
                during();
                resolver->Release();
            } else {
                QTimer::singleShot(5, window.get(), poll);
            }
        };
        QTimer::singleShot(0, window.get(), poll);
        QTest::mouseClick(ui->bbSearch, Qt::LeftButton);
        EXPECT_TRUE(ran);
    }

    void ExpectFinished() { ExpectEnded({"LAB-PC;10.0.0.9", "PC01;10.0.0.5"}, "found # : 2"); }

    // The run has ended with these rows and found count; ghost was not found, and the
    // window is idle.
    void ExpectEnded(const QStringList &rows, const char *found)
    {
        EXPECT_EQ(RootTexts(), rows);
        EXPECT_EQ(window->Items().KindTag(0), KindHostName);
        EXPECT_EQ(window->Items().KindTag(1), KindHostName | NotFoundMark);
        EXPECT_EQ(window->Items().KindTag(2), KindIPAddress);
        EXPECT_EQ(Panel(3), found);
        EXPECT_EQ(Panel(4), "not found # : 1");
        EXPECT_TRUE(ui->gbSearch->isEnabled());
        EXPECT_TRUE(ui->bbSearch->isEnabled());
        EXPECT_FALSE(ui->bbCancel->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(window->Engine().IsRunning());
    }
};

TEST_F(QuickSearchTest, RunsThroughTheWindowAndEscCancelsIt)
{
    SearchWhile([&] {
        EXPECT_FALSE(ui->gbSearch->isEnabled());
        EXPECT_FALSE(ui->bbSearch->isEnabled());
        EXPECT_TRUE(ui->bbCancel->isEnabled());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_EQ(Panel(3), "found # :");
        EXPECT_EQ(Panel(4), "not found # :");
        EXPECT_EQ(RootTexts(), QStringList{"PC01;10.0.0.5"}) << "quick rows appear as they are found";
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(focus, Qt::Key_Escape, Qt::ControlModifier);
        EXPECT_FALSE(window->Engine().SearchCancelled());
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(window->Engine().SearchCancelled());
    });
    // The hung lookup was given up as if past its deadline; the item after it was not visited
    // (it keeps its tag) and is not counted.
    ExpectEnded({"PC01;10.0.0.5"}, "found # : 1");
    EXPECT_EQ(QApplication::focusWidget(), ui->TreeList);
}

TEST_F(QuickSearchTest, ExitDuringASearchClosesTheWindowWhenTheRunReturns)
{
    SearchWhile([&] {
        QTest::mouseClick(ui->bbExit, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(window->isVisible()) << "the window stays while the run goes on";
        EXPECT_TRUE(window->ClosePending());
        EXPECT_FALSE(window->Engine().SearchCancelled()) << "Exit does not cancel";
    });
    ExpectFinished();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

// A termination signal during a search: the settings are saved at once, the search is
// cancelled, and the window closes as soon as the run returns.
TEST_F(QuickSearchTest, ATerminationSignalCancelsTheSearchAndCloses)
{
    EndRequests ends([this](int) { window->EndOnRequest(); });
    ASSERT_TRUE(ends.Installed());
    QTest::mouseClick(ui->rbName, Qt::LeftButton);
    SearchWhile([&] {
        std::raise(SIGTERM);
        QApplication::processEvents();
        EXPECT_TRUE(window->ClosePending());
        EXPECT_TRUE(window->Engine().SearchCancelled());
        EXPECT_EQ(StoredSetting("rbName_Checked"), "True") << "saved at once";
    });
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(StoredSetting("Visible"), "0");
}

// Exit during a search with a settings folder that cannot be written: one error box at the
// close, one more for the retry as the window goes, and no third when the put-off close
// happens after the run.
TEST_F(QuickSearchTest, AFailedSaveAtAnExitDuringASearchShowsTwoBoxes)
{
    const QString folder = QFileInfo(SettingsPath()).absolutePath();
    QFile blocker(folder); // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SearchWhile([&] {
        QTest::mouseClick(ui->bbExit, Qt::LeftButton);
        EXPECT_EQ(feedback->stopBoxes.size(), 1);
    });
    ExpectFinished();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(feedback->stopBoxes.size(), 1);
    window.reset();
    ASSERT_EQ(feedback->stopBoxes.size(), 2);
    for (const QString &box : feedback->stopBoxes)
        EXPECT_TRUE(box.startsWith("Kestrane v1.2|Failed to save settings to '")) << box.toStdString();
}

TEST_F(QuickSearchTest, AboutDuringASearchHoldsTheRunUntilClosed)
{
    QStringList panelWhileOpen;
    feedback->onInformation = [&] {
        resolver->Release();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        panelWhileOpen << Panel(3);
        EXPECT_TRUE(window->Engine().IsRunning());
    };
    SearchWhile([&] { QTest::mouseClick(ui->bbAbout, Qt::LeftButton); });
    EXPECT_EQ(panelWhileOpen, QStringList{"found # :"});
    ExpectFinished();
}

TEST_F(QuickSearchTest, ALookupPastItsDeadlineCountsAsNotFound)
{
    // The hung lookup is never released: the run gives it up after its deadline.
    window.reset();
    KestraneServices services = testing::WindowServices(resolver, QString(), feedback, SettingsPath());
    services.deadlines.lookupMs = 300;
    window = std::make_unique<TfrmKestrane>(services);
    ui = std::make_unique<testing::WindowControls>(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseClick(ui->rbName, Qt::LeftButton); // the window before was left in IP mode
    QTest::keyClicks(ui->edHostname, QStringLiteral("ghost"));
    QTest::keyClick(ui->edHostname, Qt::Key_Return);
    if (ui->cbResolveIpAddr->isChecked())
        QTest::mouseClick(ui->cbResolveIpAddr, Qt::LeftButton);
    ASSERT_EQ(window->Items().ItemCount(), 1);
    ASSERT_FALSE(ui->cbResolveIpAddr->isChecked());
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(ui->bbSearch, Qt::LeftButton);
    // The hung lookup never returns on its own: a run that waited for it would not end here.
    EXPECT_LT(timer.elapsed(), services.deadlines.lookupMs + test::Slack());
    EXPECT_EQ(Panel(4), "not found # : 1");
    EXPECT_EQ(window->Items().KindTag(0), KindHostName | NotFoundMark);

    // The window goes while the abandoned lookup still blocks its worker; when the lookup
    // returns later, the worker touches nothing of the window.
    EXPECT_GE(services.workers->Busy(), 1);
    window.reset();
    QApplication::processEvents();
    resolver->Release();
    EXPECT_TRUE(services.workers->WaitIdle(5000));
    QApplication::processEvents();
}

TEST_F(MainWindowTest, ClosingTheWindowWithLookupsInFlightEndsCleanly)
{
    // 80 addresses whose reverse lookups never answer by themselves: the run starts 64 at
    // once and gives each up at its deadline.
    window.reset();
    KestraneServices services = testing::WindowServices(resolver, QString(), feedback, SettingsPath());
    services.deadlines.lookupMs = 400;
    window = std::make_unique<TfrmKestrane>(services);
    ui = std::make_unique<testing::WindowControls>(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QStringList addresses;
    for (int i = 0; i < 80; ++i) {
        addresses << QStringLiteral("10.0.3.%1").arg(i);
        resolver->Hang(addresses.back());
    }
    QGuiApplication::clipboard()->setText(addresses.join(QLatin1Char('\n')));
    QTest::mouseClick(ui->rxsbPaste, Qt::LeftButton);
    if (ui->cbResolveIpAddr->isChecked())
        QTest::mouseClick(ui->cbResolveIpAddr, Qt::LeftButton);
    ASSERT_EQ(window->Items().ItemCount(), 80);
    ASSERT_EQ(window->Items().KindTag(79), KindIPAddress);
    ASSERT_FALSE(ui->cbResolveIpAddr->isChecked());

    int inFlightAtExit = 0;
    std::function<void()> poll;
    poll = [&] {
        if (resolver->CallLog().size() >= 64) {
            inFlightAtExit = services.workers->Busy();
            QTest::mouseClick(ui->bbExit, Qt::LeftButton);
        } else {
            QTimer::singleShot(5, window.get(), poll);
        }
    };
    QTimer::singleShot(0, window.get(), poll);
    QTest::mouseClick(ui->bbSearch, Qt::LeftButton);
    EXPECT_GE(inFlightAtExit, 64);
    EXPECT_EQ(Panel(4), "not found # : 80");
    EXPECT_TRUE(window->ClosePending());
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible()) << "the window closed when the run returned";

    // The window goes while the lookups still block their workers; they return later and
    // touch nothing of it.
    EXPECT_GE(services.workers->Busy(), 64);
    window.reset();
    QApplication::processEvents();
    resolver->Release();
    EXPECT_TRUE(services.workers->WaitIdle(5000));
    QApplication::processEvents();
}

} // namespace
} // namespace kestrane
