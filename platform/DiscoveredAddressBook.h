#pragma once
// The computers the discovery providers (WS-Discovery, multicast DNS, the NetBIOS
// neighbourhood) found in the current search run, each with the address it answered from. Such
// computers are often in no DNS and no hosts file; the program's resolver answers from here
// (the book is its LanAddressSource), so that their names get an address and their addresses a
// name. (A computer's own row takes the address its provider saw it at directly, not from here:
// see ProviderIP in search/NetTree.h.)
//
// The program makes one book. Each provider records into a section of its own (Section(),
// handed to the provider when it is made); the provider's BeginWalk at the start of its walk
// empties that section alone, so it never answers with what an earlier walk found and never
// wipes what another provider found in this one. Clear() empties every section as a search run
// begins, so that a quick search never answers with what an earlier full search found; a round
// of an earlier run that records after that is ignored until its provider begins a new walk.
//
// A name is known to the book as its provider names it on the wire: a host that multicast DNS
// found is recorded with the domain "local" and answers for "name.local" only, never for the
// bare name, which belongs to NetBIOS and WS-Discovery (and the wire); so a host that announces
// over multicast DNS the name of a Windows computer cannot take that computer's address. A
// name asked for is answered from the oldest section that knows it; an address, with the name
// as recorded (without its domain).
//
// Only names that passed the providers' checks are recorded, and only with an address the
// answer came from (never one a peer names in its answer). Within a run the first address
// recorded for a name stays. Thread-safe.
#include "LanAddressSource.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace kestrane {

// One provider's section of the book.
class DiscoveredAddresses {
public:
    virtual ~DiscoveredAddresses() = default;
    // A new walk of the provider begins: forget what was recorded here before.
    virtual void BeginWalk() = 0;
    // `address` in host order; an address no host can answer from (0, broadcast, loopback,
    // multicast) is not recorded. `domain` (e.g. "local"), when not empty, is the DNS domain
    // the name lives in: the book then knows it as "name.domain" alone.
    virtual void Record(const QString &name, const QString &domain, uint32_t address) = 0;
    void Record(const QString &name, uint32_t address) { Record(name, QString(), address); }
};

// The dotted text of an address (host order) that a host can answer from; the empty text for
// one it cannot (0, broadcast, loopback, multicast), which is never recorded nor shown.
QString HostAddressText(uint32_t address);

class DiscoveredAddressBook final : public LanAddressSource {
public:
    DiscoveredAddressBook();
    ~DiscoveredAddressBook() override;

    // A new section for the provider named `provider` (as its rows name it; the book's answers
    // say so); it lives as long as the book or the last holder of it.
    std::shared_ptr<DiscoveredAddresses> Section(const QString &provider = QString());
    // A search run begins.
    void Clear();

    QString AddressOf(const QString &name) override;
    // The name as recorded.
    QString NameOf(const QString &address) override;
    // The same, with the name of the provider whose section answered.
    QString AddressWithProvider(const QString &name, QString &provider) override;
    QString NameWithProvider(const QString &address, QString &provider) override;

private:
    struct Shared;
    class SectionImpl;
    std::shared_ptr<Shared> m_shared;
};

} // namespace kestrane
