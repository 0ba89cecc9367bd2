// The SMB provider against real Samba servers (tests/net/samba-testnet.sh): TESTGRP with
// KFILE ("file server", master browser) and KPRINT ("print server"), OTHERGRP with KOTHER
// ("other server", master browser), and SILENTGRP, whose master KGONE has gone away but is
// still in the others' browse lists.
#include "tests/support/ClientNamespace.h"
#include "tests/support/Patience.h"

#include "platform/SystemResolver.h"
#include "platform/ProviderBrowser.h"
#include "platform/smb/SmbProvider.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <future>
#include <map>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SambaNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testnet::InNamespace(testnet::ClientNamespace))
            << "run as root with the test network up: tests/net/samba-testnet.sh up";
    }
};

// Makes SILENTGRP's master address drop every packet of the client while it lives.
class Silence {
public:
    Silence() : m_on(testnet::RunNetworkScript({QStringLiteral("silence"), QStringLiteral("on")})) {}
    ~Silence() { testnet::RunNetworkScript({QStringLiteral("silence"), QStringLiteral("off")}); }
    Silence(const Silence &) = delete;
    Silence &operator=(const Silence &) = delete;
    bool On() const { return m_on; }

private:
    bool m_on;
};

NetResource Domain(const QString &name)
{
    NetResource r;
    r.remoteName = name;
    r.level = 1;
    return r;
}

std::map<QString, QString> ByName(const ProviderListing &l)
{
    std::map<QString, QString> m;
    for (const NetResource &r : l.records)
        m[r.remoteName] = r.comment;
    return m;
}

TEST_F(SambaNet, ListsTheWorkgroupsWithTheirMastersAndTheirServers)
{
    auto smb = MakeSmbProvider();
    const ProviderListing groups = smb->ListDomains(nullptr);
    ASSERT_TRUE(groups.ok);
    EXPECT_EQ(ByName(groups),
              (std::map<QString, QString>{{"TESTGRP", "KFILE"}, {"OTHERGRP", "KOTHER"}, {"SILENTGRP", "KGONE"}}));

    const ProviderListing test = smb->ListComputers(Domain("TESTGRP"), nullptr);
    ASSERT_TRUE(test.ok);
    EXPECT_EQ(ByName(test), (std::map<QString, QString>{{"\\\\KFILE", "file server"}, {"\\\\KPRINT", "print server"}}));
    const ProviderListing other = smb->ListComputers(Domain("OTHERGRP"), nullptr);
    ASSERT_TRUE(other.ok);
    EXPECT_EQ(ByName(other), (std::map<QString, QString>{{"\\\\KOTHER", "other server"}}));
}

TEST_F(SambaNet, UnknownGoneAndForgedWorkgroupsAreUnreachableQuickly)
{
    auto smb = MakeSmbProvider();
    // Sent unencoded, the forged names would log on to OTHERGRP's master as a user, or
    // open a share.
    for (const char *name : {"NOSUCHGRP", "SILENTGRP", "guest@OTHERGRP", "OTHERGRP/public", "OTHERGRP?debug=10"}) {
        const auto start = Clock::now();
        const ProviderListing l = smb->ListComputers(Domain(QString::fromLatin1(name)), nullptr);
        EXPECT_FALSE(l.ok) << name;
        EXPECT_TRUE(l.records.empty()) << name;
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(test::Bound(5000))) << name;
    }
}

TEST_F(SambaNet, ALanWithoutServersIsAnEmptyNeighbourhoodQuickly)
{
    auto smb = MakeSmbProvider();
    auto result =
        std::async(std::launch::async, [&] {
            if (!testnet::EnterNamespace(testnet::LoneNamespace))
                return std::make_pair(false, ProviderListing{});
            const auto start = Clock::now();
            ProviderListing l = smb->ListDomains(nullptr);
            return std::make_pair(Clock::now() - start < std::chrono::milliseconds(test::Bound(3000)), std::move(l));
        }).get();
    EXPECT_TRUE(result.first) << "entering the lone namespace failed, or the browse took far too long";
    EXPECT_TRUE(result.second.ok);
    EXPECT_TRUE(result.second.records.empty());
}

