/*
 * Picks the hardware address behind a dotted IPv4 address and classes it by the bits of its first
 * byte. Record() fills a map under m_mutex. Of() copies its entry out of that map, falls back on
 * Neighbour(), and passes the choice to HardwareAccountOf(). Neighbour() rereads the table under
 * m_tableMutex only when the last read is stale. Registry() loads the maker registry on first use
 * and keeps the pointer.
 */
#include "HardwareAddressBook.h"

#include "IeeeRegistry.h"
#include "LanInterfaces.h"

namespace kestrane::lan {
namespace {

// 0x01 of the first byte marks a group address, and 0x02 a locally administered one.
constexpr uint8_t GroupBit = 0x01;
constexpr uint8_t LocalBit = 0x02;

bool IsUnicast(const QByteArray &address)
{
    // The size is tested first, so address[0] is never read from a short array.
    return address.size() == 6 && (uint8_t(address[0]) & GroupBit) == 0;
}

bool IsAllZero(const QByteArray &address)
{
    return address == QByteArray(6, '\0');
}

} // namespace

QString HardwareAddressText(const QByteArray &address)
{
    // For example, bytes 00 1a 2b 3c 4d 5e give "00:1A:2B:3C:4D:5E".
    return QString::fromLatin1(address.toHex(':').toUpper());
}

HardwareAccount HardwareAccountOf(const QByteArray &address, const QString &source, const IeeeRegistry *registry)
{
    HardwareAccount account;
    // A group or wrong-sized address leaves the default account, with empty text and source.
    if (!IsUnicast(address))
        return account;
    account.address = HardwareAddressText(address);
    account.source = source;
    // All zeros has the local bit clear, so without this test it would be classed Universal and
    // looked up in the registry.
    if (IsAllZero(address)) {
        account.kind = HardwareAccount::Kind::AllZero;
    } else if ((uint8_t(address[0]) & LocalBit) != 0) {
        account.kind = HardwareAccount::Kind::LocallyAdministered;
    } else {
        account.kind = HardwareAccount::Kind::Universal;
        if (registry != nullptr)
            account.maker = registry->MakerOf(address);
    }
    return account;
}

HardwareAddressBook::HardwareAddressBook(HardwareAddressBookSettings settings) : m_settings(std::move(settings)) {}

void HardwareAddressBook::Clear()
{
    {
        const std::lock_guard lock(m_mutex);
        m_recorded.clear();
    }
    const std::lock_guard lock(m_tableMutex);
    m_table.clear();
    m_tableRead.reset();
}

void HardwareAddressBook::Record(uint32_t address, const QByteArray &unitId, const QString &source)
{
    if (unitId.size() != 6)
        return;
    const std::lock_guard lock(m_mutex);
    // Once the map is full, a known address may still be overwritten, but a new one is dropped.
    if (m_recorded.size() >= size_t(MaxRecordedHardwareAddresses) && m_recorded.count(address) == 0)
        return;
    // A later answer for the same address replaces the earlier one.
    m_recorded[address] = {unitId, source};
}

HardwareAccount HardwareAddressBook::Of(const QString &address)
{
    uint32_t host = 0;
    if (!ParseDotted(address, host))
        return {};
    // The entry is copied out so that the neighbour table read below runs without holding m_mutex.
    std::optional<Recorded> recorded;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_recorded.find(host);
        if (found != m_recorded.end())
            recorded = found->second;
    }
    // A node status answer's unit ID when it is a computer's address; an all-zero one (as Samba
    // sends) only when the neighbour table does not know better.
    QByteArray chosen;
    QString source;
    if (recorded && IsUnicast(recorded->unitId) && !IsAllZero(recorded->unitId)) {
        chosen = recorded->unitId;
        source = recorded->source;
    } else {
        if (const auto neighbour = Neighbour(host); neighbour && IsUnicast(*neighbour)) {
            chosen = *neighbour;
            source = QString::fromLatin1(NeighbourTableHardwareSource);
        } else if (recorded && IsAllZero(recorded->unitId)) {
            chosen = recorded->unitId;
            source = recorded->source;
        }
    }
    // A recorded group address with no usable neighbour entry also ends here.
    if (chosen.isEmpty())
        return {};
    // The registry files are loaded only when a maker can be named.
    const bool universal = (uint8_t(chosen[0]) & LocalBit) == 0 && !IsAllZero(chosen);
    return HardwareAccountOf(chosen, source, universal ? Registry().get() : nullptr);
}

std::optional<QByteArray> HardwareAddressBook::Neighbour(uint32_t address)
{
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(m_tableMutex);
    // With neighbourTableReuseMs at 100, a read at t=0 serves every call until t=100 ms, and the
    // first call after that rereads.
    if (!m_tableRead || now - *m_tableRead >= std::chrono::milliseconds(m_settings.neighbourTableReuseMs)) {
        m_table = ReadNeighbourTable(m_settings.neighbourTablePath.isEmpty() ? QString::fromLatin1(NeighbourTablePath)
                                                                             : m_settings.neighbourTablePath);
        m_tableRead = now;
    }
    const auto found = m_table.find(address);
    if (found == m_table.end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<const IeeeRegistry> HardwareAddressBook::Registry()
{
    {
        const std::lock_guard lock(m_mutex);
        // The registry is loaded outside the lock, so Record() never waits on file reads.
        if (m_registry)
            return m_registry;
    }
    auto registry =
        IeeeRegistry::Shared(m_settings.registryDirectory.isEmpty() ? QString::fromLatin1(IeeeRegistryDirectory)
                                                                    : m_settings.registryDirectory);
    const std::lock_guard lock(m_mutex);
    // Shared() gives one pointer per directory, so racing callers store the same object.
    m_registry = registry;
    return m_registry;
}

} // namespace kestrane::lan
