#pragma once
// The metadata fetch: one POST of a WS-Transfer Get to the address a responder gave, one reply,
// through Qt's HTTP client.
//
// The fetcher belongs to the thread that made it and works while that thread runs an event loop
// (the discovery round's own). What it sends and takes is narrow on purpose: plain HTTP/1.1
// straight to an IPv4 address (no proxy, not even the system's), no redirect followed, no cache,
// no cookies, no credentials, no content coding. Each reply is bounded: a declared length over
// the limit is refused at the headers, and a body is cut off as soon as the bytes received pass
// the limit; a fetch that has not ended after its timeout is cut off too.
//
// Known limit of Qt's HTTP/1 client (seen with 6.4): it reads a reply's header lines without a
// bound of its own, one byte per read, for as long as bytes are waiting. A peer that streams
// header bytes faster than that keeps Qt's HTTP thread busy: our fetch still ends at its
// timeout, but the thread only takes the abort once the peer pauses, and destroying the
// fetcher (the end of a round) then waits for it, up to 5 s, before leaving it behind.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>

class QNetworkReply;
class QTimer;

namespace kestrane::wsd {

class MetadataFetcher {
public:
    // The body of a complete reply with status 200, or nullopt for anything else.
    using Done = std::function<void(std::optional<QByteArray> body)>;

    MetadataFetcher(qsizetype maxBytes, int timeoutMs);
    // Ends what still runs, without calling back.
    ~MetadataFetcher();
    MetadataFetcher(const MetadataFetcher &) = delete;
    MetadataFetcher &operator=(const MetadataFetcher &) = delete;

    // POSTs the SOAP `body` to `url`; `done` is called once, later, from the event loop. false
    // (and no call) when `url` is not plain http to an IPv4 address written as such.
    bool Post(const QUrl &url, const QByteArray &body, Done done);

    int Running() const { return int(m_running.size()); }

    // Ends every running fetch without calling back.
    void AbortAll();

private:
    struct Fetch {
        Done done;
        QByteArray body;
        QTimer *timer = nullptr;
    };

    void Check(QNetworkReply *reply);
    void Read(QNetworkReply *reply);
    void Finished(QNetworkReply *reply);
    void End(QNetworkReply *reply, std::optional<QByteArray> result, bool callBack);

    const qsizetype m_maxBytes;
    const int m_timeoutMs;
    QObject m_context;               // receiver of every connection made here
    QNetworkAccessManager m_manager; // owns the replies
    std::map<QNetworkReply *, Fetch> m_running;
};

} // namespace kestrane::wsd
