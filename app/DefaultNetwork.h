#pragma once
// The program's network services: the system resolver and the browser over the SMB browse
// list and WS-Discovery (SMB first).
#include "platform/NetworkBrowser.h"
#include "platform/Resolver.h"

#include <memory>

namespace kestrane {

std::shared_ptr<Resolver> MakeDefaultResolver();
std::shared_ptr<NetworkBrowser> MakeDefaultBrowser();

} // namespace kestrane
