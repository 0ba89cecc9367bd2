/*
 * Validates names, endpoint ids and metadata URLs taken from discovery replies. The three name
 * checks share one label walker, which differs only in whether single inner blanks are allowed.
 * SelectXAddr picks the first metadata URL that is plain http to the exact IPv4 address the reply
 * came from.
 */
#include "WsdChecks.h"

#include "WsdSoap.h"

namespace kestrane::wsd {
namespace {

bool IsLabelChar(QChar c)
{
    // ASCII is limited to letters, digits, '-' and '_'. Beyond ASCII any letter or digit counts,
    // but surrogate halves are refused, so characters outside the Basic Multilingual Plane never
    // pass.
    if (c.unicode() < 128)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
            || c == u'_';
    // Names in the local language are allowed; only letters and digits, never symbols.
    return c.isLetterOrNumber() && !c.isSurrogate();
}

// Dot-separated labels; `blanks`: single blanks may stand inside a label.
bool IsDottedName(const QString &name, bool blanks)
{
    if (name.isEmpty() || name.size() > 253)
        return false;
    const QStringList labels = name.split(u'.');
    for (const QString &label : labels) {
        if (label.isEmpty() || label.size() > 63)
            return false;
        if (label.front() == u'-' || label.back() == u'-' || label.front() == u' ' || label.back() == u' ')
            return false;
        // A default QChar is not a blank, so the first character has nothing to clash with. With
        // blanks allowed, "MY  GROUP" still fails on its second blank.
        QChar previous;
        for (QChar c : label) {
            if (c == u' ') {
                if (!blanks || previous == u' ')
                    return false;
            } else if (!IsLabelChar(c)) {
                return false;
            }
            previous = c;
        }
    }
    return true;
}

} // namespace

bool IsPlausibleComputerName(const QString &name)
{
    return IsDottedName(name, false);
}

bool IsPlausibleDomainName(const QString &name)
{
    return IsDottedName(name, false);
}

bool IsPlausibleWorkgroupName(const QString &name)
{
    return IsDottedName(name, true);
}

bool IsPlausibleEndpoint(const QString &endpoint)
{
    if (endpoint.isEmpty() || endpoint.size() > 256)
        return false;
    for (QChar c : endpoint) {
        // Refuses control characters, space, DEL and everything beyond ASCII.
        if (c.unicode() <= 32 || c.unicode() >= 127)
            return false;
    }
    return true;
}

std::optional<QUrl> SelectXAddr(const QStringList &xaddrs, const QHostAddress &from)
{
    bool isV4 = false;
    const quint32 fromV4 = from.toIPv4Address(&isV4);
    if (!isV4)
        return std::nullopt;
    for (const QString &text : xaddrs) {
        if (text.size() > MaxFieldChars)
            continue;
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().compare(u"http", Qt::CaseInsensitive) != 0)
            continue;
        if (!url.userInfo().isEmpty() || url.hasFragment())
            continue;
        // The host must be written as the very address the reply came from, not a name.
        QHostAddress host;
        if (!host.setAddress(url.host()) || host.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        // A literal with fewer than four dot-separated parts is refused, so only the full a.b.c.d
        // form of the sender's address matches.
        const QStringList octets = url.host().split(u'.');
        if (octets.size() != 4 || host.toIPv4Address() != fromV4)
            continue;
        // Without a port the default 80 is used; an explicit port 0 is refused.
        if (url.port(80) <= 0)
            continue;
        return url;
    }
    return std::nullopt;
}

} // namespace kestrane::wsd
