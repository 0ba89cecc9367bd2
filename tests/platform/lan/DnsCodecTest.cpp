// The DNS codec and the NetBIOS reader on replies captured from the test network's real peers
// (nmbd, llmnrd, avahi-daemon; samples/, made by tests/net/lan/capture_samples.py, query id 0x4b31)
// and on hostile variants of them.
#include "platform/lan/DnsCodec.h"
#include "platform/lan/LanChecks.h"
#include "platform/lan/LanQueryNames.h"
#include "platform/lan/NetbiosCodec.h"

#include "LanSamples.h"
#include <gtest/gtest.h>

using namespace kestrane::lan;
using kestrane::lan::testing::Sample;
using kestrane::lan::testing::SampleId;

namespace {

// Covers DnsCodec parsing and building and the NetBIOS readers for name queries and node status.
// Name, U16, Header and Wire build packets byte by byte. The tests read captured replies, check
// that a wrong id, another name or any truncated prefix gives no answer rather than a read past
// the end, pick the computer and workgroup out of listings built here, refuse malformed framing,
// and parse again what BuildDnsMessage writes.
DnsName Name(const char *dotted)
{
    return *DnsNameFromText(QString::fromLatin1(dotted));
}

QByteArray U16(uint16_t v)
{
    // Writes the value big-endian, high byte first, as DNS fields are.
    return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xff));
}

// A header with the given counts.
QByteArray Header(uint16_t id, uint16_t flags, uint16_t qd, uint16_t an, uint16_t ns = 0, uint16_t ar = 0)
{
    // Twelve bytes: id, flags, then the question, answer, authority and additional counts.
    return U16(id) + U16(flags) + U16(qd) + U16(an) + U16(ns) + U16(ar);
}

QByteArray Wire(const char *dotted)
{
    // Each label is written with its length byte in front, and a zero byte ends the name;
    // "host.local" becomes 12 bytes.
    QByteArray out;
    for (const QByteArray &label : Name(dotted))
        out += char(label.size()) + label;
    return out + '\0';
}

} // namespace

TEST(DnsCodec, ReadsTheRealPeersReplies)
{
    // llmnrd: the question as asked, the answer with its own spelling.
    auto llmnr = ParseDnsMessage(Sample("llmnr-a-llhost"));
    ASSERT_TRUE(llmnr);
    EXPECT_EQ(llmnr->id, SampleId);
    EXPECT_TRUE(llmnr->IsResponse());
    ASSERT_EQ(llmnr->questions.size(), 1u);
    // SameName is used for the question, while the record's name is compared exactly, so its own
    // spelling is checked.
    EXPECT_TRUE(SameName(llmnr->questions[0].name, Name("LLHOST")));
    ASSERT_EQ(llmnr->records.size(), 1u);
    EXPECT_EQ(llmnr->records[0].name, Name("LLHOST"));
    EXPECT_EQ(llmnr->records[0].rdata, QByteArray::fromHex("0ad50b15"));

    // avahi: compressed names, the cache-flush bit is not set for a legacy unicast answer.
    auto ptr = ParseDnsMessage(Sample("mdns-ptr-reverse-avahost"));
    ASSERT_TRUE(ptr);
    ASSERT_EQ(ptr->records.size(), 1u);
    EXPECT_TRUE(SameName(ptr->records[0].name, ReverseName(0x0ad50b1f)));
    EXPECT_EQ(DnsNameText(ptr->records[0].target), QStringLiteral("avahost.local"));

    // A service listing: PTR, SRV, TXT and addresses in one answer section.
    auto services = ParseDnsMessage(Sample("mdns-ptr-smb-services"));
    ASSERT_TRUE(services);
    bool sawSrv = false;
    for (const DnsRecord &record : services->records) {
        if (record.type == rr::PTR) {
            // value(0) gives the first label of the PTR target, the service's instance name.
            EXPECT_EQ(record.target.value(0), QByteArray("Office NAS"));
        }
        if (record.type == rr::SRV) {
            sawSrv = true;
            EXPECT_EQ(record.srvPort, 445);
            EXPECT_EQ(DnsNameText(record.target), QStringLiteral("avahost.local"));
        }
    }
    EXPECT_TRUE(sawSrv);
}

