#pragma once
// Checks on names: those we put on the wire (from the search list) and those LAN peers send
// us, before either is used. A name that fails a check is never sent and never handed out.
#include "DnsCodec.h"

#include <QString>
#include <optional>

namespace kestrane::lan {

// NetBIOS names in replies: the 15 name bytes with trailing blanks cut. Refused: empty, any
// control character, any byte beyond ASCII (the code page is not told), and the characters
// no Windows computer name may hold (\ / : * ? " < > |). A computer name holds no blank and
// no '.', a workgroup single inner blanks.
std::optional<QString> NetbiosComputerName(QByteArrayView raw);
std::optional<QString> NetbiosWorkgroupName(QByteArrayView raw);

// A name from the search list as a NetBIOS name to query: 1 to 15 characters, no '.', no
// blank, otherwise as above; upper-cased (NetBIOS names are compared upper-case).
std::optional<QByteArray> NetbiosQueryName(const QString &name);

// A DNS name from a reply as text: labels of letters and digits (any script, UTF-8), '-'
// and '_', no label starting or ending with '-', joined with dots. A label holding a '.', a
// blank, a control character or invalid UTF-8 fails the whole name.
std::optional<QString> DnsNameText(const DnsName &name);

// A name from the search list as one label (LLMNR) or as NAME.local (multicast DNS; a name
// that already ends in ".local" stays as it is). Each label passes the DnsNameText rules.
std::optional<DnsName> LlmnrQueryName(const QString &name);
std::optional<DnsName> MdnsQueryName(const QString &name);

// True for a name that ends in ".local" (any letter case): it goes to multicast DNS and the
// system resolver only.
bool IsMdnsName(const QString &name);

// Service discovery (multicast DNS). A service type as "_name._tcp.local" or "_name._udp.local":
// the name label '_' and then letters, digits, '-' or '_'.
bool IsServiceType(const DnsName &name);
// A service instance name (the first label of an instance, "Office NAS") as text for people:
// any script and punctuation, but valid UTF-8 and no control, format (such as a change of
// writing direction) or line separator character; blanks at either end are cut, and what is
// left must not be empty.
std::optional<QString> ServiceInstanceText(QByteArrayView label);
// The value of `key` (ASCII, compared without regard to case) in TXT record data, a sequence of
// length-prefixed "key=value" strings, checked as ServiceInstanceText. nullopt when the key is
// absent or has no value, when the value fails the check, or when the data is malformed.
std::optional<QString> TxtValue(QByteArrayView rdata, QByteArrayView key);

// An address a peer names as a host's: not 0.0.0.0, not a loopback, multicast or broadcast
// address.
bool IsPlausibleHostAddress(uint32_t address);

} // namespace kestrane::lan
