// The book of the addresses the discovery providers found: a section per provider, emptied
// apart at each walk of its provider and all together as a search run begins.
#include "platform/DiscoveredAddressBook.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

using namespace kestrane;

namespace {

constexpr uint32_t Nas = 0x0ad50b1f;   // 10.213.11.31
constexpr uint32_t NbOne = 0x0ad50b0b; // 10.213.11.11

} // namespace

TEST(DiscoveredAddressBook, SectionsAreEmptiedApartAndAnsweredTogether)
{
    DiscoveredAddressBook book;
    const auto mdns = book.Section();
    const auto netbios = book.Section();
    mdns->Record(QStringLiteral("avahost"), Nas);
    mdns->Record(QStringLiteral("AVAHOST"), 0x0ad50b63); // the first address of a name stays
    mdns->Record(QStringLiteral("nobody"), 0);           // no address to offer
    mdns->Record(QStringLiteral("multicast"), 0xe00000fb);
    mdns->Record(QStringLiteral("loopback"), 0x7f000001);
    mdns->Record(QStringLiteral("broadcast"), 0xffffffff);
    mdns->Record(QString(), 0x0ad50b07);
    netbios->Record(QStringLiteral("NBONE"), NbOne);
    netbios->Record(QStringLiteral("AvaHost"), 0x0ad50b64); // an older section answers first

    const struct {
        const char *query;
        bool forward;
        const char *expected;
    } cases[] = {
        {"AvaHost", true, "10.213.11.31"},
        {"nbone", true, "10.213.11.11"},
        {"nobody", true, ""},
        {"multicast", true, ""},
        {"loopback", true, ""},
        {"broadcast", true, ""},
        {"", true, ""},
        {"10.213.11.31", false, "avahost"},
        {"10.213.11.100", false, "AvaHost"},
        {"10.213.11.031", false, ""},
        {"10.213.11.7", false, ""},
    };
    for (const auto &c : cases) {
        const QString query = QString::fromLatin1(c.query);
        EXPECT_EQ(c.forward ? book.AddressOf(query) : book.NameOf(query), QString::fromLatin1(c.expected)) << c.query;
    }

    mdns->BeginWalk(); // a new walk of the multicast DNS provider alone
    EXPECT_EQ(book.AddressOf(QStringLiteral("avahost")), QStringLiteral("10.213.11.100"));
    EXPECT_EQ(book.AddressOf(QStringLiteral("NBONE")), QStringLiteral("10.213.11.11"));
    book.Clear();
    EXPECT_EQ(book.AddressOf(QStringLiteral("NBONE")), QString());
    EXPECT_EQ(book.NameOf(QStringLiteral("10.213.11.11")), QString());
}

// A round of an earlier run that records after the book was cleared for a new run (a provider
// call the last run gave up on) adds nothing, until its provider begins a walk in the new run.
TEST(DiscoveredAddressBook, ARoundOfAnEarlierRunRecordsNothingAfterTheClear)
{
    DiscoveredAddressBook book;
    const auto wsd = book.Section();
    const auto mdns = book.Section();
    wsd->BeginWalk();
    mdns->BeginWalk();
    book.Clear();
    wsd->Record(QStringLiteral("WIN01"), 0x0ad50911);
    mdns->BeginWalk();
    mdns->Record(QStringLiteral("avahost"), Nas);
    EXPECT_EQ(book.AddressOf(QStringLiteral("WIN01")), QString());
    EXPECT_EQ(book.NameOf(QStringLiteral("10.213.9.17")), QString());
    EXPECT_EQ(book.AddressOf(QStringLiteral("avahost")), QStringLiteral("10.213.11.31"));
    wsd->BeginWalk();
    wsd->Record(QStringLiteral("WIN01"), 0x0ad50911);
    EXPECT_EQ(book.AddressOf(QStringLiteral("win01")), QStringLiteral("10.213.9.17"));
}

