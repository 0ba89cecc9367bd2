/*
 * Builds and runs the NetBIOS, LLMNR and multicast DNS probes of one lookup. Each lookup creates
 * an Exchange and adds Probes, each with its own UDP socket, targets, query packets and optional
 * accept function. Run then hands the sockets to RunRound, which calls back Send to pace the sends
 * and Take to judge each datagram. The accept closures write, by reference, into locals of the
 * calling lookup (the named address, the node status, the PTR name, each protocol's LanHeard), so
 * they are used only inside Run. Probes must be added before Run, and a probe's index in m_probes
 * is its RoundSocket's index.
 */
#include "LanQueries.h"

#include "LanChecks.h"
#include "LanLimits.h"
#include "LanRound.h"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <memory>
#include <set>

namespace kestrane::lan {
namespace {

// One query on one socket: what goes where, and what counts as its answer.
struct Probe {
    struct Target {
        uint32_t address = 0;
        uint16_t port = 0;
        // Null for broadcast and unicast targets; SendAll switches the outgoing multicast
        // interface only when it is set.
        const LanInterface *via = nullptr; // multicast: the interface to send on
    };
    LanProtocol protocol = LanProtocol::None;
    uint16_t answerPort = 0;
    std::unique_ptr<UdpSocket> socket;
    std::vector<Target> targets;
    Query query;          // its packets go to every target, every round
    // Set when Connect fails; Run then gives this probe's RoundSocket a finished flag from the
    // start.
    bool refused = false; // no socket to send on: the probe is finished
    // When set, instead of query.answered. Answer: the packet passed every check and was
    // taken. Finished: the peer answered, but with nothing we can use; the probe stops.
    std::function<RoundProtocol::Verdict(QByteArrayView packet, uint32_t from)> accept;
};

// The policy of a lookup: every query to every target at the start and again every
// retransmitMs, `sends` times in all; the first answer ends the lookup.
class Exchange final : public RoundProtocol {
public:
    // Only a reference is kept, so the options must outlive the exchange. Targets also point into
    // options.interfaces.
    Exchange(const LanQueryOptions &options) : m_options(options) {}

    // The probe stays where it is while the exchange lives; null when no socket could be opened.
    Probe *Add(LanProtocol protocol, uint16_t answerPort)
    {
        // The socket is opened first, so a failed open adds no probe.
        auto socket = std::make_unique<UdpSocket>();
        if (!socket->IsOpen())
            return nullptr;
        // A deque keeps earlier probes at their addresses when more are emplaced; the returned
        // pointers, and the lambdas that capture them, rely on this.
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
        for (Probe &probe : m_probes) {
            // The RoundSocket at index i belongs to probe i. It starts finished when the probe was
            // refused, or when it has no packets because its query could not be built.
            sockets.push_back({probe.socket.get(), probe.answerPort, &m_options.interfaces, true,
                               probe.refused || probe.query.packets.empty()});
        }
        // SendAll marks sockets finished through this pointer. It points at a vector local to Run,
        // so it is cleared once RunRound returns.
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
            // end.index is a socket index, which is also the probe's index in m_probes.
            outcome.answered = &m_probes[end.index];
            outcome.from = end.from;
        }
        return outcome;
    }

    Sending Send(qint64 nowMs) override
    {
        // A retransmitMs below 1 is taken as 1.
        const qint64 step = std::max(1, m_options.retransmitMs);
        // Round n is due n*step ms after the start: with 250 ms and 3 sends, at 0, 250 and 500 ms.
        // A late call sends one round only, never several to catch up.
        if (m_rounds < m_options.sends && nowMs >= m_rounds * step) {
            SendAll();
            ++m_rounds;
        }
        Sending sending;
        // After the last send, nextMs is left as Sending sets it by default.
        if (m_rounds < m_options.sends)
            sending.nextMs = m_rounds * step;
        return sending;
    }

