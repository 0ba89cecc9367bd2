#include "NetbiosDiscovery.h"

#include "LanChecks.h"
#include "LanLimits.h"
#include "LanSockets.h"
#include "NetbiosCodec.h"

#include <QElapsedTimer>

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace kestrane::lan {
namespace {

constexpr int TickMs = 10;
constexpr int ReceiveBufferBytes = 1 << 20;
// What one small datagram takes of a send buffer, with the kernel's bookkeeping (measured:
// 257 requests fill the usual 208 KiB).
constexpr int BytesPerQueuedRequest = 1024;
constexpr int MaxSendBufferBytes = 4 << 20;
constexpr int MaxReadsPerWake = 256;

// One subnet's addresses, nearest `self` first (lower first on a tie).
std::vector<uint32_t> SubnetTargets(const LanInterface &iface)
{
    const uint32_t network = iface.address & iface.netmask;
    const uint32_t first = network + 1;
    const uint32_t last = iface.Broadcast() - 1;
    std::vector<uint32_t> out;
    if (!iface.broadcast || last < first)
        return out;
    const uint32_t self = std::clamp(iface.address, first, last);
    out.push_back(self);
    uint32_t below = self;
    uint32_t above = self;
    while (out.size() < size_t(MaxNodeStatusTargets) && (below > first || above < last)) {
        if (below > first)
            out.push_back(--below);
        if (above < last && out.size() < size_t(MaxNodeStatusTargets))
            out.push_back(++above);
    }
    return out;
}

bool HasGroupEntry(const NodeStatus &status)
{
    return std::any_of(status.names.begin(), status.names.end(), [](const NodeName &name) {
        return name.IsGroup() && name.suffix == nbsuffix::Workstation
               && (name.flags & (nbflag::Conflict | nbflag::Deregistering)) == 0;
    });
}

} // namespace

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
    if (status->workgroup.isEmpty() && HasGroupEntry(*status))
        return std::nullopt;
    NetbiosHost host;
    host.computer = status->computer;
    host.workgroup = status->workgroup;
    host.address = from;
    return host;
}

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

class Round {
public:
    Round(const NodeStatusRoundOptions &options, const std::atomic<bool> *cancel)
        : m_options(options), m_cancel(cancel)
    {
    }

    NodeStatusRoundResult Run()
    {
        NodeStatusRoundResult result;
        m_clock.start();
        if (Cancelled()) {
            result.cancelled = true;
            return result;
        }
        const std::vector<LanInterface> interfaces =
            m_options.interfaces ? m_options.interfaces() : ConnectedInterfaces();
        result.interfaces = int(std::count_if(interfaces.begin(), interfaces.end(),
                                              [](const LanInterface &i) { return i.broadcast; }));
        m_targets = NodeStatusTargets(interfaces);
        result.targets = int(m_targets.size());
        if (m_targets.empty()) {
            result.ok = true;   // no LAN to ask: nothing to find
            return result;
        }
        if (!m_socket.IsOpen())
            return result;
        const int wanted = int(std::min<size_t>(m_targets.size() * BytesPerQueuedRequest, MaxSendBufferBytes));
        setsockopt(m_socket.Fd(), SOL_SOCKET, SO_SNDBUF, &wanted, sizeof wanted);
        setsockopt(m_socket.Fd(), SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof ReceiveBufferBytes);
        socklen_t length = sizeof result.sendBufferBytes;
        getsockopt(m_socket.Fd(), SOL_SOCKET, SO_SNDBUF, &result.sendBufferBytes, &length);
        const sockaddr_in any = SocketAddress(INADDR_ANY, 0);
        if (bind(m_socket.Fd(), reinterpret_cast<const sockaddr *>(&any), sizeof any) != 0)
            return result;
        for (const uint32_t target : m_targets)
            m_ids.emplace(target, Asked{m_idSource.Next(), false, false});

        const bool finished = Loop();
        result.ok = finished;
        result.cancelled = !finished;
        result.sent = m_sent;
        result.sentMs = m_next == m_targets.size() ? m_sentMs : -1;
        result.hosts = std::move(m_hosts);
        result.elapsedMs = m_clock.elapsed();
        return result;
    }

private:
    struct Asked {
        uint16_t id = 0;
        bool sent = false;
        bool answered = false;
    };
    enum class Blocked { No, Buffer, Other };

