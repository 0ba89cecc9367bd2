/*
 * Runs the reverse lookups of many LAN addresses at once and lets each lookup wait for its own
 * address. The constructor builds one Entry per covered address, holding its prebuilt node status
 * request and PTR query. Run opens one NetBIOS socket and one multicast DNS socket and drives
 * Protocol through RunRound until the deadline, Stop or every entry is decided. Await blocks on an
 * eventfd that Decide writes to. State is shared by the Run thread and the Await callers. Its
 * mutex guards each entry's answer, decided flag and waiters, while entries and index keep their
 * layout after construction.
 */
#include "ReverseSweep.h"

#include "DnsCodec.h"
#include "LanChecks.h"
#include "NetbiosCodec.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace kestrane::lan {
namespace {

constexpr int TickMs = 10;

} // namespace

struct ReverseSweep::State {
    struct Entry {
        uint32_t address = 0;
        const LanInterface *via = nullptr; // where its multicast DNS query goes out
        uint16_t nodeStatusId = 0;
        uint16_t ptrId = 0;
        QByteArray nodeStatusRequest;
        Query ptr;
        QString ptrText; // what the PTR answer names, once taken
        bool netbiosAsked = false;
        bool mdnsAsked = false;
        bool decided = false;
        LanAnswer answer;
        std::vector<int> waiters; // eventfds of the lookups waiting for it
    };

    LanQueryOptions options;
    int deadlineMs = 0;
    std::vector<Entry> entries; // never resized after construction: the queries point into it
    // Maps an address to its position in `entries`. It is filled only in the constructor.
    std::unordered_map<uint32_t, size_t> index;
    std::atomic<bool> stop{false};
    std::atomic<bool> ran{false};
    std::mutex mutex;

    // No lock is taken, because `index` and `entries` never change shape after construction. The
    // returned pointer therefore stays valid as long as the State does.
    Entry *Find(uint32_t address)
    {
        const auto found = index.find(address);
        return found == index.end() ? nullptr : &entries[found->second];
    }

    // With the mutex held.
    void Decide(Entry &entry)
    {
        if (entry.decided)
            return;
        entry.decided = true;
        const uint64_t one = 1;
        for (const int fd : entry.waiters)
            (void)!write(fd, &one, sizeof one);
    }

    // With the mutex held: decided once every protocol asked refused.
    void DecideOnRefusals(Entry &entry)
    {
        // A protocol that was never asked counts as done. NetBIOS refused with multicast DNS not
        // asked decides the entry, but NetBIOS refused while multicast DNS is still Silent keeps
        // it waiting.
        const bool netbiosDone = !entry.netbiosAsked || entry.answer.netbios.what == LanHeard::What::Refused;
        const bool mdnsDone = !entry.mdnsAsked || entry.answer.mdns.what == LanHeard::What::Refused;
        if (netbiosDone && mdnsDone)
            Decide(entry);
    }

    bool AllDecided() const
    {
        return std::all_of(entries.begin(), entries.end(), [](const Entry &e) { return e.decided; });
    }
};

// Every address's queries, round after round; the answers into the entries.
class ReverseSweep::Protocol final : public RoundProtocol {
public:
    enum Socket : size_t { Netbios = 0, Mdns = 1 };

    Protocol(State &state, UdpSocket &netbios, UdpSocket &mdns) : m_state(state), m_netbios(netbios), m_mdns(mdns) {}

    Sending Send(qint64 nowMs) override
    {
        // Round r may start at r × step ms from the start. With retransmitMs 1000 and sends 3,
        // rounds begin at 0, 1000 and 2000 ms. A zero or negative setting still gives one round
        // with a 1 ms step.
        const qint64 step = std::max(1, m_state.options.retransmitMs);
        const int sends = std::max(1, m_state.options.sends);
        Sending sending;
        // A round not begun before its time only tells the engine when to call again.
        if (m_round < sends && m_next == 0 && nowMs < m_round * step) {
            sending.nextMs = m_round * step;
            return sending;
        }
        if (m_round < sends) {
            sending.bufferFull = !SendRound();
            if (m_next == m_state.entries.size()) {
                m_next = 0;
                ++m_round;
            }
        }
        // A round cut short by a full buffer goes on when the socket has room again.
        sending.pending = m_next != 0 || sending.bufferFull;
        // Once the current round is fully out, the engine is told when the next one is due. After
        // the last round, nextMs stays unset.
        if (!sending.pending && m_round < sends)
            sending.nextMs = m_round * step;
        return sending;
    }

