// Bytes from the network through every WS-Discovery reader: as a discovery datagram, as a
// metadata document, as an HTTP reply (and as the body of one), and as text for the name and
// XAddrs checks. No crash, and whatever a reader accepts keeps the promises the rest of the
// program relies on: names pass the name checks, a metadata address is plain http to the very
// sender, sizes stay within their bounds, and outside text placed in our own requests stays
// where it was put.
#include "FuzzInput.h"

#include "platform/wsd/WsdChecks.h"
#include "platform/wsd/WsdHttp.h"
#include "platform/wsd/WsdSoap.h"

#include <QHostAddress>
#include <QUrl>
#include <QXmlStreamReader>

#include <initializer_list>
#include <vector>

using namespace kestrane::wsd;
using namespace kestrane::fuzz;

namespace {

const QString FixedId = QStringLiteral("urn:uuid:00000000-0000-4000-8000-000000000001");
const QString SelfId = QStringLiteral("urn:uuid:00000000-0000-4000-8000-000000000002");

// The address the captured host WIN01 answered from; its samples seed the corpus.
QHostAddress SampleSender()
{
    return QHostAddress(QStringLiteral("10.214.0.11"));
}

QStringList SplitAtBlanks(const QString &text, qsizetype maxParts)
{
    QStringList parts;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size() && parts.size() < maxParts; ++i) {
        const bool blank = i == text.size() || text[i].isSpace();
        if (blank && start >= 0) {
            parts.append(text.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return parts;
}

// A name that entered the inventory: dotted labels of letters, digits, '-' and '_' (blanks
// inside a workgroup label), nothing that could act as a path, URL part, option or shell word.
void CheckName(const QString &name, bool blanks)
{
    Require(!name.isEmpty() && name.size() <= 253, "a name has 1 to 253 characters");
    for (const QString &label : name.split(u'.')) {
        Require(!label.isEmpty() && label.size() <= 63, "labels have 1 to 63 characters");
        Require(label.front() != u'-' && label.back() != u'-', "no label starts or ends with '-'");
        Require(label.front() != u' ' && label.back() != u' ' && !label.contains(QStringLiteral("  ")),
                "blanks stand only singly inside a label");
    }
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 128) {
            const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
                            || u == u'-' || u == u'_' || u == u'.' || (blanks && u == u' ');
            Require(ok, "ASCII in a name is only letters, digits, '-', '_' and '.'");
        } else {
            Require(c.isLetterOrNumber() && !c.isSurrogate(), "beyond ASCII a name holds letters and digits");
        }
    }
}

void CheckEndpoint(const QString &endpoint)
{
    Require(!endpoint.isEmpty() && endpoint.size() <= 256, "an endpoint has 1 to 256 characters");
    for (const QChar c : endpoint)
        Require(c.unicode() > 32 && c.unicode() < 127, "an endpoint is printable ASCII without blanks");
}

void CheckComputerText(const QString &text)
{
    const auto info = ParseComputerText(text);
    if (!info)
        return;
    CheckName(info->name, false);
    QString plain = info->name + u'/';
    switch (info->membership) {
    case Membership::Workgroup:
        CheckName(info->group, true);
        plain += QStringLiteral("Workgroup:") + info->group;
        break;
    case Membership::Domain:
        CheckName(info->group, false);
        plain += QStringLiteral("Domain:") + info->group;
        break;
    case Membership::NotJoined:
        Require(info->group.isEmpty(), "not joined: no group");
        plain += QStringLiteral("NotJoined");
        break;
    }
    Require(text.trimmed().startsWith(info->name + u'/'), "the name is the text before the slash");
    Require(ParseComputerText(plain) == info, "the plain form reads the same");
}

void CheckNameChecks(const QString &text)
{
    if (IsPlausibleComputerName(text))
        CheckName(text, false);
    if (IsPlausibleDomainName(text))
        CheckName(text, false);
    if (IsPlausibleWorkgroupName(text))
        CheckName(text, true);
    if (IsPlausibleEndpoint(text))
        CheckEndpoint(text);
    CheckComputerText(text);
}

// The text of the first element with this local name, or nullopt.
std::optional<QString> ElementText(const QByteArray &xml, QStringView local)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == local)
            return reader.readElementText();
    }
    return std::nullopt;
}

