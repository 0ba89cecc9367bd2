#pragma once
// The program's HardwareAddresses (platform/HardwareAddresses.h): what node status answers
// recorded in the current run, the kernel's neighbour table (NeighbourTable.h) beside it, and
// the makers of the IEEE registry (IeeeRegistry.h).
//
// Of() gives, in this order: a recorded unicast hardware address that is not all zero; else the
// neighbour table's complete entry for the address; else a recorded all-zero address (Samba
// sends its unit ID so), shown as such; else nothing. An address with the group bit (0x01 of
// the first byte) set is no computer's: it counts as unknown, wherever it came from. Of a
// unicast address, the kind follows the locally administered bit (0x02 of the first byte);
// only a universal one has a maker, from the registry read once per process on the first maker
// looked up.
//
// The neighbour table grows as the run talks to the LAN, so it is read again, but one read
// serves every Of() for neighbourTableReuseMs: a run's items often end together (a range's
// silent addresses all at their deadline), and a read of a table holding them all costs as much
// as the run's other work for each. Clear() drops the read.
//
// At most MaxRecordedHardwareAddresses are recorded in a run (a run hears node status from
// its subnets' hosts and its lookups' answers: far fewer); beyond, new ones are ignored.
// Thread-safe.
#include "platform/HardwareAddresses.h"

#include "NeighbourTable.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace kestrane::lan {

class IeeeRegistry;

inline constexpr char NodeStatusHardwareSource[] = "NetBIOS node status";
inline constexpr char NeighbourTableHardwareSource[] = "neighbour table";
inline constexpr int MaxRecordedHardwareAddresses = 65536;

struct HardwareAddressBookSettings {
    QString registryDirectory;  // empty: the ieee-data package's (IeeeRegistryDirectory)
    QString neighbourTablePath; // empty: the kernel's (NeighbourTablePath)
    int neighbourTableReuseMs = 100;
};

// "00:11:22:AA:BB:CC" of six bytes.
QString HardwareAddressText(const QByteArray &address);

// The account of six bytes from `source`, the maker from `registry` (may be null): the kind,
// and for a universal address its maker. Kind::Unknown (and nothing else) for a group address
// or anything but six bytes.
HardwareAccount HardwareAccountOf(const QByteArray &address, const QString &source, const IeeeRegistry *registry);

class HardwareAddressBook final : public HardwareAddresses {
public:
    explicit HardwareAddressBook(HardwareAddressBookSettings settings = {});

    void Clear() override;
    void Record(uint32_t address, const QByteArray &unitId, const QString &source) override;
    HardwareAccount Of(const QString &address) override;
    void Prepare() override { Registry(); }

private:
    struct Recorded {
        QByteArray unitId;
        QString source;
    };
    std::shared_ptr<const IeeeRegistry> Registry();
    std::optional<QByteArray> Neighbour(uint32_t address);

    const HardwareAddressBookSettings m_settings;
    std::mutex m_mutex;
    std::unordered_map<uint32_t, Recorded> m_recorded;
    std::shared_ptr<const IeeeRegistry> m_registry;
    // The last read of the neighbour table; its own lock, so that Record() never waits for it.
    std::mutex m_tableMutex;
    NeighbourEntries m_table;
    std::optional<std::chrono::steady_clock::time_point> m_tableRead;
};

} // namespace kestrane::lan
