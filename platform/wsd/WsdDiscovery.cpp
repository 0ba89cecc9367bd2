/*
 * Runs one WS-Discovery round inside a Round object whose sockets, timer and HTTP fetcher all hang
 * off one QObject context and one local event loop. A multicast Probe goes out on each usable
 * interface and is sent once more. ProbeMatches create endpoints that either go straight to the
 * fetch queue or first wait on a Resolve. The queue feeds a bounded number of parallel metadata
 * POSTs, and each parsed reply becomes a Host. A 10 ms tick handles cancellation, the deadline,
 * and Resolve repeats and timeouts, and ends the loop once matches have gone quiet and no work is
 * pending.
 */
#include "WsdDiscovery.h"

#include "WsdChecks.h"
#include "WsdFetch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QSet>
#include <QTimer>
#include <QUdpSocket>
#include <deque>
#include <map>
#include <memory>

namespace kestrane::wsd {
namespace {

constexpr int TickMs = 10;
constexpr int ProbeRepeatMs = 120;    // one repetition of the Probe, as UDP may drop it
constexpr int MinResolveWaitMs = 600; // responders may delay a reply by up to 0.5 s
// Once this many ids are kept, new ones are no longer remembered; repeated matches are then still
// stopped by the per-endpoint check in TakeProbeMatch.
constexpr int MaxSeenMessages = 4096;
constexpr int MaxEndpointsPerSender = 32; // one chatty host cannot crowd out the others
constexpr int ReceiveBufferBytes = 1 << 20;

class Round {
public:
    Round(const WsdOptions &options, const std::atomic<bool> *cancel) : m_options(options), m_cancel(cancel) {}

    RoundResult Run()
    {
        RoundResult result;
        if (!QCoreApplication::instance())
            return result;
        if (m_cancel && m_cancel->load()) {
            result.cancelled = true; // nothing sent
            return result;
        }
        m_clock.start();
        OpenLinks();
        result.interfaces = int(m_links.size());
        if (m_links.empty()) {
            // With no usable interface and no failed bind this is still ok, with zero interfaces;
            // any failed bind makes the round not ok.
            result.ok = m_openFailures == 0; // no LAN at all: nothing to find
            return result;
        }
        m_fetcher = std::make_unique<MetadataFetcher>(MaxMetadataBytes, m_options.getTimeoutMs);
        m_probeId = NewMessageId();
        SendProbes();

        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &m_context, [this] { Tick(); });
        tick.start(TickMs);
        // Blocks here until Tick quits the loop; all socket reads, fetch callbacks and repeats run
        // inside this call.
        m_loop.exec();
        tick.stop();

        // Everything still open ends here, on the thread that made it.
        m_fetcher.reset();
        result.elapsedMs = m_clock.elapsed();
        result.cancelled = m_cancelled;
        result.ok = !m_cancelled;
        result.hosts = std::move(m_hosts);
        return result;
    }

private:
    struct Link {
        QUdpSocket *socket = nullptr;
        QHostAddress address;
    };

    // Resolving: a Resolve is out and awaited. Queued: waiting for a fetch slot. Fetching: a POST
    // is running. Done: finished, with or without a host.
    enum class State { Resolving, Queued, Fetching, Done };

    struct Endpoint {
        State state = State::Queued;
        size_t link = 0;
        QHostAddress from;
        QUrl url;
        QString resolveId;
        // Time of the first Resolve only; a repeat does not move it, so the whole wait counts from
        // the first send.
        qint64 resolveSentMs = 0;
        int resolveSends = 0;
    };

