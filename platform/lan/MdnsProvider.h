#pragma once
// The provider "Multicast DNS": the NAS boxes, printers, Macs and Linux hosts that announce
// services with multicast DNS service discovery (see MdnsDiscovery.h for the round and its
// checks).
//
// It lists one level-1 entry, "local" (the multicast DNS domain), with an empty comment, when
// the round found any host, and nothing otherwise. Under it, one computer per host name (the
// SRV target without ".local", as the host spells it), in the order the hosts were first seen,
// as two backslashes and the name, with the comment "Office NAS, Backup (NAS-4200)": the names
// of the host's services that differ from its host name, distinct, in the order first seen,
// then the model from its "_device-info._tcp" record in parentheses when it has one. The
// address each host answered from goes with its record, and into `addresses` for the walk as
// "name.local" (a host's name on multicast DNS; the bare name is not its to answer for: see
// platform/DiscoveredAddressBook.h and platform/RoundProvider.h).
#include "MdnsDiscovery.h"
#include "platform/DiscoveredAddressBook.h"
#include "platform/NetworkProvider.h"

#include <memory>

namespace kestrane {

inline constexpr char MdnsProviderName[] = "Multicast DNS";
inline constexpr char MdnsDomainName[] = "local";

std::shared_ptr<NetworkProvider> MakeMdnsProvider(lan::MdnsRoundOptions options,
                                                  std::shared_ptr<DiscoveredAddresses> addresses);

} // namespace kestrane
