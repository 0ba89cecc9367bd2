#pragma once
// A network provider whose whole listing comes from one discovery round per walk (WS-Discovery,
// multicast DNS, the NetBIOS neighbourhood): ListDomains runs the round and keeps its result; the
// ListComputers calls of the same walk read it (a call that finds nothing kept, because a newer
// walk began meanwhile, runs a round of its own); BeginWalk drops it. The computers a round
// found are recorded, with the addresses they answered from, into the provider's
// DiscoveredAddresses (under the provider's host domain, when it has one), which BeginWalk
// empties; a round that outlived its walk records nothing and fills nothing. Each computer's
// record carries that address too, for its row. Thread-safe.
#include "DiscoveredAddressBook.h"
#include "NetworkProvider.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrane {

struct DiscoveredComputer {
    QString name; // without backslashes
    QString comment;
    uint32_t address = 0; // host order; where it answered from
};

struct DiscoveredGroup {
    QString name;   // the level-1 entry's remote name
    QByteArray key; // tells groups of the same name apart
    std::vector<DiscoveredComputer> computers;
};

class RoundProvider : public NetworkProvider {
public:
    // `hostDomain`: the DNS domain the provider's computer names live in ("local" for multicast
    // DNS), empty for bare names (NetBIOS, WS-Discovery); see DiscoveredAddressBook.h.
    RoundProvider(QString name, std::shared_ptr<DiscoveredAddresses> addresses, QString hostDomain = {});

    QString Name() const override { return m_name; }
    void BeginWalk() override;
    ProviderListing ListDomains(const std::atomic<bool> *cancel) override;
    ProviderListing ListComputers(const NetResource &domain, const std::atomic<bool> *cancel) override;

protected:
    // One round, grouped; nullopt when it was cancelled or could not run.
    virtual std::optional<std::vector<DiscoveredGroup>> Discover(const std::atomic<bool> *cancel) = 0;

private:
    std::optional<std::vector<DiscoveredGroup>> Round(const std::atomic<bool> *cancel);

    const QString m_name;
    const std::shared_ptr<DiscoveredAddresses> m_addresses;
    const QString m_hostDomain;
    std::mutex m_mutex;
    uint64_t m_walk = 0;
    std::optional<std::vector<DiscoveredGroup>> m_groups;
};

} // namespace kestrane
