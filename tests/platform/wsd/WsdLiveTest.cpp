// The provider against real wsdd hosts and a hostile responder, inside the namespaces that
// tests/net/wsd/wsd-testnet.sh makes (run through its run-tests command; see CMakeLists.txt).
// Refuses to run anywhere else: a Probe must never reach the machine's own network.
#include "platform/DiscoveredAddressBook.h"
#include "platform/ProviderBrowser.h"
#include "platform/ScriptedResolver.h"
#include "platform/SystemResolver.h"
#include "platform/lan/LanResolver.h"
#include "platform/smb/SmbProvider.h"
#include "platform/wsd/WsdDiscovery.h"
#include "platform/wsd/WsdProvider.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"
#include "tests/support/Patience.h"
#include "tests/support/WsdTestLan.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

using namespace kestrane;

namespace {

// Options for the test network: the hostile responder holds one metadata reply open forever,
// so each fetch is cut at 1 s to keep the rounds short.
// The slow responder's reply never ends, so it stays out whatever the fetch timeout; the
// timeouts only need to leave the good hosts, busy as the machine may be, time to answer.
WsdOptions TestOptions()
{
    WsdOptions options;
    options.getTimeoutMs = test::Bound(3000);
    options.overallMs = test::Bound(6000);
    return options;
}

QStringList Names(const ProviderListing &listing)
{
    QStringList names;
    for (const NetResource &r : listing.records) {
        names.append(r.remoteName);
        EXPECT_TRUE(r.comment.isEmpty()) << r.remoteName.toStdString();
    }
    return names;
}

// The hostile responder's request log: "HOST PATH" lines.
class FakeLog {
public:
    FakeLog() : m_path(qEnvironmentVariable("KWSD_STATE") + QStringLiteral("/fake-requests.log")) { Mark(); }
    void Mark() { m_start = ReadAll().size(); }
    QStringList Since() const { return ReadAll().mid(m_start); }

private:
    QStringList ReadAll() const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QString m_path;
    qsizetype m_start = 0;
};

NetResource Domain(const ProviderListing &domains, const QString &name)
{
    for (const NetResource &r : domains.records) {
        if (r.remoteName == name)
            return r;
    }
    ADD_FAILURE() << "no domain " << name.toStdString();
    return {};
}

} // namespace