// The request a selected XAddr leads to: one POST line, then our own headers, nothing smuggled
// in from the address; the Get in its body is addressed to the endpoint as given.
void CheckRequest(const QUrl &url, const QString &endpoint)
{
    const QByteArray body = BuildGet(FixedId, endpoint, SelfId);
    const auto to = ElementText(body, u"To");
    Require(to && *to == endpoint, "the Get goes to the endpoint as given");

    const QByteArray request = BuildHttpPost(url, body);
    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
    Require(headerEnd > 0 && request.sliced(headerEnd + 4) == body, "the body follows the headers unchanged");
    const QByteArray head = request.first(headerEnd);
    Require(head.count('\n') == 5 && head.count('\r') == 5, "six header lines, no break from the address");
    const QByteArray requestLine = head.first(head.indexOf("\r\n"));
    Require(requestLine.startsWith("POST /") && requestLine.endsWith(" HTTP/1.1"), "a POST request line");
    const QByteArray target = requestLine.sliced(5, requestLine.size() - 5 - 9);
    for (const char c : target)
        Require(c > 32 && c < 127, "the request target is printable ASCII without blanks");
    QByteArray host = "\r\nHost: " + url.host().toLatin1();
    if (url.port() > 0)
        host += ':' + QByteArray::number(url.port());
    Require(head.contains(host + "\r\n"), "the Host line names the address");
}

void CheckSelect(const QStringList &xaddrs, const QHostAddress &from, const QString &endpoint)
{
    const auto url = SelectXAddr(xaddrs, from);
    if (!url)
        return;
    Require(url->scheme() == u"http", "http only");
    Require(url->userInfo().isEmpty() && !url->hasFragment(), "no user info, no fragment");
    Require(url->port(80) > 0 && url->port(80) <= 65535, "a usable port");
    QHostAddress host;
    Require(host.setAddress(url->host()) && host.protocol() == QAbstractSocket::IPv4Protocol,
            "the host is an IPv4 literal");
    Require(host.isEqual(from, QHostAddress::StrictConversion) && url->host() == from.toString(),
            "the host is the sender, written plainly");
    bool listed = false;
    for (const QString &text : xaddrs)
        listed = listed || QUrl(text, QUrl::StrictMode) == *url;
    Require(listed, "the address is one of those sent");
    CheckRequest(*url, endpoint);
}

// The senders to try a list of XAddrs with: the sample host and the hosts the list names.
std::vector<QHostAddress> Senders(const QStringList &xaddrs)
{
    std::vector<QHostAddress> senders{SampleSender()};
    for (qsizetype i = 0; i < xaddrs.size() && i < 4; ++i) {
        QHostAddress named;
        if (named.setAddress(QUrl(xaddrs[i]).host()) && named.protocol() == QAbstractSocket::IPv4Protocol)
            senders.push_back(named);
    }
    return senders;
}

void CheckMatch(Action action, const Match &match)
{
    CheckEndpoint(match.endpoint);
    qsizetype chars = 0;
    for (const QString &x : match.xaddrs) {
        Require(!x.isEmpty() && SplitAtBlanks(x, 2) == QStringList{x}, "XAddrs entries hold no blanks");
        chars += x.size();
    }
    Require(chars <= MaxFieldChars, "XAddrs within their bound");
    for (const QualifiedName &type : match.types)
        Require(SplitAtBlanks(type.local, 2).size() <= 1, "type names hold no blanks");

    // Our own Resolve carries the endpoint exactly: no markup from it survives into the message.
    const auto resolve = ParseDiscoveryMessage(BuildResolve(FixedId, match.endpoint));
    Require(resolve && resolve->action == Action::Resolve && resolve->messageId == FixedId
                && resolve->matches.size() == 1 && resolve->matches.front().endpoint == match.endpoint,
            "a Resolve for the endpoint reads back with it");

    if (action == Action::ProbeMatches || action == Action::ResolveMatches) {
        for (const QHostAddress &from : Senders(match.xaddrs))
            CheckSelect(match.xaddrs, from, match.endpoint);
    }
}

void CheckDiscovery(const QByteArray &bytes)
{
    const auto message = ParseDiscoveryMessage(bytes);
    if (!message)
        return;
    Require(bytes.size() <= MaxDatagramBytes, "no datagram above the bound");
    Require(!message->messageId.isEmpty() && message->messageId.size() <= MaxFieldChars
                && message->messageId == message->messageId.trimmed(),
            "a trimmed, bounded message id");
    Require(message->relatesTo.size() <= MaxFieldChars && message->relatesTo == message->relatesTo.trimmed(),
            "a trimmed, bounded RelatesTo");
    Require(message->matches.size() <= size_t(MaxMatchesPerMessage), "matches within their bound");
    switch (message->action) {
    case Action::Other:
    case Action::Probe:
        Require(message->matches.empty(), "no matches without a match action");
        break;
    case Action::Resolve:
    case Action::Hello:
    case Action::Bye:
        Require(message->matches.size() <= 1, "a single match");
        break;
    case Action::ProbeMatches:
    case Action::ResolveMatches:
        break;
    }
    for (const Match &match : message->matches)
        CheckMatch(message->action, match);
}

void CheckMetadata(const QByteArray &bytes)
{
    const auto text = ParseMetadataComputer(bytes);
    if (!text)
        return;
    Require(bytes.size() <= MaxMetadataBytes, "no metadata above the bound");
    Require(*text == text->trimmed(), "the computer text is trimmed");
    CheckComputerText(*text);
}

