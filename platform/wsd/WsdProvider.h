#pragma once
// WS-Discovery: finds hosts that answer a multicast Probe and reads their computer name and
// workgroup or domain over HTTP.
//
// The provider "Web Services Discovery" lists each workgroup or domain that answering computers
// belong to (level 1, sorted, names compared without regard to case), and under each the
// computers as two backslashes and the name (level 2, sorted, empty comments: the hosts publish
// no description). Computers that joined neither a workgroup nor a domain are listed under
// "(not joined)", a name no real workgroup can have. One discovery round runs in ListDomains;
// the ListComputers calls of the same walk read its result; BeginWalk drops it. The address
// each computer answered from is recorded for the walk into the address book's section that the
// provider was given (platform/RoundProvider.h).
#include "platform/DiscoveredAddressBook.h"
#include "platform/NetworkProvider.h"

#include <memory>

namespace kestrane {

struct WsdOptions {
    int quietMs = 600;       // stop collecting once no new match came for this long
    int overallMs = 4000;    // upper bound of one discovery
    int getTimeoutMs = 2000; // one metadata fetch
    int parallelGets = 8;
};

inline constexpr char WsdProviderName[] = "Web Services Discovery";
inline constexpr char WsdNotJoinedName[] = "(not joined)";

// `addresses` receives the computers' addresses; without it they are not recorded.
std::shared_ptr<NetworkProvider> MakeWsdProvider(std::shared_ptr<DiscoveredAddresses> addresses,
                                                 WsdOptions options = {});

} // namespace kestrane
