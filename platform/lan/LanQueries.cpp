#include "LanQueries.h"

#include "LanChecks.h"
#include "LanLimits.h"
#include "LanRound.h"

#include <arpa/inet.h>

#include <algorithm>
#include <deque>
#include <memory>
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
        uint32_t address = 0;
        uint16_t port = 0;
        const LanInterface *via = nullptr;   // multicast: the interface to send on
    };
    LanProtocol protocol = LanProtocol::None;
    uint16_t answerPort = 0;
    std::unique_ptr<UdpSocket> socket;
    std::vector<Target> targets;
    std::vector<QByteArray> packets;   // each goes to every target, every round
    bool refused = false;              // a send was refused: the probe is finished
    // Answer: the packet passed every check and was taken. Finished: the peer answered, but
    // with nothing we can use; the probe stops.
    std::function<RoundProtocol::Verdict(QByteArrayView packet, uint32_t from)> accept;
};

// The policy of a lookup: every query to every target at the start and again every
// retransmitMs, `sends` times in all; the first answer ends the lookup.
class Exchange final : public RoundProtocol {
public:
    Exchange(const LanQueryOptions &options) : m_options(options) {}

    // The probe stays where it is while the exchange lives; null when no socket could be opened.
    Probe *Add(LanProtocol protocol, uint16_t answerPort)
    {
        auto socket = std::make_unique<UdpSocket>();
        if (!socket->IsOpen())
            return nullptr;
        Probe &probe = m_probes.emplace_back();
        probe.protocol = protocol;
        probe.answerPort = answerPort;
        probe.socket = std::move(socket);
        return &probe;
    }

    struct Outcome {
        const Probe *answered = nullptr;
        uint32_t from = 0;
        bool interrupted = false;
    };

    Outcome Run(Clock::time_point deadline, const Interrupt &interrupt)
    {
        std::vector<RoundSocket> sockets;
        for (Probe &probe : m_probes)
            sockets.push_back({probe.socket.get(), probe.answerPort, &m_options.interfaces, true, probe.refused});
        m_sockets = &sockets;
        RoundLimits limits;
        limits.start = Clock::now();
        limits.deadline = deadline;
        limits.interrupt = interrupt;
        const RoundEnd end = RunRound(sockets, *this, limits);
        m_sockets = nullptr;
        Outcome outcome;
        outcome.interrupted = end.why == RoundEnd::Why::Interrupted;
        if (end.why == RoundEnd::Why::Answered) {
            outcome.answered = &m_probes[end.index];
            outcome.from = end.from;
        }
        return outcome;
    }

    Sending Send(qint64 nowMs) override
    {
        const qint64 step = std::max(1, m_options.retransmitMs);
        if (m_rounds < m_options.sends && nowMs >= m_rounds * step) {
            SendAll();
            ++m_rounds;
        }
        Sending sending;
        if (m_rounds < m_options.sends)
            sending.nextMs = m_rounds * step;
        return sending;
    }

    Verdict Take(size_t index, QByteArrayView datagram, uint32_t from, qint64) override
    {
        return m_probes[index].accept(datagram, from);
    }

private:
    void SendAll()
    {
        for (size_t i = 0; i < m_probes.size(); ++i) {
            Probe &probe = m_probes[i];
            RoundSocket &socket = (*m_sockets)[i];
            if (socket.finished)
                continue;
            for (const Probe::Target &target : probe.targets) {
                if (target.via != nullptr)
                    probe.socket->SetMulticastInterface(*target.via);
                for (const QByteArray &packet : probe.packets) {
                    if (probe.socket->SendTo(packet, target.address, target.port) == UdpSocket::Sent::Refused)
                        socket.finished = true;
                }
            }
        }
    }

    const LanQueryOptions &m_options;
    std::deque<Probe> m_probes;
    std::vector<RoundSocket> *m_sockets = nullptr;
    int m_rounds = 0;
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
        targets.push_back({GroupAddress(group), port, &iface});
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
    probe->socket->SetMulticastTtl(ttl);
    probe->targets = std::move(targets);
    probe->packets = {query};
    probe->accept = [id, name, type, take = std::move(take)](QByteArrayView packet, uint32_t) {
        const auto message = ParseDnsMessage(packet);
        if (!message || !IsPlainResponse(*message, id) || !EchoesQuestion(*message, name, type))
            return RoundProtocol::Verdict::Ignore;
        const DnsRecord *record = FirstAnswer(*message, name, type);
        // Another responder may still answer well: a bad answer ends nothing.
        return record != nullptr && take(*record) ? RoundProtocol::Verdict::Answer : RoundProtocol::Verdict::Ignore;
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
    // Connected: only that host's replies reach the socket, and a host with nothing on the
    // port refuses at once.
    if (!probe->socket->Connect(address, NetbiosPort)) {
        probe->refused = true;
        return;
    }
    const uint16_t id = ids.Next();
    probe->targets = {{address, NetbiosPort, nullptr}};
    probe->packets = {BuildNodeStatusRequest(id)};
    probe->accept = [id, address, needName, &status](QByteArrayView packet, uint32_t from) {
        if (from != address)
            return RoundProtocol::Verdict::Ignore;
        auto reply = ReadNodeStatusResponse(packet, id);
        if (!reply)
            return RoundProtocol::Verdict::Ignore;
        if (needName && reply->computer.isEmpty())
            return RoundProtocol::Verdict::Finished;
        status = std::move(reply);
        return RoundProtocol::Verdict::Answer;
    };
}

} // namespace

ForwardProtocols UsableProtocols(const LanQueryOptions &options)
{
    const bool anyBroadcast =
        std::any_of(options.interfaces.begin(), options.interfaces.end(), [](const LanInterface &i) { return i.broadcast; });
    const bool anyMulticast =
        std::any_of(options.interfaces.begin(), options.interfaces.end(), [](const LanInterface &i) { return i.multicast; });
    return {options.netbios && anyBroadcast, options.llmnr && anyMulticast, options.mdns && anyMulticast};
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
                targets.push_back({iface.Broadcast(), NetbiosPort, nullptr});
        }
        Probe *probe = targets.empty() ? nullptr : exchange.Add(LanProtocol::Netbios, NetbiosPort);
        if (probe != nullptr) {
            probe->socket->AllowBroadcast();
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
                    return RoundProtocol::Verdict::Ignore;
                netbiosText = DottedText(*address);
                return RoundProtocol::Verdict::Answer;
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