    void OpenLinks()
    {
        for (const QNetworkInterface &iface : UsableInterfaces()) {
            QHostAddress address;
            for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                    address = entry.ip();
                    break;
                }
            }
            auto *socket = new QUdpSocket(&m_context);
            socket->setProxy(QNetworkProxy::NoProxy);
            // Port 0 takes a free port. The Probe and Resolve go out from it, so replies sent back
            // to their sender arrive on this socket. A failed bind is counted and the interface
            // skipped.
            if (!socket->bind(address, 0)) {
                ++m_openFailures;
                delete socket;
                continue;
            }
            socket->setMulticastInterface(iface);
            // TTL 1 keeps the Probe on the local link, and loopback off keeps this host from
            // reading its own Probe back.
            socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
            socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
            const size_t index = m_links.size();
            m_links.push_back({socket, address});
            // The index is captured, not the Link, because m_links may reallocate while later
            // interfaces are added.
            QObject::connect(socket, &QUdpSocket::readyRead, &m_context, [this, index] { ReadDatagrams(index); });
        }
    }

    void SendProbes()
    {
        const QByteArray probe = BuildProbe(m_probeId);
        for (const Link &link : m_links)
            link.socket->writeDatagram(probe, QHostAddress(QString::fromLatin1(MulticastAddress)), DiscoveryPort);
        ++m_probeSends;
        // Answers to this Probe may take as long as answers to the first.
        m_lastNewMatchMs = m_clock.elapsed();
    }

    void ReadDatagrams(size_t index)
    {
        QUdpSocket *socket = m_links[index].socket;
        while (socket->hasPendingDatagrams()) {
            // Read one byte more than we take, so an oversized message is seen and dropped.
            const QNetworkDatagram datagram = socket->receiveDatagram(MaxDatagramBytes + 1);
            if (!datagram.isValid() || datagram.data().size() > MaxDatagramBytes)
                continue;
            HandleMessage(index, datagram.senderAddress(), datagram.data());
        }
    }

    void HandleMessage(size_t index, const QHostAddress &from, const QByteArray &data)
    {
        const auto message = ParseDiscoveryMessage(data);
        if (!message)
            return;
        if (message->action != Action::ProbeMatches && message->action != Action::ResolveMatches)
            return;
        // Replies come several times (unicast twice, multicast four times): once is enough.
        if (m_seenMessages.contains(message->messageId))
            return;
        if (m_seenMessages.size() < MaxSeenMessages)
            m_seenMessages.insert(message->messageId);

        if (message->action == Action::ProbeMatches) {
            // The repeat Probe reuses m_probeId, so replies to either send count; replies to any
            // other Probe are ignored.
            if (message->relatesTo != m_probeId)
                return;
            for (const Match &match : message->matches)
                TakeProbeMatch(index, from, match);
        } else {
            // A ResolveMatches is taken only if it answers a Resolve sent in this round, and only
            // for the endpoint that Resolve named.
            const auto pending = m_resolves.find(message->relatesTo);
            if (pending == m_resolves.end())
                return;
            for (const Match &match : message->matches) {
                if (match.endpoint == pending->second)
                    TakeResolveMatch(from, match);
            }
        }
    }

    void TakeProbeMatch(size_t index, const QHostAddress &from, const Match &match)
    {
        // Only computers are taken, each endpoint once, and at most MaxEndpointsPerRound in all.
        // An endpoint already known is dropped, even when it comes from another sender.
        if (!match.IsComputer() || m_endpoints.count(match.endpoint) || m_endpoints.size() >= MaxEndpointsPerRound)
            return;
        // Counted by the sender's address text and by endpoints taken, not messages: the 33rd new
        // endpoint from one address is refused.
        int &fromSender = m_perSender[from.toString()];
        if (fromSender >= MaxEndpointsPerSender)
            return;
        ++fromSender;
        Endpoint &endpoint = m_endpoints[match.endpoint];
        endpoint.link = index;
        endpoint.from = from;
        // A new endpoint restarts the quiet period that Tick waits out before ending the round.
        m_lastNewMatchMs = m_clock.elapsed();
        if (const auto url = SelectXAddr(match.xaddrs, from)) {
            endpoint.url = *url;
            Queue(match.endpoint);
        } else {
            // No address we may fetch: ask the endpoint where it is.
            endpoint.state = State::Resolving;
            endpoint.resolveId = NewMessageId();
            m_resolves[endpoint.resolveId] = match.endpoint;
            SendResolve(match.endpoint, endpoint);
        }
    }

    void SendResolve(const QString &key, Endpoint &endpoint)
    {
        m_links[endpoint.link].socket->writeDatagram(
            BuildResolve(endpoint.resolveId, key), QHostAddress(QString::fromLatin1(MulticastAddress)), DiscoveryPort);
        if (endpoint.resolveSends == 0)
            endpoint.resolveSentMs = m_clock.elapsed();
        ++endpoint.resolveSends;
    }

    void TakeResolveMatch(const QHostAddress &from, const Match &match)
    {
        const auto it = m_endpoints.find(match.endpoint);
        if (it == m_endpoints.end() || it->second.state != State::Resolving)
            return;
        const auto url = SelectXAddr(match.xaddrs, from);
        if (!url)
            return; // keep waiting: another copy may come from the right host
        it->second.url = *url;
        // from becomes the address of the Resolve answer, which SelectXAddr has just matched
        // against the URL host.
        it->second.from = from;
        Queue(match.endpoint);
    }

    void Queue(const QString &key)
    {
        m_endpoints[key].state = State::Queued;
        m_queue.push_back(key);
        StartGets();
    }

    void StartGets()
    {
        // There is always at least one slot, even when parallelGets is zero or negative. With
        // parallelGets 4 and four running, further keys wait until a TakeMetadata frees a slot.
        while (!m_queue.empty() && m_fetcher->Running() < std::max(1, m_options.parallelGets)) {
            const QString key = m_queue.front();
            m_queue.pop_front();
            Endpoint &endpoint = m_endpoints[key];
            endpoint.state = State::Fetching;
            const bool started =
                m_fetcher->Post(endpoint.url, BuildGet(NewMessageId(), key, m_selfId),
                                [this, key](std::optional<QByteArray> body) { TakeMetadata(key, body); });
            if (!started)
                endpoint.state = State::Done;
        }
    }

    void TakeMetadata(const QString &key, const std::optional<QByteArray> &body)
    {
        Endpoint &endpoint = m_endpoints[key];
        // Marked done whatever the body holds. Only a body that yields a computer text that parses
        // adds a Host, stamped with its arrival time.
        endpoint.state = State::Done;
        if (body) {
            if (const auto text = ParseMetadataComputer(*body)) {
                if (const auto info = ParseComputerText(*text))
                    m_hosts.push_back({key, endpoint.from, *info, m_clock.elapsed()});
            }
        }
        // Called back from the fetcher after it has dropped the finished fetch, so the slot it
        // held is already free here.
        StartGets();
    }

    void Tick()
    {
        const qint64 now = m_clock.elapsed();
        // Cancellation is checked before the deadline, so a round that is both late and cancelled
        // reports cancelled.
        if (m_cancel && m_cancel->load()) {
            m_cancelled = true;
            m_loop.quit();
            return;
        }
        if (now >= m_options.overallMs) {
            m_loop.quit();
            return;
        }
        if (m_probeSends < 2 && now >= ProbeRepeatMs)
            SendProbes();

        bool resolving = false;
        // Example: quietMs 400 gives a 600 ms wait, and the repeat Resolve goes out once 200 ms
        // have passed. An endpoint with no usable answer by 600 ms is set Done.
        const qint64 resolveWait = std::max<qint64>(m_options.quietMs, MinResolveWaitMs);
        for (auto &[key, endpoint] : m_endpoints) {
            if (endpoint.state != State::Resolving)
                continue;
            const qint64 waited = now - endpoint.resolveSentMs;
            if (waited >= resolveWait) {
                endpoint.state = State::Done; // no usable answer
            } else {
                if (endpoint.resolveSends < 2 && waited >= resolveWait / 3)
                    SendResolve(key, endpoint);
                resolving = true;
            }
        }

        // The round ends early only when no new match has come for quietMs, no Resolve is pending,
        // and no fetch is queued or running; otherwise it runs until overallMs.
        const bool quiet = now - m_lastNewMatchMs >= m_options.quietMs;
        if (quiet && !resolving && m_queue.empty() && m_fetcher->Running() == 0)
            m_loop.quit();
    }

    WsdOptions m_options;
    const std::atomic<bool> *m_cancel;
    // Parent of every socket and context of every connection, so the signals stop and the sockets
    // are deleted when the Round goes.
    QObject m_context;
    QEventLoop m_loop;
    QElapsedTimer m_clock;
    std::vector<Link> m_links;
    int m_openFailures = 0;
    QString m_probeId;
    QString m_selfId = NewMessageId();
    int m_probeSends = 0;
    qint64 m_lastNewMatchMs = 0;
    QSet<QString> m_seenMessages;
    std::map<QString, Endpoint> m_endpoints;
    std::map<QString, QString> m_resolves; // Resolve message id -> endpoint
    std::map<QString, int> m_perSender;
    std::deque<QString> m_queue;
    std::unique_ptr<MetadataFetcher> m_fetcher; // made in Run, on the round's thread
    std::vector<Host> m_hosts;
    bool m_cancelled = false;
};

} // namespace

std::vector<QNetworkInterface> UsableInterfaces()
{
    std::vector<QNetworkInterface> usable;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        // Interfaces that are down, not running, unable to multicast or loopback are skipped. An
        // interface is kept once, however many IPv4 entries it has.
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || !flags.testFlag(QNetworkInterface::CanMulticast) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                usable.push_back(iface);
                break;
            }
        }
    }
    return usable;
}

RoundResult RunDiscoveryRound(const WsdOptions &options, const std::atomic<bool> *cancel)
{
    // The Round lives on this thread's stack, so its sockets, timer and loop are made, used and
    // destroyed on the calling thread.
    Round round(options, cancel);
    return round.Run();
}

} // namespace kestrane::wsd
