#pragma once
// WS-Discovery and WS-Transfer messages: building the few we send and reading the few we take.
// Everything read here comes from the network: the readers bound the input size and nesting,
// refuse documents with a DTD (so no entity is ever expanded) and return nothing on any fault.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kestrane::wsd {

inline constexpr qsizetype MaxDatagramBytes = 32 * 1024;  // a discovery message
inline constexpr qsizetype MaxMetadataBytes = 128 * 1024; // a metadata document
inline constexpr int MaxXmlDepth = 48;
inline constexpr int MaxMatchesPerMessage = 64;
inline constexpr qsizetype MaxFieldChars = 2048; // endpoint address, types, XAddrs

inline constexpr char MulticastAddress[] = "239.255.255.250";
inline constexpr quint16 DiscoveryPort = 3702;

// A fresh "urn:uuid:..." message id.
QString NewMessageId();

QByteArray BuildProbe(const QString &messageId);
QByteArray BuildResolve(const QString &messageId, const QString &endpoint);
// The body of the WS-Transfer Get POSTed to an endpoint's XAddrs.
QByteArray BuildGet(const QString &messageId, const QString &endpoint, const QString &from);

enum class Action { Other, Probe, ProbeMatches, Resolve, ResolveMatches, Hello, Bye };

struct QualifiedName {
    QString ns;
    QString local;
    bool operator==(const QualifiedName &) const = default;
};

// One ProbeMatch, ResolveMatch, Hello or Bye.
struct Match {
    QString endpoint;                 // the EndpointReference's Address
    std::vector<QualifiedName> types; // prefixes resolved against the message's namespaces
    QStringList xaddrs;               // as sent, split at white space
    bool IsComputer() const;          // Types hold pub:Computer
};

struct DiscoveryMessage {
    Action action = Action::Other;
    QString messageId;
    QString relatesTo;
    std::vector<Match> matches;
};

// A SOAP 1.2 discovery message whose Action and body agree; nullopt for anything else.
std::optional<DiscoveryMessage> ParseDiscoveryMessage(const QByteArray &message);

// The text of pub:Computer in the host relationship section of a GetResponse.
std::optional<QString> ParseMetadataComputer(const QByteArray &document);

enum class Membership { Workgroup, Domain, NotJoined };

struct ComputerInfo {
    QString name;
    Membership membership = Membership::NotJoined;
    QString group; // empty when not joined
    bool operator==(const ComputerInfo &) const = default;
};

// "NAME/Workgroup:X", "NAME/Domain:X" or "NAME/NotJoined", with the name and the group checked;
// nullopt when the text has another form or a part is not a plausible name.
std::optional<ComputerInfo> ParseComputerText(const QString &text);

} // namespace kestrane::wsd
