// The NetBIOS neighbourhood round's parts apart from the sockets: which addresses it asks,
// which node status answers it takes (captured from nmbd, samples/nbt-node-status-*.bin, query
// id 0x4b31, and variants built here), and how the hosts are grouped by workgroup.
#include "platform/lan/LanInterfaces.h"
#include "platform/lan/LanLimits.h"
#include "platform/lan/NetbiosCodec.h"
#include "platform/lan/NetbiosDiscovery.h"

#include "LanSamples.h"
#include <gtest/gtest.h>

using namespace kestrane::lan;
using kestrane::lan::testing::Sample;
using kestrane::lan::testing::SampleId;

namespace {

// Parses a dotted address through ParseDotted. A failed parse fails the running test and names the
// text, but the helper still returns whatever ParseDotted left, starting from 0.
uint32_t Ip(const char *dotted)
{
    uint32_t address = 0;
    EXPECT_TRUE(ParseDotted(QString::fromLatin1(dotted), address)) << dotted;
    return address;
}

// Builds one interface from an address and a prefix length. Every interface gets multicast on and
// index 2; only the broadcast flag varies.
LanInterface Iface(const char *address, int prefix, bool broadcast = true)
{
    LanInterface iface;
    iface.address = Ip(address);
    // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined. For prefix 24,
    // the shift of 8 gives 0xFFFFFF00.
    iface.netmask = prefix == 0 ? 0 : ~uint32_t(0) << (32 - prefix);
    iface.broadcast = broadcast;
    iface.multicast = true;
    iface.index = 2;
    return iface;
}

// One row of a node status name table: a name, its suffix byte, and a flags word that is written
// high byte first.
struct Entry {
    QByteArray name;
    uint8_t suffix;
    uint16_t flags;
};

// A node status answer listing `entries`.
// The statistics after the names: by default as Samba sends them (46 bytes, the unit ID zero).
QByteArray NodeStatusReply(uint16_t id, const std::vector<Entry> &entries,
                           const QByteArray &statistics = QByteArray(46, '\0'))
{
    // The question name is "*" followed by fifteen zero bytes, the wildcard a node status query
    // asks with.
    QByteArray wildcard(16, '\0');
    wildcard[0] = '*';
    // The rdata opens with one byte holding the number of names.
    QByteArray rdata(1, char(entries.size()));
    for (const Entry &e : entries) {
        // Each name is padded with spaces to 15 bytes, or cut to 15 if longer, so that with the
        // suffix byte it fills 16. For example, "PC01" becomes "PC01" plus eleven spaces.
        rdata += e.name.leftJustified(15, ' ', true);
        rdata += char(e.suffix);
        rdata += char(e.flags >> 8);
        rdata += char(e.flags & 0xff);
    }
    rdata += statistics;
    DnsMessage message;
    message.id = id;
    // 0x8400 sets the DNS response bit (0x8000) and the authoritative-answer bit (0x0400).
    message.flags = 0x8400;
    DnsRecord record;
    record.name = {EncodeNetbiosLabel(wildcard)};
    record.type = rr::NBSTAT;
    record.cls = rr::ClassIN;
    record.rdata = rdata;
    message.records.push_back(record);
    return BuildDnsMessage(message);
}

// The address defaults to 1 because only the grouping test sets it.
NetbiosHost Host(const char *computer, const char *workgroup, uint32_t address = 1)
{
    NetbiosHost host;
    host.computer = QString::fromLatin1(computer);
    host.workgroup = QString::fromLatin1(workgroup);
    host.address = address;
    return host;
}

} // namespace

