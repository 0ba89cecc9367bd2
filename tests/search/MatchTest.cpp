/*
 * Checks MatchInventory, BuildDomainTree and AppendChildCounts against small inventories that
 * Inventory builds from "level|name|comment" lines, with a ScriptedResolver supplying forward and
 * reverse names. Host-name items match patterns against the comment and the name, upper-cased,
 * mark every matching entry and make one forward lookup per match. IP items reverse-resolve the
 * address and mark only the first entry named like the short name. Each test reads the Found and
 * IP fields back, directly or through Lines. The domain-tree tests render marked entries into an
 * InMemorySearchWindow and compare its Dump.
 */
#include "NetworkFixtures.h"

#include "platform/ScriptedResolver.h"
#include "search/MatchInventory.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"

#include <gtest/gtest.h>

using namespace kestrane;
using kestrane::testing::Inventory;
using kestrane::testing::Lines;

namespace {

// Walk order: a provider, two domains with computers, an unreachable domain, a second provider.
const QStringList Network = {
    "0|Windows Network (SMB)|",
    "1|OFFICE|main office",
    "2|SRV01|File Server",
    "2|srv02|",
    "2|PC01|alice",
    "1|LAB|",
    "2|LABSRV|test server",
    "1|CLOSED|couldn't be reached!",
    "0|Web Services|srv discovery",
};

// Forward entries for the four computers, plus reverse names that cover a full domain name, a name
// equal to a domain, a name without dots and one that starts with a dot.
std::shared_ptr<ScriptedResolver> Names()
{
    return ScriptedResolver::FromText(
        QStringLiteral("SRV01=10.0.0.1; srv02=10.0.0.2; PC01=10.0.0.3; LABSRV=10.0.1.1;"
                       "10.0.0.3>pc01.office.example; 10.0.9.9>lab.example; 10.0.0.1>srv01; 10.0.0.8>.example"));
}

struct Item {
    QString text;
    int32_t kind;
};

// Matches the items in order; returns the number each one matched.
std::vector<int> MatchAll(TNetTreeArr &inventory, Resolver &resolver, const std::vector<Item> &items)
{
    // The inventory is shared, so each item sees the Found and IP values left by the items before
    // it.
    std::vector<int> counts;
    for (const Item &item : items)
        counts.push_back(MatchInventory(item.text, item.kind, inventory, resolver));
    return counts;
}

} // namespace

