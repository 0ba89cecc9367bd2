#include "WsdFetch.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kestrane::wsd {
namespace {

// How far Qt's HTTP thread may read ahead of us: it stops reading from the connection while this
// much is waiting, so a fast peer cannot pile up data between two of our reads.
constexpr qint64 ReadAheadBytes = 64 * 1024;

bool IsPlainHttpToIPv4(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != u"http" || !url.userInfo().isEmpty())
        return false;
    QHostAddress host;
    return host.setAddress(url.host()) && host.protocol() == QAbstractSocket::IPv4Protocol;
}

QNetworkRequest MakeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/soap+xml"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Kestrane"));
    // The bytes as sent: a compressed body would be unpacked beyond what we count.
    request.setRawHeader("Accept-Encoding", "identity");
    // Nothing to keep a connection open for. (Qt may still reuse one the peer kept open, but only
    // for a fetch to the same address and port, that is from the same peer.)
    request.setRawHeader("Connection", "close");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::Http2CleartextAllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    return request;
}

} // namespace

MetadataFetcher::MetadataFetcher(qsizetype maxBytes, int timeoutMs) : m_maxBytes(maxBytes), m_timeoutMs(timeoutMs)
{
    // An explicit proxy keeps the manager from asking the application's or the system's.
    m_manager.setProxy(QNetworkProxy::NoProxy);
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager.setCache(nullptr);
    m_manager.setStrictTransportSecurityEnabled(false);
    // Nobody answers authenticationRequired: a peer asking for credentials gets none.
}

MetadataFetcher::~MetadataFetcher()
{
    AbortAll();
}

bool MetadataFetcher::Post(const QUrl &url, const QByteArray &body, Done done)
{
    if (!IsPlainHttpToIPv4(url))
        return false;
    QNetworkReply *reply = m_manager.post(MakeRequest(url), body);
    Fetch &fetch = m_running[reply];
    fetch.done = std::move(done);
    fetch.timer = new QTimer(reply);
    fetch.timer->setSingleShot(true);
    fetch.timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(fetch.timer, &QTimer::timeout, &m_context, [this, reply] { End(reply, std::nullopt, true); });
    // Set only once Qt's HTTP side has taken the request over: set earlier, it would not reach
    // it. (A connection Qt reuses starts no connecting, hence the second signal.)
    const auto holdReadAhead = [reply] { reply->setReadBufferSize(ReadAheadBytes); };
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &m_context, holdReadAhead);
    QObject::connect(reply, &QNetworkReply::requestSent, &m_context, holdReadAhead);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, [this, reply] { Check(reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, &m_context, [this, reply] { Read(reply); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &m_context, [this, reply](qint64 received, qint64 total) {
        if (received > m_maxBytes || total > m_maxBytes)
            End(reply, std::nullopt, true);
    });
    QObject::connect(reply, &QNetworkReply::finished, &m_context, [this, reply] { Finished(reply); });
    fetch.timer->start(m_timeoutMs);
    return true;
}

// The headers are in: only a 200 within the limit is worth its body.
void MetadataFetcher::Check(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        End(reply, std::nullopt, true);
        return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_maxBytes)
        End(reply, std::nullopt, true);
}

void MetadataFetcher::Read(QNetworkReply *reply)
{
    const auto it = m_running.find(reply);
    if (it == m_running.end())
        return;
    QByteArray &body = it->second.body;
    // Never more than one byte past the limit, however much has arrived.
    body += reply->read(m_maxBytes + 1 - body.size());
    if (body.size() > m_maxBytes)
        End(reply, std::nullopt, true);
}

void MetadataFetcher::Finished(QNetworkReply *reply)
{
    if (!m_running.count(reply))
        return;
    Read(reply);
    const auto it = m_running.find(reply);
    if (it == m_running.end())
        return;
    const bool ok = reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    End(reply, ok ? std::optional<QByteArray>(std::move(it->second.body)) : std::nullopt, true);
}

void MetadataFetcher::End(QNetworkReply *reply, std::optional<QByteArray> result, bool callBack)
{
    const auto it = m_running.find(reply);
    if (it == m_running.end())
        return;
    Done done = std::move(it->second.done);
    it->second.timer->stop();
    m_running.erase(it);
    // Deleting the reply ends its transfer and closes its connection. (abort() would too, but
    // Qt may already have queued an error for it, and would then report a second one.)
    reply->disconnect(&m_context);
    reply->deleteLater();
    if (callBack && done)
        done(std::move(result));
}

void MetadataFetcher::AbortAll()
{
    while (!m_running.empty())
        End(m_running.begin()->first, std::nullopt, false);
}

} // namespace kestrane::wsd
