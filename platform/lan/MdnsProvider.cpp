/*
 * Adapts one multicast DNS round to the RoundProvider interface. Each Discover call runs a round
 * on the calling thread with the options fixed at construction, and turns the hosts it found into
 * a single "local" group of computers.
 */
#include "MdnsProvider.h"

#include "platform/RoundProvider.h"

namespace kestrane {
namespace {

class MdnsProvider final : public RoundProvider {
public:
    MdnsProvider(lan::MdnsRoundOptions options, std::shared_ptr<DiscoveredAddresses> addresses)
        : RoundProvider(QString::fromLatin1(MdnsProviderName), std::move(addresses),
                        QString::fromLatin1(MdnsDomainName)),
          m_options(std::move(options))
    {
    }

protected:
    std::optional<std::vector<DiscoveredGroup>> Discover(const std::atomic<bool> *cancel) override
    {
        const lan::MdnsRoundResult round = lan::RunMdnsRound(m_options, cancel);
        // A failed round gives nullopt, which is kept apart from an empty list; an empty list
        // means the round worked and no host answered.
        if (!round.ok)
            return std::nullopt;
        std::vector<DiscoveredGroup> groups;
        if (round.hosts.empty())
            return groups;
        // There is one group for the whole domain, with an empty comment. Each host becomes a
        // computer with its name, its Comment() and the address its answers came from, in the
        // round's order.
        DiscoveredGroup local{QString::fromLatin1(MdnsDomainName), QByteArray(MdnsDomainName), {}};
        for (const lan::MdnsHost &host : round.hosts)
            local.computers.push_back({host.name, host.Comment(), host.address});
        groups.push_back(std::move(local));
        return groups;
    }

private:
    const lan::MdnsRoundOptions m_options;
};

} // namespace

std::shared_ptr<NetworkProvider> MakeMdnsProvider(lan::MdnsRoundOptions options,
                                                  std::shared_ptr<DiscoveredAddresses> addresses)
{
    return std::make_shared<MdnsProvider>(std::move(options), std::move(addresses));
}

} // namespace kestrane
