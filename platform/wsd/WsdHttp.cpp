/*
 * Builds the one POST request a metadata fetch sends, and judges the reply bytes gathered so far.
 * ParseHttpReply keeps no state. It is given the whole buffer again after each read, with `closed`
 * set once the peer has ended the connection. It answers NeedMore until the headers are in and the
 * body is complete, framed by chunks, by Content-Length or by the end of the connection.
 */
#include "WsdHttp.h"

#include <QList>

namespace kestrane::wsd {
namespace {

// A chunk size line is short, extensions included. The bound holds for a line still arriving
// (which may end in its CR so far) and for a complete one alike, so a reply is judged the same
// however it was split into reads.
constexpr qsizetype MaxSizeLine = 64;

// Decodes a chunked body; nullopt while incomplete, Invalid via `bad`.
std::optional<QByteArray> Dechunk(QByteArrayView data, qsizetype maxBody, bool &bad)
{
    QByteArray body;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        // The size line is not complete yet, or it is too long. Up to MaxSizeLine + 1 unfinished
        // bytes wait for more, the extra one being a CR whose LF has not come: 65 pending bytes
        // are More, 66 are bad.
        if (lineEnd < 0 || lineEnd - pos > MaxSizeLine) {
            bad = lineEnd >= 0 || data.size() - pos > MaxSizeLine + 1;
            return std::nullopt;
        }
        QByteArrayView sizeText = data.sliced(pos, lineEnd - pos);
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText = sizeText.first(semicolon);
        bool ok = false;
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        // size is checked against maxBody on its own first, so the sum that follows cannot
        // overflow. For example, with maxBody 100 and 60 bytes already decoded, a chunk of 50 is
        // bad.
        if (!ok || size < 0 || size > maxBody || body.size() + size > maxBody) {
            bad = true;
            return std::nullopt;
        }
        pos = lineEnd + 2;
        // The last chunk ends the body at once, without waiting for trailers or the final blank
        // line.
        if (size == 0)
            return body;   // trailers, if any, are not needed
        // A chunk's data and the CRLF after it must both have arrived before any of it is taken.
        if (data.size() - pos < size + 2)
            return std::nullopt;
        body += data.sliced(pos, size);
        if (data.sliced(pos + size, 2) != "\r\n") {
            bad = true;
            return std::nullopt;
        }
        pos += size + 2;
    }
}

} // namespace

QByteArray BuildHttpPost(const QUrl &url, const QByteArray &body)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // port() is -1 when the URL gives none, so no port appears in Host then.
    if (url.port() > 0)
        host += ':' + QByteArray::number(url.port());
    return "POST " + target + " HTTP/1.1\r\n"
           "Host: " + host + "\r\n"
           "Content-Type: application/soap+xml\r\n"
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
           "Connection: close\r\n"
           "User-Agent: Kestrane\r\n"
           "\r\n" + body;
}

HttpReply ParseHttpReply(const QByteArray &raw, bool closed, qsizetype maxBody)
{
    HttpReply reply;
    const auto invalid = [&reply] {
        reply.state = HttpReply::State::Invalid;
        return reply;
    };
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (raw.size() > MaxHttpHeaderBytes || closed)
            return invalid();
        return reply;
    }
    if (headerEnd > MaxHttpHeaderBytes)
        return invalid();
    // Header lines are split at LF only; the CR left on each line is removed by the trims below.
    const QList<QByteArray> lines = raw.first(headerEnd).split('\n');
    const QByteArray statusLine = lines.front().trimmed();
    // "HTTP/1.x NNN reason"
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' ')
        return invalid();
    bool ok = false;
    reply.status = statusLine.mid(9, 3).toInt(&ok);
    if (!ok || reply.status < 100 || reply.status > 599)
        return invalid();

    qlonglong contentLength = -1;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return invalid();
        const QByteArray name = line.first(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            const qlonglong length = value.toLongLong(&ok);
            // Repeated Content-Length headers must agree.
            if (!ok || length < 0 || (contentLength >= 0 && contentLength != length))
                return invalid();
            contentLength = length;
        } else if (name == "transfer-encoding") {
            // Only the single coding chunked is taken, so a list such as "gzip, chunked" is
            // Invalid.
            if (value.toLower() != "chunked")
                return invalid();
            chunked = true;
        }
    }

    const QByteArrayView data = QByteArrayView(raw).sliced(headerEnd + 4);
    // Chunked framing wins over a Content-Length given with it.
    if (chunked) {
        bool bad = false;
        auto body = Dechunk(data, maxBody, bad);
        if (bad || (!body && closed))
            return invalid();
        if (body) {
            reply.body = *body;
            reply.state = HttpReply::State::Complete;
        }
        return reply;
    }
    if (contentLength >= 0) {
        if (contentLength > maxBody)
            return invalid();
        if (data.size() >= contentLength) {
            reply.body = data.first(contentLength).toByteArray();
            reply.state = HttpReply::State::Complete;
        } else if (closed) {
            return invalid();   // cut short
        }
        return reply;
    }
    // Without a length, the body is complete only when the connection closes, and its size is
    // bounded on every call.
    if (data.size() > maxBody)
        return invalid();
    if (closed) {
        reply.body = data.toByteArray();
        reply.state = HttpReply::State::Complete;
    }
    return reply;
}

} // namespace kestrane::wsd