TEST(NodeStatusTargets, EveryAddressOfSmallSubnetsNearestFirst)
{
    // A /24: 254 addresses, this machine's own first, then outwards, lower first.
    const std::vector<uint32_t> c = NodeStatusTargets({Iface("10.213.11.2", 24)});
    // A /24 has 256 addresses; the network address (.0) and broadcast address (.255) are left out,
    // leaving 254.
    ASSERT_EQ(c.size(), 254u);
    // The order alternates around the machine's own .2: first .1 below it, then .3 above. With the
    // lower side used up at .1, the rest climb: .4, .5 and so on.
    EXPECT_EQ(std::vector<uint32_t>(c.begin(), c.begin() + 4),
              (std::vector<uint32_t>{Ip("10.213.11.2"), Ip("10.213.11.1"), Ip("10.213.11.3"), Ip("10.213.11.4")}));
    // The last target is .254 because the walk upward finishes last.
    EXPECT_EQ(c.back(), Ip("10.213.11.254"));
    EXPECT_EQ(std::count(c.begin(), c.end(), Ip("10.213.11.0")), 0);
    EXPECT_EQ(std::count(c.begin(), c.end(), Ip("10.213.11.255")), 0);

    struct Case {
        const char *address;
        int prefix;
        bool broadcast;
        size_t count;
        const char *first;
        const char *last;
    } cases[] = {
        {"10.213.12.2", 22, true, 1022, "10.213.12.2", "10.213.15.254"}, // 1,024 addresses: all
        {"192.168.1.9", 30, true, 2, "192.168.1.9", "192.168.1.10"},
        {"192.168.1.9", 31, false, 0, nullptr, nullptr}, // no broadcast: point-to-point
        {"192.168.1.9", 32, false, 0, nullptr, nullptr},
        {"10.0.0.7", 24, false, 0, nullptr, nullptr}, // a tunnel
        // Larger: the 1,024 nearest this machine's own, both ways or, at an edge, one way.
        {"172.16.8.0", 16, true, size_t(MaxNodeStatusTargets), "172.16.8.0", "172.16.6.0"},
        {"172.16.0.1", 16, true, size_t(MaxNodeStatusTargets), "172.16.0.1", "172.16.4.0"},
        {"172.16.255.254", 16, true, size_t(MaxNodeStatusTargets), "172.16.255.254", "172.16.251.255"},
    };
    for (const Case &t : cases) {
        const std::vector<uint32_t> got = NodeStatusTargets({Iface(t.address, t.prefix, t.broadcast)});
        ASSERT_EQ(got.size(), t.count) << t.address << "/" << t.prefix;
        // A count of zero means the interface gives no targets, so there is no first or last
        // address to check.
        if (t.count == 0)
            continue;
        EXPECT_EQ(got.front(), Ip(t.first)) << t.address << "/" << t.prefix;
        EXPECT_EQ(got.back(), Ip(t.last)) << t.address << "/" << t.prefix;
        const auto [lo, hi] = std::minmax_element(got.begin(), got.end());
        EXPECT_LE(uint64_t(*hi - *lo) + 1, uint64_t(got.size())) << "one block around this machine's own address";
    }
}

TEST(NodeStatusTargets, InterfacesTakeTurnsAndNoAddressTwice)
{
    const std::vector<uint32_t> got = NodeStatusTargets(
        {Iface("10.1.0.5", 29), Iface("10.2.0.2", 30), Iface("10.1.0.6", 29), Iface("10.3.0.1", 31, false)});
    EXPECT_EQ(got,
              (std::vector<uint32_t>{Ip("10.1.0.5"), Ip("10.2.0.2"), Ip("10.1.0.6"), Ip("10.1.0.4"), Ip("10.2.0.1"),
                                     Ip("10.1.0.3"), Ip("10.1.0.2"), Ip("10.1.0.1")}));
}

TEST(ReadNeighbour, TakesNmbdsAnswersWithTheirWorkgroups)
{
    // The computer and workgroup come from the reply, but the address is the one the caller passes
    // in.
    const auto two = ReadNeighbour(Sample("nbt-node-status-NBTWO"), SampleId, Ip("10.213.11.12"));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->computer, QStringLiteral("NBTWO"));
    EXPECT_EQ(two->workgroup, QStringLiteral("LANGRP"));
    EXPECT_EQ(two->address, Ip("10.213.11.12"));
    const auto three = ReadNeighbour(Sample("nbt-node-status-NBTHREE"), SampleId, Ip("10.213.11.13"));
    ASSERT_TRUE(three);
    EXPECT_EQ(three->computer, QStringLiteral("NBTHREE"));
    EXPECT_EQ(three->workgroup, QStringLiteral("SALES"));
    // Flipping the low bit of the query id turns the same bytes into an answer to another
    // question, and it is refused.
    EXPECT_FALSE(ReadNeighbour(Sample("nbt-node-status-NBTWO"), SampleId ^ 1, Ip("10.213.11.12")));
    // nmbd sends its unit ID as zeros.
    EXPECT_EQ(two->unitId, QByteArray(6, '\0'));
}

