#pragma once
// This machine's directly connected IPv4 subnets: where LAN queries go, and where their
// answers must come from.
#include <QString>
#include <cstdint>
#include <vector>

namespace kestrane::lan {

struct LanInterface {
    QString name;
    unsigned index = 0;   // the kernel's interface index
    uint32_t address = 0; // host order, as every address in this folder
    uint32_t netmask = 0;
    bool broadcast = false; // has a subnet broadcast address (not point-to-point, prefix < 31)
    bool multicast = false;

    uint32_t Broadcast() const { return address | ~netmask; }
    bool Contains(uint32_t other) const { return (other & netmask) == (address & netmask); }
};

// Every IPv4 address of an interface that is up and running and not loopback, one entry per
// address (getifaddrs; thread-safe).
std::vector<LanInterface> ConnectedInterfaces();

// True when `address` lies on one of the subnets.
bool IsOnLink(const std::vector<LanInterface> &interfaces, uint32_t address);

// The interface whose subnet holds `address`, or null.
const LanInterface *InterfaceFor(const std::vector<LanInterface> &interfaces, uint32_t address);

// "A.B.C.D" of a host-order address, and back (strict dotted text, as inet_pton reads it).
QString DottedText(uint32_t address);
bool ParseDotted(const QString &text, uint32_t &address);

} // namespace kestrane::lan
