/*
 * Keeps names and addresses in per-provider sections of one store, behind one mutex. Each
 * SectionImpl writes only its own index. The book's lookups walk the sections oldest first and
 * return the first match. Sections are only ever added, so an index stays valid. Each SectionImpl
 * holds the store, so the store outlives the book while a section is held.
 */
#include "LanAddressBook.h"

#include "LanChecks.h"
#include "LanInterfaces.h"

#include <QHash>
#include <mutex>
#include <vector>

namespace kestrane {

struct LanAddressBook::Shared {
    struct Entries {
        // Upper-cased keys make "nas" and "NAS" one name.
        QHash<QString, uint32_t> byName;   // upper-cased name -> address
        QHash<uint32_t, QString> byAddress;
    };
    std::mutex mutex;
    std::vector<Entries> sections;   // in the order they were made
};

class LanAddressBook::SectionImpl final : public DiscoveredAddresses {
public:
    SectionImpl(std::shared_ptr<Shared> shared, size_t index) : m_shared(std::move(shared)), m_index(index) {}

    void BeginRun() override
    {
        std::lock_guard lock(m_shared->mutex);
        // Only this provider's entries are reset, and the slot itself stays.
        m_shared->sections[m_index] = {};
    }

    void Record(const QString &name, uint32_t address) override
    {
        // Empty names and implausible addresses are dropped before the lock is taken.
        if (name.isEmpty() || !lan::IsPlausibleHostAddress(address))
            return;
        std::lock_guard lock(m_shared->mutex);
        Shared::Entries &entries = m_shared->sections[m_index];
        const QString key = name.toUpper();
        // The first address recorded for a name in a run stays, and later ones are ignored.
        if (entries.byName.contains(key))
            return;
        entries.byName.insert(key, address);
        if (!entries.byAddress.contains(address))
            entries.byAddress.insert(address, name);
    }

private:
    std::shared_ptr<Shared> m_shared;
    size_t m_index;
};

LanAddressBook::LanAddressBook() : m_shared(std::make_shared<Shared>()) {}

LanAddressBook::~LanAddressBook() = default;

std::shared_ptr<DiscoveredAddresses> LanAddressBook::Section()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->sections.emplace_back();
    // The index is taken under the same lock as emplace_back, so concurrent calls get distinct
    // indices.
    return std::make_shared<SectionImpl>(m_shared, m_shared->sections.size() - 1);
}

void LanAddressBook::Clear()
{
    std::lock_guard lock(m_shared->mutex);
    // Entries are emptied, not removed, so live sections keep valid indices.
    for (Shared::Entries &entries : m_shared->sections)
        entries = {};
}

QString LanAddressBook::AddressOf(const QString &name)
{
    const QString key = name.toUpper();
    std::lock_guard lock(m_shared->mutex);
    for (const Shared::Entries &entries : m_shared->sections) {
        const auto it = entries.byName.constFind(key);
        if (it != entries.byName.cend())
            return lan::DottedText(*it);
    }
    return {};
}

QString LanAddressBook::NameOf(const QString &address)
{
    uint32_t value = 0;
    if (!lan::ParseDotted(address, value))
        return {};
    std::lock_guard lock(m_shared->mutex);
    for (const Shared::Entries &entries : m_shared->sections) {
        const auto it = entries.byAddress.constFind(value);
        if (it != entries.byAddress.cend())
            return *it;
    }
    return {};
}

} // namespace kestrane
