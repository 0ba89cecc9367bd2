// The discovery providers' common frame: one round per walk, kept for its ListComputers calls,
// recorded for the resolver, nothing from a round that outlived its walk.
#include "platform/DiscoveredAddressBook.h"
#include "platform/RoundProvider.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedRoundProvider.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <future>

using namespace kestrane;
using kestrane::testing::ScriptedRoundProvider;

namespace {

QStringList Names(const ProviderListing &listing)
{
    QStringList names;
    for (const NetResource &r : listing.records)
        names.append(r.remoteName + (r.comment.isEmpty() ? QString() : u'|' + r.comment));
    return names;
}

std::vector<DiscoveredGroup> TwoGroups()
{
    return {{QStringLiteral("LANGRP"), "w:LANGRP", {{QStringLiteral("NBONE"), {}, 0x0ad50b0b}}},
            {QStringLiteral("(not joined)"), "-", {{QStringLiteral("LONER"), QStringLiteral("alone"), 0x0ad50b30}}}};
}

} // namespace

// One round per walk: the domains list it, the computers of the same walk read it; the
// computers it found are recorded for the resolver until the next walk begins.
TEST(RoundProvider, OneRoundPerWalkRecordedUntilTheNextWalk)
{
    DiscoveredAddressBook book;
    ScriptedRoundProvider provider(book.Section());
    provider.next = TwoGroups();
    provider.BeginWalk();
    const ProviderListing domains = provider.ListDomains(nullptr);
    ASSERT_TRUE(domains.ok);
    EXPECT_EQ(Names(domains), (QStringList{"LANGRP", "(not joined)"}));
    EXPECT_EQ(domains.records[1].opaque, QByteArray("-"));
    EXPECT_EQ(book.AddressOf(QStringLiteral("nbone")), QStringLiteral("10.213.11.11"));
    EXPECT_EQ(book.AddressOf(QStringLiteral("LONER")), QStringLiteral("10.213.11.48"));

    provider.next.clear(); // a second round would find nothing
    EXPECT_EQ(Names(provider.ListComputers(domains.records[1], nullptr)), QStringList{"\\\\LONER|alone"});
    EXPECT_EQ(Names(provider.ListComputers(domains.records[0], nullptr)), QStringList{"\\\\NBONE"});
    // The key tells the groups apart, not the name.
    NetResource sameName = domains.records[0];
    sameName.opaque = "w:OTHER";
    EXPECT_FALSE(provider.ListComputers(sameName, nullptr).ok);
    EXPECT_EQ(provider.rounds.load(), 1);

    provider.BeginWalk();
    EXPECT_EQ(book.AddressOf(QStringLiteral("NBONE")), QString()) << "a new walk forgets the last one's";
    // Computers asked for before the domains in this walk: a round of their own.
    EXPECT_FALSE(provider.ListComputers(domains.records[0], nullptr).ok);
    EXPECT_EQ(provider.rounds.load(), 2);

    provider.fail = true;
    provider.BeginWalk();
    EXPECT_FALSE(provider.ListDomains(nullptr).ok);
}

// A round still running when a new walk begins fills neither that walk nor its addresses.
TEST(RoundProvider, ARoundThatOutlivedItsWalkLeavesNoTrace)
{
    DiscoveredAddressBook book;
    ScriptedRoundProvider provider(book.Section());
    provider.next = TwoGroups();
    provider.BeginWalk();
    provider.Hold();
    auto late = std::async(std::launch::async, [&] { return provider.ListDomains(nullptr); });
    provider.WaitUntilRunning();
    provider.BeginWalk();
    provider.Release();
    EXPECT_TRUE(late.get().ok) << "its own caller still gets it";
    EXPECT_EQ(book.AddressOf(QStringLiteral("NBONE")), QString());
    provider.next.clear();
    const ProviderListing domains = provider.ListDomains(nullptr);
    EXPECT_TRUE(domains.ok);
    EXPECT_TRUE(domains.records.empty());
    EXPECT_EQ(provider.rounds.load(), 2);
}

// Each computer's record carries the address it answered from (none when it has none a host can
// answer from); a provider of a host domain records its computers under it.
TEST(RoundProvider, RecordsCarryTheAddressAndTheBookTheHostDomain)
{
    for (const char *domain : {"", "local"}) {
        SCOPED_TRACE(domain);
        DiscoveredAddressBook book;
        ScriptedRoundProvider provider(book.Section(), QStringLiteral("Scripted"), QString::fromLatin1(domain));
        provider.next = {{QStringLiteral("G"),
                          "g",
                          {{QStringLiteral("nbone"), {}, 0x0ad50b23},
                           {QStringLiteral("nowhere"), {}, 0},
                           {QStringLiteral("multicast"), {}, 0xe00000fb}}}};
        provider.BeginWalk();
        const ProviderListing domains = provider.ListDomains(nullptr);
        ASSERT_TRUE(domains.ok);
        const ProviderListing computers = provider.ListComputers(domains.records.at(0), nullptr);
        ASSERT_EQ(computers.records.size(), 3u);
        EXPECT_EQ(computers.records[0].address, QStringLiteral("10.213.11.35"));
        EXPECT_EQ(computers.records[1].address, QString());
        EXPECT_EQ(computers.records[2].address, QString());
        const bool bare = QLatin1String(domain).isEmpty();
        EXPECT_EQ(book.AddressOf(QStringLiteral("nbone")), bare ? QStringLiteral("10.213.11.35") : QString());
        EXPECT_EQ(book.AddressOf(QStringLiteral("nbone.local")), bare ? QString() : QStringLiteral("10.213.11.35"));
        EXPECT_EQ(book.NameOf(QStringLiteral("10.213.11.35")), QStringLiteral("nbone"));
    }
}
