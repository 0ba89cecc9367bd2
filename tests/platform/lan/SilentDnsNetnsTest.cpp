// Quick searches with the program's own services (MakeRealNetwork) while the client's DNS server
// never answers (tests/net/lan/lan-testnet.sh run-tests-silent-dns: every query is swallowed,
// timeout:10 attempts:3, so each system call takes half a minute): in the main LAN the names
// the LAN knows are all found and the others are not, in the quiet LAN a thousand silent
// addresses are all not found, and neither run waits for the system resolver (its calls still
// hang when the run is over) or adds a thread beyond the pool's cap. Refuses to run anywhere
// else: no lookup may reach the machine's own network.
#include "app/RealNetwork.h"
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

QuickRun Search(const QStringList &names, quint32 first, quint32 last)
{
    const int threadsBefore = test::ProcessThreads();
    RealNetwork net = MakeRealNetwork();
    SearchList list;
    for (const QString &name : names)
        list.AddItem(name, KindHostName, true);
    for (quint32 a = first; a != 0 && a <= last; ++a)
        list.AddItem(QHostAddress(a).toString(), KindIPAddress, true);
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
TEST(SilentDns, TheLanNamesAreFoundAndTheRunDoesNotWaitForTheDnsServer)
{
    REQUIRE_LAN(test::LanTestNet(), "main");
    const QuickRun run = Search(
        {QStringLiteral("NBONE"), QStringLiteral("LLHOST"), QStringLiteral("avahost"), QStringLiteral("nosuchpc")},
        QHostAddress(QStringLiteral("10.213.11.60")).toIPv4Address(),
        QHostAddress(QStringLiteral("10.213.11.75")).toIPv4Address());
    EXPECT_EQ(run.rows, QStringLiteral("NBONE;10.213.11.11\nLLHOST;10.213.11.21\nAVAHOST;10.213.11.31\n"));
    QStringList silent{QStringLiteral("nosuchpc")};
    for (int octet = 60; octet <= 75; ++octet)
        silent.append(QStringLiteral("10.213.11.%1").arg(octet));
    EXPECT_EQ(run.missing, silent);
    EXPECT_TRUE(run.silent);
    EXPECT_GT(run.systemCallsLeft, 0) << "the run waited for every system call";
    EXPECT_LE(run.peakThreads, run.poolCap);
    EXPECT_LE(run.threadsAdded, run.poolThreads) << "a thread outside the pool";

    // A run of three lookups, fewer than the resolver needs to take the server for silent: the
    // LAN's answers count at their deadline, as before.
    const QuickRun again = Search({QStringLiteral("NBTWO"), QStringLiteral("studio")},
                                  QHostAddress(QStringLiteral("10.213.11.13")).toIPv4Address(),
                                  QHostAddress(QStringLiteral("10.213.11.13")).toIPv4Address());
    EXPECT_EQ(again.rows, QStringLiteral("NBTWO;10.213.11.12\nSTUDIO;10.213.11.32\nNBTHREE;10.213.11.13\n"));
    EXPECT_EQ(again.missing, QStringList());
}

// 1,001 addresses where nobody answers, the DNS server neither: every one ends not found, and
// the run holds no more threads than the pool's cap.
TEST(SilentDns, AThousandSilentAddressesEndNotFoundWithinThePoolsCap)
{
    REQUIRE_LAN(test::LanTestNet(), "quiet");
    const quint32 first = QHostAddress(QStringLiteral("10.213.12.3")).toIPv4Address();
    const QuickRun run = Search({}, first, first + 1000);
    EXPECT_EQ(run.rows, QString());
    EXPECT_EQ(run.missing.size(), 1001);
    EXPECT_TRUE(run.silent);
    EXPECT_GT(run.systemCallsLeft, 0) << "the run waited for every system call";
    EXPECT_LE(run.peakThreads, run.poolCap);
    EXPECT_LE(run.threadsAdded, run.poolThreads) << "a thread outside the pool";
}
