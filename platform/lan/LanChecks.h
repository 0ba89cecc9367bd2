#pragma once
// Checks on what LAN peers send us, before any of it is used: names in replies, the text of
// service names and descriptions, the addresses a peer names. What fails a check is never
// handed out. (The names we send are built, and checked by the same rules, in LanQueryNames.h.)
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

// A DNS name from a reply as text: labels of letters and digits (any script, UTF-8), '-'
// and '_', no label starting or ending with '-', joined with dots. A label holding a '.', a
// blank, a control character or invalid UTF-8 fails the whole name.
std::optional<QString> DnsNameText(const DnsName &name);

// Service discovery (multicast DNS). A service type as "_name._tcp.local" or "_name._udp.local":
// the name label '_' and then letters, digits, '-' or '_'.
bool IsServiceType(const DnsName &name);
// Text for people (a description's value) from UTF-8 bytes: any script and punctuation, but
// valid UTF-8 and no control, format (such as a change of writing direction) or line separator
// character (peer::IsControlOrInvisible, PeerText.h); blanks at either end are cut, and what is left must not be empty.
std::optional<QString> PeopleText(QByteArrayView bytes);
// A service instance name (the first label of an instance, "Office NAS") as PeopleText, from
// a label of 1 to 63 bytes.
std::optional<QString> ServiceInstanceText(QByteArrayView label);

// An address a peer names as a host's: not 0.0.0.0, not a loopback, multicast or broadcast
// address.
bool IsPlausibleHostAddress(uint32_t address);

} // namespace kestrane::lan
