// The multicast DNS and NetBIOS providers against real avahi-daemon and nmbd hosts and a
// hostile responder, inside the namespaces that tests/net/lan/lan-testnet.sh makes (run through its
// run-tests command; see CMakeLists.txt): in its main LAN and in its quiet one, where nobody
// answers. Refuses to run anywhere else: no discovery may reach the machine's own network.
#include "platform/DiscoveredAddressBook.h"
#include "platform/lan/HardwareAddressBook.h"
#include "platform/ProviderBrowser.h"
#include "platform/ScriptedResolver.h"
#include "platform/lan/LanResolver.h"
#include "platform/lan/MdnsProvider.h"
#include "platform/lan/NetbiosProvider.h"
#include "LanTestNet.h"
#include "tests/support/Patience.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>
#include <thread>

using namespace kestrane;

namespace {

const int SlackMs = kestrane::test::Slack(); // scheduling on a busy machine

// "NAME|COMMENT" per record (the name alone when the comment is empty).
QStringList Rows(const ProviderListing &listing)
{
    QStringList rows;
    for (const NetResource &r : listing.records)
        rows.append(r.remoteName + (r.comment.isEmpty() ? QString() : u'|' + r.comment));
    return rows;
}

QSet<QString> AsSet(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

// The hostile responder's log: "DEST SRC PORT" per packet it received.
class FakeLog {
public:
    FakeLog() { Mark(); }
    void Mark() { m_start = ReadAll().size(); }
    QStringList Since() const { return ReadAll().mid(m_start); }

private:
    static QStringList ReadAll()
    {
        QFile file(qEnvironmentVariable("KLAN_STATE") + QStringLiteral("/fake-packets.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    qsizetype m_start = 0;
};

struct Providers {
    std::shared_ptr<DiscoveredAddressBook> book = std::make_shared<DiscoveredAddressBook>();
    std::shared_ptr<NetworkProvider> mdns = MakeMdnsProvider({}, book->Section());
    std::shared_ptr<NetworkProvider> netbios = MakeNetbiosProvider({}, book->Section());
};

// What the provider records, handed on to a real book.
class RecordingHardware final : public HardwareAddresses {
public:
    explicit RecordingHardware(std::shared_ptr<HardwareAddresses> book) : m_book(std::move(book)) {}
    void Clear() override { m_book->Clear(); }
    void Record(uint32_t address, const QByteArray &unitId, const QString &source) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_recorded[lan::DottedText(address)] = unitId.toHex(':') + ' ' + source.toUtf8();
        }
        m_book->Record(address, unitId, source);
    }
    HardwareAccount Of(const QString &address) override { return m_book->Of(address); }
    std::map<QString, QByteArray> Recorded()
    {
        const std::lock_guard lock(m_mutex);
        return m_recorded;
    }

private:
    std::shared_ptr<HardwareAddresses> m_book;
    std::mutex m_mutex;
    std::map<QString, QByteArray> m_recorded; // address -> "aa:bb:.. source"
};

// The hardware address of eth0 in the test network's namespace `ns`, as `ip` shows it.
QString LinkAddress(const QString &ns)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"),
             {QStringLiteral("-n"), ns, QStringLiteral("-br"), QStringLiteral("link"), QStringLiteral("show"),
              QStringLiteral("eth0")});
    if (!ip.waitForFinished(test::Bound(30000)) || ip.exitCode() != 0)
        return QString();
    const QStringList fields = QString::fromUtf8(ip.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    return fields.size() >= 3 ? fields[2].toUpper() : QString();
}

struct Timed {
    ProviderListing listing;
    qint64 ms = 0;
};

Timed ListDomains(NetworkProvider &provider, const std::atomic<bool> *cancel = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    Timed t;
    t.listing = provider.ListDomains(cancel);
    t.ms = clock.elapsed();
    return t;
}

QString Search(const QString &items, const QString &filter, const Providers &providers)
{
    SearchList list;
    for (const QString &item : items.split(u','))
        list.AddItem(item, KindHostName, true);
    InMemorySearchWindow window;
    auto browser = std::make_shared<ProviderBrowser>(
        std::vector<std::shared_ptr<NetworkProvider>>{providers.mdns, providers.netbios});
    // The system resolver knows none of the LAN's names and the LAN is not asked: every address
    // comes from the book the providers recorded into.
    LanResolverSettings settings;
    settings.interfaces = [] { return std::vector<lan::LanInterface>(); };
    auto resolver = std::make_shared<LanResolver>(settings, ScriptedResolver::FromText({}), providers.book);
    SearchEngine engine(list, window, resolver, browser, {}, {}, WorkerPool::Create(), providers.book);
    SearchRequest request;
    request.fullMode = true;
    request.domainFilterText = filter;
    engine.Search(request);
    return window.Dump();
}

} // namespace

// "local", and under it each avahi host (and the hostile responder's one good host) with the
// names of its services and its model; the address each answered from goes to the book.
TEST(LanProvidersLive, MulticastDnsListsLocalWithEachHostAndItsComment)
{
    REQUIRE_LAN(test::LanTestNet(), "main");
    Providers p;
    EXPECT_EQ(p.mdns->Name(), QStringLiteral("Multicast DNS"));
    p.mdns->BeginWalk();
    const Timed domains = ListDomains(*p.mdns);
    ASSERT_TRUE(domains.listing.ok);
    EXPECT_EQ(Rows(domains.listing), QStringList{"local"});
    EXPECT_LT(domains.ms, lan::MdnsRoundOptions().overallMs + SlackMs);

    const ProviderListing computers = p.mdns->ListComputers(domains.listing.records.at(0), nullptr);
    ASSERT_TRUE(computers.ok);
    QStringList rows = Rows(computers);
    // studio's two names come in the order its answers came.
    const qsizetype studio = rows.indexOf(QStringLiteral("\\\\studio|Reception printer, Studio Files"));
    if (studio >= 0)
        rows[studio] = QStringLiteral("\\\\studio|Studio Files, Reception printer");
    EXPECT_EQ(AsSet(rows),
              (QSet<QString>{"\\\\avahost|Office NAS (NAS-4200)", "\\\\studio|Studio Files, Reception printer",
                             "\\\\fakehost|Fake Printer"}))
        << rows.join(u'\n').toStdString();
    // A multicast DNS host is known by its multicast DNS name; the bare name is not its own.
    EXPECT_EQ(p.book->AddressOf(QStringLiteral("avahost.local")), QStringLiteral("10.213.11.31"));
    EXPECT_EQ(p.book->AddressOf(QStringLiteral("studio.local")), QStringLiteral("10.213.11.32"));
    EXPECT_EQ(p.book->AddressOf(QStringLiteral("avahost")), QString());
    EXPECT_EQ(p.book->NameOf(QStringLiteral("10.213.11.40")), QStringLiteral("fakehost"));
}

// Both workgroups of the nmbd hosts with their computers, the hostile responder's good host and
// its host without a workgroup; every address of the /24 asked at once.
TEST(LanProvidersLive, NetbiosListsTheWorkgroupsWithTheirComputers)
{
    REQUIRE_LAN(test::LanTestNet(), "main");
    Providers p;
    EXPECT_EQ(p.netbios->Name(), QStringLiteral("NetBIOS over TCP/IP"));
    p.netbios->BeginWalk();
    const Timed domains = ListDomains(*p.netbios);
    ASSERT_TRUE(domains.listing.ok);
    EXPECT_EQ(AsSet(Rows(domains.listing)), (QSet<QString>{"LANGRP", "SALES", "FAKEGRP", "(not joined)"}));
    EXPECT_LT(domains.ms, lan::NodeStatusRoundOptions().overallMs + SlackMs);
    QMap<QString, QSet<QString>> computers;
    for (const NetResource &domain : domains.listing.records) {
        const ProviderListing listing = p.netbios->ListComputers(domain, nullptr);
        EXPECT_TRUE(listing.ok) << domain.remoteName.toStdString();
        computers[domain.remoteName] = AsSet(Rows(listing));
    }
    EXPECT_EQ(computers[QStringLiteral("LANGRP")], (QSet<QString>{"\\\\NBONE", "\\\\NBTWO"}));
    EXPECT_EQ(computers[QStringLiteral("SALES")], QSet<QString>{"\\\\NBTHREE"});
    EXPECT_EQ(computers[QStringLiteral("FAKEGRP")], QSet<QString>{"\\\\FAKEGOOD"});
    EXPECT_EQ(computers[QStringLiteral("(not joined)")], QSet<QString>{"\\\\FAKELONER"});
    EXPECT_EQ(p.book->AddressOf(QStringLiteral("nbthree")), QStringLiteral("10.213.11.13"));
    EXPECT_EQ(p.book->NameOf(QStringLiteral("10.213.11.11")), QStringLiteral("NBONE"));

    // The round itself: the whole /24 goes out at once, and the workgroups come in the order
    // their first member answered.
    const lan::NodeStatusRoundResult round = lan::RunNodeStatusRound({}, nullptr);
    ASSERT_TRUE(round.ok);
    EXPECT_EQ(round.targets, 254);
    EXPECT_EQ(round.sent, 254);
    EXPECT_GE(round.sentMs, 0);
    EXPECT_LT(round.sentMs, lan::NodeStatusRoundOptions().quietMs) << "the requests were paced";
    QStringList firstSeen;
    for (const lan::NetbiosHost &host : round.hosts) {
        const QString group = host.workgroup.isEmpty() ? QStringLiteral("(not joined)") : host.workgroup;
        if (!firstSeen.contains(group))
            firstSeen.append(group);
    }
    QStringList listed;
    for (const lan::NetbiosGroup &group : lan::GroupByWorkgroup(round.hosts))
        listed.append(group.name.isEmpty() ? QStringLiteral("(not joined)") : group.name);
    EXPECT_EQ(listed, firstSeen);
}

// The sweep records each answering host's unit ID as node status gave it: zeros from nmbd, the
// responder's own (universal) one, and a group address that is no computer's. The book answers
// with the recorded one when it is a computer's address, else with the neighbour table's entry,
// which the sweep filled for every host that answered ARP: each host's own veth address, as
// `ip` shows it in the host's namespace (a random, locally administered one: no maker).
TEST(LanProvidersLive, NetbiosRecordsEachHostsHardwareAddress)
{
    REQUIRE_LAN(test::LanTestNet(), "main");
    auto book = std::make_shared<DiscoveredAddressBook>();
    auto hardware = std::make_shared<RecordingHardware>(std::make_shared<lan::HardwareAddressBook>(
        lan::HardwareAddressBookSettings{QStringLiteral(KLAN_IEEE_FIXTURE), QString()}));
    auto netbios = MakeNetbiosProvider({}, book->Section(), hardware);
    netbios->BeginWalk();
    ASSERT_TRUE(ListDomains(*netbios).listing.ok);

    const QByteArray zeros = "00:00:00:00:00:00 NetBIOS node status";
    EXPECT_EQ(hardware->Recorded(),
              (std::map<QString, QByteArray>{
                  {"10.213.11.11", zeros},
                  {"10.213.11.12", zeros},
                  {"10.213.11.13", zeros},
                  {"10.213.11.40", "00:1b:21:3a:4b:5c NetBIOS node status"},
                  {"10.213.11.48", "01:00:5e:00:00:fb NetBIOS node status"},
              }));

    using Kind = HardwareAccount::Kind;
    const QString neighbour = QStringLiteral("neighbour table");
    struct Case {
        const char *address;
        const char *ns; // null: the account is `expected` as given
        HardwareAccount expected;
    } cases[] = {
        {"10.213.11.11", "klan-nb1", {}},
        {"10.213.11.12", "klan-nb2", {}},
        {"10.213.11.13", "klan-nb3", {}},
        {"10.213.11.21", "klan-llmnr", {}}, // asked, not listening: nothing recorded
        {"10.213.11.48", "klan-fake", {}},  // its group address does not count
        {"10.213.11.40",
         nullptr,
         {"00:1B:21:3A:4B:5C", Kind::Universal, "Northwind Networks, Inc.", "NetBIOS node status"}},
        {"10.213.11.66", nullptr, {}}, // nobody: no complete entry
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        HardwareAccount expected = c.expected;
        if (c.ns != nullptr) {
            const QString link = LinkAddress(QString::fromLatin1(c.ns));
            ASSERT_EQ(link.size(), 17) << "ip -n " << c.ns << " link show eth0";
            expected = {link, Kind::LocallyAdministered, QString(), neighbour};
        }
        const HardwareAccount account = hardware->Of(QString::fromLatin1(c.address));
        EXPECT_EQ(account.address, expected.address);
        EXPECT_EQ(int(account.kind), int(expected.kind));
        EXPECT_EQ(account.maker, expected.maker);
        EXPECT_EQ(account.source, expected.source);
    }
}

// The hostile responder's bad answers (wrong id, from off the subnet, compression loops,
// oversized, cut short, names with control, format or path characters) leave no trace, and no
// answer made us send anywhere but where we ask.
TEST(LanProvidersLive, HostileAnswersAreRejectedWithoutHarm)
{
    REQUIRE_LAN(test::LanTestNet(), "main");
    FakeLog log;
    const lan::MdnsRoundResult mdns = lan::RunMdnsRound({}, nullptr);
    const lan::NodeStatusRoundResult netbios = lan::RunNodeStatusRound({}, nullptr);
    ASSERT_TRUE(mdns.ok);
    ASSERT_TRUE(netbios.ok);

    QSet<QString> mdnsHosts;
    for (const lan::MdnsHost &host : mdns.hosts) {
        mdnsHosts.insert(host.name);
        if (host.name == u"fakehost") {
            EXPECT_EQ(host.Comment(), QStringLiteral("Fake Printer"));
        }
    }
    EXPECT_EQ(mdnsHosts, (QSet<QString>{"avahost", "studio", "fakehost"}));
    QSet<QString> netbiosHosts;
    for (const lan::NetbiosHost &host : netbios.hosts)
        netbiosHosts.insert(host.computer + u'@' + lan::DottedText(host.address));
    EXPECT_EQ(netbiosHosts,
              (QSet<QString>{"NBONE@10.213.11.11", "NBTWO@10.213.11.12", "NBTHREE@10.213.11.13",
                             "FAKEGOOD@10.213.11.40", "FAKELONER@10.213.11.48"}));

    // The responder logs late: read its log until what the rounds sent shows there.
    QStringList packets;
    QMap<QString, int> nodeStatus;
    int mdnsQuestions = 0;
    const auto read = [&] {
        packets = log.Since();
        nodeStatus.clear();
        mdnsQuestions = 0;
        for (const QString &line : packets) {
            const QStringList f = line.split(u' ');
            if (f.size() != 3 || f[1] != u"10.213.11.2")
                continue; // the avahi hosts' own announcements
            if (f[2] == u"5353")
                ++mdnsQuestions;
            else if (f[2] == u"137")
                ++nodeStatus[f[0]];
        }
        return mdnsQuestions >= 2 * (1 + 10) && nodeStatus.size() >= 11;
    };
    kestrane::test::WaitUntil(read);
    for (const QString &line : packets) {
        const QStringList f = line.split(u' ');
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        if (f[1] == u"10.213.11.2" && f[2] == u"5353") {
            EXPECT_EQ(f[0], QStringLiteral("224.0.0.251")) << "a question went to an address: " << line.toStdString();
        }
    }
    // The types it announced were asked about, the enumeration and the types twice.
    EXPECT_GE(mdnsQuestions, 2 * (1 + 10));
    // Each of its addresses (.40 to .49 and .77) was asked once, and nothing else of it.
    EXPECT_EQ(nodeStatus.size(), 11);
    for (auto it = nodeStatus.cbegin(); it != nodeStatus.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

// A full search for *NAS* finds the NAS by its service name, with the address it answered
// from; a filter of one workgroup hides the other workgroups (and "local").
TEST(LanProvidersLive, FullSearchFindsTheNasAndHonoursTheFilter)
{
    REQUIRE_LAN(test::LanTestNet(), "main");
    Providers providers;
    const QString nas = Search(QStringLiteral("*NAS*"), {}, providers);
    const QString head = QStringLiteral("Multicast DNS (#1)\n"
                                        "  local (#1)\n"
                                        "    avahost;10.213.11.31;Office NAS (NAS-4200)\n"
                                        "NetBIOS over TCP/IP (#4)\n");
    EXPECT_TRUE(nas.startsWith(head)) << nas.toStdString();
    // The workgroups, in the order they answered; nobody in them matches.
    EXPECT_EQ(AsSet(nas.mid(head.size()).split(u'\n', Qt::SkipEmptyParts)),
              (QSet<QString>{"  LANGRP", "  SALES", "  FAKEGRP", "  (not joined)"}))
        << nas.toStdString();

    const QString sales = Search(QStringLiteral("NB*,*"), QStringLiteral("sales"), providers);
    EXPECT_EQ(sales,
              QStringLiteral("Multicast DNS\n"
                             "NetBIOS over TCP/IP (#1)\n"
                             "  SALES (#1)\n"
                             "    NBTHREE;10.213.11.13;\n"));
}

// Cancel ends either round at once: the listing cannot be opened, and a new walk lists again.
TEST(LanProvidersLive, CancelStopsEitherRoundAtOnce)
{
    REQUIRE_LAN(test::LanTestNet(), "main");
    Providers p;
    for (const auto &provider : {p.mdns, p.netbios}) {
        provider->BeginWalk();
        std::atomic<bool> cancel{false};
        auto pending = std::async(std::launch::async, [&] { return ListDomains(*provider, &cancel); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
        const Timed cancelled = pending.get();
        EXPECT_FALSE(cancelled.listing.ok) << provider->Name().toStdString();
        // Each round runs at least its quiet period (300 ms) when left alone.
        EXPECT_LT(cancelled.ms, 100 + lan::MdnsRoundOptions().quietMs) << provider->Name().toStdString();

        provider->BeginWalk();
        EXPECT_FALSE(ListDomains(*provider).listing.records.empty()) << provider->Name().toStdString();
    }
}

// Nobody answers: both providers are listed with nothing under them, each once its quiet
// period has passed and well within its deadline; all 1,021 other addresses of the /22 (and
// this machine's own) were asked.
TEST(LanProvidersLive, QuietLanGivesTheProvidersWithNothingUnderThem)
{
    REQUIRE_LAN(test::LanTestNet(), "quiet");
    Providers p;
    ProviderBrowser browser({p.mdns, p.netbios});
    EnumHandle root = 0;
    ASSERT_EQ(browser.Open(nullptr, root, nullptr), BrowseStatus::Ok);
    std::vector<NetResource> providers;
    ASSERT_EQ(browser.Read(root, NetworkBrowser::RequestedCount, providers, nullptr), BrowseStatus::Ok);
    ASSERT_EQ(providers.size(), 2u);
    EXPECT_EQ(providers[0].remoteName, QStringLiteral("Multicast DNS"));
    EXPECT_EQ(providers[1].remoteName, QStringLiteral("NetBIOS over TCP/IP"));
    const int quietMs = lan::MdnsRoundOptions().quietMs;
    const int overallMs = lan::MdnsRoundOptions().overallMs;
    for (const NetResource &provider : providers) {
        QElapsedTimer clock;
        clock.start();
        EnumHandle handle = 0;
        ASSERT_EQ(browser.Open(&provider, handle, nullptr), BrowseStatus::Ok);
        const qint64 elapsed = clock.elapsed();
        std::vector<NetResource> domains;
        EXPECT_EQ(browser.Read(handle, NetworkBrowser::RequestedCount, domains, nullptr), BrowseStatus::NoMoreItems);
        EXPECT_GE(elapsed, quietMs - 20) << provider.remoteName.toStdString();
        EXPECT_LT(elapsed, overallMs) << provider.remoteName.toStdString();
        browser.Close(handle);
    }
    browser.Close(root);

    // Requests to addresses nobody holds wait in the send buffer until the link layer gives up
    // (3 s): the round never waits on it, and takes as many as the system lets the buffer hold.
    const lan::NodeStatusRoundResult round = lan::RunNodeStatusRound({}, nullptr);
    ASSERT_TRUE(round.ok);
    EXPECT_EQ(round.targets, 1022);
    EXPECT_TRUE(round.hosts.empty());
    EXPECT_LT(round.elapsedMs, overallMs);
    const int fits = round.sendBufferBytes / 1024;
    std::printf("node status round: %d of %d requests sent (send buffer %d bytes), the last after %lld ms\n",
                round.sent, round.targets, round.sendBufferBytes, static_cast<long long>(round.sentMs));
    if (fits >= round.targets) {
        EXPECT_EQ(round.sent, round.targets);
        EXPECT_LT(round.sentMs, lan::NodeStatusRoundOptions().quietMs) << "the requests were paced";
    } else {
        EXPECT_GE(round.sent, fits * 9 / 10);
    }
}
