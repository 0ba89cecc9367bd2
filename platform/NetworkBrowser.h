#pragma once
// Browsing the network neighbourhood: open an enumeration (the root, or a record read
// before), read records, close it. Three levels: providers, domains or workgroups, computers.
//
// Threading: calls may come from any thread, but calls for one enumeration never overlap.
// Whether calls for different enumerations may run at the same time, each backend says
// through ConcurrentHandles(); when it says no, its callers make one call at a time. A call
// may block; the caller bounds it with a deadline of its own.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

namespace kestrane {

// One record of an enumeration.
struct NetResource {
    QString remoteName; // provider or domain name; a computer as two backslashes and its name
    QString comment;    // empty when there is none
    // A computer: the address its provider saw it answer from (dotted IPv4), empty when the
    // provider has none. The computer's row shows it rather than what a lookup of the name gives.
    QString address;
    // Backend data needed to open the record's own enumeration (which provider, which level).
    QString provider;
    int level = -1; // 0 provider, 1 domain or workgroup, 2 computer
    QByteArray opaque;
};

enum class BrowseStatus : uint32_t {
    Ok = 0,
    NoMoreItems = 259, // the normal end of an enumeration
    Failed = 1,        // cannot open / cannot read
    TimedOut = 1460,   // our own deadline ran out
    Cancelled = 1223,
};

using EnumHandle = uint64_t;

class NetworkBrowser {
public:
    virtual ~NetworkBrowser() = default;
    static constexpr int RequestedCount = 512;

    // Opens the root (container == nullptr) or the enumeration of a record read before.
    // `cancel` may be null; a long call should return Cancelled soon after it turns true.
    virtual BrowseStatus Open(const NetResource *container, EnumHandle &handle, const std::atomic<bool> *cancel) = 0;
    // Reads up to `requestedCount` records into `records` (cleared first). Ok with zero
    // records is allowed but unusual; any status other than Ok ends the level.
    virtual BrowseStatus Read(EnumHandle handle, int requestedCount, std::vector<NetResource> &records,
                              const std::atomic<bool> *cancel) = 0;
    virtual void Close(EnumHandle handle) = 0;
    // True when calls for different enumerations may run at the same time, from different
    // threads (the walk then reads several containers at once).
    virtual bool ConcurrentHandles() const { return false; }
};

} // namespace kestrane
