#pragma once
// The WS-Discovery test network (tests/net/wsd/wsd-testnet.sh) as its tests and benchmarks see
// it: its LANs "main" (the hosts), "quiet" (nobody answers) and "smb" (the hosts joined the
// Samba test network). A Probe may go out only there.
#include "platform/wsd/WsdDiscovery.h"
#include "tests/support/TestNetwork.h"

#include <QNetworkInterface>

namespace kestrane::test {

inline const TestNetwork &WsdTestNet()
{
    static const TestNetwork network{
        "KWSD_LAN",
        "tests/net/wsd/wsd-testnet.sh",
        {QStringLiteral("main"), QStringLiteral("quiet"), QStringLiteral("smb")},
        [] {
            for (const QNetworkInterface &iface : wsd::UsableInterfaces()) {
                for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
                    const QString ip = entry.ip().toString();
                    if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !ip.startsWith(u"10.213.9.")
                        && !ip.startsWith(u"10.213.10.") && !ip.startsWith(u"10.213.7."))
                        return QStringLiteral("interface %1 has %2, outside the test subnets").arg(iface.name(), ip);
                }
            }
            return QString();
        }};
    return network;
}

} // namespace kestrane::test
