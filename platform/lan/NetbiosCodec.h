#pragma once
// NetBIOS name service packets (name query and node status), on the DNS codec's framing: the
// queries we send, and the readers of the replies with their checks.
#include "DnsCodec.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrane::lan {

namespace nbsuffix {
inline constexpr uint8_t Workstation = 0x00; // a computer's name, or its workgroup (group)
inline constexpr uint8_t Server = 0x20;
} // namespace nbsuffix

namespace nbflag {
inline constexpr uint16_t Group = 0x8000;
inline constexpr uint16_t Deregistering = 0x1000;
inline constexpr uint16_t Conflict = 0x0800;
inline constexpr uint16_t Active = 0x0400;
} // namespace nbflag

// The 32-byte first-level encoding of 16 name bytes (each nibble as 'A' + nibble).
QByteArray EncodeNetbiosLabel(QByteArrayView sixteen);
// `name` (already upper-cased, at most 15 bytes) padded with blanks, then the suffix byte.
QByteArray EncodeNetbiosName(const QByteArray &name, uint8_t suffix);
// The 16 bytes of a 32-byte encoded label; nullopt for any other length or a byte out of 'A'..'P'.
std::optional<QByteArray> DecodeNetbiosLabel(QByteArrayView label);

// A broadcast name query for `name` (upper-case, at most 15 bytes) with the suffix.
QByteArray BuildNameQuery(uint16_t id, const QByteArray &name, uint8_t suffix);
// A broadcast name query for `name` (upper-case, at most 15 bytes) with the suffixes 0x00
// (workstation: every computer registers it) and 0x20 (server: when it shares something), either
// of which will do, to the ids `workstationId` and `serverId`. A reply answers it when
// ReadNameQueryResponse reads an address from it for one of the two and `take` takes that.
Query MakeNameQuery(uint16_t workstationId, uint16_t serverId, const QByteArray &name,
                    std::function<bool(uint32_t address)> take);
// A node status request (the wildcard name "*").
QByteArray BuildNodeStatusRequest(uint16_t id);

// The first address of a positive name query response to the query `id` for the encoded name
// (the 32-byte label); nullopt for anything else (another id or name, a negative or truncated
// response, an implausible address).
std::optional<uint32_t> ReadNameQueryResponse(QByteArrayView packet, uint16_t id, const QByteArray &encodedName);

struct NodeName {
    QByteArray raw; // the 15 name bytes as sent
    uint8_t suffix = 0;
    uint16_t flags = 0;
    bool IsGroup() const { return (flags & nbflag::Group) != 0; }
};

struct NodeStatus {
    std::vector<NodeName> names; // every entry, as listed
    QString computer;            // the first unique active name of type 0x00, else 0x20, that passes the checks
    QString workgroup;           // the first group name of type 0x00 that passes the checks; may be empty
    // The unit ID of the statistics after the names (the machine's hardware address, 6 bytes;
    // Samba sends zeros), empty when the reply ends before it.
    QByteArray mac;
};

// A node status response to the request `id`. nullopt for anything else, or when the listing
// is cut short; a reply without a usable computer name still comes back (computer empty).
std::optional<NodeStatus> ReadNodeStatusResponse(QByteArrayView packet, uint16_t id);

} // namespace kestrane::lan