TEST_F(SambaNet, CancelEndsARequestStuckOnASilentMaster)
{
    Silence silence;
    ASSERT_TRUE(silence.On());
    auto smb = MakeSmbProvider();
    std::atomic<bool> cancel{false};
    auto stuck = std::async(std::launch::async, [&] { return smb->ListComputers(Domain("SILENTGRP"), &cancel); });
    // The silent master holds the request ...
    EXPECT_EQ(stuck.wait_for(2s), std::future_status::timeout);
    // ... while another workgroup is listed meanwhile, in full.
    const ProviderListing test = smb->ListComputers(Domain("TESTGRP"), nullptr);
    EXPECT_TRUE(test.ok);
    EXPECT_EQ(test.records.size(), 2u);
    cancel = true;
    ASSERT_EQ(stuck.wait_for(std::chrono::milliseconds(test::Bound(10000))), std::future_status::ready);
    EXPECT_FALSE(stuck.get().ok);
}

// ---- Whole searches through the engine

// The in-memory window, but its yields and waits run the Qt event loop of this thread, as
// the real window's do: a timer here shows whether the window keeps responding.
class EventLoopWindow : public InMemorySearchWindow {
public:
    void Yield() override
    {
        InMemorySearchWindow::Yield();
        QCoreApplication::processEvents();
    }
    void WaitForEvents(int maxMs) override
    {
        const QDeadlineTimer deadline(maxMs);
        while (!m_woken.exchange(false) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    void WakeUp() override
    {
        InMemorySearchWindow::WakeUp();
        m_woken = true;
        if (auto *d = QAbstractEventDispatcher::instance(m_thread))
            d->wakeUp();
    }

private:
    std::atomic<bool> m_woken{false};
    QThread *m_thread = QThread::currentThread();
};

// Counts the ticks of a 20 ms timer on the window's thread and the longest gap between two.
class Heartbeat {
public:
    Heartbeat()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longestGapMs = std::max(m_longestGapMs, now - m_last);
            m_last = now;
            ++m_ticks;
        });
        m_timer.start(20);
    }
    int Ticks() const { return m_ticks; }
    qint64 longestGapMs() const { return std::max(m_longestGapMs, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestGapMs = 0;
    int m_ticks = 0;
};

// Runs the given provider's calls in another network namespace (for the calling thread and
// the helper it starts), then returns to the client's.
class InNamespaceProvider : public NetworkProvider {
public:
    InNamespaceProvider(std::shared_ptr<NetworkProvider> inner, const char *ns) : m_inner(std::move(inner)), m_ns(ns) {}
    QString Name() const override { return m_inner->Name(); }
    ProviderListing ListDomains(const std::atomic<bool> *cancel) override
    {
        return Inside([&] { return m_inner->ListDomains(cancel); });
    }
    ProviderListing ListComputers(const NetResource &domain, const std::atomic<bool> *cancel) override
    {
        return Inside([&] { return m_inner->ListComputers(domain, cancel); });
    }

private:
    template<class F>
    ProviderListing Inside(F f)
    {
        if (!testnet::EnterNamespace(m_ns))
            return {};
        ProviderListing l = f();
        testnet::EnterNamespace(testnet::ClientNamespace);
        return l;
    }
    std::shared_ptr<NetworkProvider> m_inner;
    const char *m_ns;
};

struct FullSearch {
    SearchList list;
    EventLoopWindow window;
    SearchEngine engine;
    double seconds = 0;

    explicit FullSearch(std::shared_ptr<NetworkProvider> provider, SearchDeadlines deadlines = {})
        : engine(list, window, std::make_shared<SystemResolver>(),
                 std::make_shared<ProviderBrowser>(std::vector<std::shared_ptr<NetworkProvider>>{std::move(provider)}),
                 deadlines, {}, WorkerPool::Create())
    {
    }
    void Run(const QStringList &hostItems, const QString &filter = {})
    {
        for (const QString &item : hostItems)
            list.AddItem(item, KindHostName, true);
        SearchRequest request;
        request.fullMode = true;
        request.domainFilterText = filter;
        QElapsedTimer t;
        t.start();
        engine.Search(request);
        seconds = double(t.elapsed()) / 1000.0;
    }
    QStringList Rows() const { return window.Dump().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QString Counters() const { return window.StatusPanel(3) + QLatin1Char('|') + window.StatusPanel(4); }
};

const QString Provider = QStringLiteral("Windows Network (SMB)");

TEST_F(SambaNet, FullSearchFindsEveryServerByCommentWithItsAddress)
{
    FullSearch s(MakeSmbProvider());
    s.Run({QStringLiteral("*SERVER*")});
    const QStringList rows = s.Rows();
    ASSERT_EQ(rows.size(), 7) << s.window.Dump().toStdString();
    EXPECT_EQ(rows[0], Provider + " (#3)");
    for (const char *row :
         {"  TESTGRP (#2)", "    KFILE;10.213.7.11;file server", "    KPRINT;10.213.7.12;print server",
          "  OTHERGRP (#1)", "    KOTHER;10.213.7.21;other server", "  SILENTGRP"})
        EXPECT_TRUE(rows.contains(QString::fromLatin1(row))) << row << "\n" << s.window.Dump().toStdString();
    // Each server sits under its own workgroup.
    EXPECT_EQ(rows.indexOf("    KOTHER;10.213.7.21;other server"), rows.indexOf("  OTHERGRP (#1)") + 1);
    EXPECT_EQ(s.Counters(), "found # : 3|not found # : 0");
}

TEST_F(SambaNet, DomainFilterOfOneWorkgroupHidesTheOther)
{
    FullSearch s(MakeSmbProvider());
    s.Run({QStringLiteral("*SERVER*"), QStringLiteral("KOTHER")}, QStringLiteral("testgrp"));
    EXPECT_EQ(s.Rows(),
              (QStringList{Provider + " (#1)", "  TESTGRP (#2)", "    KFILE;10.213.7.11;file server",
                           "    KPRINT;10.213.7.12;print server"}))
        << s.window.Dump().toStdString();
    EXPECT_EQ(s.Counters(), "found # : 2|not found # : 1");
}

TEST_F(SambaNet, FullSearchOnALanWithoutServersIsEmptyAndQuick)
{
    FullSearch s(std::make_shared<InNamespaceProvider>(MakeSmbProvider(), testnet::LoneNamespace));
    s.Run({QStringLiteral("*")});
    // The provider itself matches "*" (its comment is empty) but nothing lies below it.
    EXPECT_EQ(s.Rows(), QStringList{Provider});
    EXPECT_LT(s.seconds, test::Bound(3000) / 1000.0);
}

TEST_F(SambaNet, SilentMasterIsUnreachableWithinTheDeadlineWhileTheWindowResponds)
{
    Silence silence;
    ASSERT_TRUE(silence.On());
    SearchDeadlines deadlines;
    deadlines.browseMs = 2000;
    FullSearch s(MakeSmbProvider(), deadlines);
    Heartbeat heartbeat;
    s.Run({QStringLiteral("*SERVER*"), QStringLiteral("*REACHED*")});

    const QStringList rows = s.Rows();
    // SILENTGRP could not be opened: no computers below it, and its comment is the one the
    // second item matched. The walk went on with the other workgroups.
    EXPECT_TRUE(rows.contains("  SILENTGRP")) << s.window.Dump().toStdString();
    EXPECT_TRUE(rows.contains("  TESTGRP (#2)")) << s.window.Dump().toStdString();
    EXPECT_TRUE(rows.contains("  OTHERGRP (#1)")) << s.window.Dump().toStdString();
    EXPECT_EQ(s.Counters(), "found # : 4|not found # : 0");
    // One deadline, plus the rest of the walk; the library alone would wait far longer.
    EXPECT_GE(s.seconds, 2.0);
    EXPECT_LT(s.seconds, 2.0 + test::Slack() / 1000.0);
    std::cout << "silent workgroup: search took " << s.seconds << " s with a 2 s deadline; window timer "
              << heartbeat.Ticks() << " ticks, longest gap " << heartbeat.longestGapMs() << " ms\n";
    EXPECT_GE(heartbeat.Ticks(), int(s.seconds * 1000 / 20 / 2));
    EXPECT_LT(heartbeat.longestGapMs(), deadlines.browseMs / 2) << "the window waited with the search";
}

} // namespace
} // namespace kestrane
