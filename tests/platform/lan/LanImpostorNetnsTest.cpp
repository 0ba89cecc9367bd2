// Another machine on the LAN that claims a computer's name: the multicast DNS impostor of
// tests/net/lan/lan-testnet.sh (run-impostor-tests), which announces the NetBIOS computer
// NBONE's name as its own host name (nbone.local, service "Impostor Share") and answers every
// reverse query with it, beside the real nmbd, llmnrd and avahi hosts. Each machine's row keeps
// its own address, and a reverse answer counts only from the address asked about. Refuses to run
// anywhere but in that network's client namespace.
#include "platform/DiscoveredAddressBook.h"
#include "platform/ProviderBrowser.h"
#include "platform/ScriptedResolver.h"
#include "platform/lan/LanResolver.h"
#include "platform/lan/MdnsProvider.h"
#include "platform/lan/NetbiosProvider.h"
#include "LanTestNet.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"

#include <gtest/gtest.h>

#include <future>

using namespace kestrane;

namespace {

// The LAN resolver as the program makes it, on the real LAN, with a system resolver that knows
// nothing (as on a desktop whose DNS server knows none of the LAN's names).
std::shared_ptr<LanResolver> LanOnlyResolver(std::shared_ptr<DiscoveredAddressBook> book = nullptr)
{
    LanResolverSettings settings;
    settings.lanDeadlineMs = 1000;
    return std::make_shared<LanResolver>(settings, ScriptedResolver::FromText({}), std::move(book));
}

// A full search of `items` (host names and addresses, comma-separated) through both LAN
// providers; the rows of the computers it found, "PROVIDER/NAME;IP;COMMENT", and the tree.
struct Found {
    QStringList rows;
    QString tree;
};

Found FullSearch(const QString &items)
{
    SearchList list;
    for (const QString &item : items.split(u',')) {
        const bool address = item.front().isDigit();
        list.AddItem(item, address ? KindIPAddress : KindHostName, true);
    }
    InMemorySearchWindow window;
    auto book = std::make_shared<DiscoveredAddressBook>();
    // As the program orders them: multicast DNS before NetBIOS.
    auto mdns = MakeMdnsProvider({}, book->Section());
    auto netbios = MakeNetbiosProvider({}, book->Section());
    auto browser = std::make_shared<ProviderBrowser>(std::vector<std::shared_ptr<NetworkProvider>>{mdns, netbios});
    SearchEngine engine(list, window, LanOnlyResolver(book), browser, {}, {}, WorkerPool::Create(), book);
    SearchRequest request;
    request.fullMode = true;
    engine.Search(request);
    Found found;
    found.tree = window.Dump();
    QString provider;
    for (const QString &line : found.tree.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(u' '))
            provider = line.section(QStringLiteral(" (#"), 0, 0);
        else if (line.startsWith(QStringLiteral("    ")))
            found.rows.append(provider + u'/' + line.trimmed());
    }
    return found;
}

} // namespace

// Two machines claim the name NBONE: the NetBIOS computer, and the impostor over multicast DNS.
// Each row shows its own machine's address, whichever provider came first; an address item
// marks the machine at that address, never the other one of the same name.
TEST(LanImpostor, EachMachineThatClaimsANameKeepsItsOwnAddress)
{
    REQUIRE_LAN(test::LanTestNet(), "impostor");
    const struct {
        const char *items;
        QStringList rows;
    } cases[] = {
        {"NBONE", {"Multicast DNS/nbone;10.213.11.35;Impostor Share", "NetBIOS over TCP/IP/NBONE;10.213.11.11;"}},
        {"10.213.11.11", {"NetBIOS over TCP/IP/NBONE;10.213.11.11;"}},
        {"10.213.11.35", {"Multicast DNS/nbone;10.213.11.35;Impostor Share"}},
        // The other hosts keep theirs as before.
        {"*NAS*,NBTWO",
         {"Multicast DNS/avahost;10.213.11.31;Office NAS (NAS-4200)", "NetBIOS over TCP/IP/NBTWO;10.213.11.12;"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.items);
        const Found found = FullSearch(QString::fromLatin1(c.items));
        EXPECT_EQ(found.rows.join(u'\n').toStdString(), c.rows.join(u'\n').toStdString()) << found.tree.toStdString();
    }
}

// The impostor answers every reverse query over multicast DNS; only its answer about its own
// address counts. Silent addresses stay nameless, the others keep their own names.
TEST(LanImpostor, AReverseAnswerCountsOnlyFromTheAddressAsked)
{
    REQUIRE_LAN(test::LanTestNet(), "impostor");
    const std::shared_ptr<LanResolver> resolver = LanOnlyResolver();
    const struct {
        const char *address;
        const char *name;
    } cases[] = {
        {"10.213.11.66", ""},              // nobody there
        {"10.213.11.21", ""},              // LLHOST: nothing on the NetBIOS or multicast DNS port
        {"10.213.11.12", "NBTWO"},         // node status, from the host itself
        {"10.213.11.31", "avahost.local"}, // avahi, about itself
        {"10.213.11.35", "nbone.local"},   // the impostor about itself: it is alive and answering
    };
    std::vector<std::future<QString>> pending;
    for (const auto &c : cases) {
        const QString address = QString::fromLatin1(c.address);
        pending.push_back(
            std::async(std::launch::async, [resolver, address] { return resolver->Reverse(address).text; }));
    }
    for (size_t i = 0; i < pending.size(); ++i)
        EXPECT_EQ(pending[i].get().toStdString(), cases[i].name) << cases[i].address;

    // A quick search over the silent addresses finds none of them.
    SearchList list;
    for (int octet = 64; octet <= 66; ++octet)
        list.AddItem(QStringLiteral("10.213.11.%1").arg(octet), KindIPAddress, true);
    InMemorySearchWindow window;
    SearchEngine engine(list, window, resolver, nullptr, {}, {}, WorkerPool::Create());
    engine.Search(SearchRequest{});
    EXPECT_EQ(window.Dump().toStdString(), "");
}
