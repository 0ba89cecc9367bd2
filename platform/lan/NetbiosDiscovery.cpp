/*
 * Runs a NetBIOS node status round and turns its answers into hosts and workgroups.
 * NodeStatusTargets turns the broadcast-capable interfaces into an ordered list of addresses
 * without duplicates. RunNodeStatusRound hands that list to a NodeStatusProtocol, which the round
 * engine behind RunDiscovery drives through Send and Take. The protocol sends one request per
 * address, each with its own transaction id, and accepts only answers that ReadNeighbour parses
 * into a NetbiosHost. GroupByWorkgroup is separate from the round: callers use it on the collected
 * hosts to group them by workgroup.
 */
#include "NetbiosDiscovery.h"

#include "LanLimits.h"
#include "LanRound.h"
#include "NetbiosCodec.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace kestrane::lan {
namespace {

// One subnet's addresses, nearest `self` first (lower first on a tie).
std::vector<uint32_t> SubnetTargets(const LanInterface &iface)
{
    // The host range runs from one above the network address to one below Broadcast(), so neither
    // of those two addresses is ever asked.
    const uint32_t network = iface.address & iface.netmask;
    const uint32_t first = network + 1;
    const uint32_t last = iface.Broadcast() - 1;
    std::vector<uint32_t> out;
    // An interface without broadcast, or a range with no address between its ends, contributes no
    // targets.
    if (!iface.broadcast || last < first)
        return out;
    // The clamp keeps the starting point inside the range even when this machine's own address
    // falls outside it.
    const uint32_t self = std::clamp(iface.address, first, last);
    out.push_back(self);
    uint32_t below = self;
    uint32_t above = self;
    // The walk alternates below and above `self`, so for self .37 the order is .37, .36, .38, .35,
    // .39. Once one end is reached, only the other side keeps growing, until the cap is hit or
    // both ends are reached.
    while (out.size() < size_t(MaxNodeStatusTargets) && (below > first || above < last)) {
        if (below > first)
            out.push_back(--below);
        // The cap is checked again because the push below may just have filled the list.
        if (above < last && out.size() < size_t(MaxNodeStatusTargets))
            out.push_back(++above);
    }
    return out;
}

// True when the answer holds a workstation group name that is neither in conflict nor
// deregistering. A name flagged like that does not count as an entry.
bool HasGroupEntry(const NodeStatus &status)
{
    return std::any_of(status.names.begin(), status.names.end(), [](const NodeName &name) {
        return name.IsGroup() && name.suffix == nbsuffix::Workstation
            && (name.flags & (nbflag::Conflict | nbflag::Deregistering)) == 0;
    });
}

} // namespace

// Merges the per-interface lists round-robin: position 0 of each list, then position 1, and so on.
// For [a1,a2,a3] and [b1] the result is a1,b1,a2,a3. `seen` drops an address already taken from an
// earlier list or position. The loop ends at the first position that no list reaches.
std::vector<uint32_t> NodeStatusTargets(const std::vector<LanInterface> &interfaces)
{
    std::vector<std::vector<uint32_t>> lists;
    for (const LanInterface &iface : interfaces)
        lists.push_back(SubnetTargets(iface));
    std::vector<uint32_t> out;
    std::set<uint32_t> seen;
    for (size_t i = 0;; ++i) {
        bool more = false;
        for (const std::vector<uint32_t> &list : lists) {
            if (i >= list.size())
                continue;
            more = true;
            if (seen.insert(list[i]).second)
                out.push_back(list[i]);
        }
        if (!more)
            return out;
    }
}

std::optional<NetbiosHost> ReadNeighbour(QByteArrayView packet, uint16_t id, uint32_t from)
{
    const auto status = ReadNodeStatusResponse(packet, id);
    if (!status || status->computer.isEmpty())
        return std::nullopt;
    // A group entry that ReadNodeStatusResponse did not turn into a workgroup means that entry
    // failed its checks. The host is then dropped rather than listed as having no workgroup.
    if (status->workgroup.isEmpty() && HasGroupEntry(*status))
        return std::nullopt;
    NetbiosHost host;
    host.computer = status->computer;
    host.workgroup = status->workgroup;
    host.address = from;
    host.unitId = status->mac;
    return host;
}