TEST(Netbios, ReadsNmbdsNameQueryAndNodeStatusReplies)
{
    const QByteArray encoded = EncodeNetbiosName("NBONE", nbsuffix::Workstation);
    // Compared against its fixed 32-character encoded form, the name padded to 15 characters plus
    // the suffix.
    EXPECT_EQ(encoded, QByteArray("EOECEPEOEFCACACACACACACACACACAAA"));
    EXPECT_EQ(ReadNameQueryResponse(Sample("nbt-name-query-NBONE-00"), SampleId, encoded), 0x0ad50b0bu);
    // Another id, or an answer for another name: no answer.
    EXPECT_FALSE(ReadNameQueryResponse(Sample("nbt-name-query-NBONE-00"), SampleId + 1, encoded));
    EXPECT_FALSE(ReadNameQueryResponse(Sample("nbt-name-query-NBONE-00"), SampleId,
                                       EncodeNetbiosName("NBONE", nbsuffix::Server)));

    const auto status = ReadNodeStatusResponse(Sample("nbt-node-status-NBTWO"), SampleId);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->computer, QStringLiteral("NBTWO"));
    EXPECT_EQ(status->workgroup, QStringLiteral("LANGRP"));
    EXPECT_EQ(status->mac, QByteArray(6, '\0'));
    ASSERT_GE(status->names.size(), 4u);
    EXPECT_FALSE(ReadNodeStatusResponse(Sample("nbt-node-status-NBTWO"), SampleId ^ 1));

    // Every cut of the listing is refused or read without reaching past the end.
    const QByteArray whole = Sample("nbt-node-status-NBTWO");
    // Every prefix length from zero up to one byte short of the whole is tried.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        const auto cut = ReadNodeStatusResponse(whole.left(n), SampleId);
        if (cut) {
            EXPECT_EQ(cut->names.size(), status->names.size()) << n; // only the statistics cut
        }
    }
}

// Node status listings: which name is the computer's and which the workgroup's.
TEST(Netbios, PicksTheComputerAndWorkgroupFromAListing)
{
    struct Entry {
        QByteArray name;
        uint8_t suffix;
        uint16_t flags;
    };
    const auto reply = [](const std::vector<Entry> &entries) {
        QByteArray data(1, char(entries.size()));
        for (const Entry &e : entries)
            data += e.name.leftJustified(15, ' ') + char(e.suffix) + U16(e.flags);
        QByteArray wildcard(16, '\0');
        wildcard[0] = '*';
        // The reply has no question and one answer: the encoded wildcard name (length 32), type
        // NBSTAT, class IN, a zero TTL, the data length, then the data.
        return Header(7, 0x8400, 0, 1) + char(32) + EncodeNetbiosLabel(wildcard) + '\0' + U16(rr::NBSTAT)
            + U16(rr::ClassIN) + QByteArray(4, '\0') + U16(uint16_t(data.size())) + data;
    };
    struct Case {
        const char *what;
        std::vector<Entry> entries;
        const char *computer;
        // In these cases the 0x00 name is taken over the 0x20 one even when it comes later, the
        // entry flagged 0x8400 is the workgroup, and names with control, path or non-ASCII
        // characters, or a blank in a computer name, give empty text.
        const char *workgroup;
    } cases[] = {
        {"server name only", {{"GRP", 0x00, 0x8400}, {"HOST", 0x20, 0x0400}}, "HOST", "GRP"},
        {"0x00 before 0x20", {{"SRV", 0x20, 0x0400}, {"WKS", 0x00, 0x0400}}, "WKS", ""},
        {"control characters", {{"EV\x01IL", 0x00, 0x0400}, {"GR\x07P", 0x00, 0x8400}}, "", ""},
        {"path characters", {{"..\\X", 0x00, 0x0400}, {"A/B", 0x20, 0x0400}}, "", ""},
        {"in conflict", {{"OLD", 0x00, 0x0c00}, {"NEW", 0x00, 0x0400}}, "NEW", ""},
        {"blank inside", {{"TWO WORDS", 0x00, 0x0400}, {"MY GROUP", 0x00, 0x8400}}, "", "MY GROUP"},
        {"beyond ASCII", {{"CAF\xc9", 0x00, 0x0400}}, "", ""},
    };
    for (const Case &c : cases) {
        const auto status = ReadNodeStatusResponse(reply(c.entries), 7);
        ASSERT_TRUE(status) << c.what;
        EXPECT_EQ(status->computer, QLatin1String(c.computer)) << c.what;
        EXPECT_EQ(status->workgroup, QLatin1String(c.workgroup)) << c.what;
    }
}

