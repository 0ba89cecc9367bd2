#pragma once
// ProviderBrowser turns a list of providers (NetworkProvider.h) into a NetworkBrowser: the root
// lists the providers, a provider lists its domains or workgroups, a domain lists its
// computers. Each listing is fetched whole by its provider's blocking call as its container is
// opened, and then handed out in replies of at most the requested count. Every listing passes
// the check on peers' text first (PeerText.h): records with a refused name are left out.
#include "NetworkBrowser.h"
#include "NetworkProvider.h"

#include <atomic>
#include <memory>
#include <vector>

namespace kestrane {

// The program's browser: the root enumeration lists the providers in the order given.
class ProviderBrowser : public NetworkBrowser {
public:
    explicit ProviderBrowser(std::vector<std::shared_ptr<NetworkProvider>> providers);
    ~ProviderBrowser() override;

    BrowseStatus Open(const NetResource *container, EnumHandle &handle, const std::atomic<bool> *cancel) override;
    BrowseStatus Read(EnumHandle handle, int requestedCount, std::vector<NetResource> &records,
                      const std::atomic<bool> *cancel) override;
    void Close(EnumHandle handle) override;
    // Providers are thread-safe and the listings are kept under a lock.
    bool ConcurrentHandles() const override { return true; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kestrane