// The real hosts are listed under their workgroup and domain; the hostile responder's
// endpoints are all fetched or refused without one of them reaching the inventory.
TEST(WsdLive, ProviderListsWorkgroupsDomainsAndRejectsHostileReplies)
{
    REQUIRE_LAN(test::WsdTestNet(), "main");
    FakeLog log;
    auto provider = MakeWsdProvider(nullptr, TestOptions());
    EXPECT_EQ(provider->Name(), QStringLiteral("Web Services Discovery"));
    provider->BeginWalk();

    QElapsedTimer clock;
    clock.start();
    const ProviderListing domains = provider->ListDomains(nullptr);
    const qint64 roundMs = clock.elapsed();
    ASSERT_TRUE(domains.ok);
    EXPECT_EQ(Names(domains), (QStringList{"CORP.EXAMPLE", "OFFICE", "(not joined)"}));
    EXPECT_LT(roundMs, TestOptions().overallMs + test::Slack());

    const auto computers = [&](const QString &domain) {
        const ProviderListing listing = provider->ListComputers(Domain(domains, domain), nullptr);
        EXPECT_TRUE(listing.ok) << domain.toStdString();
        return Names(listing);
    };
    EXPECT_EQ(computers(QStringLiteral("OFFICE")), (QStringList{"\\\\FAKEGOOD", "\\\\WIN01", "\\\\WIN03"}));
    EXPECT_EQ(computers(QStringLiteral("CORP.EXAMPLE")), QStringList{"\\\\win02"});
    EXPECT_EQ(computers(QStringLiteral("(not joined)")), QStringList{"\\\\LONER"});

    // What the client asked the hostile responder for, in this walk (one round: the computer
    // listings came from the walk's cached round).
    const QStringList requests = log.Since();
    const auto count = [&](const QString &line) { return requests.count(line); };
    EXPECT_EQ(count(QStringLiteral("10.213.9.20 /good")), 1) << "duplicates of an endpoint collapse";
    // Each line exactly "HOST PATH": a request that carried a cookie or credentials has more.
    for (const char *path :
         {"/huge", "/malformed", "/entity", "/slow", "/loner", "/name/0", "/name/1", "/name/2", "/name/3", "/name/4",
          "/name/5", "/name/6", "/name/7", "/chunked", "/length", "/redirect", "/status", "/auth"})
        EXPECT_EQ(count(QStringLiteral("10.213.9.20 ") + QLatin1String(path)), 1) << path;
    for (const QString &line : requests) {
        EXPECT_TRUE(line.startsWith(u"10.213.9.20 ")) << "fetched from another host: " << line.toStdString();
        for (const char *never : {"/foreign", "/printer", "/stale", "/bigudp", "/badudp", "/bomb", "/redirected"})
            EXPECT_FALSE(line.endsWith(QLatin1String(never))) << line.toStdString();
        EXPECT_FALSE(line.endsWith(u" cookie") || line.endsWith(u" credentials")) << line.toStdString();
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/kwsd-pwned")));

    // A new walk discovers again; a domain the round did not see cannot be opened.
    provider->BeginWalk();
    log.Mark();
    NetResource unknown;
    unknown.remoteName = QStringLiteral("NOSUCHGROUP");
    EXPECT_FALSE(provider->ListComputers(unknown, nullptr).ok);
    EXPECT_EQ(log.Since().count(QStringLiteral("10.213.9.20 /good")), 1);
}

// Cancel stops a round at once; a round that outlived its walk does not fill the next one.
TEST(WsdLive, CancelStopsTheDiscovery)
{
    REQUIRE_LAN(test::WsdTestNet(), "main");
    auto provider = MakeWsdProvider(nullptr, TestOptions());
    provider->BeginWalk();
    std::atomic<bool> cancel{false};
    QElapsedTimer clock;
    clock.start();
    auto pending = std::async(std::launch::async, [&] { return provider->ListDomains(&cancel); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    cancel = true;
    const ProviderListing cancelled = pending.get();
    EXPECT_FALSE(cancelled.ok);
    // A round that ran on would wait for the slow responder's fetch until its timeout.
    EXPECT_LT(clock.elapsed(), TestOptions().getTimeoutMs);

    // Engine-style use: a plain worker thread per call, no event loop of its own.
    provider->BeginWalk();
    ProviderListing domains;
    std::thread worker([&] { domains = provider->ListDomains(nullptr); });
    worker.join();
    EXPECT_EQ(Names(domains), (QStringList{"CORP.EXAMPLE", "OFFICE", "(not joined)"}));
}

// The whole search through the engine and the provider browser. First with the system
// resolver (the client's /etc/hosts names the wsdd hosts), then with the LAN resolver on a
// system resolver that knows no name at all and no LAN to ask: each row shows the address its
// computer answered the provider from, without a lookup.
TEST(WsdLive, FullSearchFindsTheHostsWithAddressesAndHonoursTheFilter)
{
    REQUIRE_LAN(test::WsdTestNet(), "main");
    // `resolver` gets the address book that the run's provider records into.
    using MakeResolver = std::function<std::shared_ptr<Resolver>(std::shared_ptr<DiscoveredAddressBook>)>;
    const auto run = [](const QString &filter, const MakeResolver &resolver) {
        SearchList list;
        list.AddItem(QStringLiteral("WIN*"), KindHostName, true);
        InMemorySearchWindow window;
        const auto book = std::make_shared<DiscoveredAddressBook>();
        auto browser = std::make_shared<ProviderBrowser>(
            std::vector<std::shared_ptr<NetworkProvider>>{MakeWsdProvider(book->Section(), TestOptions())});
        SearchEngine engine(list, window, resolver(book), browser, {}, {}, WorkerPool::Create(), book);
        SearchRequest request;
        request.fullMode = true;
        request.domainFilterText = filter;
        engine.Search(request);
        EXPECT_FALSE(list.Item(0).NotFound());
        return window.Dump();
    };
    EXPECT_EQ(run({}, [](auto) { return std::make_shared<SystemResolver>(); }),
              QStringLiteral("Web Services Discovery (#3)\n"
                             "  CORP.EXAMPLE (#1)\n"
                             "    win02;10.213.9.12;\n"
                             "  OFFICE (#2)\n"
                             "    WIN01;10.213.9.11;\n"
                             "    WIN03;10.213.9.13;\n"
                             "  (not joined)\n"));

    const auto knowsNothing = ScriptedResolver::FromText({});
    const auto fromTheBook = [&](std::shared_ptr<DiscoveredAddressBook> book) {
        LanResolverSettings settings;
        settings.interfaces = [] { return std::vector<lan::LanInterface>(); };
        return std::make_shared<LanResolver>(settings, knowsNothing, book);
    };
    EXPECT_EQ(run(QStringLiteral("office"), fromTheBook),
              QStringLiteral("Web Services Discovery (#1)\n"
                             "  OFFICE (#2)\n"
                             "    WIN01;10.213.9.11;\n"
                             "    WIN03;10.213.9.13;\n"));
    EXPECT_EQ(knowsNothing->ForwardCalls(), 0);
}

// A LAN where nobody answers: the provider is there with nothing under it, once the quiet
// period has passed.
TEST(WsdLive, QuietLanGivesTheProviderWithNothingUnderIt)
{
    REQUIRE_LAN(test::WsdTestNet(), "quiet");
    const WsdOptions options = TestOptions();
    ProviderBrowser browser({MakeWsdProvider(nullptr, options)});
    EnumHandle root = 0;
    ASSERT_EQ(browser.Open(nullptr, root, nullptr), BrowseStatus::Ok);
    std::vector<NetResource> providers;
    ASSERT_EQ(browser.Read(root, NetworkBrowser::RequestedCount, providers, nullptr), BrowseStatus::Ok);
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers[0].remoteName, QStringLiteral("Web Services Discovery"));

    QElapsedTimer clock;
    clock.start();
    EnumHandle provider = 0;
    ASSERT_EQ(browser.Open(&providers[0], provider, nullptr), BrowseStatus::Ok);
    const qint64 elapsed = clock.elapsed();
    std::vector<NetResource> domains;
    EXPECT_EQ(browser.Read(provider, NetworkBrowser::RequestedCount, domains, nullptr), BrowseStatus::NoMoreItems);
    EXPECT_GE(elapsed, options.quietMs - 50);
    EXPECT_LT(elapsed, options.overallMs);
    browser.Close(provider);
    browser.Close(root);

    const wsd::RoundResult round = wsd::RunDiscoveryRound(options, nullptr);
    EXPECT_TRUE(round.ok);
    EXPECT_EQ(round.interfaces, 1);
    EXPECT_TRUE(round.hosts.empty());
}

// The window's provider list on one LAN with Samba servers and WS-Discovery hosts: the SMB
// browse list first, then the WS-Discovery hosts under their workgroup and domain. Runs in
// the Samba test network after `wsd-testnet.sh join-samba` (the wsd_with_smb ctest test).
TEST(WsdWithSmb, FullSearchListsBothProvidersSmbFirst)
{
    REQUIRE_LAN(test::WsdTestNet(), "smb");
    SearchList list;
    list.AddItem(QStringLiteral("K*"), KindHostName, true);
    list.AddItem(QStringLiteral("WIN*"), KindHostName, true);
    InMemorySearchWindow window;
    // The program's resolver and address book.
    const auto book = std::make_shared<DiscoveredAddressBook>();
    auto browser = std::make_shared<ProviderBrowser>(
        std::vector<std::shared_ptr<NetworkProvider>>{MakeSmbProvider(), MakeWsdProvider(book->Section())});
    auto resolver = std::make_shared<LanResolver>(LanResolverSettings{}, std::make_shared<SystemResolver>(), book);
    SearchEngine engine(list, window, resolver, browser, {}, {}, WorkerPool::Create(), book);
    SearchRequest request;
    request.fullMode = true;
    engine.Search(request);

    const QString dump = window.Dump();
    const qsizetype wsd = dump.indexOf(QStringLiteral("Web Services Discovery (#2)\n"));
    ASSERT_GT(wsd, 0) << dump.toStdString();
    EXPECT_TRUE(dump.startsWith(QStringLiteral("Windows Network (SMB)"))) << dump.toStdString();
    EXPECT_TRUE(dump.left(wsd).contains(QStringLiteral("    KFILE;10.213.7.11;file server\n"))) << dump.toStdString();
    EXPECT_EQ(dump.mid(wsd),
              QStringLiteral("Web Services Discovery (#2)\n"
                             "  CORP.EXAMPLE (#1)\n"
                             "    win02;10.213.7.32;\n"
                             "  OFFICE (#2)\n"
                             "    WIN01;10.213.7.31;\n"
                             "    WIN03;10.213.7.33;\n"));
    EXPECT_FALSE(list.Item(0).NotFound());
    EXPECT_FALSE(list.Item(1).NotFound());
}