// Hostile framing: every one is refused whole.
TEST(DnsCodec, RefusesLoopsOverrunsAndOversizedMessages)
{
    const QByteArray question = Wire("host.local") + U16(rr::A) + U16(rr::ClassIN);
    const QByteArray answerTail = U16(rr::A) + U16(rr::ClassIN) + QByteArray(4, '\0') + U16(4) + "\x0a\x00\x00\x01";
    // Header (12) plus the question (12 name bytes, 2 type, 2 class) is 28, so a pointer to 28
    // points at itself.
    const QByteArray selfPointer = U16(0xc000 | 28); // the record's name starts at offset 28
    struct Case {
        const char *what;
        QByteArray packet;
    } cases[] = {
        {"pointer to itself", Header(1, 0x8400, 1, 1) + question + selfPointer + answerTail},
        {"pointer forwards", Header(1, 0x8400, 1, 1) + question + U16(0xc000 | 40) + answerTail + QByteArray(12, '\0')},
        {"two pointers in a ring",
         Header(1, 0x8400, 1, 1) + question + U16(0xc000 | 30) + U16(0xc000 | 28) + answerTail},
        {"label runs past the end", Header(1, 0x8400, 1, 0) + QByteArray("\x3fshort", 6)},
        {"record data past the end", Header(1, 0x8400, 1, 1) + question + U16(0xc00c) + answerTail.left(8) + U16(40)},
        {"fewer records than counted", Header(1, 0x8400, 1, 2) + question + U16(0xc00c) + answerTail},
        {"more records than allowed", Header(1, 0x8400, 0, 200)},
        {"extended label type", Header(1, 0x8400, 1, 0) + QByteArray("\x41x", 2) + U16(1) + U16(1)},
        {"label of 64 bytes", Header(1, 0, 1, 0) + char(64) + QByteArray(64, 'a') + '\0' + U16(1) + U16(1)},
        {"header cut", Header(1, 0x8400, 0, 0).left(11)},
        {"PTR data longer than its name",
         Header(1, 0x8400, 0, 1) + Wire("x") + U16(rr::PTR) + U16(1) + QByteArray(4, '\0') + U16(5) + Wire("a") + "zz"},
        {"over the size bound", Header(1, 0x8400, 0, 0) + QByteArray(5000, '\0')},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(ParseDnsMessage(c.packet)) << c.what;

    // Six questions, each one label of 60 bytes and then a pointer to the one before: the
    // sixth name has 367 bytes.
    QByteArray questions;
    qsizetype previous = -1;
    for (int i = 0; i < 6; ++i) {
        // The offset counts the 12-byte header, so the pointer in the next question lands on this
        // question's label.
        const qsizetype here = 12 + questions.size();
        questions += char(60) + QByteArray(60, 'a');
        questions += previous < 0 ? QByteArray(1, '\0') : U16(uint16_t(0xc000 | previous));
        questions += U16(rr::A) + U16(rr::ClassIN);
        previous = here;
    }
    // With a count of four, the last two questions are left over as trailing bytes, and the parse
    // still succeeds.
    EXPECT_TRUE(ParseDnsMessage(Header(1, 0, 4, 0) + questions)) << "four names of at most 245 bytes";
    EXPECT_FALSE(ParseDnsMessage(Header(1, 0, 6, 0) + questions)) << "name over 255 bytes";
}

TEST(DnsCodec, WritesWhatItReads)
{
    for (const char *sample :
         {"llmnr-a-llhost", "mdns-a-avahost", "mdns-ptr-reverse-avahost", "mdns-ptr-smb-services"}) {
        const auto first = ParseDnsMessage(Sample(sample));
        ASSERT_TRUE(first) << sample;
        const auto again = ParseDnsMessage(BuildDnsMessage(*first));
        ASSERT_TRUE(again) << sample;
        ASSERT_EQ(again->records.size(), first->records.size()) << sample;
        for (size_t i = 0; i < first->records.size(); ++i) {
            // Only names and types are compared after the rebuild.
            EXPECT_EQ(again->records[i].name, first->records[i].name) << sample;
            EXPECT_EQ(again->records[i].type, first->records[i].type) << sample;
        }
    }
    // A 64-byte label or an empty label cannot be written, so the query comes back empty.
    EXPECT_TRUE(BuildDnsQuery(1, 0, {QByteArray(64, 'a')}, rr::A, rr::ClassIN).isEmpty());
    EXPECT_TRUE(BuildDnsQuery(1, 0, {QByteArray()}, rr::A, rr::ClassIN).isEmpty());
}
