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
constexpr int ProbeRepeatMs = 120;       // one repetition of the Probe, as UDP may drop it
constexpr int MinResolveWaitMs = 600;    // responders may delay a reply by up to 0.5 s
constexpr int MaxSeenMessages = 4096;
constexpr int MaxEndpointsPerSender = 32;   // one chatty host cannot crowd out the others
constexpr int ReceiveBufferBytes = 1 << 20;

class Round {
public:
    Round(const WsdOptions &options, const std::atomic<bool> *cancel) : options_(options), cancel_(cancel) {}

    RoundResult Run()
    {
        RoundResult result;
        if (!QCoreApplication::instance())
            return result;
        if (cancel_ && cancel_->load()) {
            result.cancelled = true;   // nothing sent
            return result;
        }
        clock_.start();
        OpenLinks();
        result.interfaces = int(links_.size());
        if (links_.empty()) {
            result.ok = openFailures_ == 0;   // no LAN at all: nothing to find
            return result;
        }
        fetcher_ = std::make_unique<MetadataFetcher>(MaxMetadataBytes, options_.getTimeoutMs);
        probeId_ = NewMessageId();
        SendProbes();

        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &context_, [this] { Tick(); });
        tick.start(TickMs);
        loop_.exec();
        tick.stop();

        // Everything still open ends here, on the thread that made it.
        fetcher_.reset();
        result.elapsedMs = clock_.elapsed();
        result.cancelled = cancelled_;
        result.ok = !cancelled_;
        result.hosts = std::move(hosts_);
        return result;
    }

