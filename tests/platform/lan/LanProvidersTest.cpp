// The discovery providers without the network: the two providers on a machine with no LAN at
// all, and what the program does with the addresses providers record: its resolver (the LAN
// resolver, with the run's discovered-address book) answers from them in the run that found
// them, however long the system resolver takes, and in no later run. No packet leaves the
// process: nothing is given an interface.
#include "platform/DiscoveredAddressBook.h"
#include "platform/ProviderBrowser.h"
#include "platform/ScriptedResolver.h"
#include "platform/lan/LanResolver.h"
#include "platform/lan/MdnsProvider.h"
#include "platform/lan/NetbiosProvider.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"
#include "tests/support/Patience.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedRoundProvider.h"

#include <QElapsedTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kestrane;

namespace {

constexpr uint32_t Nas = 0x0ad50b1f; // 10.213.11.31
constexpr int LanDeadlineMs = 300;
// Far above any sane run: a search that ends below it did not wait for it.
const int LookupDeadlineMs = kestrane::test::Bound(30000);

std::vector<lan::LanInterface> NoInterfaces()
{
    return {};
}

// The program's services around a provider scripted by the test and a scripted system
// resolver: main()'s LAN resolver on the run's book, a browser of that provider, an engine
// that empties the book as each run begins.
struct ProgramRig {
    explicit ProgramRig(SearchLookAhead lookAhead)
        : engine(list, window, MakeResolver(system, book),
                 std::make_shared<ProviderBrowser>(std::vector<std::shared_ptr<NetworkProvider>>{provider}),
                 Deadlines(), lookAhead, WorkerPool::Create(), book)
    {
        provider->next = {
            {QStringLiteral("local"), "local", {{QStringLiteral("avahost"), QStringLiteral("Office NAS"), Nas}}}};
    }

    static std::shared_ptr<Resolver> MakeResolver(std::shared_ptr<ScriptedResolver> system,
                                                  std::shared_ptr<DiscoveredAddressBook> book)
    {
        LanResolverSettings settings;
        settings.lanDeadlineMs = LanDeadlineMs;
        settings.interfaces = NoInterfaces;
        return std::make_shared<LanResolver>(settings, std::move(system), std::move(book));
    }
    static SearchDeadlines Deadlines()
    {
        SearchDeadlines deadlines;
        deadlines.lookupMs = LookupDeadlineMs;
        return deadlines;
    }

    qint64 Run(bool fullMode)
    {
        QElapsedTimer clock;
        clock.start();
        SearchRequest request;
        request.fullMode = fullMode;
        engine.Search(request);
        return clock.elapsed();
    }
    QStringList NotFound() const
    {
        QStringList out;
        for (int i = 0; i < list.ItemCount(); ++i) {
            if (list.Item(i).NotFound())
                out.append(list.ItemText(i));
        }
        return out;
    }

    std::shared_ptr<ScriptedResolver> system = std::make_shared<ScriptedResolver>();
    std::shared_ptr<DiscoveredAddressBook> book = std::make_shared<DiscoveredAddressBook>();
    std::shared_ptr<kestrane::testing::ScriptedRoundProvider> provider =
        std::make_shared<kestrane::testing::ScriptedRoundProvider>(book->Section(), QStringLiteral("Multicast DNS"));
    SearchList list;
    InMemorySearchWindow window;
    SearchEngine engine;
};

} // namespace

// A computer that only the run's discovery knows: its row gets the address it answered from and
// its address item finds it, though the system resolver hangs on both (a LAN answer, which
// counts at the LAN deadline), whether the run looks ahead or makes one call at a time. A quick
// search afterwards knows neither: what the full search found is gone as the next run begins.
TEST(DiscoveredAddresses, AnswerTheirRunOnlyHoweverLongTheSystemResolverTakes)
{
    for (const SearchLookAhead &lookAhead : {SearchLookAhead{}, SearchLookAhead::OneAtATime()}) {
        SCOPED_TRACE(lookAhead.lookups);
        ProgramRig rig(lookAhead);
        rig.system->Hang(QStringLiteral("avahost"));
        rig.system->Hang(QStringLiteral("10.213.11.31"));
        rig.list.AddItem(QStringLiteral("*NAS*"), KindHostName, true);
        rig.list.AddItem(QStringLiteral("10.213.11.31"), KindIPAddress, true);
        const qint64 ms = rig.Run(true);
        EXPECT_EQ(rig.window.Dump(),
                  QStringLiteral("Multicast DNS (#1)\n"
                                 "  local (#1)\n"
                                 "    avahost;10.213.11.31;Office NAS\n"));
        EXPECT_EQ(rig.NotFound(), QStringList());
        EXPECT_LT(ms, LookupDeadlineMs) << "no answer waited for the run's lookup deadline";

        rig.system->Release();
        rig.list.AddItem(QStringLiteral("avahost"), KindHostName, true);
        rig.Run(false);
        EXPECT_EQ(rig.window.Dump(), QString());
        EXPECT_EQ(rig.NotFound(), (QStringList{"*NAS*", "10.213.11.31", "avahost"}));
    }
}

