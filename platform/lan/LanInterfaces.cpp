/*
 * Lists this machine's IPv4 addresses with getifaddrs and keeps those on interfaces that are up,
 * running and not loopback. Each is stored as a host-order LanInterface with its kernel index,
 * netmask and whether it has a subnet broadcast. The remaining functions match an address against
 * those subnets and convert host-order addresses to and from dotted text.
 */
#include "LanInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace kestrane::lan {

std::vector<LanInterface> ConnectedInterfaces()
{
    std::vector<LanInterface> out;
    ifaddrs *list = nullptr;
    // When getifaddrs fails, no interfaces are reported and the list stays empty.
    if (getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs *entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const unsigned flags = entry->ifa_flags;
        if ((flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 || (flags & IFF_LOOPBACK) != 0)
            continue;
        sockaddr_in address{};
        sockaddr_in netmask{};
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        std::memcpy(&netmask, entry->ifa_netmask, sizeof netmask);
        LanInterface iface;
        iface.name = QString::fromLocal8Bit(entry->ifa_name);
        iface.index = if_nametoindex(entry->ifa_name);
        iface.address = ntohl(address.sin_addr.s_addr);
        iface.netmask = ntohl(netmask.sin_addr.s_addr);
        const bool wide = iface.netmask != 0xffffffffu && iface.netmask != 0xfffffffeu;
        iface.broadcast = (flags & IFF_BROADCAST) != 0 && (flags & IFF_POINTOPOINT) == 0 && wide;
        iface.multicast = (flags & IFF_MULTICAST) != 0;
        // An entry whose name maps to no index (if_nametoindex returns 0) is dropped.
        if (iface.index != 0)
            out.push_back(iface);
    }
    // The list is freed only after the loop, once each name has been copied into a QString.
    freeifaddrs(list);
    return out;
}

bool IsOnLink(const std::vector<LanInterface> &interfaces, uint32_t address)
{
    return InterfaceFor(interfaces, address) != nullptr;
}

const LanInterface *InterfaceFor(const std::vector<LanInterface> &interfaces, uint32_t address)
{
    for (const LanInterface &iface : interfaces) {
        if (iface.Contains(address))
            return &iface;
    }
    return nullptr;
}

QString DottedText(uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

bool ParseDotted(const QString &text, uint32_t &address)
{
    if (text.size() > 15)
        return false;
    const QByteArray bytes = text.toLatin1();
    in_addr parsed{};
    if (bytes.contains('\0') || inet_pton(AF_INET, bytes.constData(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}

} // namespace kestrane::lan
