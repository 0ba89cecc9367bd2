#pragma once
// One network provider (SMB browse list, WS-Discovery, ...): it lists its domains or
// workgroups, and a domain's computers. Listings are fetched whole by a blocking call;
// ProviderBrowser (ProviderBrowser.h) hands them out to the walk.
#include "NetworkBrowser.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace kestrane {

struct ProviderListing {
    bool ok = false;                  // false: the container cannot be opened
    std::vector<NetResource> records; // remoteName and comment filled; the rest is the provider's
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

} // namespace kestrane
