#pragma once
// Where the discovery providers put the computers they found, with the address each one
// answered from, so that the resolver can name those addresses while the results are used.
//
// Each provider records into a section of its own (Section()); BeginRun at the start of a
// walk empties that section alone, so a provider never answers with what an earlier walk
// found, and never wipes what another provider found in this one. The book itself is a
// LanAddressSource: plugged into a LanResolver it answers from every section, the oldest
// section first. Clear() empties every section: called as a search run begins, it keeps a quick
// search from answering with what an earlier full search found.
//
// Only names that passed the providers' checks are recorded, and only with an address the
// answer came from (never one a peer names in its answer). Thread-safe.
#include "LanResolver.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace kestrane {

// What a discovery provider is given in its constructor.
class DiscoveredAddresses {
public:
    virtual ~DiscoveredAddresses() = default;
    // A new walk begins: forget what was recorded here before.
    virtual void BeginRun() = 0;
    // `address` in host order. Within a run the first address recorded for a name stays.
    virtual void Record(const QString &name, uint32_t address) = 0;
};

class LanAddressBook final : public LanAddressSource {
public:
    LanAddressBook();
    ~LanAddressBook() override;

    // A new section; it lives as long as the book or the last holder of it.
    std::shared_ptr<DiscoveredAddresses> Section();
    void Clear();

    // Dotted IPv4 text or empty; names compared without regard to case.
    QString AddressOf(const QString &name) override;
    // The name recorded for a dotted IPv4 address (as recorded), or empty.
    QString NameOf(const QString &address) override;

private:
    struct Shared;
    class SectionImpl;
    std::shared_ptr<Shared> m_shared;
};

} // namespace kestrane
