#pragma once
// Where the WS-Discovery tests and benchmarks may send: only inside a namespace that
// tests/wsd/wsd-testnet.sh made, never in the machine's own network namespace.
#include "platform/wsd/WsdDiscovery.h"

#include <QFileInfo>
#include <QNetworkInterface>
#include <QString>

namespace kestrane::wsdtest {

// "main" (the LAN with the hosts), "quiet" (nobody answers) or "smb" (the hosts joined the
// Samba test network), as the script sets it.
inline QString Lan()
{
    return qEnvironmentVariable("KWSD_LAN");
}

// Empty when a Probe may be sent from here; otherwise why not.
inline QString WhyNotHere()
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/ns/net")).symLinkTarget();
    const QString init = QFileInfo(QStringLiteral("/proc/1/ns/net")).symLinkTarget();
    if (self.isEmpty() || self == init)
        return QStringLiteral("in the machine's own network namespace");
    if (Lan() != u"main" && Lan() != u"quiet" && Lan() != u"smb")
        return QStringLiteral("KWSD_LAN is not set: run through tests/wsd/wsd-testnet.sh");
    for (const QNetworkInterface &iface : wsd::UsableInterfaces()) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QString ip = entry.ip().toString();
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !ip.startsWith(u"10.213.9.")
                && !ip.startsWith(u"10.213.10.") && !ip.startsWith(u"10.213.7."))
                return QStringLiteral("interface %1 has %2, outside the test subnets").arg(iface.name(), ip);
        }
    }
    return {};
}

} // namespace kestrane::wsdtest
