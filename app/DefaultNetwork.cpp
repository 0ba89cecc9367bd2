#include "DefaultNetwork.h"

#include "platform/NetworkProvider.h"
#include "platform/SystemResolver.h"
#include "platform/smb/SmbProvider.h"
#include "platform/wsd/WsdProvider.h"

namespace kestrane {

std::shared_ptr<Resolver> MakeDefaultResolver()
{
    return std::make_shared<SystemResolver>();
}

std::shared_ptr<NetworkBrowser> MakeDefaultBrowser()
{
    return std::make_shared<ProviderBrowser>(
        std::vector<std::shared_ptr<NetworkProvider>>{MakeSmbProvider(), MakeWsdProvider()});
}

} // namespace kestrane
