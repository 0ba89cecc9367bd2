#pragma once
// The metadata fetch: one POST of a WS-Transfer Get to the address a responder gave, one reply,
// through a small HTTP/1.1 client of our own on a TCP socket.
//
// The fetcher belongs to the thread that made it and works while that thread runs an event loop
// (the discovery round's own); it starts no thread, so ending a fetch closes its connection at
// once. What it sends and takes is narrow on purpose: plain HTTP/1.1 straight to an IPv4 address
// (no proxy, not even the system's), no redirect followed, no cache, no cookies, no credentials,
// no content coding undone (the body is passed on as sent). Each reply is bounded while it is
// read (HttpReplyReader): its headers, a declared length, the body and a chunked body's framing;
// a reply that passes a bound is refused and its connection closed as soon as the bytes that
// pass it arrive, and a fetch that has not ended after its timeout is cut off too.
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>

class QTcpSocket;
class QTimer;

namespace kestrane::wsd {

// The status line and headers of a reply, interim (1xx) replies included, may take this many
// bytes; so may a chunked body's framing (chunk size lines, line ends, trailers), on top of the
// body itself.
inline constexpr qsizetype MaxHeadBytes = 16 * 1024;

// Reads one HTTP/1.1 reply from the bytes as they come. Only a 200 with a body of at most
// `maxBody` bytes is Done; any other status is Failed as soon as its headers are in. The body is
// framed by Content-Length, by chunks (Transfer-Encoding: chunked, the only coding taken), or by
// the end of the connection. Anything that breaks the form or passes a bound is Failed at once;
// bytes after the end of the reply are not looked at.
class HttpReplyReader {
public:
    enum class State { More, Done, Failed };

    explicit HttpReplyReader(qsizetype maxBody) : m_maxBody(maxBody) {}

    State Feed(QByteArrayView bytes);
    // The peer closed the connection: a body framed by it is Done, anything else cut short Failed.
    State End();
    State Now() const { return m_state; }
    QByteArray TakeBody() { return std::move(m_body); }

private:
    enum class Phase { Head, Body, ChunkSize, ChunkEnd, Trailer };

    State Fail();
    void HeadLine(QByteArrayView line);
    void HeadersDone();
    void FramingLine(QByteArrayView line);

    const qsizetype m_maxBody;
    State m_state = State::More;
    Phase m_phase = Phase::Head;
    QByteArray m_line;          // the line being read
    qsizetype m_headBytes = 0;  // status lines and headers so far
    qsizetype m_frameBytes = 0; // chunk framing and trailers so far
    int m_status = 0;           // of the reply being read; 0 before its status line
    qint64 m_length = -1;       // Content-Length; -1 when none was given
    bool m_chunked = false;
    qint64 m_remaining = -1; // body bytes still to come in this chunk or body; -1: to the end
    QByteArray m_body;
};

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
        HttpReplyReader reader;
        QTimer *timer = nullptr; // the fetch's timeout; a child of its socket
    };

    void Read(QTcpSocket *socket);
    void Closed(QTcpSocket *socket);
    void End(QTcpSocket *socket, std::optional<QByteArray> result, bool callBack);

    const qsizetype m_maxBytes;
    const int m_timeoutMs;
    QObject m_context; // parent of the sockets, receiver of every connection made here
    std::map<QTcpSocket *, Fetch> m_running;
};

} // namespace kestrane::wsd
