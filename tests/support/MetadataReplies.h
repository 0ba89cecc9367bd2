#pragma once
// Small HTTP peers on 127.0.0.1 for the WS-Discovery metadata fetch, each playing one reply,
// and the table of replies (well-formed, failed and hostile) that the fetch's tests and its
// benchmark share. A peer belongs to the thread that made it and works while that thread runs
// an event loop.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace kestrane::test {

// What a peer does once it has read a whole request.
struct Script {
    Script(QByteArray first, QByteArray repeated = {}, int repeatMs = 0, bool closes = true)
        : reply(std::move(first)), more(std::move(repeated)), everyMs(repeatMs), close(closes)
    {
    }
    QByteArray reply; // written at once
    QByteArray more;  // then written again and again (every `everyMs`) until the client goes
    int everyMs;
    bool close; // without `more`: close after the reply
};

// One HTTP peer on 127.0.0.1, answering every request with its script and recording each request.
class Peer {
public:
    explicit Peer(Script script) : m_script(std::move(script))
    {
        m_listening = m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                Accept(socket);
        });
    }

    QUrl Url(const QString &path = QStringLiteral("/device")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    bool Listening() const { return m_listening; }
    quint16 Port() const { return m_server.serverPort(); }
    int Connections() const { return m_connections; }
    const QList<QByteArray> &Requests() const { return m_requests; }
    qint64 Written() const { return m_written; }
    int Open() const { return m_open; }

private:
    void Accept(QTcpSocket *socket)
    {
        ++m_connections;
        ++m_open;
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            --m_open;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : buffer->first(end).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer->size() < end + 4 + length)
                return;
            m_requests.append(buffer->first(end + 4 + length));
            buffer->remove(0, end + 4 + length);
            Answer(socket);
        });
    }

    void Answer(QTcpSocket *socket)
    {
        m_written += socket->write(m_script.reply);
        if (m_script.more.isEmpty()) {
            if (m_script.close)
                socket->disconnectFromHost();
            return;
        }
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket] {
            // Keep a little ahead of the client, never megabytes.
            if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 64 * 1024)
                m_written += socket->write(m_script.more);
        });
        timer->start(m_script.everyMs);
    }

    Script m_script;
    QTcpServer m_server;
    bool m_listening = false;
    int m_connections = 0;
    int m_open = 0;
    qint64 m_written = 0;
    QList<QByteArray> m_requests;
};

// The size limit the table's replies are measured against.
constexpr qsizetype ReplyLimit = 1000;

inline QByteArray Chunked(const QByteArray &chunks)
{
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks;
}

// One reply of the table and what a fetch limited to ReplyLimit gives for it: the body, or
// nullopt for a reply refused (the hostile ones among them: every reply that keeps sending).
struct ReplyCase {
    const char *what;
    Script script;
    std::optional<QByteArray> body;
};

// The framings a 200 reply may have, and every way a reply fails or grows too large.
inline std::vector<ReplyCase> ReplyCases()
{
    const QByteArray atLimit(ReplyLimit, 'x');
    const QByteArray big(16 * 1024, 'x');
    const QByteArray packed = qCompress(QByteArray(64 * 1024, ' ')).mid(4); // a raw deflate stream
    return {
        {"length", {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n<a/>"}, "<a/>"},
        {"length, kept open", {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n<a/>", {}, 0, false}, "<a/>"},
        {"to the end of the connection", {"HTTP/1.0 200 OK\r\nContent-Type: application/soap+xml\r\n\r\n<a/>"}, "<a/>"},
        {"chunked, with extensions", {Chunked("2;x=y\r\n<a\r\n2\r\n/>\r\n0\r\n\r\n")}, "<a/>"},
        {"bytes after the reply are not read",
         {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n<a/>HTTP/1.1 200 OK\r\n\r\n", big},
         "<a/>"},
        {"exactly the limit", {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + atLimit}, atLimit},
        {"exactly the limit, chunked", {Chunked("3e8\r\n" + atLimit + "\r\n0\r\n\r\n")}, atLimit},
        {"coded body, passed on as sent",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + QByteArray::number(packed.size())
          + "\r\n\r\n" + packed},
         packed},
        {"not found", {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\n<a/>"}, std::nullopt},
        {"server error", {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\n<a/>"}, std::nullopt},
        {"other success", {"HTTP/1.1 203 Non-Authoritative\r\nContent-Length: 4\r\n\r\n<a/>"}, std::nullopt},
        {"error status, endless body", {"HTTP/1.1 500 Oops\r\n\r\n", big}, std::nullopt},
        {"cut short", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<a/>"}, std::nullopt},
        {"not HTTP", {"SSH-2.0-OpenSSH_9.2\r\n\r\n"}, std::nullopt},
        {"closed at once", {""}, std::nullopt},
        {"one past the limit", {"HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n" + atLimit + "x"}, std::nullopt},
        {"declared length over the limit, body held back",
         {"HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n", {}, 0, false},
         std::nullopt},
        {"endless body without a length", {"HTTP/1.0 200 OK\r\n\r\n", big}, std::nullopt},
        {"endless chunked body", {Chunked(""), "4000\r\n" + big + "\r\n"}, std::nullopt},
        // Paced (every 1 ms); the benchmark also plays them from a peer that never pauses, which
        // a reader that reads for as long as bytes are waiting would follow to its timeout.
        {"endless chunked body of tiny chunks",
         {Chunked(""), QByteArray("1\r\nx\r\n").repeated(4096), 1},
         std::nullopt},
        {"one chunk far over the limit", {Chunked("7fffffff\r\n"), big, 1}, std::nullopt},
        // Headers that never end: more header lines, or one line that never ends. Refused once
        // the headers pass their bound, whatever the body limit.
        {"endless headers", {"HTTP/1.1 200 OK\r\n", "X-Pad: " + QByteArray(1000, 'x') + "\r\n", 1}, std::nullopt},
        {"one endless header line", {"HTTP/1.1 200 OK\r\nX-Pad: ", QByteArray(1024, 'x'), 1}, std::nullopt},
        {"endless interim replies", {"", "HTTP/1.1 100 Continue\r\n\r\n", 1}, std::nullopt},
    };
}

} // namespace kestrane::test
