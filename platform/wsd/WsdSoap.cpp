/*
 * Builds the outgoing Probe, Resolve and Get envelopes by joining fixed XML text with escaped
 * values. Incoming messages are read in three steps: ParseTree turns the bounded bytes into a Node
 * tree, ParseSoap checks that it is a SOAP 1.2 Envelope with a Body, and the readers walk it by
 * namespace and local name. ParseDiscoveryMessage picks the body element and its matches from the
 * Action through the Shapes table. ParseMetadataComputer finds the host's pub:Computer text, which
 * ParseComputerText splits into name and group.
 */
#include "WsdSoap.h"

#include "WsdChecks.h"

#include <QRegularExpression>
#include <QUuid>
#include <QXmlStreamReader>
#include <memory>

namespace kestrane::wsd {
namespace {

const QString SoapNs = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString AddrNs = QStringLiteral("http://schemas.xmlsoap.org/ws/2004/08/addressing");
const QString DiscNs = QStringLiteral("http://schemas.xmlsoap.org/ws/2005/04/discovery");
const QString MexNs = QStringLiteral("http://schemas.xmlsoap.org/ws/2004/09/mex");
const QString DevNs = QStringLiteral("http://schemas.xmlsoap.org/ws/2006/02/devprof");
const QString PubNs = QStringLiteral("http://schemas.microsoft.com/windows/pub/2005/07");

const char EnvelopeOpen[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\""
                            " xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
                            " xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\""
                            " xmlns:wsdp=\"http://schemas.xmlsoap.org/ws/2006/02/devprof\""
                            " xmlns:pub=\"http://schemas.microsoft.com/windows/pub/2005/07\">";

// toHtmlEscaped replaces &, <, > and the double quote, which is enough for text placed in element
// content.
QByteArray Escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The header is left open so callers can add elements before closing it, as BuildGet does. `to`
// and `action` go in as given, so callers pass fixed or escaped text.
QByteArray Header(const QByteArray &to, const QByteArray &action, const QString &messageId)
{
    return "<soap:Header><wsa:To>" + to + "</wsa:To><wsa:Action>" + action + "</wsa:Action><wsa:MessageID>"
        + Escaped(messageId) + "</wsa:MessageID>";
}

// A small element tree of one bounded document; enough to walk a SOAP message by names.
struct Node {
    QString ns;
    QString local;
    // Kept so readers can look up attributes such as Dialect and Type.
    QXmlStreamAttributes attributes;
    // Kept so that prefixes inside text, as in a Types list, can be resolved after parsing.
    QXmlStreamNamespaceDeclarations declarations;
    // All character data directly inside this element, joined across its children, white space
    // included.
    QString text;
    // Not owning: each node is owned by its parent's children, and the root by the caller.
    const Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    // Returns the first match in document order; later elements with the same name are not seen.
    const Node *Child(const QString &childNs, QStringView childLocal) const
    {
        for (const auto &c : children) {
            if (c->ns == childNs && c->local == childLocal)
                return c.get();
        }
        return nullptr;
    }
    std::vector<const Node *> Children(const QString &childNs, QStringView childLocal) const
    {
        std::vector<const Node *> found;
        for (const auto &c : children) {
            if (c->ns == childNs && c->local == childLocal)
                found.push_back(c.get());
        }
        return found;
    }
    // The namespace a prefix stands for here (empty prefix: the default namespace).
    std::optional<QString> NamespaceOf(QStringView prefix) const
    {
        // Walks from this element up through its ancestors, so the innermost declaration of a
        // prefix wins.
        for (const Node *n = this; n; n = n->parent) {
            for (const auto &d : n->declarations) {
                if (d.prefix() == prefix)
                    return d.namespaceUri().toString();
            }
        }
        // An undeclared empty prefix means no namespace, and the xml prefix is bound by XML
        // itself. Any other undeclared prefix has no namespace to give.
        if (prefix.isEmpty())
            return QString();
        if (prefix == u"xml")
            return QStringLiteral("http://www.w3.org/XML/1998/namespace");
        return std::nullopt;
    }
    QString Trimmed() const { return text.trimmed(); }
};

std::unique_ptr<Node> ParseTree(const QByteArray &document, qsizetype maxBytes)
{
    // The size bound is applied before any parsing.
    if (document.isEmpty() || document.size() > maxBytes)
        return nullptr;
    QXmlStreamReader reader(document);
    reader.setNamespaceProcessing(true);
    // No entity is expanded at all, on top of the refusal of DTDs below.
    reader.setEntityExpansionLimit(0);
    std::unique_ptr<Node> root;
    Node *current = nullptr;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return nullptr; // SOAP has no DTD; nothing gets declared or expanded
        case QXmlStreamReader::StartElement: {
            // depth counts the open elements; the first element deeper than MaxXmlDepth ends the
            // parse.
            if (++depth > MaxXmlDepth)
                return nullptr;
            auto node = std::make_unique<Node>();
            node->ns = reader.namespaceUri().toString();
            node->local = reader.name().toString();
            node->attributes = reader.attributes();
            node->declarations = reader.namespaceDeclarations();
            node->parent = current;
            Node *raw = node.get();
            // A second top-level element is refused rather than kept.
            if (current)
                current->children.push_back(std::move(node));
            else if (!root)
                root = std::move(node);
            else
                return nullptr;
            current = raw;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            // After the root closes, current is null again, so text after it is dropped.
            if (current)
                current = const_cast<Node *>(current->parent);
            break;
        case QXmlStreamReader::Characters:
            if (current)
                current->text += reader.text();
            break;
        default:
            break;
        }
    }
    // Malformed or truncated XML shows up as a reader error.
    if (reader.hasError() || !root)
        return nullptr;
    return root;
}

// Envelope and Body of a SOAP 1.2 message, and its Header (may be null).
struct Soap {
    // Owns the tree; header and body point into it, so they live only as long as this Soap.
    std::unique_ptr<Node> root;
    const Node *header = nullptr;
    const Node *body = nullptr;
};

std::optional<Soap> ParseSoap(const QByteArray &document, qsizetype maxBytes)
{
    Soap soap;
    soap.root = ParseTree(document, maxBytes);
    // The root must be the SOAP 1.2 Envelope. A Header is optional and a Body is required; the
    // first of each is used.
    if (!soap.root || soap.root->ns != SoapNs || soap.root->local != u"Envelope")
        return std::nullopt;
    soap.header = soap.root->Child(SoapNs, u"Header");
    soap.body = soap.root->Child(SoapNs, u"Body");
    if (!soap.body)
        return std::nullopt;
    return soap;
}

std::optional<Match> ReadMatch(const Node &element)
{
    Match match;
    const Node *epr = element.Child(AddrNs, u"EndpointReference");
    const Node *address = epr ? epr->Child(AddrNs, u"Address") : nullptr;
    if (!address)
        return std::nullopt;
    match.endpoint = address->Trimmed();
    // A match whose endpoint fails IsPlausibleEndpoint is dropped whole.
    if (!IsPlausibleEndpoint(match.endpoint))
        return std::nullopt;
    if (const Node *types = element.Child(DiscNs, u"Types")) {
        // The length bound comes before the split, so an oversized list is refused without being
        // split.
        if (types->text.size() > MaxFieldChars)
            return std::nullopt;
        const QStringList names = types->text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString &qname : names) {
            const qsizetype colon = qname.indexOf(u':');
            // A name without a colon has colon -1, which gives an empty prefix (the default
            // namespace), and mid(0) gives the whole name. With pub declared on the envelope as
            // PubNs, "pub:Computer" becomes {PubNs, Computer}. A name whose prefix is undeclared
            // is left out.
            const QStringView prefix = colon < 0 ? QStringView() : QStringView(qname).left(colon);
            const auto ns = types->NamespaceOf(prefix);
            if (ns)
                match.types.push_back({*ns, qname.mid(colon + 1)});
        }
    }
    if (const Node *xaddrs = element.Child(DiscNs, u"XAddrs")) {
        if (xaddrs->text.size() > MaxFieldChars)
            return std::nullopt;
        // The addresses are kept as text; nothing here checks them.
        match.xaddrs = xaddrs->text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    return match;
}

struct ActionShape {
    Action action;
    const char16_t *name; // the last part of the Action URI
    const char16_t *bodyElement;
    const char16_t *matchElement; // nullptr: the body element is the match itself
};

// Probe, Resolve, Hello and Bye carry no list. For Probe no match is read; for the other three,
// the body element itself is read as the one match.
constexpr ActionShape Shapes[] = {
    {Action::Probe, u"Probe", u"Probe", nullptr},
    {Action::ProbeMatches, u"ProbeMatches", u"ProbeMatches", u"ProbeMatch"},
    {Action::Resolve, u"Resolve", u"Resolve", nullptr},
    {Action::ResolveMatches, u"ResolveMatches", u"ResolveMatches", u"ResolveMatch"},
    {Action::Hello, u"Hello", u"Hello", nullptr},
    {Action::Bye, u"Bye", u"Bye", nullptr},
};

} // namespace

QString NewMessageId()
{
    return QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QByteArray BuildProbe(const QString &messageId)
{
    // Responders compare the Types text literally: exactly "wsdp:Device".
    return EnvelopeOpen
        + Header("urn:schemas-xmlsoap-org:ws:2005:04:discovery",
                 "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe", messageId)
        + "</soap:Header><soap:Body><wsd:Probe><wsd:Types>wsdp:Device</wsd:Types></wsd:Probe>"
          "</soap:Body></soap:Envelope>";
}

QByteArray BuildResolve(const QString &messageId, const QString &endpoint)
{
    return EnvelopeOpen
        + Header("urn:schemas-xmlsoap-org:ws:2005:04:discovery",
                 "http://schemas.xmlsoap.org/ws/2005/04/discovery/Resolve", messageId)
        + "</soap:Header><soap:Body><wsd:Resolve><wsa:EndpointReference><wsa:Address>" + Escaped(endpoint)
        + "</wsa:Address></wsa:EndpointReference></wsd:Resolve></soap:Body></soap:Envelope>";
}

QByteArray BuildGet(const QString &messageId, const QString &endpoint, const QString &from)
{
    // To carries the endpoint's own address and ReplyTo the anonymous address, and the Body stays
    // empty.
    return EnvelopeOpen + Header(Escaped(endpoint), "http://schemas.xmlsoap.org/ws/2004/09/transfer/Get", messageId)
        + "<wsa:ReplyTo><wsa:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous"
          "</wsa:Address></wsa:ReplyTo><wsa:From><wsa:Address>"
        + Escaped(from) + "</wsa:Address></wsa:From></soap:Header><soap:Body/></soap:Envelope>";
}

bool Match::IsComputer() const
{
    // Namespaces are compared after resolution, so any prefix a responder bound to PubNs counts.
    for (const auto &t : types) {
        if (t.ns == PubNs && t.local == u"Computer")
            return true;
    }
    return false;
}

std::optional<DiscoveryMessage> ParseDiscoveryMessage(const QByteArray &message)
{
    auto soap = ParseSoap(message, MaxDatagramBytes);
    // A discovery message needs a Header with Action and MessageID.
    if (!soap || !soap->header)
        return std::nullopt;
    const Node *action = soap->header->Child(AddrNs, u"Action");
    const Node *messageId = soap->header->Child(AddrNs, u"MessageID");
    if (!action || !messageId)
        return std::nullopt;
    DiscoveryMessage result;
    result.messageId = messageId->Trimmed();
    // An empty or overlong message id refuses the whole message.
    if (result.messageId.isEmpty() || result.messageId.size() > MaxFieldChars)
        return std::nullopt;
    if (const Node *relatesTo = soap->header->Child(AddrNs, u"RelatesTo")) {
        result.relatesTo = relatesTo->Trimmed();
        if (result.relatesTo.size() > MaxFieldChars)
            return std::nullopt;
    }

    const QString actionText = action->Trimmed();
    const QString prefix = DiscNs + u'/';
    // The message is still returned, with Action::Other and no matches. The same holds at the end
    // for an unknown action name under the discovery prefix.
    if (!actionText.startsWith(prefix))
        return result; // Action::Other: something we do not take
    const QStringView actionName = QStringView(actionText).mid(prefix.size());
    for (const ActionShape &shape : Shapes) {
        if (actionName != QStringView(shape.name))
            continue;
        const Node *bodyElement = soap->body->Child(DiscNs, QStringView(shape.bodyElement));
        if (!bodyElement)
            return std::nullopt; // the Action and the body disagree
        result.action = shape.action;
        std::vector<const Node *> matchElements;
        if (shape.matchElement)
            matchElements = bodyElement->Children(DiscNs, QStringView(shape.matchElement));
        else if (shape.action != Action::Probe)
            matchElements.push_back(bodyElement);
        // The count is checked before any match is read, and too many matches refuse the whole
        // message.
        if (matchElements.size() > size_t(MaxMatchesPerMessage))
            return std::nullopt;
        for (const Node *m : matchElements) {
            // A match that fails ReadMatch is dropped on its own; the rest of the message stands.
            if (auto match = ReadMatch(*m))
                result.matches.push_back(std::move(*match));
        }
        return result;
    }
    return result;
}

std::optional<QString> ParseMetadataComputer(const QByteArray &document)
{
    auto soap = ParseSoap(document, MaxMetadataBytes);
    if (!soap)
        return std::nullopt;
    // Only the path Body, Metadata, MetadataSection, Relationship, Host, pub:Computer is followed,
    // each step matched by namespace and local name.
    const Node *metadata = soap->body->Child(MexNs, u"Metadata");
    if (!metadata)
        return std::nullopt;
    const QString relationshipDialect = DevNs + QStringLiteral("/Relationship");
    const QString hostType = DevNs + QStringLiteral("/host");
    for (const Node *section : metadata->Children(MexNs, u"MetadataSection")) {
        // Dialect and Type are looked up by their plain names; their values are trimmed and
        // compared exactly.
        if (section->attributes.value(QStringLiteral("Dialect")).trimmed() != relationshipDialect)
            continue;
        for (const Node *relationship : section->Children(DevNs, u"Relationship")) {
            if (relationship->attributes.value(QStringLiteral("Type")).trimmed() != hostType)
                continue;
            const Node *host = relationship->Child(DevNs, u"Host");
            const Node *computer = host ? host->Child(PubNs, u"Computer") : nullptr;
            // The first host relationship that holds a Computer element gives the answer. Its text
            // is returned trimmed, and it is not checked here.
            if (computer)
                return computer->Trimmed();
        }
    }
    return std::nullopt;
}

std::optional<ComputerInfo> ParseComputerText(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype slash = trimmed.indexOf(u'/');
    // The name ends at the first slash and must not be empty.
    if (slash <= 0)
        return std::nullopt;
    ComputerInfo info;
    info.name = trimmed.left(slash);
    const QString rest = trimmed.mid(slash + 1);
    const QString workgroup = QStringLiteral("Workgroup:");
    const QString domain = QStringLiteral("Domain:");
    // Keywords are matched without regard to case, and the group is the rest after the colon, as
    // sent. For example, "PC1/Workgroup:HOME" gives the name PC1, Workgroup membership and the
    // group HOME.
    if (rest.compare(u"NotJoined", Qt::CaseInsensitive) == 0) {
        info.membership = Membership::NotJoined;
    } else if (rest.startsWith(workgroup, Qt::CaseInsensitive)) {
        info.membership = Membership::Workgroup;
        info.group = rest.mid(workgroup.size());
        if (!IsPlausibleWorkgroupName(info.group))
            return std::nullopt;
    } else if (rest.startsWith(domain, Qt::CaseInsensitive)) {
        info.membership = Membership::Domain;
        info.group = rest.mid(domain.size());
        if (!IsPlausibleDomainName(info.group))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The name is checked last, after the group.
    if (!IsPlausibleComputerName(info.name))
        return std::nullopt;
    return info;
}

} // namespace kestrane::wsd
