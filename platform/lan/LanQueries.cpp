#include "LanQueries.h"

#include "LanChecks.h"
#include "LanLimits.h"
#include "LanSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <set>

namespace kestrane::lan {
namespace {

uint32_t GroupAddress(const char *dotted)
{
    in_addr parsed{};
    inet_pton(AF_INET, dotted, &parsed);
    return ntohl(parsed.s_addr);
}

// One query on one socket: what goes where, and what counts as its answer.
struct Probe {
    struct Target {
        sockaddr_in to{};
        const LanInterface *via = nullptr;   // multicast: the interface to send on
    };
    int fd = -1;
    LanProtocol protocol = LanProtocol::None;
    uint16_t answerPort = 0;
    std::vector<Target> targets;
    std::vector<QByteArray> packets;   // each goes to every target, every round
    bool done = false;                 // finished without an answer (refused, no socket)
    enum class Verdict { Ignore, Answer, Finished };
    // Answer: the packet passed every check and was taken. Finished: the peer answered, but
    // with nothing we can use; the probe stops.
    std::function<Verdict(QByteArrayView packet, uint32_t from)> accept;
};

class Exchange {
public:
    Exchange(const LanQueryOptions &options) : m_options(options) {}
    ~Exchange()
    {
        for (const Probe &probe : m_probes) {
            if (probe.fd >= 0)
                close(probe.fd);
        }
    }
    Exchange(const Exchange &) = delete;
    Exchange &operator=(const Exchange &) = delete;

    // The probe stays where it is while the exchange lives.
    Probe *Add(LanProtocol protocol, uint16_t answerPort)
    {
        Probe probe;
        probe.protocol = protocol;
        probe.answerPort = answerPort;
        probe.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (probe.fd < 0)
            return nullptr;
        m_probes.push_back(std::move(probe));
        return &m_probes.back();
    }

    struct Outcome {
        const Probe *answered = nullptr;
        uint32_t from = 0;
        bool interrupted = false;
    };

    Outcome Run(Clock::time_point deadline, const Interrupt &interrupt)
    {
        Outcome outcome;
        const Clock::time_point start = Clock::now();
        const auto step = std::chrono::milliseconds(std::max(1, m_options.retransmitMs));
        int round = 0;
        int wakeFd = interrupt.fd;
        std::vector<pollfd> fds;
        std::vector<Probe *> polled;
        for (;;) {
            Clock::time_point now = Clock::now();
            if (round < m_options.sends && now >= start + round * step) {
                SendAll();
                ++round;
                now = Clock::now();
            }
            if (now >= deadline)
                return outcome;
            Clock::time_point until = deadline;
            if (round < m_options.sends)
                until = std::min(until, start + round * step);
            fds.clear();
            polled.clear();
            for (Probe &probe : m_probes) {
                if (!probe.done) {
                    fds.push_back({probe.fd, POLLIN, 0});
                    polled.push_back(&probe);
                }
            }
            if (polled.empty())
                return outcome;   // every query failed for good
            if (wakeFd >= 0)
                fds.push_back({wakeFd, POLLIN, 0});
            const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            const int ready = poll(fds.data(), nfds_t(fds.size()), int(std::clamp<long long>(waitMs, 0, 60000)));
            if (ready < 0 && errno != EINTR)
                return outcome;
            if (ready <= 0)
                continue;
            for (size_t i = 0; i < polled.size(); ++i) {
                if (fds[i].revents == 0)
                    continue;
                if (const auto from = Drain(*polled[i])) {
                    outcome.answered = polled[i];
                    outcome.from = *from;
                    return outcome;
                }
            }
            if (wakeFd >= 0 && fds.back().revents != 0) {
                if (interrupt.stop && interrupt.stop()) {
                    outcome.interrupted = true;
                    return outcome;
                }
                wakeFd = -1;
            }
        }
    }

private:
    void SendAll()
    {
        for (Probe &probe : m_probes) {
            if (probe.done)
                continue;
            for (const Probe::Target &target : probe.targets) {
                if (target.via != nullptr) {
                    ip_mreqn request{};
                    request.imr_ifindex = int(target.via->index);
                    request.imr_address.s_addr = htonl(target.via->address);
                    setsockopt(probe.fd, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request);
                }
                for (const QByteArray &packet : probe.packets) {
                    const ssize_t sent =
                        sendto(probe.fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr *>(&target.to), sizeof target.to);
                    if (sent < 0 && errno == ECONNREFUSED)
                        probe.done = true;
                }
            }
        }
    }

