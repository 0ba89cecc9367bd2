#pragma once
// The LAN test network (tests/net/lan/lan-testnet.sh) as its tests see it: its main LAN
// (10.213.11.0/24, the hosts and the hostile responder), the same LAN with the multicast DNS
// impostor instead of the hostile responder ("impostor"), and its quiet one (10.213.12.0/22,
// nobody answers).
#include "platform/lan/LanInterfaces.h"
#include "tests/support/TestNetwork.h"

namespace kestrane::test {

inline const TestNetwork &LanTestNet()
{
    static const TestNetwork network{
        "KLAN_LAN",
        "tests/net/lan/lan-testnet.sh",
        {QStringLiteral("main"), QStringLiteral("quiet"), QStringLiteral("impostor")},
        [] {
            const bool main = qEnvironmentVariable("KLAN_LAN") != u"quiet";
            const uint32_t subnet = main ? 0x0ad50b00 : 0x0ad50c00; // 10.213.11.0/24 or 10.213.12.0/22
            const uint32_t mask = main ? 0xffffff00 : 0xfffffc00;
            for (const lan::LanInterface &iface : lan::ConnectedInterfaces()) {
                if ((iface.address & mask) != subnet || iface.netmask != mask)
                    return QStringLiteral("interface %1 is not the test subnet's").arg(iface.name);
            }
            return QString();
        }};
    return network;
}

} // namespace kestrane::test
