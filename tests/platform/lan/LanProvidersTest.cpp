// The discovery providers' frame without the network: the address book and its sections, a
// provider's walk (one round per walk, kept for its ListComputers calls, recorded for the
// resolver, nothing from a round that outlived its walk), and the two providers on a machine
// with no LAN at all (no packet leaves the process: they are given no interfaces).
#include "platform/ScriptedResolver.h"
#include "platform/lan/LanAddressBook.h"
#include "platform/lan/MdnsProvider.h"
#include "platform/lan/NetbiosProvider.h"
#include "platform/lan/RoundProvider.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

using namespace kestrane;

namespace {

constexpr uint32_t Nas = 0x0ad50b1f;     // 10.213.11.31
constexpr uint32_t NbOne = 0x0ad50b0b;   // 10.213.11.11

QStringList Names(const ProviderListing &listing)
{
    QStringList names;
    for (const NetResource &r : listing.records)
        names.append(r.remoteName + (r.comment.isEmpty() ? QString() : u'|' + r.comment));
    return names;
}

// A provider whose rounds give what the test says, and can be held until the test lets go.
class ScriptedProvider final : public lan::RoundProvider {
public:
    explicit ScriptedProvider(std::shared_ptr<DiscoveredAddresses> addresses)
        : RoundProvider(QStringLiteral("Scripted"), std::move(addresses))
    {
    }

    std::vector<lan::DiscoveredGroup> next;
    bool fail = false;
    std::atomic<int> rounds{0};

    void Hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void WaitUntilRunning()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_running; });
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }

protected:
    std::optional<std::vector<lan::DiscoveredGroup>> Discover(const std::atomic<bool> *) override
    {
        ++rounds;
        std::unique_lock lock(m_mutex);
        m_running = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_held; });
        m_running = false;
        if (fail)
            return std::nullopt;
        return next;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_running = false;
};

std::vector<lan::DiscoveredGroup> TwoGroups()
{
    return {{QStringLiteral("LANGRP"), "w:LANGRP", {{QStringLiteral("NBONE"), {}, NbOne}}},
            {QStringLiteral("(not joined)"), "-", {{QStringLiteral("LONER"), QStringLiteral("alone"), 0x0ad50b30}}}};
}

} // namespace

TEST(LanAddressBook, SectionsAreEmptiedApartAndAnsweredTogether)
{
    LanAddressBook book;
    const auto mdns = book.Section();
    const auto netbios = book.Section();
    mdns->Record(QStringLiteral("avahost"), Nas);
    mdns->Record(QStringLiteral("AVAHOST"), 0x0ad50b63);   // the first address of a name stays
    mdns->Record(QStringLiteral("nobody"), 0);              // no address to offer
    mdns->Record(QStringLiteral("multicast"), 0xe00000fb);
    netbios->Record(QStringLiteral("NBONE"), NbOne);
    netbios->Record(QStringLiteral("AvaHost"), 0x0ad50b64);  // an older section answers first

    EXPECT_EQ(book.AddressOf(QStringLiteral("AvaHost")), QStringLiteral("10.213.11.31"));
    EXPECT_EQ(book.AddressOf(QStringLiteral("nbone")), QStringLiteral("10.213.11.11"));
    EXPECT_EQ(book.AddressOf(QStringLiteral("nobody")), QString());
    EXPECT_EQ(book.AddressOf(QStringLiteral("multicast")), QString());
    EXPECT_EQ(book.NameOf(QStringLiteral("10.213.11.31")), QStringLiteral("avahost"));
    EXPECT_EQ(book.NameOf(QStringLiteral("10.213.11.100")), QStringLiteral("AvaHost"));
    EXPECT_EQ(book.NameOf(QStringLiteral("10.213.11.031")), QString());

    mdns->BeginRun();   // a new walk of the multicast DNS provider alone
    EXPECT_EQ(book.AddressOf(QStringLiteral("avahost")), QStringLiteral("10.213.11.100"));
    EXPECT_EQ(book.AddressOf(QStringLiteral("NBONE")), QStringLiteral("10.213.11.11"));
    book.Clear();
    EXPECT_EQ(book.AddressOf(QStringLiteral("NBONE")), QString());
    EXPECT_EQ(book.NameOf(QStringLiteral("10.213.11.11")), QString());
}

// Plugged into the LAN resolver, the book answers names the system resolver does not know.
TEST(LanAddressBook, AnswersTheLanResolver)
{
    auto book = std::make_shared<LanAddressBook>();
    book->Section()->Record(QStringLiteral("avahost"), Nas);
    LanResolverSettings settings;
    settings.interfaces = [] { return std::vector<lan::LanInterface>(); };
    LanResolver resolver(settings, ScriptedResolver::FromText({}), book);
    const LanResolver::Outcome forward = resolver.Forward(QStringLiteral("AVAHOST"));
    EXPECT_EQ(forward.text, QStringLiteral("10.213.11.31"));
    EXPECT_EQ(forward.origin, LanResolver::Origin::Source);
    EXPECT_EQ(resolver.Reverse(QStringLiteral("10.213.11.31")).text, QStringLiteral("avahost"));
}

// One round per walk: the domains list it, the computers of the same walk read it; the
// computers it found are recorded for the resolver until the next walk begins.
TEST(RoundProvider, OneRoundPerWalkRecordedUntilTheNextWalk)
{
    LanAddressBook book;
    ScriptedProvider provider(book.Section());
    provider.next = TwoGroups();
    provider.BeginWalk();
    const ProviderListing domains = provider.ListDomains(nullptr);
    ASSERT_TRUE(domains.ok);
    EXPECT_EQ(Names(domains), (QStringList{"LANGRP", "(not joined)"}));
    EXPECT_EQ(domains.records[1].opaque, QByteArray("-"));
    EXPECT_EQ(book.AddressOf(QStringLiteral("nbone")), QStringLiteral("10.213.11.11"));
    EXPECT_EQ(book.AddressOf(QStringLiteral("LONER")), QStringLiteral("10.213.11.48"));

    provider.next.clear();   // a second round would find nothing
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
    LanAddressBook book;
    ScriptedProvider provider(book.Section());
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

// Without a LAN the providers list nothing, at once, and record nothing.
TEST(LanProviders, NoLanGivesNothingAtOnce)
{
    LanAddressBook book;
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
    EXPECT_LT(clock.elapsed(), 100);

    // Cancelled before it began: the listing cannot be opened.
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(mdns->ListDomains(&cancel).ok);
    EXPECT_FALSE(netbios->ListDomains(&cancel).ok);
}
