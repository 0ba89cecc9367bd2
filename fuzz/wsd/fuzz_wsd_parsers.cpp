// Bytes from the network through every WS-Discovery reader: as a discovery datagram, as a
// metadata document, and as text for the name and XAddrs checks. No crash, and whatever a
// reader accepts keeps the promises the rest of the program relies on: names pass the name
// checks, a metadata address is plain http to the very sender, sizes stay within their bounds,
// and outside text placed in our own messages stays where it was put. (The HTTP reply reader
// has a fuzzer of its own, fuzz_wsd_http_reply.)
#include "fuzz/FuzzInput.h"

#include "platform/wsd/WsdChecks.h"
#include "platform/wsd/WsdSoap.h"

#include <QHostAddress>
#include <QUrl>
#include <QXmlStreamReader>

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

// The Get a selected XAddr leads to is addressed to the endpoint as given: no markup from it
// survives into the message.
void CheckRequest(const QString &endpoint)
{
    const QByteArray body = BuildGet(FixedId, endpoint, SelfId);
    const auto to = ElementText(body, u"To");
    Require(to && *to == endpoint, "the Get goes to the endpoint as given");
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
    CheckRequest(endpoint);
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

void CheckAll(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    CheckDiscovery(bytes);
    CheckMetadata(bytes);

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
    // padded past the datagram bound.
    const QByteArray resolve = BuildResolve(FixedId, QStringLiteral("urn:uuid:a"));
    const QByteArray inputs[] = {
        MegabyteOf("<a>"),
        resolve + MegabyteOf(" "),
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
