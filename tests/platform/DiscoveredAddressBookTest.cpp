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
