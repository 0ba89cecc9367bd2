/*
 * Builds NetBIOS name service queries and reads their replies on top of the DNS codec. Names are
 * padded to 16 bytes and spelt as 32 letters, and queries go out through BuildDnsQuery. Replies
 * must pass ParseDnsMessage and IsPlainResponse before the first answer record for the asked name
 * and type is read. ReadNodeStatusResponse picks a computer name, a workgroup and a hardware
 * address out of a name listing.
 */
#include "NetbiosCodec.h"

#include "LanChecks.h"
#include "LanLimits.h"

namespace kestrane::lan {
namespace {

// These are the 16 raw bytes '*' followed by fifteen zeros: '*' (0x2A) encodes as "CK" and each
// zero as "AA".
DnsName WildcardName()
{
    QByteArray raw(16, '\0');
    raw[0] = '*';
    return {EncodeNetbiosLabel(raw)};
}

} // namespace

QByteArray EncodeNetbiosLabel(QByteArrayView sixteen)
{
    QByteArray out;
    out.reserve(32);
    for (char c : sixteen) {
        const auto u = uint8_t(c);
        // The high nibble comes first: 'F' (0x46) becomes "EG" and a blank (0x20) becomes "CA".
        out.append(char('A' + (u >> 4)));
        out.append(char('A' + (u & 0x0f)));
    }
    return out;
}

QByteArray EncodeNetbiosName(const QByteArray &name, uint8_t suffix)
{
    // Longer names are cut to 15 bytes. For example, "NAS" with 0x20 gives "NAS", then twelve
    // blanks, then the byte 0x20.
    QByteArray raw = name.left(15);
    raw.append(QByteArray(15 - raw.size(), ' '));
    raw.append(char(suffix));
    return EncodeNetbiosLabel(raw);
}

std::optional<QByteArray> DecodeNetbiosLabel(QByteArrayView label)
{
    if (label.size() != 32)
        return std::nullopt;
    QByteArray out;
    out.reserve(16);
    for (qsizetype i = 0; i < 32; i += 2) {
        const char hi = label[i];
        const char lo = label[i + 1];
        if (hi < 'A' || hi > 'P' || lo < 'A' || lo > 'P')
            return std::nullopt;
        out.append(char(((hi - 'A') << 4) | (lo - 'A')));
    }
    return out;
}

QByteArray BuildNameQuery(uint16_t id, const QByteArray &name, uint8_t suffix)
{
    return BuildDnsQuery(id, flag::NbRecursionDesired | flag::NbBroadcast, {EncodeNetbiosName(name, suffix)}, rr::NB,
                         rr::ClassIN);
}

Query MakeNameQuery(uint16_t workstationId, uint16_t serverId, const QByteArray &name,
                    std::function<bool(uint32_t address)> take)
{
    const QByteArray workstation = EncodeNetbiosName(name, nbsuffix::Workstation);
    const QByteArray server = EncodeNetbiosName(name, nbsuffix::Server);
    Query query;
    // The encoded names are copied into the lambda, so it stays usable after this function
    // returns. A reply that fails as the workstation answer is tried as the server answer, and it
    // counts only when `take` accepts the address.
    query.answered = [=, take = std::move(take)](QByteArrayView reply) {
        auto address = ReadNameQueryResponse(reply, workstationId, workstation);
        if (!address)
            address = ReadNameQueryResponse(reply, serverId, server);
        return address && take(*address);
    };
    const uint16_t flags = flag::NbRecursionDesired | flag::NbBroadcast;
    query.packets = {BuildDnsQuery(workstationId, flags, {workstation}, rr::NB, rr::ClassIN),
                     BuildDnsQuery(serverId, flags, {server}, rr::NB, rr::ClassIN)};
    return query;
}

QByteArray BuildNodeStatusRequest(uint16_t id)
{
    return BuildDnsQuery(id, 0, WildcardName(), rr::NBSTAT, rr::ClassIN);
}

std::optional<uint32_t> ReadNameQueryResponse(QByteArrayView packet, uint16_t id, const QByteArray &encodedName)
{
    const auto message = ParseDnsMessage(packet, Dialect::Netbios);
    if (!message || !IsPlainResponse(*message, id))
        return std::nullopt;
    const DnsName asked{encodedName};
    // Only the first answer record matching the asked name, type NB and class IN decides the
    // result; if that record is malformed, the search ends with nullopt.
    for (const DnsRecord &record : message->records) {
        if (record.section != DnsRecord::Section::Answer || record.type != rr::NB || record.cls != rr::ClassIN
            || !SameName(record.name, asked))
            continue;
        // NB_FLAGS (2 bytes) and an address (4 bytes) per entry.
        if (record.rdata.size() < 6 || record.rdata.size() % 6 != 0)
            return std::nullopt;
        const auto byte = [&](int i) { return uint32_t(uint8_t(record.rdata[i])); };
        const uint32_t address = (byte(2) << 24) | (byte(3) << 16) | (byte(4) << 8) | byte(5);
        if (!IsPlausibleHostAddress(address))
            return std::nullopt;
        return address;
    }
    return std::nullopt;
}

std::optional<NodeStatus> ReadNodeStatusResponse(QByteArrayView packet, uint16_t id)
{
    const auto message = ParseDnsMessage(packet, Dialect::Netbios);
    if (!message || !IsPlainResponse(*message, id))
        return std::nullopt;
    const DnsName asked = WildcardName();
    for (const DnsRecord &record : message->records) {
        if (record.section != DnsRecord::Section::Answer || record.type != rr::NBSTAT || record.cls != rr::ClassIN
            || !SameName(record.name, asked))
            continue;
        const QByteArray &data = record.rdata;
        if (data.isEmpty())
            return std::nullopt;
        // The data is a count byte, then 18 bytes per name (15 name bytes, the suffix and two flag
        // bytes), so three names need at least 55 bytes.
        const int count = uint8_t(data[0]);
        if (count > MaxNodeNames || data.size() < 1 + count * 18)
            return std::nullopt;
        NodeStatus status;
        const QByteArray *server = nullptr;
        for (int i = 0; i < count; ++i) {
            const qsizetype at = 1 + qsizetype(i) * 18;
            NodeName name;
            name.raw = data.mid(at, 15);
            name.suffix = uint8_t(data[at + 15]);
            name.flags = uint16_t((uint8_t(data[at + 16]) << 8) | uint8_t(data[at + 17]));
            status.names.push_back(name);
        }
        for (const NodeName &name : status.names) {
            // Names in conflict or being deregistered are passed over. The first group 0x00 name
            // that NetbiosWorkgroupName accepts becomes the workgroup, and the first unique 0x00
            // name that NetbiosComputerName accepts becomes the computer.
            const bool usable = (name.flags & (nbflag::Conflict | nbflag::Deregistering)) == 0;
            if (!usable)
                continue;
            if (name.IsGroup()) {
                if (name.suffix == nbsuffix::Workstation && status.workgroup.isEmpty())
                    status.workgroup = NetbiosWorkgroupName(name.raw).value_or(QString());
            } else if (name.suffix == nbsuffix::Workstation && status.computer.isEmpty()) {
                status.computer = NetbiosComputerName(name.raw).value_or(QString());
            } else if (name.suffix == nbsuffix::Server && server == nullptr && NetbiosComputerName(name.raw)) {
                // A unique 0x20 name is only remembered as a fallback, and only when its name
                // passes the check; `server` points into status.names, which no longer changes
                // after this point.
                server = &name.raw;
            }
        }
        if (status.computer.isEmpty() && server != nullptr)
            status.computer = *NetbiosComputerName(*server);
        // The six bytes after the listing become `mac` only when all six are present; with three
        // names, those are bytes 55 to 60.
        const qsizetype macAt = 1 + qsizetype(count) * 18;
        if (data.size() >= macAt + 6)
            status.mac = data.mid(macAt, 6);
        return status;
    }
    return std::nullopt;
}

} // namespace kestrane::lan