    Verdict Take(size_t socket, QByteArrayView datagram, uint32_t from, qint64) override
    {
        const std::lock_guard lock(m_state.mutex);
        // An answer about an address counts only from that address.
        State::Entry *entry = m_state.Find(from);
        // An entry that is already decided keeps its outcome, so late or duplicate replies cannot
        // change it.
        if (entry == nullptr || entry->decided)
            return Verdict::Ignore;
        LanAnswer &answer = entry->answer;
        if (socket == Netbios) {
            if (!entry->netbiosAsked)
                return Verdict::Ignore;
            auto status = ReadNodeStatusResponse(datagram, entry->nodeStatusId);
            if (!status)
                return Verdict::Ignore;
            // A well-formed node status reply without a computer name counts as NetBIOS refusing.
            // The entry is decided only if multicast DNS has refused too or was never asked.
            if (status->computer.isEmpty()) {
                NoteRefusal(answer.netbios, from);
                m_state.DecideOnRefusals(*entry);
            } else {
                answer.protocol = LanProtocol::Netbios;
                answer.from = from;
                answer.text = status->computer;
                answer.unitId = status->mac;
                NoteAnswer(answer.netbios, answer.text, from, true);
                m_state.Decide(*entry);
            }
        } else {
            if (!entry->mdnsAsked)
                return Verdict::Ignore;
            if (entry->ptr.answered(datagram)) {
                answer.protocol = LanProtocol::Mdns;
                answer.from = from;
                // ptrText holds the name the record callback set in the constructor stored for
                // this entry.
                answer.text = entry->ptrText;
                NoteAnswer(answer.mdns, answer.text, from, true);
                m_state.Decide(*entry);
            } else if (IsRefusal(datagram, {entry->ptrId}, Dialect::Dns)) {
                NoteRefusal(answer.mdns, from);
                m_state.DecideOnRefusals(*entry);
            } else {
                return Verdict::Ignore;
            }
        }
        // Answer is returned once no entry is left undecided, and News otherwise.
        return m_state.AllDecided() ? Verdict::Answer : Verdict::News;
    }

private:
    // Sends the current round's queries from m_next on; false when a send buffer took no more.
    bool SendRound()
    {
        for (; m_next < m_state.entries.size(); ++m_next) {
            State::Entry &entry = m_state.entries[m_next];
            bool netbios = false;
            bool mdns = false;
            {
                // The lock is held only while reading the entry's state. The sends happen outside
                // it, so Take is not blocked while a socket accepts packets.
                const std::lock_guard lock(m_state.mutex);
                if (entry.decided)
                    continue;
                // An entry whose NetBIOS side has already refused is not asked again.
                // m_nodeStatusSent stops a resend when the multicast DNS send for the same entry
                // hit a full buffer and the entry is being retried.
                netbios =
                    entry.netbiosAsked && entry.answer.netbios.what == LanHeard::What::Silent && !m_nodeStatusSent;
                mdns = entry.mdnsAsked && entry.answer.mdns.what == LanHeard::What::Silent;
            }
            if (netbios) {
                const UdpSocket::Sent sent = m_netbios.SendTo(entry.nodeStatusRequest, entry.address, NetbiosPort);
                // Only a full buffer or missing buffers stop the round. Any other failed send
                // moves on, and that address waits for later rounds or the deadline.
                if (sent == UdpSocket::Sent::Full || sent == UdpSocket::Sent::NoBuffers)
                    return false;
                m_nodeStatusSent = true; // this entry's request is out: not again in this round
            }
            if (mdns) {
                // The multicast interface is switched only when this entry goes out on a different
                // interface from the previous send.
                if (entry.via != m_via) {
                    m_mdns.SetMulticastInterface(*entry.via);
                    m_via = entry.via;
                }
                const UdpSocket::Sent sent = m_mdns.SendTo(entry.ptr.packets.front(), m_group, MdnsPort);
                if (sent == UdpSocket::Sent::Full || sent == UdpSocket::Sent::NoBuffers)
                    return false;
            }
            // Cleared once both sends for this entry are done, so the next entry starts fresh.
            m_nodeStatusSent = false;
        }
        return true;
    }

