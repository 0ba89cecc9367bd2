/*
 * Posts one SOAP request per URL over raw TCP and reads the HTTP reply with a bounded, incremental
 * parser. MetadataFetcher keeps each running fetch in m_running, keyed by its socket, with a
 * timeout timer and an HttpReplyReader. Socket signals drive Read and Closed, and every path ends
 * in End, which removes the entry, tears the socket down and only then calls the callback.
 * HttpReplyReader takes bytes in any slicing and walks the status line, the headers and a
 * length-delimited, chunked or close-delimited body. It stops for good on Done or Failed.
 */
#include "WsdFetch.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

namespace kestrane::wsd {
namespace {

// How much of a peer's bytes the socket holds for us between two reads, and how much one read takes.
constexpr qint64 ReadBufferBytes = 64 * 1024;
constexpr qint64 ReadSliceBytes = 16 * 1024;

bool IsPlainHttpToIPv4(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != u"http" || !url.userInfo().isEmpty())
        return false;
    QHostAddress host;
    return host.setAddress(url.host()) && host.protocol() == QAbstractSocket::IPv4Protocol;
}

QByteArray BuildRequest(const QUrl &url, const QByteArray &body)
{
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url.host().toLatin1();
    if (url.port(80) != 80)
        host += ':' + QByteArray::number(url.port());
    // Nothing to keep a connection open for, and the bytes as sent: a compressed body would be
    // unpacked beyond what we count.
    return "POST " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nContent-Type: application/soap+xml\r\nUser-Agent: Kestrane\r\nAccept-Encoding: identity\r\n"
          "Connection: close\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

bool IsToken(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        const auto u = uint8_t(c);
        // Refuses empty names, control characters, blanks, DEL, bytes beyond ASCII and ':'. A
        // folded header line, which begins with a blank, fails here.
        if (u <= 32 || u >= 127 || c == ':')
            return false;
    }
    return true;
}

// A decimal Content-Length; -1 when it is not one (or absurdly long).
qint64 DecimalLength(QByteArrayView text)
{
    // At most 15 digits, so the value stays below 10^15 and cannot overflow a qint64.
    if (text.isEmpty() || text.size() > 15)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A chunk size line's hexadecimal size (extensions after ';' ignored); -1 when there is none.
qint64 ChunkSize(QByteArrayView line)
{
    const qsizetype semi = line.indexOf(';');
    const QByteArrayView digits = (semi < 0 ? line : line.first(semi)).trimmed();
    // At most 8 hex digits, so the size stays within 0xFFFFFFFF; for example "1a;ext" gives 26.
    if (digits.isEmpty() || digits.size() > 8)
        return -1;
    qint64 value = 0;
    for (const char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

} // namespace

HttpReplyReader::State HttpReplyReader::Fail()
{
    m_state = State::Failed;
    m_body.clear();
    return m_state;
}

HttpReplyReader::State HttpReplyReader::Feed(QByteArrayView bytes)
{
    // Once Done or Failed, further bytes are ignored, including any that come after a
    // length-delimited body.
    while (!bytes.isEmpty() && m_state == State::More) {
        if (m_phase == Phase::Body) {
            qsizetype take = bytes.size();
            // m_remaining is -1 for a body that lasts until the connection ends; all given bytes
            // are then taken.
            if (m_remaining >= 0)
                take = qsizetype(std::min<qint64>(take, m_remaining));
            if (m_body.size() + take > m_maxBody)
                return Fail();
            m_body.append(bytes.first(take));
            bytes = bytes.sliced(take);
            if (m_remaining < 0)
                continue;
            m_remaining -= take;
            if (m_remaining == 0) {
                if (m_chunked)
                    m_phase = Phase::ChunkEnd;
                else
                    m_state = State::Done;
            }
            continue;
        }
        // A line: of the head, or of a chunked body's framing. Each is counted against its bound
        // as its bytes come, so that a line that never ends is refused too.
        const qsizetype newline = bytes.indexOf('\n');
        const qsizetype take = newline < 0 ? bytes.size() : newline + 1;
        // Framing bytes are summed over all chunks and never reset, so all chunk lines and
        // trailers together are bounded by MaxHeadBytes. The head, including any interim replies,
        // has the same bound.
        qsizetype &counted = m_phase == Phase::Head ? m_headBytes : m_frameBytes;
        counted += take;
        if (counted > MaxHeadBytes)
            return Fail();
        m_line.append(bytes.first(take));
        bytes = bytes.sliced(take);
        // An unfinished line stays in m_line until a later Feed brings its newline.
        if (newline < 0)
            break;
        QByteArrayView line = m_line;
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (m_phase == Phase::Head)
            HeadLine(line);
        else
            FramingLine(line);
        m_line.clear();
    }
    return m_state;
}

HttpReplyReader::State HttpReplyReader::End()
{
    if (m_state != State::More)
        return m_state;
    // Only a body without a stated length may end with the connection. A close in the head,
    // mid-chunk or before the stated length is a failure.
    if (m_phase == Phase::Body && m_remaining < 0) {
        m_state = State::Done;
        return m_state;
    }
    return Fail();
}

void HttpReplyReader::HeadLine(QByteArrayView line)
{
    if (m_status == 0) {
        // "HTTP/1.x NNN reason"
        if (line.size() < 12 || !line.startsWith("HTTP/1.") || line[8] != ' '
            || (line.size() > 12 && line[12] != ' ')) {
            Fail();
            return;
        }
        const qint64 status = DecimalLength(line.sliced(9, 3));
        if (status < 100) {
            Fail();
            return;
        }
        m_status = int(status);
        return;
    }
    if (line.isEmpty()) {
        HeadersDone();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    // A line without a name (or a folded one, starting with a blank) is not taken.
    if (colon <= 0 || !IsToken(line.first(colon))) {
        Fail();
        return;
    }
    const QByteArrayView name = line.first(colon);
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        const qint64 length = DecimalLength(value);
        // Repeated Content-Length headers must all carry the same value.
        if (length < 0 || (m_length >= 0 && m_length != length)) {
            Fail();
            return;
        }
        m_length = length;
    } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
        // Only a single, bare chunked coding is accepted. When it is present, HeadersDone lets it
        // win over any Content-Length.
        if (value.compare("chunked", Qt::CaseInsensitive) != 0 || m_chunked) {
            Fail();
            return;
        }
        m_chunked = true;
    }
}

void HttpReplyReader::HeadersDone()
{
    if (m_status >= 100 && m_status < 200 && m_status != 101) {
        // An interim reply: the real one follows, its head counted with this one's.
        m_status = 0;
        m_length = -1;
        m_chunked = false;
        return;
    }
    // Any final status other than 200, 101 included, fails the reply.
    if (m_status != 200) {
        Fail();
        return;
    }
    if (m_chunked) {
        m_phase = Phase::ChunkSize;
    } else if (m_length > m_maxBody) {
        Fail();
    } else if (m_length == 0) {
        m_state = State::Done;
    } else {
        m_phase = Phase::Body;
        m_remaining = m_length; // -1: to the end of the connection
    }
}

void HttpReplyReader::FramingLine(QByteArrayView line)
{
    switch (m_phase) {
    case Phase::ChunkSize: {
        const qint64 size = ChunkSize(line);
        // The chunk must fit in what is left of the body budget after the bytes already taken.
        if (size < 0 || size > m_maxBody - m_body.size()) {
            Fail();
        } else if (size == 0) {
            m_phase = Phase::Trailer;
        } else {
            m_phase = Phase::Body;
            m_remaining = size;
        }
        return;
    }
    case Phase::ChunkEnd:
        if (line.isEmpty())
            m_phase = Phase::ChunkSize;
        else
            Fail();
        return;
    case Phase::Trailer:
        // Trailer fields are read and dropped until the blank line that ends the reply.
        if (line.isEmpty())
            m_state = State::Done;
        return;
    case Phase::Head:
    case Phase::Body:
        Fail();
        return;
    }
}

MetadataFetcher::MetadataFetcher(qsizetype maxBytes, int timeoutMs) : m_maxBytes(maxBytes), m_timeoutMs(timeoutMs) {}

MetadataFetcher::~MetadataFetcher()
{
    AbortAll();
}

bool MetadataFetcher::Post(const QUrl &url, const QByteArray &body, Done done)
{
    // A refused URL creates no socket and never calls done.
    if (!IsPlainHttpToIPv4(url))
        return false;
    auto *socket = new QTcpSocket(&m_context);
    // An explicit proxy keeps the socket from asking the application's or the system's.
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->setReadBufferSize(ReadBufferBytes);
    // The timer is the socket's child, so it goes with the socket; on timeout the fetch ends with
    // no body, whatever has been read.
    auto *timer = new QTimer(socket);
    m_running.emplace(socket, Fetch{std::move(done), HttpReplyReader(m_maxBytes), timer});
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &m_context, [this, socket] { End(socket, std::nullopt, true); });
    const QByteArray request = BuildRequest(url, body);
    QObject::connect(socket, &QTcpSocket::connected, &m_context, [socket, request] { socket->write(request); });
    QObject::connect(socket, &QTcpSocket::readyRead, &m_context, [this, socket] { Read(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, &m_context, [this, socket] { Closed(socket); });
    // An error and a disconnect can both arrive. The second finds no entry, because the first has
    // already removed it.
    QObject::connect(socket, &QTcpSocket::errorOccurred, &m_context, [this, socket] { Closed(socket); });
    timer->start(m_timeoutMs);
    socket->connectToHost(QHostAddress(url.host()), quint16(url.port(80)));
    return true;
}

void MetadataFetcher::Read(QTcpSocket *socket)
{
    const auto it = m_running.find(socket);
    if (it == m_running.end())
        return;
    HttpReplyReader &reader = it->second.reader;
    char slice[ReadSliceBytes];
    // Reads in 16 KiB slices and stops as soon as the reader is done or failed, leaving any later
    // bytes unread.
    while (reader.Now() == HttpReplyReader::State::More && socket->bytesAvailable() > 0) {
        const qint64 n = socket->read(slice, sizeof slice);
        if (n <= 0)
            break;
        reader.Feed(QByteArrayView(slice, qsizetype(n)));
    }
    switch (reader.Now()) {
    case HttpReplyReader::State::More:
        return;
    case HttpReplyReader::State::Done:
        End(socket, reader.TakeBody(), true);
        return;
    case HttpReplyReader::State::Failed:
        End(socket, std::nullopt, true);
        return;
    }
}

// The connection ended (or failed): what came before the end is read first.
void MetadataFetcher::Closed(QTcpSocket *socket)
{
    Read(socket);
    // Read may already have ended the fetch, so the entry is looked up again.
    const auto it = m_running.find(socket);
    if (it == m_running.end())
        return;
    HttpReplyReader &reader = it->second.reader;
    if (reader.End() == HttpReplyReader::State::Done)
        End(socket, reader.TakeBody(), true);
    else
        End(socket, std::nullopt, true);
}

void MetadataFetcher::End(QTcpSocket *socket, std::optional<QByteArray> result, bool callBack)
{
    const auto it = m_running.find(socket);
    if (it == m_running.end())
        return;
    Done done = std::move(it->second.done);
    it->second.timer->stop();
    m_running.erase(it);
    // Closed at once; deleted once the signal that brought us here has returned.
    socket->disconnect(&m_context);
    socket->abort();
    socket->deleteLater();
    // The callback runs last, after the entry is gone, so it may Post again at once.
    if (callBack && done)
        done(std::move(result));
}

void MetadataFetcher::AbortAll()
{
    while (!m_running.empty())
        End(m_running.begin()->first, std::nullopt, false);
}

} // namespace kestrane::wsd
