// Quick searches with the program's own services (MakeRealNetwork) while the client's DNS server
// never answers (tests/net/lan/lan-testnet.sh run-tests-silent-dns: every query is swallowed,
// timeout:10 attempts:3, so each system call takes half a minute): in the main LAN the names
// the LAN knows are all found and the others are not, in the quiet LAN a thousand silent
// addresses are all not found, and neither run waits for the system resolver (its calls still
// hang when the run is over) or adds a thread beyond the pool's cap. Refuses to run anywhere
// else: no lookup may reach the machine's own network.
#include "app/RealNetwork.h"
#include "platform/SystemResolver.h"
#include "platform/WorkerPool.h"
#include "platform/lan/LanResolver.h"
#include "search/SearchEngine.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"
#include "tests/support/Patience.h"
#include "LanTestNet.h"
#include "ProcessThreads.h"

#include <QHostAddress>
#include <gtest/gtest.h>

using namespace kestrane;

namespace {

struct QuickRun {
    QString rows;
    QStringList missing;
    bool silent = false;
    int systemCallsLeft = 0; // the pool's jobs still running or queued when the run was over
    int peakThreads = 0;
    int poolCap = 0;
    int threadsAdded = 0; // by the run, beyond those the process had before it
    int poolThreads = 0;
};

// `count` addresses from `first` on.
QStringList Addresses(const QString &first, int count)
{
    QStringList out;
    const quint32 start = QHostAddress(first).toIPv4Address();
    for (int i = 0; i < count; ++i)
        out.append(QHostAddress(start + quint32(i)).toString());
    return out;
}

QuickRun Search(const QStringList &names, const QStringList &addresses)
{
    const int threadsBefore = test::ProcessThreads();
    RealNetwork net = MakeRealNetwork();
    SearchList list;
    for (const QString &name : names)
        list.AddItem(name, KindHostName, true);
    for (const QString &address : addresses)
        list.AddItem(address, KindIPAddress, true);
    InMemorySearchWindow window;
    SearchEngine engine(list, window, net.resolver, net.browser, {}, net.lookAhead, net.workers, net.discovered);
    engine.Search({});

    QuickRun run;
    run.systemCallsLeft = net.workers->Busy();
    run.rows = window.Dump();
    for (int i = 0; i < list.ItemCount(); ++i) {
        if (list.Item(i).NotFound())
            run.missing.append(list.ItemText(i));
    }
    run.silent = std::dynamic_pointer_cast<LanResolver>(net.resolver)->SystemSilent();
    run.peakThreads = net.workers->PeakThreads();
    run.poolCap = net.workers->Cap();
    run.threadsAdded = test::ProcessThreads() - threadsBefore;
    run.poolThreads = net.workers->Threads();
    return run;
}

} // namespace

// NetBIOS, LLMNR and multicast DNS names and addresses, with 16 silent addresses and a name
// nobody knows: the LAN's answers all come, the rest end not found, without waiting for DNS.
// The client's own address, which its hosts file names at once, keeps the run from learning
// nothing.
TEST(SilentDns, TheLanNamesAreFoundAndTheRunDoesNotWaitForTheDnsServer)
{
    REQUIRE_LAN(test::LanTestNet(), "main");
    const QStringList silent = Addresses(QStringLiteral("10.213.11.60"), 16);
    const QuickRun run = Search(
        {QStringLiteral("NBONE"), QStringLiteral("LLHOST"), QStringLiteral("avahost"), QStringLiteral("nosuchpc")},
        QStringList{QStringLiteral("10.213.11.2")} + silent);
    EXPECT_EQ(run.rows,
              QStringLiteral("NBONE;10.213.11.11\nLLHOST;10.213.11.21\nAVAHOST;10.213.11.31\nKCLIENT;10.213.11.2\n"));
    EXPECT_EQ(run.missing, QStringList{QStringLiteral("nosuchpc")} + silent);
    EXPECT_TRUE(run.silent);
    EXPECT_GT(run.systemCallsLeft, 0) << "the run waited for every system call";
    EXPECT_LE(run.peakThreads, run.poolCap);
    EXPECT_LE(run.threadsAdded, run.poolThreads) << "a thread outside the pool";

    // A run of three lookups, fewer than the resolver needs to take the server for silent: the
    // LAN's answers count at their deadline, as before.
    const QuickRun again =
        Search({QStringLiteral("NBTWO"), QStringLiteral("studio")}, {QStringLiteral("10.213.11.13")});
    EXPECT_EQ(again.rows, QStringLiteral("NBTWO;10.213.11.12\nSTUDIO;10.213.11.32\nNBTHREE;10.213.11.13\n"));
    EXPECT_EQ(again.missing, QStringList());
}

// 1,001 addresses where nobody answers, the DNS server neither: every one ends not found, and
// the run holds no more threads than the pool's cap.
TEST(SilentDns, AThousandSilentAddressesEndNotFoundWithinThePoolsCap)
{
    REQUIRE_LAN(test::LanTestNet(), "quiet");
    const QuickRun run = Search({}, Addresses(QStringLiteral("10.213.12.3"), 1001));
    EXPECT_EQ(run.rows, QString());
    EXPECT_EQ(run.missing.size(), 1001);
    EXPECT_TRUE(run.silent);
    EXPECT_GT(run.systemCallsLeft, 0) << "the run waited for every system call";
    EXPECT_LE(run.peakThreads, run.poolCap);
    EXPECT_LE(run.threadsAdded, run.poolThreads) << "a thread outside the pool";
}

// The accounts of a run whose DNS server never answers: the system resolver silent, named by
// the server of the client's resolv.conf, also once the run takes it for silent and a lookup
// skips it; the LAN's answer still accounted to its protocol; the facts carry the verdict.
TEST(SilentDns, AccountsSayTheDnsServerWasSilent)
{
    REQUIRE_LAN(test::LanTestNet(), "main");
    LanResolverSettings settings;
    settings.silentAfterMisses = 1;
    LanResolver resolver(settings, std::make_shared<SystemResolver>());
    resolver.BeginRun();
    const QString server = QStringLiteral("10.213.250.53");
    LookupAccount nobody;
    EXPECT_EQ(resolver.AccountedIPFromHostName(QStringLiteral("nosuchpc"), nobody), QString());
    ASSERT_EQ(nobody.sources.size(), 5u);
    EXPECT_EQ(nobody.sources[0].outcome, AccountOutcome::Silent);
    EXPECT_EQ(nobody.sources[0].detail, server);
    EXPECT_TRUE(resolver.Facts().systemSilent);

    LookupAccount nbone;
    EXPECT_EQ(resolver.AccountedIPFromHostName(QStringLiteral("NBONE"), nbone), QStringLiteral("10.213.11.11"));
    ASSERT_EQ(nbone.sources.size(), 5u);
    EXPECT_EQ(nbone.sources[0].outcome, AccountOutcome::Silent);
    EXPECT_TRUE(nbone.sources[0].detail.startsWith(server)) << nbone.sources[0].detail.toStdString();
    ASSERT_NE(nbone.AnsweredBy(), nullptr);
    EXPECT_EQ(nbone.AnsweredBy()->source, AccountSource::Netbios);
    EXPECT_TRUE(resolver.Facts().systemSilent);
    EXPECT_GE(resolver.Facts().netbiosAnswers, 1);
}
