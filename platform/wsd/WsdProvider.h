#pragma once
// WS-Discovery: finds hosts that answer a multicast Probe and reads their computer name and
// workgroup or domain over HTTP.
#include "platform/NetworkProvider.h"

#include <memory>

namespace kestrane {

struct WsdOptions {
    int quietMs = 600;        // stop collecting once no new match came for this long
    int overallMs = 4000;     // upper bound of one discovery
    int getTimeoutMs = 2000;  // one metadata fetch
    int parallelGets = 8;
};

std::shared_ptr<NetworkProvider> MakeWsdProvider(WsdOptions options = {});

} // namespace kestrane
