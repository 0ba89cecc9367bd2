#pragma once
// One small reader and writer of DNS messages, for LLMNR and multicast DNS, and for NetBIOS
// name service packets, which use the same header, questions and records; a lookup's query is
// built here once, with the test that tells a reply answering it (Query).
//
// The reader checks every length before it reads, follows a compression pointer only
// backwards (so a chain of pointers cannot loop), refuses a name of more than 255 bytes or a
// label of more than 63, a message with more than MaxRecords records, and a message that ends
// inside a section it announces. Names keep their labels apart: a label that holds a '.' is
// still one label (the checks in LanChecks.h refuse it before it becomes text). Names from text
// are made in LanQueryNames.h.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kestrane::lan {

using DnsName = QList<QByteArray>; // labels, as on the wire, without dots

namespace rr {
inline constexpr uint16_t A = 1;
inline constexpr uint16_t CNAME = 5;
inline constexpr uint16_t PTR = 12;
inline constexpr uint16_t TXT = 16;
inline constexpr uint16_t SRV = 33;
inline constexpr uint16_t NB = 0x20;     // NetBIOS general name service
inline constexpr uint16_t NBSTAT = 0x21; // NetBIOS node status (SRV's number in DNS)
inline constexpr uint16_t ClassIN = 1;
} // namespace rr

namespace flag {
inline constexpr uint16_t Response = 0x8000;
inline constexpr uint16_t OpcodeMask = 0x7800;
inline constexpr uint16_t Truncated = 0x0200;
inline constexpr uint16_t RcodeMask = 0x000f;
// NetBIOS: recursion desired and broadcast (a broadcast name query carries both).
inline constexpr uint16_t NbRecursionDesired = 0x0100;
inline constexpr uint16_t NbBroadcast = 0x0010;
} // namespace flag

// How record data is read: DNS decodes the names inside PTR, CNAME and SRV data; NetBIOS keeps
// all data raw (its NBSTAT has SRV's type number).
enum class Dialect { Dns, Netbios };

struct DnsQuestion {
    DnsName name;
    uint16_t type = 0;
    uint16_t cls = 0;
};

struct DnsRecord {
    enum class Section { Answer, Authority, Additional };
    Section section = Section::Answer;
    DnsName name;
    uint16_t type = 0;
    uint16_t cls = 0;
    uint32_t ttl = 0;
    QByteArray rdata; // raw record data
    // DNS dialect: the name in PTR and CNAME data, SRV's target with its numbers.
    DnsName target;
    uint16_t srvPriority = 0;
    uint16_t srvWeight = 0;
    uint16_t srvPort = 0;
};

struct DnsMessage {
    uint16_t id = 0;
    uint16_t flags = 0;
    std::vector<DnsQuestion> questions;
    std::vector<DnsRecord> records; // answers, then authority, then additional

    bool IsResponse() const { return (flags & flag::Response) != 0; }
    int Opcode() const { return (flags & flag::OpcodeMask) >> 11; }
    int Rcode() const { return flags & flag::RcodeMask; }
    bool IsTruncated() const { return (flags & flag::Truncated) != 0; }
};

std::optional<DnsMessage> ParseDnsMessage(QByteArrayView data, Dialect dialect = Dialect::Dns);

// A response to the query `id` without an error: opcode 0, rcode 0, not truncated.
bool IsPlainResponse(const DnsMessage &message, uint16_t id);

// A query as it goes on the wire, and the test of a reply: `answered` is true when the reply
// answers it and what the reply says was taken. A lookup builds its queries once, here.
struct Query {
    std::vector<QByteArray> packets; // empty: the name cannot be written
    std::function<bool(QByteArrayView reply)> answered;
};

// A query for `name` and `type` (class IN). A reply answers it when it is a plain response to
// `id` that asks our question back exactly (multicast DNS may set the top bit of the class) and
// `take` takes its first answer record for `name` and `type`.
Query MakeDnsQuery(uint16_t id, const DnsName &name, uint16_t type, std::function<bool(const DnsRecord &)> take);

// A message with one question and no records. Empty when the name cannot be written (a label
// empty or longer than 63 bytes, the whole longer than 255).
QByteArray BuildDnsQuery(uint16_t id, uint16_t flags, const DnsName &name, uint16_t type, uint16_t cls);

// A whole message, for tests and the fuzzer's round trip; names are written uncompressed.
QByteArray BuildDnsMessage(const DnsMessage &message);

// Labels equal without regard to ASCII case (as DNS, LLMNR and multicast DNS compare).
bool SameName(const DnsName &a, const DnsName &b);
bool SameCaseless(QByteArrayView a, QByteArrayView b);

// The value of `key` (ASCII, compared without regard to case) in TXT record data, a sequence of
// length-prefixed "key=value" strings, as raw bytes: the first string with the key counts.
// nullopt when the key is absent or has no value, or when the data is malformed.
std::optional<QByteArray> TxtString(QByteArrayView rdata, QByteArrayView key);

// "D.C.B.A.in-addr.arpa" for the address A.B.C.D (host order).
DnsName ReverseName(uint32_t ipv4);

} // namespace kestrane::lan