// The unit ID: the first six bytes of the statistics, when the reply reaches that far.
TEST(ReadNeighbour, TakesTheUnitIdAfterTheNames)
{
    const QByteArray unitId("\x00\x1b\x21\x3a\x4b\x5c", 6);
    struct Case {
        const char *what;
        QByteArray statistics;
        QByteArray unitId;
    } cases[] = {
        {"whole statistics", unitId + QByteArray(40, '\x7f'), unitId},
        {"only the unit ID", unitId, unitId},
        {"a unit ID cut short", unitId.left(5), QByteArray()},
        {"no statistics", QByteArray(), QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both readers see the same reply, with query id 7 and one unique name. If the statistics
        // hold fewer than six bytes, the unit ID comes back empty rather than partial.
        const QByteArray reply = NodeStatusReply(7, {{"PC01", 0x00, nbflag::Active}}, c.statistics);
        const auto status = ReadNodeStatusResponse(reply, 7);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->mac, c.unitId);
        const auto host = ReadNeighbour(reply, 7, Ip("10.0.0.9"));
        ASSERT_TRUE(host);
        EXPECT_EQ(host->unitId, c.unitId);
    }
}

TEST(ReadNeighbour, RefusesAnswersWithUnusableNames)
{
    // A unique name is Active without the Group bit.
    constexpr uint16_t unique = nbflag::Active;
    constexpr uint16_t group = nbflag::Group | nbflag::Active;
    struct Case {
        const char *what;
        std::vector<Entry> entries;
        const char *computer; // null: refused
        const char *workgroup;
    } cases[] = {
        {"computer and workgroup", {{"PC01", 0x00, unique}, {"OFFICE", 0x00, group}}, "PC01", "OFFICE"},
        {"only the server name", {{"PC02", 0x20, unique}, {"OFFICE", 0x00, group}}, "PC02", "OFFICE"},
        {"no group entry", {{"LONER", 0x00, unique}, {"LONER", 0x20, unique}}, "LONER", ""},
        {"a group of another type", {{"PC03", 0x00, unique}, {"OFFICE", 0x1e, group}}, "PC03", ""},
        {"a workgroup with a control character", {{"PC04", 0x00, unique}, {"BAD\x07GRP", 0x00, group}}, nullptr, ""},
        {"a workgroup with a path character", {{"PC05", 0x00, unique}, {"BAD\\GRP", 0x00, group}}, nullptr, ""},
        {"a computer name with a control character",
         {{"EVIL\x01", 0x00, unique}, {"OFFICE", 0x00, group}},
         nullptr,
         ""},
        {"a computer name with path characters", {{"..\\EVIL", 0x00, unique}, {"EVIL/X", 0x20, unique}}, nullptr, ""},
        {"a group name only", {{"OFFICE", 0x00, group}}, nullptr, ""},
    };
    // A null computer means the answer is refused whatever the workgroup. Otherwise, the workgroup
    // is empty when there is no group entry with suffix 0x00; a 0x1e group does not count.
    for (const Case &c : cases) {
        const auto host = ReadNeighbour(NodeStatusReply(7, c.entries), 7, Ip("10.0.0.9"));
        if (c.computer == nullptr) {
            EXPECT_FALSE(host) << c.what;
            continue;
        }
        ASSERT_TRUE(host) << c.what;
        EXPECT_EQ(host->computer, QLatin1String(c.computer)) << c.what;
        EXPECT_EQ(host->workgroup, QLatin1String(c.workgroup)) << c.what;
    }
}

TEST(GroupByWorkgroup, GroupsInTheOrderTheirFirstMemberAnswered)
{
    // Workgroups match without regard to case: "langrp" joins LANGRP under the first member's
    // spelling. The repeated "nbtwo" is dropped, so NBTWO keeps address 12. An empty workgroup
    // forms a group of its own.
    const std::vector<NetbiosGroup> groups = GroupByWorkgroup({
        Host("NBTWO", "LANGRP", 12), Host("LONER", "", 48), Host("NBTHREE", "SALES", 13), Host("NBONE", "langrp", 11),
        Host("nbtwo", "LANGRP", 99), // the same name again (another address): listed once
    });
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, QStringLiteral("LANGRP"));
    ASSERT_EQ(groups[0].computers.size(), 2u);
    EXPECT_EQ(groups[0].computers[0].computer, QStringLiteral("NBTWO"));
    EXPECT_EQ(groups[0].computers[0].address, 12u);
    EXPECT_EQ(groups[0].computers[1].computer, QStringLiteral("NBONE"));
    EXPECT_EQ(groups[1].name, QString());
    EXPECT_EQ(groups[1].computers[0].computer, QStringLiteral("LONER"));
    EXPECT_EQ(groups[2].name, QStringLiteral("SALES"));
    // No hosts give no groups.
    EXPECT_TRUE(GroupByWorkgroup({}).empty());
}
