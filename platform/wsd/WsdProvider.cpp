/*
 * Runs one WS-Discovery round per Discover call, passing on the caller's cancel flag. It then
 * turns the hosts found into groups through GroupComputers and attaches to each computer the IPv4
 * address it answered from. A failed round yields nullopt.
 */
#include "WsdProvider.h"

#include "WsdDiscovery.h"
#include "WsdGroups.h"

#include "platform/RoundProvider.h"

#include <QHash>

namespace kestrane {
namespace {

class WsdProvider final : public RoundProvider {
public:
    WsdProvider(std::shared_ptr<DiscoveredAddresses> addresses, WsdOptions options)
        : RoundProvider(QString::fromLatin1(WsdProviderName), std::move(addresses)), m_options(options)
    {
    }

protected:
    std::optional<std::vector<DiscoveredGroup>> Discover(const std::atomic<bool> *cancel) override
    {
        const wsd::RoundResult round = wsd::RunDiscoveryRound(m_options, cancel);
        if (!round.ok)
            return std::nullopt;
        std::vector<wsd::ComputerInfo> computers;
        computers.reserve(round.hosts.size());
        // Keys are upper-cased, so the spelling GroupComputers keeps finds the address whichever
        // spelling answered. A host without an IPv4 address records nothing.
        QHash<QString, uint32_t> addressOf; // upper-cased name -> the first address it answered from
        for (const wsd::Host &host : round.hosts) {
            computers.push_back(host.info);
            bool isV4 = false;
            const uint32_t address = host.address.toIPv4Address(&isV4);
            const QString key = host.info.name.toUpper();
            if (isV4 && !addressOf.contains(key))
                addressOf.insert(key, address);
        }
        std::vector<DiscoveredGroup> groups;
        for (const wsd::Group &group : wsd::GroupComputers(computers)) {
            // The group's name is passed both as text and as UTF-8 bytes.
            DiscoveredGroup out{group.name, group.name.toUtf8(), {}};
            for (const QString &computer : group.computers)
                out.computers.push_back({computer, QString(), addressOf.value(computer.toUpper())});
            groups.push_back(std::move(out));
        }
        return groups;
    }

private:
    const WsdOptions m_options;
};

} // namespace

std::shared_ptr<NetworkProvider> MakeWsdProvider(std::shared_ptr<DiscoveredAddresses> addresses, WsdOptions options)
{
    return std::make_shared<WsdProvider>(std::move(addresses), options);
}

} // namespace kestrane
