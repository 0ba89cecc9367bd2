/*
 * Serves both listing levels from one discovery round per walk. BeginWalk bumps a walk counter
 * under the mutex, and each round is tied to the walk it began in. The round runs unlocked; its
 * groups are kept, and its computers recorded, only when no newer walk began meanwhile.
 */
#include "RoundProvider.h"

namespace kestrane {

RoundProvider::RoundProvider(QString name, std::shared_ptr<DiscoveredAddresses> addresses, QString hostDomain)
    : m_name(std::move(name)), m_addresses(std::move(addresses)), m_hostDomain(std::move(hostDomain))
{
}

void RoundProvider::BeginWalk()
{
    std::lock_guard lock(m_mutex);
    ++m_walk;
    m_groups.reset();
    if (m_addresses)
        m_addresses->BeginWalk();
}

std::optional<std::vector<DiscoveredGroup>> RoundProvider::Round(const std::atomic<bool> *cancel)
{
    uint64_t walk;
    {
        std::lock_guard lock(m_mutex);
        walk = m_walk;
    }
    // Unlocked, so a long round holds up neither BeginWalk nor other listings.
    auto groups = Discover(cancel);
    if (!groups)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    if (m_walk == walk) { // a round that outlived its walk must not fill the next one
        m_groups = groups;
        if (m_addresses) {
            for (const DiscoveredGroup &group : *groups) {
                for (const DiscoveredComputer &computer : group.computers)
                    m_addresses->Record(computer.name, m_hostDomain, computer.address);
            }
        }
    }
    // A stale round's groups still answer the call that ran them; only the kept state is left
    // alone.
    return groups;
}

ProviderListing RoundProvider::ListDomains(const std::atomic<bool> *cancel)
{
    ProviderListing listing;
    try {
        const auto groups = Round(cancel);
        if (!groups)
            return listing;
        listing.ok = true;
        for (const DiscoveredGroup &group : *groups) {
            NetResource record;
            record.remoteName = group.name;
            record.provider = m_name;
            record.level = 1;
            record.opaque = group.key;
            listing.records.push_back(std::move(record));
        }
    } catch (...) {
        listing = {};
    }
    return listing;
}

ProviderListing RoundProvider::ListComputers(const NetResource &domain, const std::atomic<bool> *cancel)
{
    ProviderListing listing;
    try {
        std::optional<std::vector<DiscoveredGroup>> groups;
        {
            std::lock_guard lock(m_mutex);
            // Copied under the lock, because BeginWalk may reset m_groups at any time.
            groups = m_groups;
        }
        if (!groups)
            groups = Round(cancel); // not listed in this walk yet
        if (!groups)
            return listing;
        for (const DiscoveredGroup &group : *groups) {
            // A record with no key matches by name, ignoring case; only the first matching group
            // is used.
            const bool match = domain.opaque.isEmpty() ? group.name.compare(domain.remoteName, Qt::CaseInsensitive) == 0
                                                       : group.key == domain.opaque;
            if (!match)
                continue;
            // With no matching group, ok stays false and the container cannot be opened; a match
            // without computers gives an empty listing.
            listing.ok = true;
            for (const DiscoveredComputer &computer : group.computers) {
                NetResource record;
                record.remoteName = QStringLiteral("\\\\") + computer.name;
                record.comment = computer.comment;
                record.address = HostAddressText(computer.address);
                record.provider = m_name;
                record.level = 2;
                listing.records.push_back(std::move(record));
            }
            break;
        }
    } catch (...) {
        listing = {};
    }
    return listing;
}

} // namespace kestrane