// Two machines claim the name NBONE: a NetBIOS computer and a multicast DNS host (listed first,
// as the program lists its providers). Each row shows the address its own provider saw it at,
// whatever the system resolver says of the name; an address item marks the machine at that
// address; a computer its provider has no address for is looked up as before.
TEST(DiscoveredAddresses, TwoMachinesThatClaimOneNameKeepTheirOwnAddresses)
{
    const struct {
        const char *items;
        const char *tree;
    } cases[] = {
        {"NBONE",
         "Multicast DNS (#1)\n  local (#1)\n    nbone;10.213.11.35;Impostor Share\n"
         "NetBIOS over TCP/IP (#1)\n  LANGRP (#1)\n    NBONE;10.213.11.11;\n"},
        {"10.213.11.11",
         "Multicast DNS (#1)\n  local\nNetBIOS over TCP/IP (#1)\n  LANGRP (#1)\n    NBONE;10.213.11.11;\n"},
        {"10.213.11.35",
         "Multicast DNS (#1)\n  local (#1)\n    nbone;10.213.11.35;Impostor Share\nNetBIOS over TCP/IP (#1)\n  "
         "LANGRP\n"},
        {"*NAS*,NOADDR",
         "Multicast DNS (#1)\n  local (#1)\n    avahost;10.213.11.31;Office NAS\n"
         "NetBIOS over TCP/IP (#1)\n  LANGRP (#1)\n    NOADDR;10.213.11.50;\n"},
    };
    for (const SearchLookAhead &lookAhead : {SearchLookAhead{}, SearchLookAhead::OneAtATime()}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(
                QStringLiteral("%1, look-ahead %2").arg(QLatin1String(c.items)).arg(lookAhead.lookups).toStdString());
            auto system = ScriptedResolver::FromText(QStringLiteral("NBONE=10.213.11.98;NOADDR=10.213.11.50"));
            auto book = std::make_shared<DiscoveredAddressBook>();
            auto mdns = std::make_shared<kestrane::testing::ScriptedRoundProvider>(
                book->Section(), QStringLiteral("Multicast DNS"), QStringLiteral("local"));
            auto netbios = std::make_shared<kestrane::testing::ScriptedRoundProvider>(
                book->Section(), QStringLiteral("NetBIOS over TCP/IP"));
            mdns->next = {{QStringLiteral("local"),
                           "local",
                           {{QStringLiteral("nbone"), QStringLiteral("Impostor Share"), 0x0ad50b23},
                            {QStringLiteral("avahost"), QStringLiteral("Office NAS"), Nas}}}};
            netbios->next = {{QStringLiteral("LANGRP"),
                              "w:LANGRP",
                              {{QStringLiteral("NBONE"), {}, 0x0ad50b0b}, {QStringLiteral("NOADDR"), {}, 0}}}};
            SearchList list;
            for (const QString &item : QString::fromLatin1(c.items).split(u',')) {
                list.AddItem(item, item.front().isDigit() ? KindIPAddress : KindHostName, true);
            }
            InMemorySearchWindow window;
            SearchEngine engine(
                list, window, ProgramRig::MakeResolver(system, book),
                std::make_shared<ProviderBrowser>(std::vector<std::shared_ptr<NetworkProvider>>{mdns, netbios}),
                ProgramRig::Deadlines(), lookAhead, WorkerPool::Create(), book);
            SearchRequest request;
            request.fullMode = true;
            engine.Search(request);
            EXPECT_EQ(window.Dump().toStdString(), std::string(c.tree));
            // After the walk, the run's resolver tells the two apart by name.
            EXPECT_EQ(book->AddressOf(QStringLiteral("NBONE")), QStringLiteral("10.213.11.11"));
            EXPECT_EQ(book->AddressOf(QStringLiteral("nbone.local")), QStringLiteral("10.213.11.35"));
        }
    }
}

// Without a LAN the providers list nothing, at once, and record nothing.
TEST(LanProviders, NoLanGivesNothingAtOnce)
{
    DiscoveredAddressBook book;
    lan::MdnsRoundOptions mdnsOptions;
    mdnsOptions.interfaces = [] { return std::vector<lan::LanInterface>(); };
    lan::NodeStatusRoundOptions netbiosOptions;
    netbiosOptions.interfaces = mdnsOptions.interfaces;
    const auto mdns = MakeMdnsProvider(mdnsOptions, book.Section());
    const auto netbios = MakeNetbiosProvider(netbiosOptions, book.Section());
    EXPECT_EQ(mdns->Name(), QStringLiteral("Multicast DNS"));
    EXPECT_EQ(netbios->Name(), QStringLiteral("NetBIOS over TCP/IP"));
    QElapsedTimer clock;
    clock.start();
    for (const auto &provider : {mdns, netbios}) {
        provider->BeginWalk();
        const ProviderListing domains = provider->ListDomains(nullptr);
        EXPECT_TRUE(domains.ok) << provider->Name().toStdString();
        EXPECT_TRUE(domains.records.empty()) << provider->Name().toStdString();
    }
    EXPECT_LT(clock.elapsed(), std::min(mdnsOptions.quietMs, netbiosOptions.quietMs)) << "a round was run";

    // Cancelled before it began: the listing cannot be opened.
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(mdns->ListDomains(&cancel).ok);
    EXPECT_FALSE(netbios->ListDomains(&cancel).ok);
}
