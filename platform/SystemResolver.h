#pragma once
// The machine's own host database (hosts file, DNS, whatever nsswitch.conf names), IPv4 only.
//
// Both lookups are thread-safe (re-entrant resolver calls, no static buffers) and never raise:
// every failure gives the empty text. A host name longer than 255 bytes (UTF-8) is answered
// with the empty text without asking the resolver, and so is a name with an embedded NUL,
// which the resolver would otherwise read as a shorter, different name.
#include "Resolver.h"

namespace kestrane {

class SystemResolver : public Resolver {
public:
    static constexpr int MaxNameBytes = 255;

    QString GetIPFromHostName(const QString &hostName) override;
    // The address text goes through inet_addr unchecked: text it rejects is looked up as
    // 255.255.255.255.
    QString GetHostNameFromIP(const QString &ipAddress) override;
};

// "%d.%d.%d.%d" of four bytes in network order, first byte first.
QString DottedIPv4(const unsigned char bytes[4]);

} // namespace kestrane
