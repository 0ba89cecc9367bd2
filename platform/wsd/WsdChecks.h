#pragma once
// Checks on what responders tell us before any of it is used: names that enter the inventory
// and the metadata address we are asked to fetch.
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace kestrane::wsd {

// A computer name as a NetBIOS or DNS name: dot-separated labels of 1 to 63 letters, digits,
// '-' and '_', no label starting or ending with '-', 253 characters at most. Nothing that
// could act as a path, a URL part, an option or a shell word gets through.
bool IsPlausibleComputerName(const QString &name);

// A domain: like a computer name. A workgroup may also hold single inner blanks.
bool IsPlausibleDomainName(const QString &name);
bool IsPlausibleWorkgroupName(const QString &name);

// An endpoint address (normally urn:uuid:...): printable ASCII without blanks, bounded.
bool IsPlausibleEndpoint(const QString &endpoint);

// The first XAddrs entry that we may fetch: http, an IPv4 literal host equal to `from` (the
// address the message came from), no user info. nullopt when there is none.
std::optional<QUrl> SelectXAddr(const QStringList &xaddrs, const QHostAddress &from);

} // namespace kestrane::wsd