    State &m_state;
    UdpSocket &m_netbios;
    UdpSocket &m_mdns;
    const uint32_t m_group = GroupAddress(MdnsGroup);
    const LanInterface *m_via = nullptr;
    int m_round = 0;
    size_t m_next = 0;             // the next entry of the round to send to
    bool m_nodeStatusSent = false; // that entry's node status request went out already
};

ReverseSweep::ReverseSweep(const std::vector<uint32_t> &addresses, LanQueryOptions options, int deadlineMs)
    : d(std::make_shared<State>())
{
    d->options = std::move(options);
    d->deadlineMs = deadlineMs;
    std::vector<uint32_t> covered;
    for (const uint32_t address : addresses) {
        // Duplicate addresses and addresses that ReverseGoesToLan does not take are dropped, so an
        // entry's position equals its value in `index`.
        if (d->index.count(address) == 0 && ReverseGoesToLan(address, d->options)) {
            d->index.emplace(address, covered.size());
            covered.push_back(address);
        }
    }
    // Entries are sized exactly once, before any query is built. The PTR callback captures a
    // reference to its entry's ptrText, which must not move.
    d->entries.resize(covered.size());
    TransactionIds ids;
    for (size_t i = 0; i < covered.size(); ++i) {
        State::Entry &entry = d->entries[i];
        entry.address = covered[i];
        if (d->options.netbios) {
            entry.nodeStatusId = ids.Next();
            entry.nodeStatusRequest = BuildNodeStatusRequest(entry.nodeStatusId);
            entry.netbiosAsked = true;
            entry.answer.netbios.what = LanHeard::What::Silent;
        }
        entry.via = InterfaceFor(d->options.interfaces, entry.address);
        // Multicast DNS is asked only through an interface that reaches the address and supports
        // multicast, and only when a query packet could be built.
        if (d->options.mdns && entry.via != nullptr && entry.via->multicast) {
            entry.ptrId = ids.Next();
            entry.ptr = MakeDnsQuery(entry.ptrId, ReverseName(entry.address), rr::PTR,
                                     [&text = entry.ptrText](const DnsRecord &record) {
                                         const auto name = DnsNameText(record.target);
                                         if (!name)
                                             return false;
                                         text = *name;
                                         return true;
                                     });
            entry.mdnsAsked = !entry.ptr.packets.empty();
            if (entry.mdnsAsked)
                entry.answer.mdns.what = LanHeard::What::Silent;
        }
    }
}

ReverseSweep::~ReverseSweep() = default;

bool ReverseSweep::Covers(uint32_t address) const
{
    return d->index.count(address) != 0;
}

int ReverseSweep::Size() const
{
    return int(d->entries.size());
}

