/*
 * Exposes the node status round as a network provider built on RoundProvider. Discover runs one
 * round on the calling thread. It returns nullopt when the round failed, and otherwise lists the
 * workgroups from GroupByWorkgroup with their computers. When a hardware address book was given,
 * it records each answering host's address and unit ID in it before grouping.
 */
#include "NetbiosProvider.h"

#include "HardwareAddressBook.h"
#include "platform/RoundProvider.h"

namespace kestrane {
namespace {

class NetbiosProvider final : public RoundProvider {
public:
    NetbiosProvider(lan::NodeStatusRoundOptions options, std::shared_ptr<DiscoveredAddresses> addresses,
                    std::shared_ptr<HardwareAddresses> hardware)
        : RoundProvider(QString::fromLatin1(NetbiosProviderName), std::move(addresses)), m_options(std::move(options)),
          m_hardware(std::move(hardware))
    {
    }

protected:
    std::optional<std::vector<DiscoveredGroup>> Discover(const std::atomic<bool> *cancel) override
    {
        const lan::NodeStatusRoundResult round = lan::RunNodeStatusRound(m_options, cancel);
        if (!round.ok)
            return std::nullopt;
        // Every host is recorded, including those that later collapse into an earlier host of the
        // same name in the grouping.
        if (m_hardware) {
            const QString source = QString::fromLatin1(lan::NodeStatusHardwareSource);
            for (const lan::NetbiosHost &host : round.hosts)
                m_hardware->Record(host.address, host.unitId, source);
        }
        std::vector<DiscoveredGroup> groups;
        for (const lan::NetbiosGroup &group : lan::GroupByWorkgroup(round.hosts)) {
            DiscoveredGroup out;
            // The key keeps "(not joined)" apart from a workgroup that happens to be named so.
            if (group.name.isEmpty()) {
                out.name = QString::fromLatin1(NetbiosNotJoinedName);
                // "-" cannot clash with a real workgroup, whose key always starts with "w:".
                out.key = QByteArrayLiteral("-");
            } else {
                out.name = group.name;
                // Upper-casing matches GroupByWorkgroup's case-insensitive grouping, so "Home" and
                // "HOME" give the same key from round to round.
                out.key = QByteArrayLiteral("w:") + group.name.toUpper().toLatin1();
            }
            for (const lan::NetbiosHost &host : group.computers)
                out.computers.push_back({host.computer, QString(), host.address});
            groups.push_back(std::move(out));
        }
        return groups;
    }

private:
    const lan::NodeStatusRoundOptions m_options;
    const std::shared_ptr<HardwareAddresses> m_hardware;
};

} // namespace

std::shared_ptr<NetworkProvider> MakeNetbiosProvider(lan::NodeStatusRoundOptions options,
                                                     std::shared_ptr<DiscoveredAddresses> addresses,
                                                     std::shared_ptr<HardwareAddresses> hardware)
{
    return std::make_shared<NetbiosProvider>(std::move(options), std::move(addresses), std::move(hardware));
}

} // namespace kestrane