    // Reads what is waiting on the probe's socket; the sender of the first packet it accepts.
    std::optional<uint32_t> Drain(Probe &probe)
    {
        DatagramBuffer buffer;
        for (int i = 0; i < 64; ++i) {
            DatagramSender from;
            const ssize_t n = ReadDatagram(probe.fd, buffer, from);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == ECONNREFUSED)
                    probe.done = true;   // a live host with nobody on the port
                return std::nullopt;
            }
            const uint32_t sender = from.address;
            if (n == 0 || from.port != probe.answerPort || !IsOnLink(m_options.interfaces, sender))
                continue;
            switch (probe.accept(QByteArrayView(buffer.data(), n), sender)) {
            case Probe::Verdict::Answer:
                return sender;
            case Probe::Verdict::Finished:
                probe.done = true;
                return std::nullopt;
            case Probe::Verdict::Ignore:
                break;
            }
        }
        return std::nullopt;
    }

    const LanQueryOptions &m_options;
    std::deque<Probe> m_probes;
};

bool IsPlainResponse(const DnsMessage &message, uint16_t id)
{
    return message.id == id && message.IsResponse() && message.Opcode() == 0 && message.Rcode() == 0
           && !message.IsTruncated();
}

// Our one question, asked back exactly (multicast DNS may set the top bit of the class).
bool EchoesQuestion(const DnsMessage &message, const DnsName &name, uint16_t type)
{
    return message.questions.size() == 1 && SameName(message.questions[0].name, name)
           && message.questions[0].type == type && (message.questions[0].cls & 0x7fff) == rr::ClassIN;
}

// The data of the first answer record for `name` and `type`.
const DnsRecord *FirstAnswer(const DnsMessage &message, const DnsName &name, uint16_t type)
{
    for (const DnsRecord &record : message.records) {
        if (record.section == DnsRecord::Section::Answer && record.type == type
            && (record.cls & 0x7fff) == rr::ClassIN && SameName(record.name, name))
            return &record;
    }
    return nullptr;
}