bool Same(const HttpReply &a, const HttpReply &b)
{
    return a.state == b.state && a.status == b.status && a.body == b.body;
}

using State = HttpReply::State;

// One reply, open and closed, whole and in two pieces.
HttpReply CheckReply(const QByteArray &raw, qsizetype maxBody, std::initializer_list<qsizetype> splits)
{
    const HttpReply open = ParseHttpReply(raw, false, maxBody);
    const HttpReply closed = ParseHttpReply(raw, true, maxBody);
    for (const HttpReply &r : {open, closed}) {
        if (r.state != State::Complete)
            continue;
        Require(r.status >= 100 && r.status <= 599, "a three-digit status");
        Require(r.body.size() <= maxBody && r.body.size() <= raw.size(), "the body within its bound");
    }
    Require(closed.state != State::NeedMore, "a closed connection decides the reply");
    if (open.state != State::NeedMore)
        Require(Same(open, closed), "once decided, closing changes nothing");
    else if (closed.state == State::Complete)
        Require(raw.endsWith(closed.body), "a reply without a length runs to the end");
    if (open.state == State::Complete)
        Require(Same(ParseHttpReply(raw + "HTTP/1.1 500 x\r\n\r\n", false, maxBody), open),
                "bytes after a complete reply are not read");
    // What the first piece decides, the whole reply agrees with.
    for (const qsizetype split : splits) {
        const HttpReply first = ParseHttpReply(raw.first(split % (raw.size() + 1)), false, maxBody);
        Require(first.state == State::NeedMore || Same(first, open), "a reply in pieces reads like the whole");
    }
    return closed;
}

// `body` framed by a length and in chunks (sizes and extensions taken from the input) reads
// back unchanged; with overlong size lines it is at least read alike whole and in pieces.
void CheckFraming(const QByteArray &body, const uint8_t *data, size_t size)
{
    if (body.size() > MaxMetadataBytes || size == 0)
        return;
    const QByteArray withLength =
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const HttpReply lengthReply = ParseHttpReply(withLength, false, MaxMetadataBytes);
    Require(lengthReply.state == State::Complete && lengthReply.status == 200 && lengthReply.body == body,
            "a body with its length reads back");

    QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    size_t i = 0;
    bool shortLines = true;
    for (qsizetype pos = 0; pos < body.size(); ++i) {
        const qsizetype n = std::min<qsizetype>(body.size() - pos, 1 + data[i % size]);
        const int extension = data[(i + 1) % size] % 96;
        shortLines = shortLines && extension < 48;
        chunked += QByteArray::number(n, 16);
        if (extension > 0)
            chunked += ';' + QByteArray(extension - 1, 'e');
        chunked += "\r\n" + body.sliced(pos, n) + "\r\n";
        pos += n;
    }
    chunked += "0\r\n\r\n";
    const HttpReply chunkedReply = CheckReply(chunked, MaxMetadataBytes,
                                              {qsizetype(data[0]) * 977, chunked.size() - body.size() / 2});
    if (shortLines)
        Require(chunkedReply.state == State::Complete && chunkedReply.body == body, "a chunked body reads back");
}

void CheckAll(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    CheckDiscovery(bytes);
    CheckMetadata(bytes);

    const qsizetype smallBound = size > 0 ? data[0] : 0;
    CheckReply(bytes, smallBound, {bytes.size() / 2});
    const HttpReply reply = CheckReply(bytes, MaxMetadataBytes, {bytes.size() / 2, smallBound * 131});
    if (reply.state == State::Complete)
        CheckMetadata(reply.body);
    CheckFraming(bytes, data, size);

    for (const QString &text : Decodings(data, size)) {
        CheckNameChecks(text);
        const QStringList xaddrs = SplitAtBlanks(text, 64);
        for (const QHostAddress &from : Senders(xaddrs))
            CheckSelect(xaddrs, from, QStringLiteral("urn:uuid:x"));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Megabyte inputs, which the mutator reaches only slowly: deep nesting, a valid message
    // padded past the datagram bound, a chunked reply of tiny chunks, endless headers.
    const QByteArray resolve = BuildResolve(FixedId, QStringLiteral("urn:uuid:a"));
    const QByteArray inputs[] = {
        MegabyteOf("<a>"),
        resolve + MegabyteOf(" "),
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + MegabyteOf("1\r\nx\r\n"),
        "HTTP/1.1 200 OK\r\n" + MegabyteOf("X-A: b\r\n"),
    };
    for (const QByteArray &input : inputs)
        CheckAll(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    Require(ParseDiscoveryMessage(resolve).has_value() && !ParseDiscoveryMessage(inputs[1]).has_value(),
            "a padded datagram above the bound is dropped");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CheckAll(data, size);
    return 0;
}
