#include "DefaultNetwork.h"

#include "platform/NetworkProvider.h"
#include "platform/SystemResolver.h"
#include "platform/smb/SmbProvider.h"
#include "platform/wsd/WsdAddresses.h"
#include "platform/wsd/WsdProvider.h"

namespace kestrane {

std::shared_ptr<Resolver> MakeDefaultResolver()
{
    // Computers found by WS-Discovery are often in no DNS or hosts file: fall back on the
    // address they answered from.
    return MakeResolverWithWsdAddresses(std::make_shared<SystemResolver>());
}

std::shared_ptr<NetworkBrowser> MakeDefaultBrowser()
{
    return std::make_shared<ProviderBrowser>(
        std::vector<std::shared_ptr<NetworkProvider>>{MakeSmbProvider(), MakeWsdProvider()});
}

} // namespace kestrane
