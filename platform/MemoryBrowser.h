#pragma once
// A network neighbourhood held in memory, described in a few lines of text; for tests and
// benchmarks. Thread-safe, and its handles may be used from several threads at once; it also
// checks how it is used (calls on closed handles, two calls at once on one handle) and keeps a
// log of the calls and the most calls that ran at one time.
//
// Description, one container per line; the indentation gives the level (no indentation: a
// provider, two blanks: a domain or workgroup, four blanks: a computer). The text up to " |"
// is the remote name exactly as the browser reports it (computers are written with their two
// backslashes), the rest is the comment. A line "@root" takes markers for the root.
// Blank lines and lines starting with "#" are skipped. Markers at the end of a line apply to
// that container's own enumeration:
//   [open-fail]      opening it fails
//   [read-fail]      its first read fails; [read-fail=N]: the read after N records fails
//   [replies=N]      at most N records per reply
//   [empty=K]        K replies with status 0 and no records come before the first records
//   [endless-empty]  after the last record, status 0 with no records for ever
//   [slow=MS]        every open and read takes MS milliseconds (ends early on cancel)
//   [hang]           opening it blocks until ReleaseHangs() or cancel; [hang-read]: reading
//   [at=ADDRESS]     (on a computer) the address its provider saw it answer from
//   [serial]         (on @root only) the browser takes one call at a time: ConcurrentHandles()
//                    is false, and two calls at once, on any handles, are a violation
//
// Example:
//   Windows Network (SMB)
//     WORKGROUP | office [replies=2]
//       \\PC01 | file server
//       \\PC02
//     CLOSED [open-fail]
#include "NetworkBrowser.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace kestrane {

class MemoryBrowser : public NetworkBrowser {
public:
    // Throws std::invalid_argument for a line it cannot read.
    explicit MemoryBrowser(const QString &description);
    ~MemoryBrowser() override;

    BrowseStatus Open(const NetResource *container, EnumHandle &handle, const std::atomic<bool> *cancel) override;
    BrowseStatus Read(EnumHandle handle, int requestedCount, std::vector<NetResource> &records,
                      const std::atomic<bool> *cancel) override;
    void Close(EnumHandle handle) override;
    bool ConcurrentHandles() const override { return !m_serial; }

    void ReleaseHangs();

    int OpenHandles() const;    // enumerations open now
    int MaxOpenHandles() const; // most enumerations open at one time
    int ReadCalls() const;
    int MaxCallsAtOnce() const;     // most opens and reads that ran at one time
    QStringList Violations() const; // misuse seen: unknown handles, overlapping calls
    // "open NAME", "read NAME COUNT -> N STATUS", "close NAME"; the root is "(root)".
    QStringList CallLog() const;
    int ContainerCount() const { return int(m_nodes.size()); }

private:
    struct Node {
        QString remoteName;
        QString comment;
        QString address;
        int level = -1; // -1 the root
        std::vector<int> children;
        bool openFail = false;
        int readFailAfter = -1;
        int replies = 0;
        int emptyFirst = 0;
        bool endlessEmpty = false;
        int slowMs = 0;
        bool hangOpen = false;
        bool hangRead = false;
        bool serial = false;
    };
    struct Enumeration {
        int node = 0;
        size_t next = 0;
        int emptyLeft = 0;
        bool busy = false;
    };

    static QString NodeLabel(const Node &node);
    // Counts a call that starts (with the mutex held) and one that ends.
    void CallStarts();
    void CallEnds();
    bool Pause(const Node &node, bool hang, const std::atomic<bool> *cancel);

    std::vector<Node> m_nodes; // [0] is the root
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::unordered_map<EnumHandle, Enumeration> m_open;
    EnumHandle m_nextHandle = 1;
    int m_maxOpen = 0;
    int m_readCalls = 0;
    bool m_serial = false;
    int m_callsNow = 0;
    int m_maxCalls = 0;
    QStringList m_violations;
    QStringList m_log;
};

} // namespace kestrane
