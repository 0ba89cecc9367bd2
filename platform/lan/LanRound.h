#pragma once
// The one engine that drives every LAN exchange on its sockets: a lookup's queries and the
// discovery rounds of multicast DNS and NetBIOS. It asks its protocol what to send, waits with
// poll(), reads what came back through the transport's checks (LanSockets.h) and hands each
// datagram to the protocol, which says what it was worth. The protocol keeps the policy: what
// goes out and when it goes out again, and what counts as an answer.
//
// An exchange ends at its deadline; at the first datagram its protocol calls the answer; once
// nothing was sent, nothing is due and nothing new came for `quietMs` (when set); when every
// socket is finished; when `cancel` turns true (looked at every `tickMs`) or `interrupt` says
// to stop; or when poll() fails. It runs on the calling thread: any thread, no event loop.
#include "LanInterfaces.h"
#include "LanSockets.h"

#include <QByteArrayView>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kestrane::lan {

using Clock = std::chrono::steady_clock;

// Cuts a wait short: when `fd` becomes readable, `stop` is asked; true ends the call, false
// leaves the descriptor out of the rest of the wait.
struct Interrupt {
    int fd = -1;
    std::function<bool()> stop;
};

// A socket the engine reads, and whose datagrams it believes.
struct RoundSocket {
    UdpSocket *socket = nullptr;
    uint16_t answerPort = 0;                            // answers come from this port
    const std::vector<LanInterface> *believe = nullptr; // of an address on these subnets
    bool endsOnRefusal = false; // a refusal finishes the socket (a host with nobody on the port)
    bool finished = false;      // nothing more is read on it
};

// What a protocol tells the engine. Times are milliseconds from the start of the exchange.
class RoundProtocol {
public:
    struct Sending {
        bool pending = false;    // sends still wait for their turn (no quiet end meanwhile)
        bool bufferFull = false; // a socket's send buffer took no more: wake when it has room
        qint64 lastMs = -1;      // when something last went out or was queued; -1: nothing yet
        qint64 nextMs = -1;      // when something is due to go out again; -1: nothing
    };
    enum class Verdict { Ignore, News, Answer, Finished };

    virtual ~RoundProtocol() = default;
    // Sends what is due at `nowMs`.
    virtual Sending Send(qint64 nowMs) = 0;
    // One datagram that passed the transport's checks, on socket `index`. News: it taught the
    // exchange something (the quiet period starts again). Answer: the exchange ends with it.
    // Finished: nothing more is read on that socket.
    virtual Verdict Take(size_t index, QByteArrayView datagram, uint32_t from, qint64 nowMs) = 0;
};

struct RoundLimits {
    Clock::time_point start;
    Clock::time_point deadline;
    int quietMs = -1; // -1: no quiet end
    int tickMs = -1;  // the longest wait; -1: none
    int maxReadsPerWake = 64;
    const std::atomic<bool> *cancel = nullptr;
    Interrupt interrupt;
};

struct RoundEnd {
    enum class Why { Done, Answered, Cancelled, Interrupted } why = Why::Done;
    size_t index = 0;  // Answered: the socket
    uint32_t from = 0; // Answered: the sender
};

RoundEnd RunRound(std::vector<RoundSocket> &sockets, RoundProtocol &protocol, const RoundLimits &limits);

// What the discovery rounds (multicast DNS, NetBIOS) share: how long they listen, and where.
struct DiscoveryOptions {
    int quietMs = 300;
    int overallMs = 1500;
    // Where to ask and whose answers to believe; empty: the machine's interfaces.
    std::function<std::vector<LanInterface>()> interfaces;
};

struct DiscoveryResult {
    bool ok = false; // false: cancelled, or no socket could be opened
    bool cancelled = false;
    int interfaces = 0; // interfaces asked on
    qint64 elapsedMs = 0;
};

// The frame of one discovery round: one socket on an ephemeral port with a large receive
// buffer, ticks of 10 ms, the quiet period and the overall time of `options`, `cancel`.
class DiscoveryRound {
public:
    DiscoveryRound(const DiscoveryOptions &options, const std::atomic<bool> *cancel, DiscoveryResult &result);

    // False when the round was cancelled before it began (the result says so); otherwise the
    // interfaces are read.
    bool Begin();
    const std::vector<LanInterface> &Interfaces() const { return m_interfaces; }
    UdpSocket &Socket() { return m_socket; }
    Clock::time_point Start() const { return m_start; }
    // Binds the socket and runs `protocol` until the round ends, answers believed from
    // `answerPort` on the interfaces' subnets. False when there is no socket to run on.
    bool Run(RoundProtocol &protocol, uint16_t answerPort);

private:
    const DiscoveryOptions &m_options;
    const std::atomic<bool> *m_cancel;
    DiscoveryResult &m_result;
    const Clock::time_point m_start;
    std::vector<LanInterface> m_interfaces;
    UdpSocket m_socket;
};

// Runs one discovery round on its frame. `ask(round, result)` says what to ask: it returns the
// protocol to run (with a Report(result) that fills in what it found), or null when there is
// nothing to ask, which finds nothing and is no failure. Never raises: an exception gives the
// empty result.
template<class Result, class Ask>
Result RunDiscovery(const DiscoveryOptions &options, const std::atomic<bool> *cancel, uint16_t answerPort, Ask ask)
{
    try {
        Result result;
        DiscoveryRound round(options, cancel, result);
        if (!round.Begin())
            return result;
        const auto protocol = ask(round, result);
        if (!protocol) {
            result.ok = true; // no LAN to ask: nothing to find
            return result;
        }
        if (round.Run(*protocol, answerPort))
            protocol->Report(result);
        return result;
    } catch (...) {
        return {};
    }
}

// Milliseconds since `start`.
qint64 ElapsedMs(Clock::time_point start);

} // namespace kestrane::lan