// A query for `name` and `type` to a multicast group on every multicast interface (or only
// on `only`); its answer must come from `port`. `take` reads an accepted answer.
void AddMulticast(Exchange &exchange, TransactionIds &ids, LanProtocol protocol, const char *group, uint16_t port, int ttl,
                  const DnsName &name, uint16_t type, const LanQueryOptions &options, const LanInterface *only,
                  std::function<bool(const DnsRecord &)> take)
{
    std::vector<Probe::Target> targets;
    std::set<unsigned> seen;
    for (const LanInterface &iface : options.interfaces) {
        if (!iface.multicast || (only != nullptr && iface.index != only->index) || !seen.insert(iface.index).second)
            continue;
        targets.push_back({SocketAddress(GroupAddress(group), port), &iface});
    }
    if (targets.empty())
        return;
    const uint16_t id = ids.Next();
    const QByteArray query = BuildDnsQuery(id, 0, name, type, rr::ClassIN);
    if (query.isEmpty())
        return;
    Probe *probe = exchange.Add(protocol, port);
    if (probe == nullptr)
        return;
    setsockopt(probe->fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    probe->targets = std::move(targets);
    probe->packets = {query};
    probe->accept = [id, name, type, take = std::move(take)](QByteArrayView packet, uint32_t) {
        const auto message = ParseDnsMessage(packet);
        if (!message || !IsPlainResponse(*message, id) || !EchoesQuestion(*message, name, type))
            return Probe::Verdict::Ignore;
        const DnsRecord *record = FirstAnswer(*message, name, type);
        // Another responder may still answer well: a bad answer ends nothing.
        return record != nullptr && take(*record) ? Probe::Verdict::Answer : Probe::Verdict::Ignore;
    };
}

std::function<bool(const DnsRecord &)> TakeAddress(QString &out)
{
    return [&out](const DnsRecord &record) {
        if (record.rdata.size() != 4)
            return false;
        const auto byte = [&](int i) { return uint32_t(uint8_t(record.rdata[i])); };
        const uint32_t address = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
        if (!IsPlausibleHostAddress(address))
            return false;
        out = DottedText(address);
        return true;
    };
}

// Adds a node status request to `address`; a reply fills `status`. With `needName` a reply
// without a usable computer name finishes the probe without an answer.
void AddNodeStatus(Exchange &exchange, TransactionIds &ids, uint32_t address, bool needName, std::optional<NodeStatus> &status)
{
    Probe *probe = exchange.Add(LanProtocol::Netbios, NetbiosPort);
    if (probe == nullptr)
        return;
    const sockaddr_in to = SocketAddress(address, NetbiosPort);
    // Connected: only that host's replies reach the socket, and a host with nothing on the
    // port refuses at once.
    if (connect(probe->fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        probe->done = true;
        return;
    }
    const uint16_t id = ids.Next();
    probe->targets = {{to, nullptr}};
    probe->packets = {BuildNodeStatusRequest(id)};
    probe->accept = [id, address, needName, &status](QByteArrayView packet, uint32_t from) {
        if (from != address)
            return Probe::Verdict::Ignore;
        auto reply = ReadNodeStatusResponse(packet, id);
        if (!reply)
            return Probe::Verdict::Ignore;
        if (needName && reply->computer.isEmpty())
            return Probe::Verdict::Finished;
        status = std::move(reply);
        return Probe::Verdict::Answer;
    };
}

} // namespace

ForwardPlan PlanForward(const QString &name, const LanQueryOptions &options)
{
    ForwardPlan plan;
    const bool anyBroadcast =
        std::any_of(options.interfaces.begin(), options.interfaces.end(), [](const LanInterface &i) { return i.broadcast; });
    const bool anyMulticast =
        std::any_of(options.interfaces.begin(), options.interfaces.end(), [](const LanInterface &i) { return i.multicast; });
    if (options.mdns && anyMulticast)
        plan.mdns = MdnsQueryName(name);
    if (IsMdnsName(name))
        return plan;   // multicast DNS and the system resolver only
    if (options.netbios && anyBroadcast)
        plan.netbios = NetbiosQueryName(name);
    if (options.llmnr && anyMulticast)
        plan.llmnr = LlmnrQueryName(name);
    return plan;
}

bool ReverseGoesToLan(uint32_t address, const LanQueryOptions &options)
{
    if (!IsPlausibleHostAddress(address))
        return false;
    const LanInterface *iface = InterfaceFor(options.interfaces, address);
    if (iface == nullptr)
        return false;
    if (iface->broadcast && (address == (iface->address & iface->netmask) || address == iface->Broadcast()))
        return false;
    return (options.netbios || (options.mdns && iface->multicast));
}

LanAnswer ForwardOnLan(const ForwardPlan &plan, const LanQueryOptions &options, Clock::time_point deadline,
                       const Interrupt &interrupt)
{
    LanAnswer answer;
    Exchange exchange(options);
    TransactionIds ids;
    QString netbiosText;
    QString llmnrText;
    QString mdnsText;

    if (plan.netbios) {
        std::vector<Probe::Target> targets;
        std::set<uint32_t> seen;
        for (const LanInterface &iface : options.interfaces) {
            if (iface.broadcast && seen.insert(iface.Broadcast()).second)
                targets.push_back({SocketAddress(iface.Broadcast(), NetbiosPort), nullptr});
        }
        Probe *probe = targets.empty() ? nullptr : exchange.Add(LanProtocol::Netbios, NetbiosPort);
        if (probe != nullptr) {
            const int on = 1;
            setsockopt(probe->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
            probe->targets = std::move(targets);
            // A computer registers its name with 0x00 (workstation) and, when it shares
            // something, with 0x20 (server): either will do.
            const uint16_t ids00 = ids.Next();
            const uint16_t ids20 = ids.Next();
            const QByteArray name00 = EncodeNetbiosName(*plan.netbios, nbsuffix::Workstation);
            const QByteArray name20 = EncodeNetbiosName(*plan.netbios, nbsuffix::Server);
            probe->packets = {BuildNameQuery(ids00, *plan.netbios, nbsuffix::Workstation),
                              BuildNameQuery(ids20, *plan.netbios, nbsuffix::Server)};
            probe->accept = [=, &netbiosText](QByteArrayView packet, uint32_t) {
                auto address = ReadNameQueryResponse(packet, ids00, name00);
                if (!address)
                    address = ReadNameQueryResponse(packet, ids20, name20);
                if (!address)
                    return Probe::Verdict::Ignore;
                netbiosText = DottedText(*address);
                return Probe::Verdict::Answer;
            };
        }
    }
    if (plan.llmnr)
        AddMulticast(exchange, ids, LanProtocol::Llmnr, LlmnrGroup, LlmnrPort, 1, *plan.llmnr, rr::A, options,
                     nullptr, TakeAddress(llmnrText));
    if (plan.mdns)
        AddMulticast(exchange, ids, LanProtocol::Mdns, MdnsGroup, MdnsPort, 255, *plan.mdns, rr::A, options, nullptr,
                     TakeAddress(mdnsText));

    const Exchange::Outcome outcome = exchange.Run(deadline, interrupt);
    answer.interrupted = outcome.interrupted;
    if (outcome.answered != nullptr) {
        answer.protocol = outcome.answered->protocol;
        answer.from = outcome.from;
        answer.text = answer.protocol == LanProtocol::Netbios ? netbiosText
                      : answer.protocol == LanProtocol::Llmnr ? llmnrText
                                                              : mdnsText;
    }
    return answer;
}

LanAnswer ReverseOnLan(uint32_t address, const LanQueryOptions &options, Clock::time_point deadline,
                       const Interrupt &interrupt)
{
    LanAnswer answer;
    if (!ReverseGoesToLan(address, options))
        return answer;
    Exchange exchange(options);
    TransactionIds ids;
    std::optional<NodeStatus> status;
    QString mdnsText;
    if (options.netbios)
        AddNodeStatus(exchange, ids, address, true, status);
    if (options.mdns) {
        AddMulticast(exchange, ids, LanProtocol::Mdns, MdnsGroup, MdnsPort, 255, ReverseName(address), rr::PTR,
                     options, InterfaceFor(options.interfaces, address), [&mdnsText](const DnsRecord &record) {
                         const auto name = DnsNameText(record.target);
                         if (!name)
                             return false;
                         mdnsText = *name;
                         return true;
                     });
    }
    const Exchange::Outcome outcome = exchange.Run(deadline, interrupt);
    answer.interrupted = outcome.interrupted;
    if (outcome.answered != nullptr) {
        answer.protocol = outcome.answered->protocol;
        answer.from = outcome.from;
        answer.text = answer.protocol == LanProtocol::Netbios ? status->computer : mdnsText;
    }
    return answer;
}

std::optional<NodeStatus> QueryNodeStatus(uint32_t address, const LanQueryOptions &options,
                                          Clock::time_point deadline, const Interrupt &interrupt)
{
    if (!IsPlausibleHostAddress(address) || !IsOnLink(options.interfaces, address))
        return std::nullopt;
    Exchange exchange(options);
    TransactionIds ids;
    std::optional<NodeStatus> status;
    AddNodeStatus(exchange, ids, address, false, status);
    if (exchange.Run(deadline, interrupt).answered == nullptr)
        return std::nullopt;
    return status;
}

} // namespace kestrane::lan