// Both lookups are linear and case-insensitive. The first spelling of a workgroup names the group,
// and a repeated computer name keeps only its first host. All hosts with an empty workgroup share
// one group.
std::vector<NetbiosGroup> GroupByWorkgroup(const std::vector<NetbiosHost> &hosts)
{
    std::vector<NetbiosGroup> groups;
    for (const NetbiosHost &host : hosts) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const NetbiosGroup &g) {
            return g.name.compare(host.workgroup, Qt::CaseInsensitive) == 0;
        });
        if (group == groups.end()) {
            groups.push_back({host.workgroup, {}});
            group = groups.end() - 1;
        }
        const bool listed = std::any_of(group->computers.begin(), group->computers.end(), [&](const NetbiosHost &c) {
            return c.computer.compare(host.computer, Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            group->computers.push_back(host);
    }
    return groups;
}

namespace {

// The policy of a node status round: every request once, as fast as the socket takes them.
class NodeStatusProtocol final : public RoundProtocol {
public:
    // Each target is given its transaction id up front, keyed by address. Take can then check an
    // answer's id without knowing the send order.
    NodeStatusProtocol(UdpSocket &socket, Clock::time_point start, std::vector<uint32_t> targets,
                       const std::atomic<bool> *cancel)
        : m_socket(socket), m_start(start), m_targets(std::move(targets)), m_cancel(cancel)
    {
        for (const uint32_t target : m_targets)
            m_ids.emplace(target, Asked{m_idSource.Next(), false, false});
    }

    // The time argument is unused: requests go out whenever the engine calls. Only a full buffer
    // is reported as bufferFull, and lastMs stays unset until at least one request went out.
    Sending Send(qint64) override
    {
        Sending sending;
        sending.bufferFull = SendSome() == Blocked::Buffer;
        sending.pending = m_next < m_targets.size();
        if (m_sent > 0)
            sending.lastMs = m_sentMs;
        return sending;
    }

    Verdict Take(size_t, QByteArrayView datagram, uint32_t from, qint64 nowMs) override
    {
        const auto asked = m_ids.find(from);
        // Answers are refused from an address never asked, from one whose send failed or was
        // skipped, and from one that has already answered once.
        if (asked == m_ids.end() || !asked->second.sent || asked->second.answered)
            return Verdict::Ignore;
        auto host = ReadNeighbour(datagram, asked->second.id, from);
        if (!host)
            return Verdict::Ignore; // another copy may still come right
        asked->second.answered = true;
        host->receivedMs = nowMs;
        m_hosts.push_back(std::move(*host));
        return Verdict::News;
    }

    // sentMs is reported only when every target was handled, sent or skipped. A round cut short by
    // cancel or by a blocked socket reports -1. The hosts are moved out, so a second call reports
    // none.
    void Report(NodeStatusRoundResult &result)
    {
        result.sent = m_sent;
        result.sentMs = m_next == m_targets.size() ? m_sentMs : -1;
        result.hosts = std::move(m_hosts);
    }

private:
    struct Asked {
        uint16_t id = 0;
        bool sent = false;
        bool answered = false;
    };
    enum class Blocked { No, Buffer, Other };

    // Sends requests until all are out or the socket takes no more for now.
    Blocked SendSome()
    {
        while (m_next < m_targets.size()) {
            // Cancel is checked before each request, so a cancelled round stops within one send.
            if (m_cancel != nullptr && m_cancel->load())
                return Blocked::Other;
            const uint32_t target = m_targets[m_next];
            Asked &asked = m_ids[target];
            switch (m_socket.SendTo(BuildNodeStatusRequest(asked.id), target, NetbiosPort)) {
            // Full, NoBuffers and Interrupted all return without advancing m_next. The same target
            // is tried again at the next call.
            case UdpSocket::Sent::Full:
                return Blocked::Buffer;
            case UdpSocket::Sent::NoBuffers:
            case UdpSocket::Sent::Interrupted:
                return Blocked::Other; // try again at the next tick
            case UdpSocket::Sent::Ok:
                // sent is set only on success, so Take ignores replies from targets whose send
                // failed. m_sentMs ends up holding the time of the last request that actually went
                // out.
                asked.sent = true;
                ++m_sent;
                m_sentMs = ElapsedMs(m_start);
                break;
            case UdpSocket::Sent::Refused:
            case UdpSocket::Sent::Failed:
                break; // unreachable or refused by a local rule: this address is skipped
            }
            ++m_next;
        }
        return Blocked::No;
    }

    UdpSocket &m_socket;
    const Clock::time_point m_start;
    const std::vector<uint32_t> m_targets;
    const std::atomic<bool> *m_cancel;
    TransactionIds m_idSource;
    std::unordered_map<uint32_t, Asked> m_ids;
    size_t m_next = 0;
    int m_sent = 0;
    qint64 m_sentMs = -1;
    std::vector<NetbiosHost> m_hosts;
};

} // namespace

// The factory counts only the broadcast-capable interfaces, because only those yield targets. It
// returns nullptr when there is nothing to ask.
NodeStatusRoundResult RunNodeStatusRound(const NodeStatusRoundOptions &options, const std::atomic<bool> *cancel)
{
    return RunDiscovery<NodeStatusRoundResult>(
        options, cancel, NetbiosPort,
        [cancel](DiscoveryRound &round, NodeStatusRoundResult &result) -> std::unique_ptr<NodeStatusProtocol> {
            const std::vector<LanInterface> &interfaces = round.Interfaces();
            result.interfaces = int(
                std::count_if(interfaces.begin(), interfaces.end(), [](const LanInterface &i) { return i.broadcast; }));
            std::vector<uint32_t> targets = NodeStatusTargets(interfaces);
            result.targets = int(targets.size());
            if (targets.empty())
                return nullptr;
            if (round.Socket().IsOpen()) {
                // The send buffer is sized for the whole target list only on an open socket, and
                // the size the system granted is recorded.
                result.sendBufferBytes = round.Socket().SetSendBuffer(SendBufferBytesFor(targets.size()));
            }
            return std::make_unique<NodeStatusProtocol>(round.Socket(), round.Start(), std::move(targets), cancel);
        });
}

} // namespace kestrane::lan
