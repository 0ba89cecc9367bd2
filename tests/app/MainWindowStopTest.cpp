// Cancel, the close and the requests to end, in each phase of a search whose calls are stuck:
// the lookups' calls hang on the pool for good (each holds two of its threads, as a resolver's
// system calls made as jobs of the pool do), a browse call hangs until it hears the Cancel.
// The deadlines lie far beyond the test's bound, so only what the test presses can end the run;
// should it not, the stuck calls are let go at the bound and the run ends late.
#include "MainWindowFixture.h"
#include "tests/support/Patience.h"

#include "app/EndRequests.h"
#include "platform/MemoryBrowser.h"
#include "search/WorkerPool.h"
#include "search/testing/PoolCallResolver.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QSessionManager>
#include <QTimer>
#include <csignal>
#include <functional>

namespace kestrane {
namespace {

struct Phase {
    const char *name;
    bool fullMode;
    QString network;
    QStringList hung;  // names and addresses whose lookups never return
    QStringList items; // pasted into the search list, one item each
    // The run waits in this phase once these calls are in the resolver's and the browser's
    // logs (and, in quick mode, the first row is there).
    QString resolverCall;
    QString browserCall;
    // After Cancel: the results tree and the two counters.
    QString tree;
    QString counters;
};

enum class Press { Exit, CloseBox, Sigterm, Sighup, Sigint, SessionEnd };

struct Action {
    const char *name;
    Press press;
};

class StopDuringASearchTest : public MainWindowTest {
protected:
    // A window whose lookups hang on its own pool and whose close ends a run after a short grace.
    void OpenStuckWindow(const Phase &phase)
    {
        window.reset();
        resolver = ScriptedResolver::FromText(
            QStringLiteral("pc01=10.0.0.5; 10.0.0.9>lab-pc.example.org; SRV01=10.0.0.1; SRV02=10.0.0.2"));
        for (const QString &key : phase.hung)
            resolver->Hang(key);
        services = testing::WindowServices(resolver, phase.network, feedback, SettingsPath());
        services.resolver = std::make_shared<PoolCallResolver>(resolver, services.workers);
        services.deadlines.lookupMs = 3600 * 1000;
        services.deadlines.browseMs = 3600 * 1000;
        services.deadlines.closeGraceMs = 50;
        browser = std::static_pointer_cast<MemoryBrowser>(services.browser);
        window = std::make_unique<TfrmKestrane>(services);
        ui = std::make_unique<testing::WindowControls>(*window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QGuiApplication::clipboard()->setText(phase.items.join(QLatin1Char('\n')));
        QTest::mouseClick(ui->rxsbPaste, Qt::LeftButton);
        if (ui->cbResolveIpAddr->isChecked() != phase.fullMode)
            QTest::mouseClick(ui->cbResolveIpAddr, Qt::LeftButton);
        ASSERT_EQ(window->Items().ItemCount(), phase.items.size());
    }

    // Clicks Search, presses `press` once the run is in `phase`, and returns when the run has.
    void SearchAndPress(const Phase &phase, const std::function<void()> &press)
    {
        QElapsedTimer clock;
        clock.start();
        int seen = 0;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const bool there = (phase.resolverCall.isEmpty() || resolver->CallLog().contains(phase.resolverCall))
                && (phase.browserCall.isEmpty() || browser->CallLog().contains(phase.browserCall))
                && (phase.fullMode || !RootTexts().isEmpty());
            // Seen on two polls in a row: the first may come in the yield before the call's
            // turn, the second comes while the run waits for it.
            seen = there ? seen + 1 : 0;
            if (!pressed && seen >= 2) {
                pressed = true;
                press();
            }
            if (!letGo && clock.elapsed() > test::Bound(20000)) {
                letGo = true;
                resolver->Release();
                browser->ReleaseHangs();
            }
        });
        poll.start();
        QTest::mouseClick(ui->bbSearch, Qt::LeftButton);
        poll.stop();
        EXPECT_TRUE(pressed);
        EXPECT_FALSE(letGo) << "the run waited for its stuck calls";
        EXPECT_FALSE(window->Engine().IsRunning());
    }

    // The whole results tree, one row per line, indented by two blanks per level.
    QString Tree() const
    {
        QString out;
        std::function<void(const QTreeWidgetItem *, int)> add = [&](const QTreeWidgetItem *item, int depth) {
            out += QString(depth * 2, QLatin1Char(' ')) + TreeList::RowText(item) + QLatin1Char('\n');
            for (int i = 0; i < item->childCount(); ++i)
                add(item->child(i), depth + 1);
        };
        for (int i = 0; i < ui->TreeList->topLevelItemCount(); ++i)
            add(ui->TreeList->topLevelItem(i), 0);
        return out;
    }