    bool Cancelled() const { return m_cancel != nullptr && m_cancel->load(); }

    // False when cancelled.
    bool Loop()
    {
        qint64 lastActivity = 0;
        pollfd fd{m_socket.Fd(), POLLIN, 0};
        for (;;) {
            if (Cancelled())
                return false;
            qint64 now = m_clock.elapsed();
            if (now >= m_options.overallMs)
                return true;
            const Blocked blocked = SendSome();
            if (m_sent > 0)
                lastActivity = std::max(lastActivity, m_sentMs);
            now = m_clock.elapsed();
            const bool allSent = m_next == m_targets.size();
            if (allSent && now - lastActivity >= m_options.quietMs)
                return true;

            qint64 wait = std::min<qint64>(TickMs, m_options.overallMs - now);
            if (allSent)
                wait = std::min(wait, lastActivity + m_options.quietMs - now);
            fd.events = short(POLLIN | (blocked == Blocked::Buffer ? POLLOUT : 0));
            fd.revents = 0;
            const int ready = poll(&fd, 1, int(std::max<qint64>(wait, 0)));
            if (ready < 0 && errno != EINTR)
                return true;   // the socket broke: keep what came
            if (ready > 0 && (fd.revents & POLLIN) != 0 && Receive())
                lastActivity = m_clock.elapsed();
        }
    }

    // Sends requests until all are out or the socket takes no more for now.
    Blocked SendSome()
    {
        while (m_next < m_targets.size()) {
            if (Cancelled())
                return Blocked::Other;
            const uint32_t target = m_targets[m_next];
            Asked &asked = m_ids[target];
            const QByteArray packet = BuildNodeStatusRequest(asked.id);
            const sockaddr_in to = SocketAddress(target, NetbiosPort);
            const ssize_t sent = sendto(m_socket.Fd(), packet.constData(), size_t(packet.size()), MSG_NOSIGNAL,
                                        reinterpret_cast<const sockaddr *>(&to), sizeof to);
            if (sent < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return Blocked::Buffer;
                if (errno == ENOBUFS || errno == EINTR)
                    return Blocked::Other;   // try again at the next tick
                // Unreachable or refused by a local rule: this address is skipped.
            } else {
                asked.sent = true;
                ++m_sent;
                m_sentMs = m_clock.elapsed();
            }
            ++m_next;
        }
        return Blocked::No;
    }

    // Reads what is waiting; true when a new host answered.
    bool Receive()
    {
        bool news = false;
        DatagramBuffer buffer;
        for (int i = 0; i < MaxReadsPerWake; ++i) {
            DatagramSender from;
            const ssize_t n = ReadDatagram(m_socket.Fd(), buffer, from);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (n == 0 || from.port != NetbiosPort)
                continue;
            const uint32_t sender = from.address;
            const auto asked = m_ids.find(sender);
            if (asked == m_ids.end() || !asked->second.sent || asked->second.answered)
                continue;
            auto host = ReadNeighbour(QByteArrayView(buffer.data(), n), asked->second.id, sender);
            if (!host)
                continue;   // another copy may still come right
            asked->second.answered = true;
            host->receivedMs = m_clock.elapsed();
            m_hosts.push_back(std::move(*host));
            news = true;
        }
        return news;
    }

    const NodeStatusRoundOptions &m_options;
    const std::atomic<bool> *m_cancel;
    QElapsedTimer m_clock;
    UdpSocket m_socket;
    TransactionIds m_idSource;
    std::vector<uint32_t> m_targets;
    std::unordered_map<uint32_t, Asked> m_ids;
    size_t m_next = 0;
    int m_sent = 0;
    qint64 m_sentMs = -1;
    std::vector<NetbiosHost> m_hosts;
};

} // namespace

NodeStatusRoundResult RunNodeStatusRound(const NodeStatusRoundOptions &options, const std::atomic<bool> *cancel)
{
    try {
        Round round(options, cancel);
        return round.Run();
    } catch (...) {
        return {};
    }
}

} // namespace kestrane::lan
