#pragma once
// The provider "NetBIOS over TCP/IP": Windows and Samba hosts that answer NetBIOS node status,
// found without a browse master (see NetbiosDiscovery.h for the round and its checks).
//
// It lists the workgroups or domains of the hosts that answered (the group entry of type 0x00
// of each answer), in the order their first member answered, with empty comments; hosts whose
// answer has no group entry are listed under "(not joined)", as the WS-Discovery provider lists
// computers that joined neither a workgroup nor a domain (a real workgroup of that name would
// be a separate entry). Under each, its computers (the unique name of type 0x00, else 0x20, of
// each answer) in the order they answered, each name once, as two backslashes and the name,
// with empty comments: node status carries no description. The address each computer answered
// from is recorded into `addresses` for the walk (see platform/RoundProvider.h), and, when
// `hardware` is given, the unit ID of each answer (its hardware address, as "NetBIOS node
// status") into it.
#include "NetbiosDiscovery.h"
#include "platform/DiscoveredAddressBook.h"
#include "platform/HardwareAddresses.h"
#include "platform/NetworkProvider.h"

#include <memory>

namespace kestrane {

inline constexpr char NetbiosProviderName[] = "NetBIOS over TCP/IP";
inline constexpr char NetbiosNotJoinedName[] = "(not joined)";

std::shared_ptr<NetworkProvider> MakeNetbiosProvider(lan::NodeStatusRoundOptions options,
                                                     std::shared_ptr<DiscoveredAddresses> addresses,
                                                     std::shared_ptr<HardwareAddresses> hardware = nullptr);

} // namespace kestrane
