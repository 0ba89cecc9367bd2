/*
 * Runs the poll loop behind every LAN exchange and the frame of one discovery round. RunRound
 * repeats the same steps: it asks the protocol to send, works out the earliest moment something
 * must happen (deadline, tick, end of the quiet period, next resend), polls the unfinished sockets
 * plus an optional wake descriptor, and drains each readable socket through Drain. Drain hands
 * datagrams to the protocol and may mark a socket finished or record an answer. DiscoveryRound
 * wraps that loop: Begin reads the interfaces, then Run binds its one socket and calls RunRound
 * with discovery's fixed tick and read limits, writing the outcome into the shared result.
 */
#include "LanRound.h"

#include <cerrno>
#include <poll.h>

#include <algorithm>

namespace kestrane::lan {
namespace {

using Ms = std::chrono::milliseconds;

// Caps each poll wait, so a cancel flag set while nothing is due is still seen within about this
// long.
constexpr int DiscoveryTickMs = 10;
constexpr int DiscoveryReceiveBufferBytes = 1 << 20;
// At most this many datagrams are read from one socket per wakeup, so a busy socket hands control
// back to the loop's sends and deadline checks.
constexpr int DiscoveryReadsPerWake = 256;

// Reads what waits on one socket; Answered or Done (keep going) in `end`, true for news.
bool Drain(std::vector<RoundSocket> &sockets, size_t index, RoundProtocol &protocol, const RoundLimits &limits,
           DatagramBuffer &buffer, RoundEnd &end)
{
    RoundSocket &socket = sockets[index];
    bool news = false;
    // Interrupted and Dropped use up one of the reads without ending the loop, so a socket full of
    // rejected datagrams still stops after maxReadsPerWake.
    for (int i = 0; i < limits.maxReadsPerWake; ++i) {
        qsizetype length = 0;
        DatagramSender from;
        switch (socket.socket->Receive(buffer, length, from, socket.answerPort, *socket.believe)) {
        case UdpSocket::Received::Interrupted:
        case UdpSocket::Received::Dropped:
            continue;
        case UdpSocket::Received::Refused:
            // A refusal ends this drain either way; only a socket that ends on refusal is also
            // left out of later polls.
            socket.finished = socket.endsOnRefusal;
            return news;
        case UdpSocket::Received::None:
            return news;
        case UdpSocket::Received::Datagram:
            break;
        }
        switch (protocol.Take(index, QByteArrayView(buffer.data(), length), from.address, ElapsedMs(limits.start))) {
        case RoundProtocol::Verdict::Answer:
            // The answer wins over any news gathered earlier in this drain, because RunRound
            // returns as soon as it sees Answered.
            end = {RoundEnd::Why::Answered, index, from.address};
            return news;
        case RoundProtocol::Verdict::Finished:
            socket.finished = true;
            return news;
        case RoundProtocol::Verdict::News:
            news = true;
            break;
        case RoundProtocol::Verdict::Ignore:
            break;
        }
    }
    return news;
}

} // namespace

qint64 ElapsedMs(Clock::time_point start)
{
    return std::chrono::duration_cast<Ms>(Clock::now() - start).count();
}

// Returns Done for the deadline, the quiet end, every socket finished or a failed poll; these
// cases look the same to the caller.
RoundEnd RunRound(std::vector<RoundSocket> &sockets, RoundProtocol &protocol, const RoundLimits &limits)
{
    RoundEnd end;
    const auto at = [&limits](qint64 ms) { return limits.start + Ms(ms); };
    // Starts at 0 ms, so with nothing sent or received the quiet period counts from the start of
    // the exchange.
    qint64 lastActivity = 0;
    int wakeFd = limits.interrupt.fd;
    std::vector<pollfd> fds;
    std::vector<size_t> polled;
    DatagramBuffer buffer;
    for (;;) {
        if (limits.cancel != nullptr && limits.cancel->load()) {
            end.why = RoundEnd::Why::Cancelled;
            return end;
        }
        Clock::time_point now = Clock::now();
        if (now >= limits.deadline)
            return end;
        const RoundProtocol::Sending sending = protocol.Send(ElapsedMs(limits.start));
        lastActivity = std::max(lastActivity, sending.lastMs);
        // The clock is read again because Send may take time; the deadline and quiet checks use
        // the fresh value.
        now = Clock::now();
        if (now >= limits.deadline)
            return end;
        // Example: quietMs 300, last news at 420 ms, nothing queued and nothing due: the round
        // ends on the first pass at or after 720 ms.
        const bool settled = !sending.pending && sending.nextMs < 0;
        if (limits.quietMs >= 0 && settled && now >= at(lastActivity + limits.quietMs))
            return end;

        Clock::time_point until = limits.deadline;
        if (limits.tickMs >= 0)
            until = std::min(until, now + Ms(limits.tickMs));
        // While sends wait in the queue, the quiet end and the next due time are left out of the
        // wait; the tick, the deadline or a writable socket brings the loop back.
        if (!sending.pending) {
            if (limits.quietMs >= 0)
                until = std::min(until, at(lastActivity + limits.quietMs));
            if (sending.nextMs >= 0)
                until = std::min(until, at(sending.nextMs));
        }
        fds.clear();
        polled.clear();
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (!sockets[i].finished) {
                // POLLOUT is asked only while the protocol reports a full send buffer, so a
                // writable socket does not wake the loop otherwise.
                fds.push_back({sockets[i].socket->Fd(), short(POLLIN | (sending.bufferFull ? POLLOUT : 0)), 0});
                polled.push_back(i);
            }
        }
        if (polled.empty())
            return end; // every socket is finished
        if (wakeFd >= 0)
            fds.push_back({wakeFd, POLLIN, 0});
        // Rounding up keeps the loop from waking a fraction of a millisecond early and polling
        // again with 0; the clamp fits poll's int timeout.
        const auto waitMs = std::chrono::ceil<Ms>(until - now).count();
        const int ready = poll(fds.data(), nfds_t(fds.size()), int(std::clamp<long long>(waitMs, 0, 60000)));
        if (ready < 0 && errno != EINTR)
            return end; // the sockets broke: keep what came
        // A timeout or EINTR goes back to the top, where cancellation, the deadline and due sends
        // are checked again.
        if (ready <= 0)
            continue;
        bool news = false;
        for (size_t k = 0; k < polled.size(); ++k) {
            // Any readiness other than POLLOUT, an error or hang-up included, leads to a drain, so
            // Receive can report it.
            if ((fds[k].revents & ~POLLOUT) == 0)
                continue;
            // The drain is on the left of the || so every readable socket is drained even once
            // news is true.
            news = Drain(sockets, polled[k], protocol, limits, buffer, end) || news;
            if (end.why == RoundEnd::Why::Answered)
                return end;
        }
        if (news)
            lastActivity = ElapsedMs(limits.start);
        // The wake descriptor is the last entry of fds. Nothing here reads it, so when stop says
        // to go on it is dropped for the rest of this call instead of waking every poll.
        if (wakeFd >= 0 && fds.back().revents != 0) {
            if (limits.interrupt.stop && limits.interrupt.stop()) {
                end.why = RoundEnd::Why::Interrupted;
                return end;
            }
            wakeFd = -1;
        }
    }
}

