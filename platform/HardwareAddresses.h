#pragma once
// The hardware addresses of the computers a search run talked to, and their makers.
//
// Recorded from NetBIOS node status answers (their unit ID) by whoever hears one in the run
// (the NetBIOS provider's sweep, the LAN resolver's reverse lookups); for an address with none
// recorded, the kernel's neighbour table answers for an on-link address. The maker comes from
// the IEEE registry as Debian ships it (/usr/share/ieee-data, the ieee-data package; without
// it, none). A locally administered or all-zero address is shown as such and has no maker.
//
// The program makes one; Clear() empties it as a search run begins. Thread-safe.
#include "Account.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace kestrane {

class HardwareAddresses {
public:
    virtual ~HardwareAddresses() = default;
    virtual void Clear() = 0;
    // `address` in host order; `unitId` six bytes (anything else is ignored).
    virtual void Record(uint32_t address, const QByteArray &unitId, const QString &source) = 0;
    // The account of a dotted IPv4 address; Kind::Unknown when nothing knows it.
    virtual HardwareAccount Of(const QString &address) = 0;
    // Reads ahead what Of() will need (the makers' registry), so that the first Of() of a run
    // does not wait for it; any thread.
    virtual void Prepare() {}
};

} // namespace kestrane