// A name is known as its provider names it: a multicast DNS host as "name.local" only, the bare
// name going to the sections of bare names (NetBIOS, WS-Discovery). So when two machines claim
// one name, each form of it gives its own machine's address, whatever order the sections have.
TEST(DiscoveredAddressBook, AHostOfADomainAnswersOnlyForItsFullName)
{
    const auto local = QStringLiteral("local");
    for (const bool mdnsFirst : {true, false}) {
        SCOPED_TRACE(mdnsFirst ? "multicast DNS first" : "multicast DNS last");
        DiscoveredAddressBook book;
        std::shared_ptr<DiscoveredAddresses> mdns, netbios, wsd;
        if (mdnsFirst)
            mdns = book.Section();
        netbios = book.Section();
        wsd = book.Section();
        if (!mdnsFirst)
            mdns = book.Section();
        mdns->Record(QStringLiteral("nbone"), local, 0x0ad50b23); // an impostor
        mdns->Record(QStringLiteral("avahost"), local, Nas);
        netbios->Record(QStringLiteral("NBONE"), NbOne);
        wsd->Record(QStringLiteral("WIN01"), 0x0ad50911);
        wsd->Record(QStringLiteral("nbone"), 0x0ad50912); // an older section answers first

        const struct {
            const char *query;
            bool forward;
            const char *expected;
        } cases[] = {
            {"NBONE", true, "10.213.11.11"},
            {"nbone.local", true, "10.213.11.35"},
            {"NBONE.LOCAL", true, "10.213.11.35"},
            {"avahost", true, ""}, // not a name the book knows it by
            {"avahost.local", true, "10.213.11.31"},
            {"AvaHost.Local", true, "10.213.11.31"},
            {"win01", true, "10.213.9.17"},
            {"win01.local", true, ""},
            {"local", true, ""},
            {"10.213.11.35", false, "nbone"}, // the name as recorded
            {"10.213.11.31", false, "avahost"},
            {"10.213.11.11", false, "NBONE"},
        };
        for (const auto &c : cases) {
            const QString query = QString::fromLatin1(c.query);
            EXPECT_EQ(c.forward ? book.AddressOf(query) : book.NameOf(query), QString::fromLatin1(c.expected))
                << c.query;
        }
        mdns->BeginWalk();
        EXPECT_EQ(book.AddressOf(QStringLiteral("nbone.local")), QString());
        EXPECT_EQ(book.AddressOf(QStringLiteral("nbone")), QStringLiteral("10.213.11.11"));
    }
}

// Only an address a host can answer from is recorded, and only such an address has a text.
TEST(DiscoveredAddressBook, HostAddressTextLeavesOutAddressesNoHostAnswersFrom)
{
    const struct {
        uint32_t address;
        const char *text;
    } cases[] = {
        {0x0ad50b0b, "10.213.11.11"},
        {0xc0a80114, "192.168.1.20"},
        {0, ""},
        {0xffffffff, ""},
        {0x7f000001, ""},
        {0xe00000fb, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HostAddressText(c.address), QString::fromLatin1(c.text)) << c.text;
}

// Each answer says whose section gave it: the provider named at the section's making, the oldest
// section first as for the answer itself; none for an unknown name, and none after the sections
// are emptied (a walk anew, a new run).
TEST(DiscoveredAddressBook, AnswersNameTheProviderThatRecordedThem)
{
    DiscoveredAddressBook book;
    const auto netbios = book.Section(QStringLiteral("NetBIOS over TCP/IP"));
    const auto mdns = book.Section(QStringLiteral("Multicast DNS"));
    const auto unnamed = book.Section();
    netbios->Record(QStringLiteral("NBONE"), NbOne);
    mdns->Record(QStringLiteral("avahost"), QStringLiteral("local"), Nas);
    mdns->Record(QStringLiteral("nbone"), QStringLiteral("local"), 0x0ad50b23);
    unnamed->Record(QStringLiteral("quiet"), 0x0ad50b24);
    unnamed->Record(QStringLiteral("NBONE"), 0x0ad50b25);

    const struct {
        const char *query;
        bool forward;
        const char *answer;
        const char *provider;
    } cases[] = {
        {"nbone", true, "10.213.11.11", "NetBIOS over TCP/IP"},
        {"NBONE.local", true, "10.213.11.35", "Multicast DNS"},
        {"avahost.local", true, "10.213.11.31", "Multicast DNS"},
        {"quiet", true, "10.213.11.36", ""},
        {"nobody", true, "", ""},
        {"10.213.11.11", false, "NBONE", "NetBIOS over TCP/IP"},
        {"10.213.11.31", false, "avahost", "Multicast DNS"},
        {"10.213.11.37", false, "NBONE", ""},
        {"10.213.11.38", false, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        const QString query = QString::fromLatin1(c.query);
        QString provider = QStringLiteral("stale");
        const QString answer =
            c.forward ? book.AddressWithProvider(query, provider) : book.NameWithProvider(query, provider);
        EXPECT_EQ(answer, QString::fromLatin1(c.answer));
        EXPECT_EQ(provider, QString::fromLatin1(c.provider));
        EXPECT_EQ(answer, c.forward ? book.AddressOf(query) : book.NameOf(query));
    }

    QString provider;
    netbios->BeginWalk();
    EXPECT_EQ(book.AddressWithProvider(QStringLiteral("nbone"), provider), QStringLiteral("10.213.11.37"));
    EXPECT_EQ(provider, QString());
    netbios->Record(QStringLiteral("NBONE"), NbOne);
    EXPECT_EQ(book.AddressWithProvider(QStringLiteral("nbone"), provider), QStringLiteral("10.213.11.11"));
    EXPECT_EQ(provider, QStringLiteral("NetBIOS over TCP/IP")) << "a new walk keeps the section's provider";
    book.Clear();
    EXPECT_EQ(book.NameWithProvider(QStringLiteral("10.213.11.31"), provider), QString());
    EXPECT_EQ(provider, QString());
}