    Verdict Take(size_t index, QByteArrayView datagram, uint32_t from, qint64) override
    {
        const Probe &probe = m_probes[index];
        // An accept function replaces the codec's test. Without one, any packet the query
        // recognises ends the lookup.
        if (probe.accept)
            return probe.accept(datagram, from);
        return probe.query.answered(datagram) ? Verdict::Answer : Verdict::Ignore;
    }

private:
    void SendAll()
    {
        for (size_t i = 0; i < m_probes.size(); ++i) {
            Probe &probe = m_probes[i];
            RoundSocket &socket = (*m_sockets)[i];
            // A socket already finished, by a refused send or by the round engine, gets no more
            // packets.
            if (socket.finished)
                continue;
            for (const Probe::Target &target : probe.targets) {
                // One socket reaches the group on each interface in turn, by switching its
                // outgoing interface before each target.
                if (target.via != nullptr)
                    probe.socket->SetMulticastInterface(*target.via);
                for (const QByteArray &packet : probe.query.packets) {
                    // A refused send marks the probe's socket finished; the loop still goes
                    // through the rest of this round's targets.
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

// A probe for a query to a multicast group on every multicast interface (or only on `only`);
// its answer must come from `port`. Null when there is no such interface or no socket.
Probe *AddMulticast(Exchange &exchange, LanProtocol protocol, const char *group, uint16_t port, int ttl,
                    const LanQueryOptions &options, const LanInterface *only)
{
    std::vector<Probe::Target> targets;
    std::set<unsigned> seen;
    for (const LanInterface &iface : options.interfaces) {
        // Each interface index is used once, even when it carries several addresses, so the group
        // gets one copy per interface. With `only` set, just that interface is used.
        if (!iface.multicast || (only != nullptr && iface.index != only->index) || !seen.insert(iface.index).second)
            continue;
        targets.push_back({GroupAddress(group), port, &iface});
    }
    // A socket is opened only when at least one target exists.
    Probe *probe = targets.empty() ? nullptr : exchange.Add(protocol, port);
    if (probe == nullptr)
        return nullptr;
    // The callers pass 1 for LLMNR and 255 for multicast DNS.
    probe->socket->SetMulticastTtl(ttl);
    probe->targets = std::move(targets);
    return probe;
}

// A probe for a broadcast on every interface with a subnet broadcast address; null when there
// is none, or no socket.
Probe *AddBroadcast(Exchange &exchange, const LanQueryOptions &options)
{
    std::vector<Probe::Target> targets;
    std::set<uint32_t> seen;
    for (const LanInterface &iface : options.interfaces) {
        if (iface.broadcast && seen.insert(iface.Broadcast()).second)
            targets.push_back({iface.Broadcast(), NetbiosPort, nullptr});
    }
    Probe *probe = targets.empty() ? nullptr : exchange.Add(LanProtocol::Netbios, NetbiosPort);
    if (probe == nullptr)
        return nullptr;
    // Broadcast is enabled before any packet is sent.
    probe->socket->AllowBroadcast();
    probe->targets = std::move(targets);
    return probe;
}

// The takes of the forward queries: the address an answer names, for ForwardAnswers to judge.
std::function<bool(uint32_t)> TakeNamed(std::optional<uint32_t> &out)
{
    // The lambda keeps a reference to `out` and accepts every address; whether the address is
    // taken is decided later by ForwardAnswers.
    return [&out](uint32_t address) {
        out = address;
        return true;
    };
}

std::function<bool(const DnsRecord &)> TakeAddress(std::optional<uint32_t> &out)
{
    return [&out](const DnsRecord &record) {
        // Only four-byte record data is read, most significant byte first: the bytes 10 0 0 5 give
        // 0x0A000005.
        if (record.rdata.size() != 4)
            return false;
        const auto byte = [&](int i) { return uint32_t(uint8_t(record.rdata[i])); };
        const uint32_t address = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
        // An address that fails IsPlausibleHostAddress makes the record not an answer.
        if (!IsPlausibleHostAddress(address))
            return false;
        out = address;
        return true;
    };
}

// Adds a node status request to `address`; a reply fills `status`. With `needName` a reply
// without a usable computer name finishes the probe without an answer.
// The probe, or null when none could be sent.
Probe *AddNodeStatus(Exchange &exchange, TransactionIds &ids, uint32_t address, bool needName,
                     std::optional<NodeStatus> &status)
{
    Probe *probe = exchange.Add(LanProtocol::Netbios, NetbiosPort);
    if (probe == nullptr)
        return nullptr;
    // Connected: only that host's replies reach the socket, and a host with nothing on the
    // port refuses at once.
    if (!probe->socket->Connect(address, NetbiosPort)) {
        // The probe stays in the exchange with `refused` set, so its socket starts finished; the
        // caller sees null.
        probe->refused = true;
        return nullptr;
    }
    // A fresh id per probe; ReadNodeStatusResponse is given it to match against the reply.
    const uint16_t id = ids.Next();
    probe->targets = {{address, NetbiosPort, nullptr}};
    probe->query.packets = {BuildNodeStatusRequest(id)};
    probe->accept = [id, address, needName, &status](QByteArrayView packet, uint32_t from) {
        // Replies not from the host asked about are ignored, so another machine cannot name it.
        if (!ReverseAnswerBelieved(address, from))
            return RoundProtocol::Verdict::Ignore;
        auto reply = ReadNodeStatusResponse(packet, id);
        if (!reply)
            return RoundProtocol::Verdict::Ignore;
        // With needName, a reply lacking a computer name ends this probe without an answer; the
        // other probes keep running.
        if (needName && reply->computer.isEmpty())
            return RoundProtocol::Verdict::Finished;
        // `status` is written only for a reply that is taken.
        status = std::move(reply);
        return RoundProtocol::Verdict::Answer;
    };
    return probe;
}

} // namespace

bool IsRefusal(QByteArrayView packet, std::initializer_list<uint16_t> ids, Dialect dialect)
{
    constexpr int NoSuchName = 3;
    const auto message = ParseDnsMessage(packet, dialect);
    // Needs a parsed response with opcode 0, rcode 3 and one of our ids; a packet that fails to
    // parse is not a refusal.
    return message && message->IsResponse() && message->Opcode() == 0 && message->Rcode() == NoSuchName
        && std::find(ids.begin(), ids.end(), message->id) != ids.end();
}

void NoteAnswer(LanHeard &heard, const QString &text, uint32_t from, bool own)
{
    // Once a protocol has an answer, only an answer naming its own sender replaces it. For
    // example, a relay's answer heard first is overwritten by the machine's own.
    if (heard.what == LanHeard::What::Answered && !own)
        return;
    // A repeat of the same answer keeps the time of the first.
    if (heard.what == LanHeard::What::Answered && heard.text == text && heard.from == from)
        return;
    heard = {LanHeard::What::Answered, text, from, Clock::now()};
}

void NoteRefusal(LanHeard &heard, uint32_t from)
{
    // Only Silent turns into Refused. NotAsked stays as it is, and a refusal after an answer or
    // after another refusal changes nothing.
    if (heard.what == LanHeard::What::Silent)
        heard = {LanHeard::What::Refused, QString(), from, Clock::now()};
}

LanHeard *LanAnswer::Of(LanProtocol which)
{
    switch (which) {
    case LanProtocol::Netbios:
        return &netbios;
    case LanProtocol::Llmnr:
        return &llmnr;
    case LanProtocol::Mdns:
        return &mdns;
    case LanProtocol::None:
        break;
    }
    // LanProtocol::None leaves the switch and gives null.
    return nullptr;
}

bool ForwardAnswers::Offer(const Heard &heard)
{
    // After an own answer, each later offer reports the end without changing what is taken.
    if (m_own)
        return true; // the lookup has ended already
    if (heard.address == heard.from) {
        m_own = heard;
        return true;
    }
    // Only the first answer about another address is kept; later ones are dropped.
    if (!m_other)
        m_other = heard;
    return false;
}

std::optional<ForwardAnswers::Heard> ForwardAnswers::Taken() const
{
    return m_own ? m_own : m_other;
}

bool ReverseAnswerBelieved(uint32_t asked, uint32_t from)
{
    return from == asked;
}

ForwardProtocols UsableProtocols(const LanQueryOptions &options)
{
    const bool anyBroadcast = std::any_of(options.interfaces.begin(), options.interfaces.end(),
                                          [](const LanInterface &i) { return i.broadcast; });
    const bool anyMulticast = std::any_of(options.interfaces.begin(), options.interfaces.end(),
                                          [](const LanInterface &i) { return i.multicast; });
    // NetBIOS needs an interface with a broadcast address; LLMNR and multicast DNS need one that
    // carries multicast.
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
    // NetBIOS goes by unicast, so any subnet will do; multicast DNS needs the interface holding
    // the address to carry multicast.
    return (options.netbios || (options.mdns && iface->multicast));
}

LanAnswer ForwardOnLan(const ForwardPlan &plan, const LanQueryOptions &options, Clock::time_point deadline,
                       const Interrupt &interrupt)
{
    LanAnswer answer;
    Exchange exchange(options);
    TransactionIds ids;
    // All three take functions share this. Each accept resets it before asking the codec, so it
    // only ever holds the current packet's address.
    std::optional<uint32_t> named; // what the reply being read names
    ForwardAnswers answers;

    // The probes first, then the queries: each name goes into the codec once.
    Probe *netbios = plan.netbios ? AddBroadcast(exchange, options) : nullptr;
    Probe *llmnr =
        plan.llmnr ? AddMulticast(exchange, LanProtocol::Llmnr, LlmnrGroup, LlmnrPort, 1, options, nullptr) : nullptr;
    Probe *mdns =
        plan.mdns ? AddMulticast(exchange, LanProtocol::Mdns, MdnsGroup, MdnsPort, 255, options, nullptr) : nullptr;
    // The transaction ids of each probe's queries, for telling its refusals.
    uint16_t queryIds[3][2] = {};
    // Rows follow the probe order: NetBIOS, LLMNR, multicast DNS. The DNS queries repeat their
    // single id in both columns, so the refusal check can always pass two ids.
    if (netbios != nullptr) {
        queryIds[0][0] = ids.Next();
        queryIds[0][1] = ids.Next();
        netbios->query = MakeNameQuery(queryIds[0][0], queryIds[0][1], *plan.netbios, TakeNamed(named));
    }
    if (llmnr != nullptr) {
        queryIds[1][0] = queryIds[1][1] = ids.Next();
        llmnr->query = MakeDnsQuery(queryIds[1][0], *plan.llmnr, rr::A, TakeAddress(named));
    }
    if (mdns != nullptr) {
        queryIds[2][0] = queryIds[2][1] = ids.Next();
        mdns->query = MakeDnsQuery(queryIds[2][0], *plan.mdns, rr::A, TakeAddress(named));
    }
    int slot = 0;
    // `slot` advances for null probes too, so each probe reads its own row.
    for (Probe *probe : {netbios, llmnr, mdns}) {
        const uint16_t *own = queryIds[slot++];
        // A protocol whose probe is missing or has no packets stays NotAsked and gets no accept.
        if (probe == nullptr || probe->query.packets.empty())
            continue;
        LanHeard &heard = *answer.Of(probe->protocol);
        heard.what = LanHeard::What::Silent;
        const Dialect dialect = probe->protocol == LanProtocol::Netbios ? Dialect::Netbios : Dialect::Dns;
        // It captures locals of this function by reference and is called only from exchange.Run
        // below.
        probe->accept = [probe, &named, &answers, &heard, own, dialect](QByteArrayView packet, uint32_t from) {
            named.reset();
            // A packet the query accepts without its take storing an address is no answer. Only
            // packets that are not answers are checked as refusals.
            if (!probe->query.answered(packet) || !named) {
                if (IsRefusal(packet, {own[0], own[1]}, dialect))
                    NoteRefusal(heard, from);
                return RoundProtocol::Verdict::Ignore;
            }
            // `own` is true when the named address is the sender's.
            NoteAnswer(heard, DottedText(*named), from, *named == from);
            // An answer naming another address returns Ignore, so the round goes on and the named
            // machine can still answer for itself.
            return answers.Offer({probe->protocol, *named, from}) ? RoundProtocol::Verdict::Answer
                                                                  : RoundProtocol::Verdict::Ignore;
        };
    }

    answer.interrupted = exchange.Run(deadline, interrupt).interrupted;
    // This holds the machine's own answer, else the first other one; a relay's answer is taken
    // only here, after the round has ended.
    if (const auto taken = answers.Taken()) {
        answer.text = DottedText(taken->address);
        answer.protocol = taken->protocol;
        answer.from = taken->from;
        // The account shows what was taken, also where the protocol heard another answer first.
        NoteAnswer(*answer.Of(taken->protocol), answer.text, taken->from, true);
    }
    return answer;
}

LanAnswer ReverseOnLan(uint32_t address, const LanQueryOptions &options, Clock::time_point deadline,
                       const Interrupt &interrupt)
{
    LanAnswer answer;
    // Addresses not meant for the LAN get an empty answer, with every protocol NotAsked.
    if (!ReverseGoesToLan(address, options))
        return answer;
    Exchange exchange(options);
    TransactionIds ids;
    std::optional<NodeStatus> status;
    QString mdnsText;
    Probe *netbios = options.netbios ? AddNodeStatus(exchange, ids, address, true, status) : nullptr;
    if (netbios != nullptr) {
        // A reply without a computer name is the host's refusal.
        answer.netbios.what = LanHeard::What::Silent;
        // Wraps the accept from AddNodeStatus so that a Finished verdict, a reply without a
        // computer name, is recorded as a refusal.
        netbios->accept = [inner = std::move(netbios->accept), &heard = answer.netbios](QByteArrayView packet,
                                                                                        uint32_t from) {
            const RoundProtocol::Verdict verdict = inner(packet, from);
            if (verdict == RoundProtocol::Verdict::Finished)
                NoteRefusal(heard, from);
            return verdict;
        };
    }
    // Multicast DNS is sent only on the interface whose subnet holds the address.
    Probe *mdns = options.mdns ? AddMulticast(exchange, LanProtocol::Mdns, MdnsGroup, MdnsPort, 255, options,
                                              InterfaceFor(options.interfaces, address))
                               : nullptr;
    if (mdns != nullptr) {
        const uint16_t id = ids.Next();
        // The PTR take keeps the target name's text; a target that DnsNameText rejects is not an
        // answer.
        mdns->query = MakeDnsQuery(id, ReverseName(address), rr::PTR, [&mdnsText](const DnsRecord &record) {
            const auto name = DnsNameText(record.target);
            if (!name)
                return false;
            mdnsText = *name;
            return true;
        });
        // The protocol counts as asked only when a query packet was built.
        if (!mdns->query.packets.empty())
            answer.mdns.what = LanHeard::What::Silent;
        mdns->accept = [mdns, address, id, &heard = answer.mdns](QByteArrayView packet, uint32_t from) {
            if (!ReverseAnswerBelieved(address, from))
                return RoundProtocol::Verdict::Ignore;
            // When this returns true, the take has already filled mdnsText.
            if (mdns->query.answered(packet))
                return RoundProtocol::Verdict::Answer;
            if (IsRefusal(packet, {id}, Dialect::Dns))
                NoteRefusal(heard, from);
            return RoundProtocol::Verdict::Ignore;
        };
    }
    const Exchange::Outcome outcome = exchange.Run(deadline, interrupt);
    answer.interrupted = outcome.interrupted;
    if (outcome.answered != nullptr) {
        answer.protocol = outcome.answered->protocol;
        answer.from = outcome.from;
        // A NetBIOS answer means the node status accept stored `status` before returning Answer;
        // any other answer came from multicast DNS and its mdnsText.
        answer.text = answer.protocol == LanProtocol::Netbios ? status->computer : mdnsText;
        if (answer.protocol == LanProtocol::Netbios)
            answer.unitId = status->mac;
        NoteAnswer(*answer.Of(answer.protocol), answer.text, answer.from, true);
    }
    return answer;
}

std::optional<NodeStatus> QueryNodeStatus(uint32_t address, const LanQueryOptions &options, Clock::time_point deadline,
                                          const Interrupt &interrupt)
{
    // Implausible or off-link addresses return nullopt without opening a socket.
    if (!IsPlausibleHostAddress(address) || !IsOnLink(options.interfaces, address))
        return std::nullopt;
    Exchange exchange(options);
    TransactionIds ids;
    std::optional<NodeStatus> status;
    // needName is false, so any checked reply counts, even one without a computer name. The
    // returned probe is not needed, because `status` is filled only by a reply the accept took.
    AddNodeStatus(exchange, ids, address, false, status);
    if (exchange.Run(deadline, interrupt).answered == nullptr)
        return std::nullopt;
    return status;
}

} // namespace kestrane::lan
