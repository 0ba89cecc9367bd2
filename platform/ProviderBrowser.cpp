/*
 * Adapts NetworkProviders to enumerations. Open fetches a container's whole listing by one
 * blocking provider call, checks its text, and stores it under a new handle; Read hands out slices
 * of it, and Close drops it. Opening the root starts a new walk in every provider. Only the handle
 * map is locked, so provider calls from different opens run at once.
 */
#include "ProviderBrowser.h"

#include "PeerText.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace kestrane {

struct ProviderBrowser::Impl {
    struct Listing {
        std::vector<NetResource> records;
        size_t next = 0;
    };

    std::vector<std::shared_ptr<NetworkProvider>> providers;
    std::mutex mutex;
    std::unordered_map<EnumHandle, Listing> open;
    EnumHandle nextHandle = 1;

    // Provider records find their provider by the root index kept in opaque; deeper records find
    // it by name, where the first provider of that name wins.
    std::shared_ptr<NetworkProvider> ProviderOf(const NetResource &record) const
    {
        if (record.level == 0) {
            bool ok = false;
            const int index = record.opaque.toInt(&ok);
            if (ok && index >= 0 && size_t(index) < providers.size())
                return providers[size_t(index)];
            return nullptr;
        }
        for (const auto &p : providers) {
            if (p && p->Name() == record.provider)
                return p;
        }
        return nullptr;
    }

    // Handles count up from 1, so 0, which Open leaves on every failure, never names a listing.
    EnumHandle Keep(std::vector<NetResource> records)
    {
        std::lock_guard lock(mutex);
        const EnumHandle handle = nextHandle++;
        open.emplace(handle, Listing{std::move(records), 0});
        return handle;
    }
};

ProviderBrowser::ProviderBrowser(std::vector<std::shared_ptr<NetworkProvider>> providers) : d(std::make_unique<Impl>())
{
    d->providers = std::move(providers);
}

ProviderBrowser::~ProviderBrowser() = default;

BrowseStatus ProviderBrowser::Open(const NetResource *container, EnumHandle &handle, const std::atomic<bool> *cancel)
{
    handle = 0;
    try {
        std::vector<NetResource> records;
        if (container == nullptr) {
            for (size_t i = 0; i < d->providers.size(); ++i) {
                const auto &p = d->providers[i];
                if (!p)
                    continue;
                p->BeginWalk();
                NetResource r;
                r.remoteName = p->Name();
                r.comment = p->Comment();
                r.provider = p->Name();
                r.level = 0;
                r.opaque = QByteArray::number(qulonglong(i));
                records.push_back(std::move(r));
            }
        } else {
            const std::shared_ptr<NetworkProvider> provider = d->ProviderOf(*container);
            // Only providers (level 0) and domains (level 1) have listings.
            if (!provider || container->level < 0 || container->level > 1)
                return BrowseStatus::Failed;
            ProviderListing listing =
                container->level == 0 ? provider->ListDomains(cancel) : provider->ListComputers(*container, cancel);
            // Checked after the call, so a listing fetched while cancel turned true is dropped as
            // Cancelled.
            if (cancel != nullptr && cancel->load())
                return BrowseStatus::Cancelled;
            if (!listing.ok)
                return BrowseStatus::Failed;
            for (NetResource &r : listing.records) {
                r.provider = provider->Name();
                r.level = container->level + 1;
            }
            peer::CheckListing(provider->Name(), container->remoteName, container->level + 1, listing.records);
            records = std::move(listing.records);
        }
        handle = d->Keep(std::move(records));
        return BrowseStatus::Ok;
    } catch (...) {
        handle = 0;
        return BrowseStatus::Failed;
    }
}

// Read only copies under the lock and never blocks long, so cancel goes unused.
BrowseStatus ProviderBrowser::Read(EnumHandle handle, int requestedCount, std::vector<NetResource> &records,
                                   const std::atomic<bool> *)
{
    records.clear();
    try {
        std::lock_guard lock(d->mutex);
        auto it = d->open.find(handle);
        if (it == d->open.end())
            return BrowseStatus::Failed;
        Impl::Listing &listing = it->second;
        if (listing.next >= listing.records.size())
            return BrowseStatus::NoMoreItems;
        // Clamped to at least 1, so a count of 0 still moves on. Example: 5 records read with
        // count 2 give 2, 2 and 1 records with Ok, then NoMoreItems.
        const size_t n = std::min(listing.records.size() - listing.next, size_t(std::max(requestedCount, 1)));
        records.assign(listing.records.begin() + std::ptrdiff_t(listing.next),
                       listing.records.begin() + std::ptrdiff_t(listing.next + n));
        listing.next += n;
        return BrowseStatus::Ok;
    } catch (...) {
        records.clear();
        return BrowseStatus::Failed;
    }
}

void ProviderBrowser::Close(EnumHandle handle)
{
    std::lock_guard lock(d->mutex);
    // Erasing an unknown or already closed handle does nothing.
    d->open.erase(handle);
}

} // namespace kestrane
