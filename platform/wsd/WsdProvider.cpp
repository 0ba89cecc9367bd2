#include "WsdProvider.h"

#include "WsdAddresses.h"
#include "WsdDiscovery.h"
#include "WsdGroups.h"

#include <mutex>
#include <optional>

namespace kestrane {
namespace {

using wsd::Group;

class WsdProvider final : public NetworkProvider {
public:
    WsdProvider(std::shared_ptr<WsdAddressBook> book, WsdOptions options) : m_book(std::move(book)), m_options(options) {}

    QString Name() const override { return QString::fromLatin1(WsdProviderName); }

    void BeginWalk() override
    {
        std::lock_guard lock(m_mutex);
        ++m_walk;
        m_groups.reset();
    }

    ProviderListing ListDomains(const std::atomic<bool> *cancel) override
    {
        ProviderListing listing;
        const auto groups = Discover(cancel);
        if (!groups)
            return listing;
        listing.ok = true;
        for (const Group &g : *groups) {
            NetResource record;
            record.remoteName = g.name;
            record.provider = Name();
            record.level = 1;
            record.opaque = g.name.toUtf8();
            listing.records.push_back(std::move(record));
        }
        return listing;
    }

    ProviderListing ListComputers(const NetResource &domain, const std::atomic<bool> *cancel) override
    {
        ProviderListing listing;
        std::optional<std::vector<Group>> groups;
        {
            std::lock_guard lock(m_mutex);
            groups = m_groups;
        }
        if (!groups)
            groups = Discover(cancel);   // not listed in this walk yet
        if (!groups)
            return listing;
        const QString name = domain.opaque.isEmpty() ? domain.remoteName : QString::fromUtf8(domain.opaque);
        for (const Group &g : *groups) {
            if (g.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            listing.ok = true;
            for (const QString &computer : g.computers) {
                NetResource record;
                record.remoteName = QStringLiteral("\\\\") + computer;
                record.provider = Name();
                record.level = 2;
                listing.records.push_back(std::move(record));
            }
            break;
        }
        return listing;
    }

private:
    // Runs a round and keeps its result for the rest of the walk it started in.
    std::optional<std::vector<Group>> Discover(const std::atomic<bool> *cancel)
    {
        uint64_t walk;
        {
            std::lock_guard lock(m_mutex);
            walk = m_walk;
        }
        const wsd::RoundResult round = wsd::RunDiscoveryRound(m_options, cancel);
        if (!round.ok)
            return std::nullopt;
        std::vector<wsd::ComputerInfo> computers;
        computers.reserve(round.hosts.size());
        for (const wsd::Host &host : round.hosts) {
            computers.push_back(host.info);
            if (m_book)
                m_book->Record(host.info.name, host.address);
        }
        auto groups = wsd::GroupComputers(computers);
        std::lock_guard lock(m_mutex);
        if (m_walk == walk)   // a round that outlived its walk must not fill the next one
            m_groups = groups;
        return groups;
    }

    const std::shared_ptr<WsdAddressBook> m_book;
    const WsdOptions m_options;
    std::mutex m_mutex;
    uint64_t m_walk = 0;
    std::optional<std::vector<Group>> m_groups;
};

} // namespace

std::shared_ptr<NetworkProvider> MakeWsdProvider(std::shared_ptr<WsdAddressBook> book, WsdOptions options)
{
    return std::make_shared<WsdProvider>(std::move(book), options);
}

} // namespace kestrane
