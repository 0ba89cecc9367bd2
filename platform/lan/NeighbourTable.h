#pragma once
// The kernel's IPv4 neighbour table as /proc/net/arp lists it: for each address this machine
// talked to on a directly connected subnet, the hardware address that answered its ARP request.
//
//   IP address       HW type     Flags       HW address            Mask     Device
//   10.213.11.11     0x1         0x2         8a:3c:0f:12:ab:01     *        veth-c
//
// Only complete entries count (flag 0x2; an entry still waiting for its answer, or given up on,
// lists 00:00:00:00:00:00), with a six-byte hardware address. The table's lines are the kernel's,
// but a line that does not read as one is skipped, and at most MaxNeighbourTableBytes are read.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace kestrane::lan {

inline constexpr char NeighbourTablePath[] = "/proc/net/arp";
inline constexpr qsizetype MaxNeighbourTableBytes = 4 << 20;

// The complete entries of a table: address (host order) to its six bytes. An address listed
// twice (on two interfaces) keeps its first complete entry.
using NeighbourEntries = std::unordered_map<uint32_t, QByteArray>;

// The complete entries of the table's text.
NeighbourEntries ParseNeighbourTable(QByteArrayView table);

// The same, read from the file at `path` (the kernel's table, or a test's); none when it cannot
// be read.
NeighbourEntries ReadNeighbourTable(const QString &path);

// The hardware address (six bytes) of `address` (host order) in the table's text; nullopt
// when the table has no complete entry for it.
std::optional<QByteArray> NeighbourHardwareAddress(QByteArrayView table, uint32_t address);

// "aa:bb:cc:dd:ee:ff" as six bytes; nullopt for anything else.
std::optional<QByteArray> ParseHardwareAddress(QByteArrayView text);

} // namespace kestrane::lan