void ReverseSweep::Run()
{
    // The exchange lets only the first call run. A later call returns at once without waiting for
    // the first to finish.
    if (d->ran.exchange(true))
        return;
    const Clock::time_point start = Clock::now();
    UdpSocket netbios;
    UdpSocket mdns;
    const bool anyNetbios =
        std::any_of(d->entries.begin(), d->entries.end(), [](const auto &e) { return e.netbiosAsked; });
    const bool anyMdns = std::any_of(d->entries.begin(), d->entries.end(), [](const auto &e) { return e.mdnsAsked; });
    // A socket is counted as open only when some entry needs it, so an unused protocol opens
    // nothing.
    const bool netbiosOpen = anyNetbios && netbios.IsOpen();
    const bool mdnsOpen = anyMdns && mdns.IsOpen();
    if (netbiosOpen)
        netbios.SetSendBuffer(SendBufferBytesFor(d->entries.size()));
    if (mdnsOpen)
        mdns.SetMulticastTtl(255);
    {
        // A protocol without a socket asks nothing.
        const std::lock_guard lock(d->mutex);
        for (State::Entry &entry : d->entries) {
            entry.answer.askedAt = start;
            // Marking the protocol NotAsked makes DecideOnRefusals treat it as done, so such an
            // entry can still be decided by the other protocol's refusal.
            if (entry.netbiosAsked && !netbiosOpen) {
                entry.netbiosAsked = false;
                entry.answer.netbios.what = LanHeard::What::NotAsked;
            }
            if (entry.mdnsAsked && !mdnsOpen) {
                entry.mdnsAsked = false;
                entry.answer.mdns.what = LanHeard::What::NotAsked;
            }
        }
    }
    if (netbiosOpen || mdnsOpen) {
        std::vector<RoundSocket> sockets{
            {&netbios, NetbiosPort, &d->options.interfaces, false, !netbiosOpen},
            {&mdns, MdnsPort, &d->options.interfaces, false, !mdnsOpen},
        };
        Protocol protocol(*d, netbios, mdns);
        RoundLimits limits;
        limits.start = start;
        // The deadline counts from this call, not from construction or from any Await.
        limits.deadline = start + std::chrono::milliseconds(d->deadlineMs);
        limits.tickMs = TickMs;
        limits.cancel = &d->stop;
        RunRound(sockets, protocol, limits);
    }
    const std::lock_guard lock(d->mutex);
    // Every entry left undecided is decided here, so each waiter wakes. Protocols that heard
    // nothing stay Silent.
    for (State::Entry &entry : d->entries)
        d->Decide(entry);
}

void ReverseSweep::Stop()
{
    // RunRound watches this flag through limits.cancel.
    d->stop = true;
}

LanAnswer ReverseSweep::Await(uint32_t address, Clock::time_point deadline, const Interrupt &interrupt)
{
    const WakeFd wake;
    State::Entry *entry = d->Find(address);
    if (entry == nullptr)
        return {};
    {
        const std::lock_guard lock(d->mutex);
        // A decided entry, or a failed eventfd, returns what is known at once without waiting.
        if (entry->decided || wake.fd < 0)
            return entry->answer;
        entry->waiters.push_back(wake.fd);
    }
    bool interrupted = false;
    int interruptFd = interrupt.fd;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        pollfd fds[2] = {{wake.fd, POLLIN, 0}, {interruptFd, POLLIN, 0}};
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        // Each wait is capped at 60 s; the loop then checks the deadline again. The interrupt fd
        // is polled only while it is still being watched.
        const int ready = poll(fds, interruptFd >= 0 ? 2 : 1, int(std::clamp<long long>(waitMs, 0, 60000)));
        // EINTR and timeouts go round the loop again, and any other poll error ends the wait.
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (fds[0].revents != 0)
            break; // decided
        if (interruptFd >= 0 && fds[1].revents != 0) {
            if (interrupt.stop && interrupt.stop()) {
                interrupted = true;
                break;
            }
            // When the interrupt fd fires but stop() declines, that fd is no longer watched,
            // because a descriptor that stays readable would make poll return at once in a busy
            // loop.
            interruptFd = -1;
        }
    }
    const std::lock_guard lock(d->mutex);
    // The fd is removed under the lock before WakeFd goes out of scope, so a later Decide does not
    // write to it.
    entry->waiters.erase(std::remove(entry->waiters.begin(), entry->waiters.end(), wake.fd), entry->waiters.end());
    LanAnswer answer = entry->answer;
    // An entry decided during the wait reports its outcome rather than an interruption.
    answer.interrupted = interrupted && !entry->decided;
    return answer;
}

} // namespace kestrane::lan
