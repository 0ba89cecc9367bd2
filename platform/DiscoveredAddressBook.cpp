/*
 * Implements the address book as one mutex-guarded Shared block held by the book and by every
 * section handle through shared_ptr, so a section a provider still holds stays usable after the
 * book is gone. Each section keeps a name map, an address map and the run it last began in. Clear
 * raises the shared run and sets every section's run to 0, so Record drops entries until that
 * section's BeginWalk adopts the new run. Lookups scan the sections in creation order and return
 * the first hit.
 */
#include "DiscoveredAddressBook.h"

#include <QHash>
#include <mutex>
#include <vector>

namespace kestrane {

QString HostAddressText(uint32_t address)
{
    const uint32_t first = address >> 24;
    if (address == 0 || address == 0xffffffffu || first == 127 || (first & 0xf0) == 0xe0)
        return {};
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

struct DiscoveredAddressBook::Shared {
    struct Entries {
        QHash<QString, QString> byName;    // upper-cased name (with its domain) -> dotted address
        QHash<QString, QString> byAddress; // dotted address -> name as recorded
        uint64_t run = 0;                  // the book's run the section last began in
        QString provider;                  // whose section it is
    };
    std::mutex mutex;
    uint64_t run = 0;              // raised by every Clear()
    std::vector<Entries> sections; // in the order they were made
};

class DiscoveredAddressBook::SectionImpl final : public DiscoveredAddresses {
public:
    SectionImpl(std::shared_ptr<Shared> shared, size_t index) : m_shared(std::move(shared)), m_index(index) {}
    using DiscoveredAddresses::Record;

    void BeginWalk() override
    {
        std::lock_guard lock(m_shared->mutex);
        Shared::Entries &entries = m_shared->sections[m_index];
        entries.byName.clear();
        entries.byAddress.clear();
        // Adopting the current run reopens the section to Record after a Clear set its run to 0.
        entries.run = m_shared->run;
    }

    void Record(const QString &name, const QString &domain, uint32_t address) override
    {
        const QString dotted = HostAddressText(address);
        if (name.isEmpty() || dotted.isEmpty())
            return;
        // Upper-casing makes lookups case-blind; "nas" in domain "local" is keyed "NAS.LOCAL",
        // which a lookup of bare "nas" never matches.
        const QString key = (domain.isEmpty() ? name : name + QLatin1Char('.') + domain).toUpper();
        std::lock_guard lock(m_shared->mutex);
        Shared::Entries &entries = m_shared->sections[m_index];
        // A section behind the book's run ignores records, and a name already recorded keeps its
        // first address.
        if (entries.run != m_shared->run || entries.byName.contains(key))
            return;
        entries.byName.insert(key, dotted);
        // The reverse map likewise keeps the first name for an address, stored as given, without
        // its domain.
        if (!entries.byAddress.contains(dotted))
            entries.byAddress.insert(dotted, name);
    }

private:
    std::shared_ptr<Shared> m_shared;
    size_t m_index;
};

DiscoveredAddressBook::DiscoveredAddressBook() : m_shared(std::make_shared<Shared>()) {}

DiscoveredAddressBook::~DiscoveredAddressBook() = default;

std::shared_ptr<DiscoveredAddresses> DiscoveredAddressBook::Section(const QString &provider)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->sections.emplace_back();
    // A new section starts in the current run, so it can record before any BeginWalk.
    m_shared->sections.back().run = m_shared->run;
    m_shared->sections.back().provider = provider;
    // The handle keeps an index, not a pointer, because later emplace_back may move the vector's
    // elements; nothing here removes a section, so the index stays valid.
    return std::make_shared<SectionImpl>(m_shared, m_shared->sections.size() - 1);
}

void DiscoveredAddressBook::Clear()
{
    std::lock_guard lock(m_shared->mutex);
    ++m_shared->run;
    for (Shared::Entries &entries : m_shared->sections) {
        entries.byName.clear();
        entries.byAddress.clear();
        entries.run = 0;
    }
}

QString DiscoveredAddressBook::AddressOf(const QString &name)
{
    QString provider;
    return AddressWithProvider(name, provider);
}

QString DiscoveredAddressBook::NameOf(const QString &address)
{
    QString provider;
    return NameWithProvider(address, provider);
}

QString DiscoveredAddressBook::AddressWithProvider(const QString &name, QString &provider)
{
    const QString key = name.toUpper();
    std::lock_guard lock(m_shared->mutex);
    for (const Shared::Entries &entries : m_shared->sections) {
        const auto it = entries.byName.constFind(key);
        if (it != entries.byName.cend()) {
            provider = entries.provider;
            return *it;
        }
    }
    // Clearing provider on a miss leaves the caller no provider name from an earlier call.
    provider.clear();
    return {};
}

QString DiscoveredAddressBook::NameWithProvider(const QString &address, QString &provider)
{
    std::lock_guard lock(m_shared->mutex);
    for (const Shared::Entries &entries : m_shared->sections) {
        const auto it = entries.byAddress.constFind(address);
        if (it != entries.byAddress.cend()) {
            provider = entries.provider;
            return *it;
        }
    }
    provider.clear();
    return {};
}

} // namespace kestrane