private:
    struct Link {
        QUdpSocket *socket = nullptr;
        QHostAddress address;
    };

    enum class State { Resolving, Queued, Fetching, Done };

    struct Endpoint {
        State state = State::Queued;
        size_t link = 0;
        QHostAddress from;
        QUrl url;
        QString resolveId;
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
            auto *socket = new QUdpSocket(&context_);
            socket->setProxy(QNetworkProxy::NoProxy);
            if (!socket->bind(address, 0)) {
                ++openFailures_;
                delete socket;
                continue;
            }
            socket->setMulticastInterface(iface);
            socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
            socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
            const size_t index = links_.size();
            links_.push_back({socket, address});
            QObject::connect(socket, &QUdpSocket::readyRead, &context_, [this, index] { ReadDatagrams(index); });
        }
    }

    void SendProbes()
    {
        const QByteArray probe = BuildProbe(probeId_);
        for (const Link &link : links_)
            link.socket->writeDatagram(probe, QHostAddress(QString::fromLatin1(MulticastAddress)), DiscoveryPort);
        ++probeSends_;
        // Answers to this Probe may take as long as answers to the first.
        lastNewMatchMs_ = clock_.elapsed();
    }

    void ReadDatagrams(size_t index)
    {
        QUdpSocket *socket = links_[index].socket;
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
        if (seenMessages_.contains(message->messageId))
            return;
        if (seenMessages_.size() < MaxSeenMessages)
            seenMessages_.insert(message->messageId);

        if (message->action == Action::ProbeMatches) {
            if (message->relatesTo != probeId_)
                return;
            for (const Match &match : message->matches)
                TakeProbeMatch(index, from, match);
        } else {
            const auto pending = resolves_.find(message->relatesTo);
            if (pending == resolves_.end())
                return;
            for (const Match &match : message->matches) {
                if (match.endpoint == pending->second)
                    TakeResolveMatch(from, match);
            }
        }
    }

    void TakeProbeMatch(size_t index, const QHostAddress &from, const Match &match)
    {
        if (!match.IsComputer() || endpoints_.count(match.endpoint) || endpoints_.size() >= MaxEndpointsPerRound)
            return;
        int &fromSender = perSender_[from.toString()];
        if (fromSender >= MaxEndpointsPerSender)
            return;
        ++fromSender;
        Endpoint &endpoint = endpoints_[match.endpoint];
        endpoint.link = index;
        endpoint.from = from;
        lastNewMatchMs_ = clock_.elapsed();
        if (const auto url = SelectXAddr(match.xaddrs, from)) {
            endpoint.url = *url;
            Queue(match.endpoint);
        } else {
            // No address we may fetch: ask the endpoint where it is.
            endpoint.state = State::Resolving;
            endpoint.resolveId = NewMessageId();
            resolves_[endpoint.resolveId] = match.endpoint;
            SendResolve(match.endpoint, endpoint);
        }
    }

    void SendResolve(const QString &key, Endpoint &endpoint)
    {
        links_[endpoint.link].socket->writeDatagram(BuildResolve(endpoint.resolveId, key),
                                                    QHostAddress(QString::fromLatin1(MulticastAddress)),
                                                    DiscoveryPort);
        if (endpoint.resolveSends == 0)
            endpoint.resolveSentMs = clock_.elapsed();
        ++endpoint.resolveSends;
    }

    void TakeResolveMatch(const QHostAddress &from, const Match &match)
    {
        const auto it = endpoints_.find(match.endpoint);
        if (it == endpoints_.end() || it->second.state != State::Resolving)
            return;
        const auto url = SelectXAddr(match.xaddrs, from);
        if (!url)
            return;   // keep waiting: another copy may come from the right host
        it->second.url = *url;
        it->second.from = from;
        Queue(match.endpoint);
    }

    void Queue(const QString &key)
    {
        endpoints_[key].state = State::Queued;
        queue_.push_back(key);
        StartGets();
    }

    void StartGets()
    {
        while (!queue_.empty() && fetcher_->Running() < std::max(1, options_.parallelGets)) {
            const QString key = queue_.front();
            queue_.pop_front();
            Endpoint &endpoint = endpoints_[key];
            endpoint.state = State::Fetching;
            const bool started = fetcher_->Post(endpoint.url, BuildGet(NewMessageId(), key, selfId_),
                                                [this, key](std::optional<QByteArray> body) { TakeMetadata(key, body); });
            if (!started)
                endpoint.state = State::Done;
        }
    }

    void TakeMetadata(const QString &key, const std::optional<QByteArray> &body)
    {
        Endpoint &endpoint = endpoints_[key];
        endpoint.state = State::Done;
        if (body) {
            if (const auto text = ParseMetadataComputer(*body)) {
                if (const auto info = ParseComputerText(*text))
                    hosts_.push_back({key, endpoint.from, *info, clock_.elapsed()});
            }
        }
        StartGets();
    }

    void Tick()
    {
        const qint64 now = clock_.elapsed();
        if (cancel_ && cancel_->load()) {
            cancelled_ = true;
            loop_.quit();
            return;
        }
        if (now >= options_.overallMs) {
            loop_.quit();
            return;
        }
        if (probeSends_ < 2 && now >= ProbeRepeatMs)
            SendProbes();

        bool resolving = false;
        const qint64 resolveWait = std::max<qint64>(options_.quietMs, MinResolveWaitMs);
        for (auto &[key, endpoint] : endpoints_) {
            if (endpoint.state != State::Resolving)
                continue;
            const qint64 waited = now - endpoint.resolveSentMs;
            if (waited >= resolveWait) {
                endpoint.state = State::Done;   // no usable answer
            } else {
                if (endpoint.resolveSends < 2 && waited >= resolveWait / 3)
                    SendResolve(key, endpoint);
                resolving = true;
            }
        }

        const bool quiet = now - lastNewMatchMs_ >= options_.quietMs;
        if (quiet && !resolving && queue_.empty() && fetcher_->Running() == 0)
            loop_.quit();
    }

    WsdOptions options_;
    const std::atomic<bool> *cancel_;
    QObject context_;
    QEventLoop loop_;
    QElapsedTimer clock_;
    std::vector<Link> links_;
    int openFailures_ = 0;
    QString probeId_;
    QString selfId_ = NewMessageId();
    int probeSends_ = 0;
    qint64 lastNewMatchMs_ = 0;
    QSet<QString> seenMessages_;
    std::map<QString, Endpoint> endpoints_;
    std::map<QString, QString> resolves_;   // Resolve message id -> endpoint
    std::map<QString, int> perSender_;
    std::deque<QString> queue_;
    std::unique_ptr<MetadataFetcher> fetcher_;   // made in Run, on the round's thread
    std::vector<Host> hosts_;
    bool cancelled_ = false;
};

} // namespace

std::vector<QNetworkInterface> UsableInterfaces()
{
    std::vector<QNetworkInterface> usable;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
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
    Round round(options, cancel);
    return round.Run();
}

} // namespace kestrane::wsd
