#pragma once
// The one place where a name from the search list becomes the names a forward lookup asks the
// LAN for: a NetBIOS name, an LLMNR name and a multicast DNS name. Each is checked here, once,
// by the same rules as the names peers send us (LanChecks.h); a name that fails is never sent.
#include "DnsCodec.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace kestrane::lan {

// Which protocols a lookup may use at all (switched on, and an interface that carries them).
struct ForwardProtocols {
    bool netbios = false;
    bool llmnr = false;
    bool mdns = false;
};

// What a forward lookup of a name asks (none: the name is not for the LAN).
struct ForwardPlan {
    std::optional<QByteArray> netbios; // upper-case NetBIOS name
    std::optional<DnsName> llmnr;
    std::optional<DnsName> mdns;
    bool Any() const { return netbios || llmnr || mdns; }
};

// A single-label name goes to all three (NetBIOS only when it fits a NetBIOS name), a name
// that ends in ".local" to multicast DNS alone, any other name with dots to none.
ForwardPlan PlanForward(const QString &name, ForwardProtocols may);

// A name as a NetBIOS name to query: 1 to 15 characters, no '.', no blank, otherwise as a
// computer name in a reply; upper-cased (NetBIOS names are compared upper-case).
std::optional<QByteArray> NetbiosQueryName(const QString &name);
// A name as one label (LLMNR) or as NAME.local (multicast DNS; a name that already ends in
// ".local" stays as it is). Each label passes the DnsNameText rules.
std::optional<DnsName> LlmnrQueryName(const QString &name);
std::optional<DnsName> MdnsQueryName(const QString &name);

// True for a name that ends in ".local" (any letter case): it goes to multicast DNS and the
// system resolver only.
bool IsMdnsName(const QString &name);

// "a.b.c" as UTF-8 labels; nullopt when a label is empty or too long, or the name too long.
std::optional<DnsName> DnsNameFromText(const QString &dotted);

} // namespace kestrane::lan
