// Message parsing, checks and grouping on captured traffic and hostile variants; no network.
#include "platform/wsd/WsdChecks.h"
#include "platform/wsd/WsdGroups.h"
#include "platform/wsd/WsdProvider.h"
#include "platform/wsd/WsdSoap.h"

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace kestrane::wsd;

namespace {

// Reads one captured file from the samples directory; a file that will not open records a failure
// and gives empty bytes, so the test carries on and fails again at its parse checks.
QByteArray Sample(const QString &name)
{
    QFile file(QStringLiteral(KWSD_SAMPLES "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Steps through every token and reports true only when the stream reader ends without error; used
// on the built Get to show its escaped endpoint still gives well-formed XML.
bool WellFormed(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// MessageID of the captured probe.xml: every captured ProbeMatches must carry it as RelatesTo, and
// the parsed probe must give it back as its own id.
const QString ProbeId = QStringLiteral("urn:uuid:70d10b54-46ee-4e0a-85a1-17be25721a77");

// Expected values for one captured host: endpoint is its endpoint reference, address is the sender
// its ResolveMatches came from, computer is the raw text inside the metadata, and info is that
// text parsed.
struct HostSample {
    const char *host;
    const char *endpoint;
    const char *address;
    const char *computer;
    ComputerInfo info;
};

// The three hosts differ in name case and membership (WIN02 is lowercase and in a domain); each
// endpoint's UUID after "urn:uuid:" is also the path of its metadata URL.
const HostSample Hosts[] = {
    {"WIN01",
     "urn:uuid:5e1b0a11-0000-4000-8000-000000000011",
     "10.214.0.11",
     "WIN01/Workgroup:OFFICE",
     {"WIN01", Membership::Workgroup, "OFFICE"}},
    {"WIN02",
     "urn:uuid:5e1b0a11-0000-4000-8000-000000000012",
     "10.214.0.12",
     "win02/Domain:CORP.EXAMPLE",
     {"win02", Membership::Domain, "CORP.EXAMPLE"}},
    {"WIN03",
     "urn:uuid:5e1b0a11-0000-4000-8000-000000000013",
     "10.214.0.13",
     "WIN03/Workgroup:OFFICE",
     {"WIN03", Membership::Workgroup, "OFFICE"}},
};

} // namespace

// The whole exchange of each captured host: ProbeMatches without XAddrs, ResolveMatches with
// them, the metadata with name and membership.
TEST(WsdSamples, EachHostFromProbeMatchToComputer)
{
    // Walks the exchange in the order a round uses it: ProbeMatches, then Resolve and
    // ResolveMatches, then the metadata document.
    for (const HostSample &h : Hosts) {
        SCOPED_TRACE(h.host);
        const QString host = QString::fromLatin1(h.host);

        // The captured ProbeMatches carry no XAddrs, so an address can only come from the Resolve
        // step that follows.
        const auto probeMatches = ParseDiscoveryMessage(Sample(host + ".probematches.xml"));
        ASSERT_TRUE(probeMatches);
        EXPECT_EQ(probeMatches->action, Action::ProbeMatches);
        EXPECT_EQ(probeMatches->relatesTo, ProbeId);
        EXPECT_FALSE(probeMatches->messageId.isEmpty());
        ASSERT_EQ(probeMatches->matches.size(), 1u);
        EXPECT_EQ(probeMatches->matches[0].endpoint, QString::fromLatin1(h.endpoint));
        EXPECT_TRUE(probeMatches->matches[0].IsComputer());
        EXPECT_TRUE(probeMatches->matches[0].xaddrs.isEmpty());

        // The Resolve is parsed too, because its MessageID is what the ResolveMatches must relate
        // to.
        const auto resolve = ParseDiscoveryMessage(Sample(host + ".resolve.xml"));
        ASSERT_TRUE(resolve);
        EXPECT_EQ(resolve->action, Action::Resolve);
        const auto resolveMatches = ParseDiscoveryMessage(Sample(host + ".resolvematches.xml"));
        ASSERT_TRUE(resolveMatches);
        EXPECT_EQ(resolveMatches->action, Action::ResolveMatches);
        // RelatesTo equal to the Resolve's MessageID ties the reply to the request that asked for
        // it.
        EXPECT_EQ(resolveMatches->relatesTo, resolve->messageId);
        ASSERT_EQ(resolveMatches->matches.size(), 1u);
        const Match &match = resolveMatches->matches[0];
        EXPECT_EQ(match.endpoint, QString::fromLatin1(h.endpoint));
        // The URL is picked by the address the reply came from; mid(9) drops the nine characters
        // of "urn:uuid:", so "urn:uuid:5e1b…0011" gives the path "/5e1b…0011".
        const auto url = SelectXAddr(match.xaddrs, QHostAddress(QString::fromLatin1(h.address)));
        ASSERT_TRUE(url);
        EXPECT_EQ(url->port(), 5357);
        EXPECT_EQ(url->path(), QStringLiteral("/") + QString::fromLatin1(h.endpoint).mid(9));
        // The same reply relayed by another host is not followed.
        EXPECT_FALSE(SelectXAddr(match.xaddrs, QHostAddress(QStringLiteral("10.214.0.99"))));

        // (The HTTP reply around it: WsdFetchTest.)
        const auto computer = ParseMetadataComputer(Sample(host + ".get-response.xml"));
        // The raw text must match exactly before it is split, so a fault shows whether extraction
        // or parsing went wrong.
        ASSERT_TRUE(computer);
        EXPECT_EQ(*computer, QString::fromLatin1(h.computer));
        EXPECT_EQ(ParseComputerText(*computer), h.info);
    }
}

// Hello carries its XAddrs itself, unlike ProbeMatches; Bye only needs its one match, and the
// captured probe gives back ProbeId.
TEST(WsdSamples, AnnouncementsAndProbes)
{
    const auto hello = ParseDiscoveryMessage(Sample(QStringLiteral("WIN03.hello.xml")));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->action, Action::Hello);
    ASSERT_EQ(hello->matches.size(), 1u);
    EXPECT_EQ(hello->matches[0].xaddrs, QStringList{"http://10.214.0.13:5357/5e1b0a11-0000-4000-8000-000000000013"});

    const auto bye = ParseDiscoveryMessage(Sample(QStringLiteral("WIN03.bye.xml")));
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->action, Action::Bye);
    ASSERT_EQ(bye->matches.size(), 1u);

    const auto probe = ParseDiscoveryMessage(Sample(QStringLiteral("probe.xml")));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->action, Action::Probe);
    EXPECT_EQ(probe->messageId, ProbeId);
}

// What we send parses as what it claims to be; the Probe's Types is literally "wsdp:Device".
TEST(WsdBuild, MessagesAreWellFormedAndCarryTheirIds)
{
    // Each call makes a fresh id, so two calls in a row must differ.
    const QString id = NewMessageId();
    EXPECT_TRUE(id.startsWith(QStringLiteral("urn:uuid:")));
    EXPECT_NE(id, NewMessageId());

    // The built probe is checked as text for the literal Types element before it is parsed back.
    const QByteArray probe = BuildProbe(id);
    EXPECT_TRUE(probe.contains("<wsd:Types>wsdp:Device</wsd:Types>"));
    const auto parsedProbe = ParseDiscoveryMessage(probe);
    ASSERT_TRUE(parsedProbe);
    EXPECT_EQ(parsedProbe->action, Action::Probe);
    EXPECT_EQ(parsedProbe->messageId, id);

    const QString endpoint = QStringLiteral("urn:uuid:5e1b0a11-0000-4000-8000-000000000011");
    const auto resolve = ParseDiscoveryMessage(BuildResolve(id, endpoint));
    ASSERT_TRUE(resolve);
    EXPECT_EQ(resolve->action, Action::Resolve);
    ASSERT_EQ(resolve->matches.size(), 1u);
    EXPECT_EQ(resolve->matches[0].endpoint, endpoint);

    // The Get carries the transfer action and the endpoint, escaped, as its destination.
    const QByteArray get = BuildGet(id, QStringLiteral("urn:x<&\">"), NewMessageId());
    // The endpoint holds all four characters that need escaping, so any one left raw breaks
    // well-formedness or the wsa:To match below.
    EXPECT_TRUE(WellFormed(get));
    EXPECT_TRUE(get.contains("<wsa:Action>http://schemas.xmlsoap.org/ws/2004/09/transfer/Get</wsa:Action>"));
    EXPECT_TRUE(get.contains("<wsa:To>urn:x&lt;&amp;&quot;&gt;</wsa:To>"));
}

// Hostile or broken documents give nothing, for both readers.
TEST(WsdHostile, DocumentsAreRejected)
{
    // Both baselines must parse, so each refusal below comes from its one edit and not from a
    // broken sample.
    const QByteArray good = Sample(QStringLiteral("WIN01.resolvematches.xml"));
    const QByteArray goodMetadata = Sample(QStringLiteral("WIN01.get-response.xml"));
    ASSERT_TRUE(ParseDiscoveryMessage(good));
    ASSERT_TRUE(ParseMetadataComputer(goodMetadata));

    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    // Inserts a DTD right after the exact XML declaration; this depends on the sample starting
    // with that exact declaration string.
    auto withDoctype = [&](const QByteArray &xml, const QByteArray &doctype) {
        QByteArray copy = xml;
        copy.replace(declaration, declaration + doctype);
        return copy;
    };
    // Four nested entities, each ten times the one before: a is 10 characters, b is 100, c is
    // 1,000, and d is 10,000.
    const QByteArray laughs =
        "<!DOCTYPE soap:Envelope [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>";
    // An external entity that names a local file; the reader must refuse the document whatever
    // that file holds.
    const QByteArray external = "<!DOCTYPE soap:Envelope [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>";
    QByteArray entityName = good;
    // Puts &d; where the endpoint address goes, so an expanding reader would place the whole
    // expansion in a parsed field.
    entityName.replace("urn:uuid:5e1b0a11-0000-4000-8000-000000000011</wsa:Address>", "&d;</wsa:Address>");
    QByteArray entityComputer = goodMetadata;
    entityComputer.replace("WIN01/Workgroup:OFFICE", "&x;/Workgroup:OFFICE");
    QByteArray deep = good;
    // MaxXmlDepth extra nested elements on top of the document's own nesting push the depth past
    // the bound.
    deep.replace("<wsd:Types>",
                 QByteArray("<a>").repeated(MaxXmlDepth) + QByteArray("</a>").repeated(MaxXmlDepth) + "<wsd:Types>");
    QByteArray padded = good;
    // MaxDatagramBytes spaces alone make the message larger than the datagram bound, whatever else
    // it holds.
    padded.replace("<soap:Body>", "<soap:Body>" + QByteArray(MaxDatagramBytes, ' '));
    QByteArray wrongEnvelope = good;
    // Swaps the SOAP 1.2 envelope namespace for the 1.1 one; the rest of the message stays as
    // captured.
    wrongEnvelope.replace("http://www.w3.org/2003/05/soap-envelope", "http://schemas.xmlsoap.org/soap/envelope/");
    QByteArray bodyMismatch = good;
    // The Action header now names ProbeMatches while the body still holds ResolveMatches.
    bodyMismatch.replace("discovery/ResolveMatches</wsa:Action>", "discovery/ProbeMatches</wsa:Action>");
    QByteArray noMessageId = good;
    // The pattern has no leading "<", so it renames both the opening and the closing MessageID
    // tags and the XML stays well-formed.
    noMessageId.replace("wsa:MessageID>", "wsa:Other>");
    QByteArray undeclared = good;
    // Renames XAddrs to a prefix that is never declared.
    undeclared.replace("<wsd:XAddrs>", "<zz:XAddrs>").replace("</wsd:XAddrs>", "</zz:XAddrs>");

    const struct {
        const char *what;
        QByteArray message;
    } cases[] = {
        {"empty", {}},
        {"not xml", "hello"},
        {"truncated", good.left(good.size() / 2)},
        {"entity bomb", withDoctype(entityName, laughs)},
        {"any DTD", withDoctype(good, "<!DOCTYPE soap:Envelope>")},
        {"too deep", deep},
        {"oversized", padded},
        {"other SOAP version", wrongEnvelope},
        {"action and body disagree", bodyMismatch},
        {"no message id", noMessageId},
        {"undeclared prefix", undeclared},
        {"two roots", good + "<x/>"},
    };
    // Every case must be refused outright, with no partial message returned.
    for (const auto &c : cases)
        EXPECT_FALSE(ParseDiscoveryMessage(c.message)) << c.what;

    // The metadata reader has its own checks: an external entity, the entity chain, a document cut
    // 20 bytes short of its closing tags, and one padded past MaxMetadataBytes.
    EXPECT_FALSE(ParseMetadataComputer(withDoctype(entityComputer, external)));
    EXPECT_FALSE(ParseMetadataComputer(withDoctype(goodMetadata, laughs)));
    EXPECT_FALSE(ParseMetadataComputer(goodMetadata.left(goodMetadata.size() - 20)));
    QByteArray bigMetadata = goodMetadata;
    bigMetadata.replace("<soap:Body>", "<soap:Body>" + QByteArray(MaxMetadataBytes, ' '));
    EXPECT_FALSE(ParseMetadataComputer(bigMetadata));
}

// The computer name is taken only from the host relationship, never from look-alikes.
TEST(WsdMetadata, OnlyTheHostRelationshipCounts)
{
    // Each variant changes one thing the name depends on: the relationship type, the dialect, or
    // the namespace of Computer.
    const QByteArray good = Sample(QStringLiteral("WIN02.get-response.xml"));
    QByteArray hosted = good;
    hosted.replace("devprof/host\"", "devprof/hosted\"");
    QByteArray otherDialect = good;
    otherDialect.replace("devprof/Relationship\"", "devprof/ThisModel2\"");
    QByteArray otherNamespace = good;
    otherNamespace.replace("<pub:Computer>", "<wsdp:Computer>").replace("</pub:Computer>", "</wsdp:Computer>");
    EXPECT_EQ(ParseMetadataComputer(good), QStringLiteral("win02/Domain:CORP.EXAMPLE"));
    // Predefined entities and character references are plain XML, not expansion.
    QByteArray escaped = good;
    // Escapes go into the FriendlyName and into the name itself; &#105; is "i", so the name still
    // reads win02 and the parse result is unchanged.
    escaped.replace("WSD Device WIN02", "Tom &amp; Jerry&#39;s &lt;PC&gt;").replace("win02/", "w&#105;n02/");
    EXPECT_EQ(ParseMetadataComputer(escaped), QStringLiteral("win02/Domain:CORP.EXAMPLE"));
    EXPECT_FALSE(ParseMetadataComputer(hosted));
    EXPECT_FALSE(ParseMetadataComputer(otherDialect));
    EXPECT_FALSE(ParseMetadataComputer(otherNamespace));
    // The FriendlyName is not a comment source and never a name.
    EXPECT_FALSE(ParseMetadataComputer(Sample(QStringLiteral("WIN02.probematches.xml"))));
}

// Types are qualified names: the prefix counts only through the namespace it is bound to.
TEST(WsdTypes, ComputerTypeIsMatchedByNamespace)
{
    // Prefix edits only: the Types value is resolved through the namespace its prefix is bound to.
    const QByteArray good = Sample(QStringLiteral("WIN01.probematches.xml"));
    QByteArray otherPrefix = good;
    // Both the declaration and its use are renamed, so p2 is bound to the same namespace pub was.
    otherPrefix.replace("xmlns:pub=", "xmlns:p2=").replace("wsdp:Device pub:Computer", "wsdp:Device p2:Computer");
    QByteArray rebound = good;
    rebound.replace("xmlns:pub=\"http://schemas.microsoft.com/windows/pub/2005/07\"", "xmlns:pub=\"urn:other\"");
    QByteArray deviceOnly = good;
    deviceOnly.replace("wsdp:Device pub:Computer", "wsdp:Device");
    QByteArray unknownPrefix = good;
    unknownPrefix.replace("wsdp:Device pub:Computer", "wsdp:Device zz:Computer");

    const struct {
        const char *what;
        QByteArray message;
        bool computer;
    } cases[] = {
        {"captured", good, true},
        {"other prefix, same namespace", otherPrefix, true},
        {"same prefix, other namespace", rebound, false},
        {"device only", deviceOnly, false},
        {"undeclared prefix in Types", unknownPrefix, false},
    };
    // Every variant must still parse with one match; only IsComputer differs, so a wrong Type
    // drops the computer and not the message.
    for (const auto &c : cases) {
        const auto message = ParseDiscoveryMessage(c.message);
        ASSERT_TRUE(message) << c.what;
        ASSERT_EQ(message->matches.size(), 1u) << c.what;
        EXPECT_EQ(message->matches[0].IsComputer(), c.computer) << c.what;
    }
}

// The accepted forms are Name/Workgroup:G, Name/Domain:D and Name/NotJoined; the keyword is taken
// in any case, surrounding whitespace is trimmed, and non-ASCII letters are allowed.
TEST(WsdNames, ComputerTextForms)
{
    const struct {
        const char *text;
        std::optional<ComputerInfo> expected;
    } cases[] = {
        {"WIN01/Workgroup:OFFICE", ComputerInfo{"WIN01", Membership::Workgroup, "OFFICE"}},
        {"  win02/Domain:CORP.EXAMPLE\n", ComputerInfo{"win02", Membership::Domain, "CORP.EXAMPLE"}},
        {"PC-7/workgroup:MY GROUP", ComputerInfo{"PC-7", Membership::Workgroup, "MY GROUP"}},
        {"LAPTOP_3/NotJoined", ComputerInfo{"LAPTOP_3", Membership::NotJoined, ""}},
        {"B\u00DCRO-PC/Workgroup:K\u00FCCHE", ComputerInfo{"B\u00DCRO-PC", Membership::Workgroup, "K\u00FCCHE"}},
        {"host.example.org/Domain:EXAMPLE.ORG", ComputerInfo{"host.example.org", Membership::Domain, "EXAMPLE.ORG"}},
        // Path, URL, option and shell characters in the name or the group.
        {"../x/Workgroup:OFFICE", std::nullopt},
        {"..\\..\\etc/Workgroup:OFFICE", std::nullopt},
        {"WIN01/Workgroup:O/FFICE", std::nullopt},
        {"a;rm -rf ~/Workgroup:OFFICE", std::nullopt},
        {"WIN$(id)/Workgroup:OFFICE", std::nullopt},
        {"WIN`id`/NotJoined", std::nullopt},
        {"-rf/NotJoined", std::nullopt},
        {"x@evil:80/NotJoined", std::nullopt},
        {"WIN01/Workgroup:OFF|CE", std::nullopt},
        {"WIN01/Workgroup:OFFICE\"", std::nullopt},
        {"WIN 01/Workgroup:OFFICE", std::nullopt},
        {"WIN01/Domain:CORP EXAMPLE", std::nullopt},
        {"WIN01/Workgroup:OFF  ICE", std::nullopt},
        {"WIN\t01/NotJoined", std::nullopt},
        {"WIN\x01/NotJoined", std::nullopt},
        {"..", std::nullopt},
        {"a..b/NotJoined", std::nullopt},
        // Not one of the three forms.
        {"WIN01", std::nullopt},
        {"/Workgroup:OFFICE", std::nullopt},
        {"WIN01/Workgroup:", std::nullopt},
        {"WIN01/Domain:", std::nullopt},
        {"WIN01/Guild:OFFICE", std::nullopt},
        {"WIN01/NotJoinedX", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseComputerText(QString::fromUtf8(c.text)), c.expected) << c.text;

    // Names are limited by length: 63 characters are accepted and 64 are refused.
    EXPECT_TRUE(IsPlausibleComputerName(QString(63, u'A')));
    EXPECT_FALSE(IsPlausibleComputerName(QString(64, u'A')));
    // Five 60-character labels, each followed by a dot, make 305 characters, and that domain is
    // refused.
    EXPECT_FALSE(IsPlausibleDomainName((QString(60, u'a') + u'.').repeated(5)));
}

// Only http to the exact IPv4 address the reply came from is taken, and a host name or loopback
// address is never taken.
TEST(WsdXAddrs, OnlyPlainHttpToTheReplyingHost)
{
    const QHostAddress from(QStringLiteral("10.213.9.11"));
    const struct {
        QStringList xaddrs;
        const char *expected; // nullptr: none
    } cases[] = {
        {{"http://10.213.9.11:5357/abc"}, "http://10.213.9.11:5357/abc"},
        {{"HTTP://10.213.9.11/abc"}, "http://10.213.9.11/abc"},
        {{"https://10.213.9.11:5358/abc", "http://10.213.9.11:5357/x"}, "http://10.213.9.11:5357/x"},
        {{"http://10.213.9.12:5357/abc"}, nullptr},
        {{"http://127.0.0.1:5357/abc"}, nullptr},
        {{"http://localhost:5357/abc"}, nullptr},
        {{"http://win01:5357/abc"}, nullptr},
        {{"http://user:pw@10.213.9.11:5357/abc"}, nullptr},
        {{"https://10.213.9.11:5357/abc"}, nullptr},
        {{"file:///etc/passwd"}, nullptr},
        {{"ftp://10.213.9.11/abc"}, nullptr},
        {{"http://10.213.9.11:0/abc"}, nullptr},
        {{"http://[::ffff:10.213.9.11]:5357/abc"}, nullptr},
        {{"http://10.213.9.11:5357/a b"}, nullptr},
        {{}, nullptr},
    };
    for (const auto &c : cases) {
        const auto url = SelectXAddr(c.xaddrs, from);
        if (c.expected) {
            // In the mixed case the https entry is skipped and the later http one is chosen.
            ASSERT_TRUE(url) << c.xaddrs.join(u' ').toStdString();
            EXPECT_EQ(url->toString(), QString::fromLatin1(c.expected));
        } else {
            EXPECT_FALSE(url) << c.xaddrs.join(u' ').toStdString();
        }
    }
    // A reply that came over IPv6 never has an IPv4 literal equal to its sender.
    EXPECT_FALSE(SelectXAddr({QStringLiteral("http://10.213.9.11/x")}, QHostAddress(QStringLiteral("fe80::1"))));
}

// Group names merge without regard to case ("office" joins OFFICE), and computers in a group are
// deduplicated without regard to case and then sorted.
TEST(WsdGroups, MembershipsBecomeSortedGroups)
{
    const std::vector<ComputerInfo> found = {
        {"WIN03", Membership::Workgroup, "OFFICE"},    {"lonely", Membership::NotJoined, ""},
        {"win02", Membership::Domain, "CORP.EXAMPLE"}, {"WIN01", Membership::Workgroup, "office"},
        {"win01", Membership::Workgroup, "OFFICE"}, // the same computer seen twice
        {"ANNEX", Membership::Workgroup, "ARCHIVE"},
    };
    const auto groups = GroupComputers(found);
    // Six entries give four groups: ARCHIVE, CORP.EXAMPLE, OFFICE and the not-joined group, which
    // comes last here.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].name, QStringLiteral("ARCHIVE"));
    EXPECT_EQ(groups[1].name, QStringLiteral("CORP.EXAMPLE"));
    EXPECT_EQ(groups[2].name, QStringLiteral("OFFICE"));
    // "win01" is folded into "WIN01", so OFFICE lists two computers, not three.
    EXPECT_EQ(groups[2].computers, (std::vector<QString>{"WIN01", "WIN03"}));
    EXPECT_EQ(groups[3].name, QString::fromLatin1(kestrane::WsdNotJoinedName));
    EXPECT_EQ(groups[3].computers, std::vector<QString>{"lonely"});
    // The not-joined name is one no responder can claim.
    EXPECT_FALSE(ParseComputerText(QStringLiteral("X/Workgroup:") + QString::fromLatin1(kestrane::WsdNotJoinedName)));
}