    void TearDown() override
    {
        resolver->Release();
        if (browser)
            browser->ReleaseHangs();
        MainWindowTest::TearDown();
        // The calls given up return and leave the pool.
        if (services.workers) {
            EXPECT_TRUE(services.workers->WaitIdle(test::Bound(10000)));
        }
    }

    KestraneServices services;
    std::shared_ptr<MemoryBrowser> browser;
    bool pressed = false;
    bool letGo = false;
};

std::vector<Phase> Phases()
{
    const QString office = QStringLiteral("P\n  D\n    \\\\SRV01\n    \\\\SRV02\n");
    // clang-format off
    return {
        {"quick: a lookup", false, {}, {"ghost"}, {"pc01", "ghost", "10.0.0.9"}, "fwd ghost", {},
         "PC01;10.0.0.5\n", "found # : 1|not found # : 1"},
        {"walk: a domain's open", true, "P\n  D [hang]\n    \\\\SRV01\n", {}, {"*"}, {}, "open D",
         "P (#1)\n  D\n", "found # : 2|not found # : 0"},
        {"walk: a domain's read", true, "P\n  D [hang-read]\n    \\\\SRV01\n", {}, {"*"}, {}, "open D",
         "P (#1)\n  D\n", "found # : 2|not found # : 0"},
        {"walk: an address's lookup", true, "P\n  D [hang]\n    \\\\SRV01\n", {"10.0.0.9"}, {"10.0.0.9", "*"},
         "rev 10.0.0.9", "open D",
         "P (#1)\n  D\n", "found # : 2|not found # : 1"},
        {"matching: a match's lookup", true, office, {"SRV02"}, {"*srv02"}, "fwd SRV02", {},
         "P (#1)\n  D (#1)\n    SRV02;;\n", "found # : 1|not found # : 0"},
    };
    // clang-format on
}

// Cancel, in each phase: the window is idle at once, with the rows, marks and counters of a
// run cut there, and a new run can start.
TEST_F(StopDuringASearchTest, CancelInEachPhaseLeavesAnIdleWindow)
{
    for (const Phase &phase : Phases()) {
        SCOPED_TRACE(phase.name);
        pressed = letGo = false;
        OpenStuckWindow(phase);
        SearchAndPress(phase, [&] { QTest::mouseClick(ui->bbCancel, Qt::LeftButton); });
        EXPECT_EQ(Tree(), phase.tree);
        EXPECT_EQ(Panel(3) + QLatin1Char('|') + Panel(4), phase.counters);
        EXPECT_TRUE(window->Engine().SearchCancelled());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(ui->gbSearch->isEnabled());
        EXPECT_TRUE(ui->bbSearch->isEnabled());
        EXPECT_FALSE(ui->bbCancel->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), ui->TreeList);
        resolver->Release();
        browser->ReleaseHangs();
    }
}

// Exit, the window's close, the termination signals and the session's end, in each phase:
// the settings are saved, and the window goes without waiting for the stuck calls.
TEST_F(StopDuringASearchTest, CloseAndEndRequestsInEachPhaseCloseTheWindowAndSave)
{
    const Action actions[] = {
        {"Exit", Press::Exit},     {"the close box", Press::CloseBox}, {"SIGTERM", Press::Sigterm},
        {"SIGHUP", Press::Sighup}, {"SIGINT", Press::Sigint},          {"session manager", Press::SessionEnd},
    };
    for (const Phase &phase : Phases()) {
        for (const Action &action : actions) {
            SCOPED_TRACE(std::string(phase.name) + ", " + action.name);
            pressed = letGo = false;
            QFile::remove(SettingsPath());
            OpenStuckWindow(phase);
            EndRequests ends([this](int) { window->EndOnRequest(); });
            ASSERT_TRUE(ends.Installed());
            SearchAndPress(phase, [&] {
                switch (action.press) {
                case Press::Exit:
                    QTest::mouseClick(ui->bbExit, Qt::LeftButton);
                    break;
                case Press::CloseBox:
                    window->close();
                    break;
                case Press::Sigterm:
                    std::raise(SIGTERM);
                    break;
                case Press::Sighup:
                    std::raise(SIGHUP);
                    break;
                case Press::Sigint:
                    std::raise(SIGINT);
                    break;
                case Press::SessionEnd: {
                    auto *session = qApp->findChild<QSessionManager *>();
                    ASSERT_NE(session, nullptr);
                    emit qApp->commitDataRequest(*session);
                    break;
                }
                }
            });
            EXPECT_TRUE(window->ClosePending());
            EXPECT_TRUE(test::WaitUntil([&] { return !window->isVisible(); }));
            EXPECT_EQ(StoredSetting("Visible"), "0") << "saved by the close";
            EXPECT_EQ(StoredSetting("cbResolveIpAddr_Checked"), phase.fullMode ? "True" : "False");
            resolver->Release();
            browser->ReleaseHangs();
        }
    }
}

} // namespace
} // namespace kestrane