TEST(MatchInventory, HostNameItemsCountEveryMatchingEntry)
{
    struct Case {
        const char *item;
        int count;
        QStringList found; // names of the found entries
    };
    // Traced: the empty pattern matches exactly the three entries whose comment is empty, *SRV*
    // reaches Web Services through its comment, and PC0 finds nothing because a pattern must cover
    // the whole text.
    const std::vector<Case> cases = {
        // Comment first, then the name; providers and domains are tried too.
        {"*SRV*", 4, {"SRV01", "srv02", "LABSRV", "Web Services"}},
        {"srv*", 3, {"SRV01", "srv02", "Web Services"}}, // the pattern is upper-cased too
        {"*server", 2, {"SRV01", "LABSRV"}},
        {"pc01", 1, {"PC01"}},
        {"PC0", 0, {}},
        {"", 3, {"Windows Network (SMB)", "srv02", "LAB"}},
        {"*REACHED!", 1, {"CLOSED"}},
        {"*", 9, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        TNetTreeArr inventory = Inventory(Network);
        auto resolver = Names();
        EXPECT_EQ(MatchInventory(QString::fromUtf8(c.item), KindHostName, inventory, *resolver), c.count);
        QStringList found;
        for (const TNetTree &e : inventory) {
            if (e.Found)
                found.append(e.Name);
        }
        // Names are compared only when listed or when no match is expected; the * case checks just
        // its count.
        if (!c.found.isEmpty() || c.count == 0) {
            QStringList expected = c.found;
            expected.sort();
            found.sort();
            EXPECT_EQ(found, expected);
        }
        // One forward lookup per match, by the name as enumerated.
        EXPECT_EQ(resolver->ForwardCalls(), c.count);
    }
}

// Patterns and texts are upper-cased letter by letter: a sharp s stays a sharp s, so
// "*STRASSE*" does not find the comment "Stra\u00dfe 5" while "*stra\u00dfe*" does.
TEST(MatchInventory, UpperCasingKeepsTheSharpS)
{
    // GROßHOF and GROSSHOF are separate entries, and each lower-case pattern finds only the entry
    // spelled the same way.
    const QStringList network = {"0|P|", "1|D|", QStringLiteral("2|ANNEX|Stra\u00dfe 5"),
                                 QStringLiteral("2|GRO\u00dfHOF|"), "2|GROSSHOF|"};
    struct Case {
        QString item;
        QStringList found;
    };
    const Case cases[] = {
        {QStringLiteral("*STRASSE*"), {}},
        {QStringLiteral("*stra\u00dfe*"), {"ANNEX"}},
        {QStringLiteral("Stra\u00dfe 5"), {"ANNEX"}},
        {QStringLiteral("gro\u00dfhof"), {QStringLiteral("GRO\u00dfHOF")}},
        {QStringLiteral("grosshof"), {"GROSSHOF"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        TNetTreeArr inventory = Inventory(network);
        auto resolver = Names();
        EXPECT_EQ(MatchInventory(c.item, KindHostName, inventory, *resolver), c.found.size());
        QStringList found;
        for (const TNetTree &e : inventory) {
            if (e.Found)
                found.append(e.Name);
        }
        EXPECT_EQ(found, c.found);
    }
}

TEST(MatchInventory, ForwardAddressesAndUnresolvedNames)
{
    TNetTreeArr inventory = Inventory(Network);
    auto resolver = Names();
    // Web Services is found by its comment, but its forward lookup yields no address, so its line
    // has an empty address field.
    EXPECT_EQ(MatchAll(inventory, *resolver, {{"*SRV*", KindHostName}, {"srv02", KindHostName}}),
              (std::vector<int>{4, 1}));
    EXPECT_EQ(Lines(inventory),
              (QStringList{
                  "0|Windows Network (SMB)|",
                  "1|OFFICE|main office",
                  "2|SRV01|File Server|10.0.0.1|found",
                  "2|srv02||10.0.0.2|found",
                  "2|PC01|alice",
                  "1|LAB|",
                  "2|LABSRV|test server|10.0.1.1|found",
                  "1|CLOSED|couldn't be reached!",
                  "0|Web Services|srv discovery||found",
              }));
    // srv02 was resolved again for the second item.
    EXPECT_EQ(resolver->CallLog().count(QStringLiteral("fwd srv02")), 2);
}

// The short name is the reverse name up to its first dot, compared case-blind with entry names.
// The matched entry takes the item's text as its address, and no forward lookup is made.
TEST(MatchInventory, IPItemsMarkTheFirstEntryOfTheirShortName)
{
    struct Case {
        const char *item;
        int count;
        const char *marked; // name of the marked entry, or ""
    };
    const std::vector<Case> cases = {
        {"10.0.0.3", 1, "PC01"},  // pc01.office.example -> pc01, case-blind
        {"10.0.9.9", 1, "LAB"},   // the domain entry of that name is marked
        {"10.0.0.1", 1, "SRV01"}, // a name without dots
        {"10.0.0.8", 0, ""},      // ".example": empty short name, nothing searched
        {"10.0.0.7", 0, ""},      // no reverse name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        TNetTreeArr inventory = Inventory(Network);
        auto resolver = Names();
        EXPECT_EQ(MatchInventory(QString::fromUtf8(c.item), KindIPAddress, inventory, *resolver), c.count);
        QStringList marked;
        for (const TNetTree &e : inventory) {
            if (e.Found) {
                marked.append(e.Name);
                EXPECT_EQ(e.IP, QString::fromUtf8(c.item));
            }
        }
        EXPECT_EQ(marked.join(QLatin1Char(',')), QString::fromUtf8(c.marked));
        EXPECT_EQ(resolver->ForwardCalls(), 0);
    }

    // Two entries with the same name: only the first is marked.
    TNetTreeArr twice = Inventory({"0|P|", "1|D|", "2|PC01|a", "1|E|", "2|pc01|b"});
    auto resolver = Names();
    // PC01 in D and pc01 in E share the short name pc01, but only the first in walk order is
    // marked.
    EXPECT_EQ(MatchInventory(QStringLiteral("10.0.0.3"), KindIPAddress, twice, *resolver), 1);
    EXPECT_TRUE(twice[2].Found);
    EXPECT_FALSE(twice[4].Found);
}

TEST(MatchInventory, TheLastMatchingItemSetsTheAddress)
{
    {
        // Here the IP item runs last, so its own text stands as PC01's address.
        TNetTreeArr inventory = Inventory(Network);
        auto resolver = Names();
        MatchAll(inventory, *resolver, {{"pc01", KindHostName}, {"10.0.0.3", KindIPAddress}});
        EXPECT_EQ(inventory[4].IP, QStringLiteral("10.0.0.3"));
    }
    {
        TNetTreeArr inventory = Inventory(Network);
        auto resolver = Names();
        resolver->SetForward(QStringLiteral("PC01"), QStringLiteral("10.0.0.33"));
        MatchAll(inventory, *resolver, {{"10.0.0.3", KindIPAddress}, {"*01", KindHostName}});
        EXPECT_EQ(inventory[4].IP, QStringLiteral("10.0.0.33"));
    }
}

TEST(MatchInventory, UnknownKindsMatchNothing)
{
    // Kind 2 and NotFoundMark alone match nothing, change no entry and make no resolver call.
    TNetTreeArr inventory = Inventory(Network);
    auto resolver = Names();
    EXPECT_EQ(MatchInventory(QStringLiteral("*"), 2, inventory, *resolver), 0);
    EXPECT_EQ(MatchInventory(QStringLiteral("*"), NotFoundMark, inventory, *resolver), 0);
    EXPECT_EQ(Lines(inventory), Lines(Inventory(Network)));
    EXPECT_EQ(resolver->CallLog(), QStringList());

    // An empty inventory gives zero for both kinds.
    TNetTreeArr empty;
    EXPECT_EQ(MatchInventory(QStringLiteral("*"), KindHostName, empty, *resolver), 0);
    EXPECT_EQ(MatchInventory(QStringLiteral("10.0.0.3"), KindIPAddress, empty, *resolver), 0);
}

TEST(DomainTree, ProvidersDomainsAndFoundComputersWithChildCounts)
{
    TNetTreeArr inventory = Inventory(Network);
    auto resolver = Names();
    // *SRV* finds four entries, the IP item marks PC01, and nobody matches nothing.
    MatchAll(inventory, *resolver, {{"*SRV*", KindHostName}, {"10.0.0.3", KindIPAddress}, {"nobody", KindHostName}});
    // PC01 was matched by the IP item: its row shows the item's text.
    InMemorySearchWindow window;
    BuildDomainTree(window, inventory);
    // Each row lists how many child rows it has: the provider counts its three domains and OFFICE
    // its three found computers. CLOSED and Web Services have no child rows and get no count.
    EXPECT_EQ(window.Dump(),
              QStringLiteral("Windows Network (SMB) (#3)\n"
                             "  OFFICE (#3)\n"
                             "    SRV01;10.0.0.1;File Server\n"
                             "    srv02;10.0.0.2;\n"
                             "    PC01;10.0.0.3;alice\n"
                             "  LAB (#1)\n"
                             "    LABSRV;10.0.1.1;test server\n"
                             "  CLOSED\n"
                             "Web Services\n"));
}

TEST(DomainTree, UnresolvedMatchesAndNoMatches)
{
    TNetTreeArr inventory = Inventory({"0|P|", "1|D|", "2|GHOST|old box", "2|OTHER|"});
    auto resolver = Names();
    EXPECT_EQ(MatchInventory(QStringLiteral("ghost"), KindHostName, inventory, *resolver), 1);
    InMemorySearchWindow window;
    BuildDomainTree(window, inventory);
    // GHOST matched but has no forward entry, so its address column is empty; OTHER was not found
    // and gets no row.
    EXPECT_EQ(window.Dump(), QStringLiteral("P (#1)\n  D (#1)\n    GHOST;;old box\n"));

    TNetTreeArr none = Inventory({"0|P|", "1|D|", "2|A|", "1|E|"});
    InMemorySearchWindow bare;
    BuildDomainTree(bare, none);
    // With no matches the provider and its domains still form rows, but no computer does.
    EXPECT_EQ(bare.Dump(), QStringLiteral("P (#2)\n  D\n  E\n"));

    // Entries without a provider or domain above them become roots.
    TNetTreeArr orphans = Inventory({"1|D|", "2|A|"});
    // Found is set by hand, since no match is made here.
    orphans[1].Found = true;
    InMemorySearchWindow rootless;
    BuildDomainTree(rootless, orphans);
    EXPECT_EQ(rootless.Dump(), QStringLiteral("D (#1)\n  A;;\n"));
}

TEST(DomainTree, ChildCountsVisitEachRowOnce)
{
    // Counts are appended to the rows present when each call began; rows added to the tree
    // beforehand (other roots) get theirs too, each once.
    InMemorySearchWindow window;
    RowHandle a = window.AddRootRow(QStringLiteral("A"));
    RowHandle b = window.AddChildRow(a, QStringLiteral("B"));
    window.AddChildRow(b, QStringLiteral("C"));
    window.AddChildRow(b, QStringLiteral("D"));
    window.AddChildRow(a, QStringLiteral("E"));
    window.AddRootRow(QStringLiteral("F"));
    // A has two children (B, E) and B has two (C, D). The second call, on F, adds nothing because
    // F has no children, and no row is counted twice.
    AppendChildCounts(window, a);
    AppendChildCounts(window, window.Root(1));
    EXPECT_EQ(window.Dump(), QStringLiteral("A (#2)\n  B (#2)\n    C\n    D\n  E\nF\n"));
}