DiscoveryRound::DiscoveryRound(const DiscoveryOptions &options, const std::atomic<bool> *cancel,
                               DiscoveryResult &result)
    : m_options(options), m_cancel(cancel), m_result(result), m_start(Clock::now())
{
}

bool DiscoveryRound::Begin()
{
    // Cancellation is checked before the interfaces are read; an interfaces callback in the
    // options replaces ConnectedInterfaces.
    if (m_cancel != nullptr && m_cancel->load()) {
        m_result.cancelled = true;
        return false;
    }
    m_interfaces = m_options.interfaces ? m_options.interfaces() : ConnectedInterfaces();
    return true;
}

// Returns false only when the socket could not be opened or bound, which leaves the result's ok
// false; otherwise the deadline, the quiet end and a failed poll all count as ok.
bool DiscoveryRound::Run(RoundProtocol &protocol, uint16_t answerPort)
{
    if (!m_socket.IsOpen())
        return false;
    m_socket.SetReceiveBuffer(DiscoveryReceiveBufferBytes);
    if (!m_socket.Bind())
        return false;
    // The one socket believes answers only from answerPort on the round's interfaces, is not ended
    // by refusals and starts unfinished.
    std::vector<RoundSocket> sockets{{&m_socket, answerPort, &m_interfaces, false, false}};
    RoundLimits limits;
    limits.start = m_start;
    // With the default options this is 1500 ms after m_start. m_start was taken at construction,
    // so the time spent in Begin and in setting up the protocol counts against it.
    limits.deadline = m_start + Ms(m_options.overallMs);
    limits.quietMs = m_options.quietMs;
    limits.tickMs = DiscoveryTickMs;
    limits.maxReadsPerWake = DiscoveryReadsPerWake;
    limits.cancel = m_cancel;
    const bool finished = RunRound(sockets, protocol, limits).why != RoundEnd::Why::Cancelled;
    m_result.ok = finished;
    m_result.cancelled = !finished;
    m_result.elapsedMs = ElapsedMs(m_start);
    return true;
}

} // namespace kestrane::lan
