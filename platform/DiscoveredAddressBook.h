#pragma once
// The computers the discovery providers (WS-Discovery, multicast DNS, the NetBIOS
// neighbourhood) found in the current search run, each with the address it answered from. Such
// computers are often in no DNS and no hosts file; the program's resolver answers from here
// (the book is its LanAddressSource), so that their rows get an address and their addresses a
// name.
//
// The program makes one book. Each provider records into a section of its own (Section(),
// handed to the provider when it is made); the provider's BeginWalk at the start of its walk
// empties that section alone, so it never answers with what an earlier walk found and never
// wipes what another provider found in this one. The book answers from every section, the
// oldest section first. Clear() empties every section as a search run begins, so that a quick
// search never answers with what an earlier full search found; a round of an earlier run that
// records after that is ignored until its provider begins a new walk.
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
    // multicast) is not recorded.
    virtual void Record(const QString &name, uint32_t address) = 0;
};

class DiscoveredAddressBook final : public LanAddressSource {
public:
    DiscoveredAddressBook();
    ~DiscoveredAddressBook() override;

    // A new section; it lives as long as the book or the last holder of it.
    std::shared_ptr<DiscoveredAddresses> Section();
    // A search run begins.
    void Clear();

    QString AddressOf(const QString &name) override;
    // The name as recorded.
    QString NameOf(const QString &address) override;

private:
    struct Shared;
    class SectionImpl;
    std::shared_ptr<Shared> m_shared;
};

} // namespace kestrane
