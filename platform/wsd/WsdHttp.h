#pragma once
// The small HTTP client side the metadata fetch needs: one POST, one reply. The reply may be
// HTTP/1.0 without a Content-Length (read to the end of the connection), carry a
// Content-Length, or be chunked.
#include <QByteArray>
#include <QUrl>

namespace kestrane::wsd {

inline constexpr qsizetype MaxHttpHeaderBytes = 16 * 1024;

// The request bytes for a SOAP POST of `body` to `url` (http, host given as an address).
QByteArray BuildHttpPost(const QUrl &url, const QByteArray &body);

struct HttpReply {
    enum class State { NeedMore, Complete, Invalid } state = State::NeedMore;
    int status = 0;
    QByteArray body;
};

// Reads what arrived so far. `closed`: the peer has ended the connection, so a reply without a
// length ends here. `maxBody` bounds the body; a longer one is Invalid.
HttpReply ParseHttpReply(const QByteArray &raw, bool closed, qsizetype maxBody);

} // namespace kestrane::wsd
