#pragma once
// One more place that knows names and addresses, which the LAN resolver asks before the wire:
// the computers the discovery providers found in the current search run, with the addresses
// they answered from (DiscoveredAddressBook.h). Its answer counts as a LAN answer.
// Thread-safe; the empty text for "unknown".
#include <QString>

namespace kestrane {

class LanAddressSource {
public:
    virtual ~LanAddressSource() = default;
    // Dotted IPv4 text of a name (compared without regard to case), or empty.
    virtual QString AddressOf(const QString &name) = 0;
    // The name known for a dotted IPv4 address, or empty.
    virtual QString NameOf(const QString &address) = 0;
    // The same answers, with who recorded them (a provider's name, as its rows name it) for a
    // lookup's account; empty when the source cannot say.
    virtual QString AddressWithProvider(const QString &name, QString &provider)
    {
        provider.clear();
        return AddressOf(name);
    }
    virtual QString NameWithProvider(const QString &address, QString &provider)
    {
        provider.clear();
        return NameOf(address);
    }
};

} // namespace kestrane
