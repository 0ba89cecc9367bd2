#pragma once
// One network provider (SMB browse list, WS-Discovery, ...). ProviderBrowser turns a list of
// providers into a NetworkBrowser: the root lists the providers, a provider lists its domains
// or workgroups, a domain lists its computers. Listings are fetched whole by a blocking call
// and then handed out in replies of at most the requested count.
#include "NetworkBrowser.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace kestrane {

struct ProviderListing {
    bool ok = false;                   // false: the container cannot be opened
    std::vector<NetResource> records;  // remoteName and comment filled; the rest is the provider's
};

class NetworkProvider {
public:
    virtual ~NetworkProvider() = default;
    virtual QString Name() const = 0;
    virtual QString Comment() const { return {}; }
    // A new walk starts (the root was opened): drop whatever was kept from the last one.
    virtual void BeginWalk() {}
    // Blocking; thread-safe; `cancel` may be null.
    virtual ProviderListing ListDomains(const std::atomic<bool> *cancel) = 0;
    virtual ProviderListing ListComputers(const NetResource &domain, const std::atomic<bool> *cancel) = 0;
};

// The program's browser: the root enumeration lists the providers in the order given.
class ProviderBrowser : public NetworkBrowser {
public:
    explicit ProviderBrowser(std::vector<std::shared_ptr<NetworkProvider>> providers);
    ~ProviderBrowser() override;

    BrowseStatus Open(const NetResource *container, EnumHandle &handle,
                      const std::atomic<bool> *cancel) override;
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
