/*
 * Walks the network three levels deep through a NetworkBrowser and appends one inventory entry per
 * record it takes. Level 0 is the providers of the root enumeration, level 1 each provider's
 * domains or workgroups, and level 2 each domain's computers. Walk keeps the open enumeration
 * handles as a stack, and the recursion ReadLevel → HandleRecord → OpenLevel → ReadLevel follows
 * that stack one level at a time. Each record is handled only after the hooks' yield and a cancel
 * check. A stop unwinds the recursion after every open handle has been closed. The domain filter
 * and the per-provider cap act at level 1, and AheadWindow announces the containers still to come
 * to the read-ahead hook.
 */
#include "EnumNetwork.h"

#include "DomainFilter.h"

#include <QLoggingCategory>

#include <algorithm>

namespace kestrane {

namespace {

Q_LOGGING_CATEGORY(walkLog, "kestrane.walk", QtInfoMsg)

class Walk {
public:
    Walk(NetworkBrowser &browser, const QStringList &filter, TNetTreeArr &inventory, const WalkHooks &hooks)
        : m_browser(browser), m_filter(filter), m_inventory(inventory), m_hooks(hooks)
    {
    }

    void Run()
    {
        // Cancel is not checked after this first yield. A failed root open ends the walk with
        // nothing appended. When ReadLevel returns false, Stop has already closed the root, so
        // only the success path closes it here.
        Yield();
        if (!OpenLevel(nullptr))
            return;
        if (!ReadLevel(0))
            return;
        CloseInnermost();
    }

private:
    // A null cancel flag means the walk is never cancelled.
    bool Cancelled() const { return m_hooks.cancelled != nullptr && m_hooks.cancelled->load(); }

    void Yield()
    {
        if (m_hooks.yield)
            m_hooks.yield();
    }

    void CloseInnermost()
    {
        m_browser.Close(m_open.back());
        m_open.pop_back();
    }

    // Closes every open enumeration, innermost first; the walk ends.
    bool Stop()
    {
        while (!m_open.empty())
            CloseInnermost();
        return false;
    }

    // Runs before every record is handled, so cancel is noticed at least once per record.
    bool YieldAndGoOn()
    {
        Yield();
        return Cancelled() ? Stop() : true;
    }

    // A Cancelled status without the flag set counts as an ordinary failure. For an open it marks
    // the container unreachable; for a read it ends that level.
    bool StoppedByCancel(BrowseStatus status) const { return status == BrowseStatus::Cancelled && Cancelled(); }

    // Opens a container; on success its enumeration becomes the innermost one.
    // Returns false when it could not be opened (m_stopped tells a cancel apart).
    bool OpenLevel(const NetResource *container)
    {
        EnumHandle handle = 0;
        const BrowseStatus status = m_browser.Open(container, handle, m_hooks.cancelled);
        if (status != BrowseStatus::Ok) {
            if (StoppedByCancel(status)) {
                Stop();
                m_stopped = true;
            }
            return false;
        }
        m_open.push_back(handle);
        return true;
    }

    // Reads the innermost enumeration until its end and handles each record.
    // False when the walk was stopped.
    bool ReadLevel(int level)
    {
        // Each level has its own buffer because the outer level's records are still being
        // iterated, and referenced by AheadWindow, while HandleRecord recurses into the inner
        // level.
        std::vector<NetResource> &buffer = m_buffers[level];
        int emptyReplies = 0;
        for (;;) {
            const BrowseStatus status = m_browser.Read(m_open.back(), WalkRequestedCount, buffer, m_hooks.cancelled);
            if (StoppedByCancel(status))
                return Stop();
            // Any other status ends only this level; the caller goes on with the next record of
            // the outer level.
            if (status != BrowseStatus::Ok)
                return true;
            // With MaxEmptyReplies at 3, three Ok replies in a row without records end the level.
            // A reply with records resets the count.
            if (buffer.empty()) {
                if (++emptyReplies >= MaxEmptyReplies)
                    return true;
                continue;
            }
            emptyReplies = 0;
            if (level == 1)
                KeepDomainsWithinBound(buffer);
            AheadWindow ahead(*this, level, buffer);
            for (size_t i = 0; i < buffer.size(); ++i) {
                ahead.MoveTo(i);
                if (!HandleRecord(level, buffer[i]))
                    return false;
            }
        }
    }

    // Drops the domains that pass the filter beyond the provider's first MaxDomainsPerProvider,
    // before anything is read ahead or appended.
    void KeepDomainsWithinBound(std::vector<NetResource> &records)
    {
        // m_domainsTaken counts across all replies of one provider. For example, 50 passing
        // domains in the first reply and 30 in the second keep 14 of the second and cut 16.
        // Records that fail the filter stay in the buffer; HandleRecord skips them.
        const auto cut = std::remove_if(records.begin(), records.end(), [this](const NetResource &record) {
            if (!Passes(record))
                return false;
            if (m_domainsTaken < MaxDomainsPerProvider) {
                ++m_domainsTaken;
                return false;
            }
            ++m_domainsCut;
            return true;
        });
        records.erase(cut, records.end());
    }

    // The records of a reply that the walk will open: every provider, and the domains that
    // pass the filter.
    bool WillOpen(int level, const NetResource &record) const { return level == 0 || (level == 1 && Passes(record)); }

    bool Passes(const NetResource &domain) const
    {
        return m_filter.isEmpty() || DomainFilterContains(m_filter, domain.remoteName);
    }

    // Announces the containers of one reply to the browser before the walk reaches them: at
    // most readAheadCount from the record in hand on.
    class AheadWindow {
    public:
        AheadWindow(const Walk &walk, int level, const std::vector<NetResource> &records)
            : m_walk(walk), m_level(level), m_records(records), m_announced(records.size(), false)
        {
        }
        // Worked example with readAheadCount 3 and every record openable: MoveTo(0) announces
        // records 0, 1 and 2. MoveTo(1) frees record 0's slot and announces record 3. The record
        // in hand therefore counts toward the window.
        void MoveTo(size_t index)
        {
            const WalkHooks &hooks = m_walk.m_hooks;
            // Announcing only the record in hand gives no head start, and level 2 records
            // (computers) are never opened.
            if (!hooks.readAhead || hooks.readAheadCount <= 1 || m_level > 1)
                return;
            // The previous record has now been handled, so its announcement no longer counts as
            // outstanding.
            if (index > 0 && m_announced[index - 1])
                --m_outstanding;
            // m_next never moves back, so no record is announced twice.
            m_next = std::max(m_next, index);
            while (m_outstanding < hooks.readAheadCount && m_next < m_records.size()) {
                if (m_walk.WillOpen(m_level, m_records[m_next])) {
                    hooks.readAhead(m_records[m_next]);
                    m_announced[m_next] = true;
                    ++m_outstanding;
                }
                ++m_next;
            }
        }

    private:
        const Walk &m_walk;
        int m_level;
        const std::vector<NetResource> &m_records;
        std::vector<bool> m_announced;
        size_t m_next = 0;
        int m_outstanding = 0;
    };

    bool HandleRecord(int level, const NetResource &record)
    {
        if (!YieldAndGoOn())
            return false;
        if (level == 2) {
            // Computers are leaves: they get an entry with the record's address and are never
            // opened.
            QString name = record.remoteName;
            if (name.startsWith(QLatin1Char('\\')))
                name.remove(0, 2);
            m_inventory[Append(2, name, record.comment)].ProviderIP = record.address;
            return true;
        }
        // A domain that fails the filter gets no entry and is not opened.
        if (level == 1 && !Passes(record))
            return true;
        const size_t entry = Append(level, record.remoteName, record.comment);
        // The cap's counters start again for each provider, before its domains are read.
        if (level == 0)
            m_domainsTaken = m_domainsCut = 0;
        // Any failure other than a cancel keeps the entry, marks it unreachable, and lets the walk
        // go on.
        if (!OpenLevel(&record)) {
            if (m_stopped)
                return false;
            m_inventory[entry].Comment = UnreachableComment();
            return true;
        }
        const bool goOn = ReadLevel(level + 1);
        // The log line is written even when the walk was stopped inside this provider.
        if (level == 0 && m_domainsCut > 0) {
            qCInfo(walkLog).noquote() << QStringLiteral("took the first %1 domains or workgroups of %2, left out %3")
                                             .arg(MaxDomainsPerProvider)
                                             .arg(record.remoteName)
                                             .arg(m_domainsCut);
        }
        // After a stop every handle is already closed, so CloseInnermost must not run.
        if (!goOn)
            return false;
        CloseInnermost();
        return true;
    }

    size_t Append(int level, const QString &name, const QString &comment)
    {
        TNetTree entry;
        entry.Level = level;
        entry.Name = name;
        entry.Comment = comment;
        m_inventory.push_back(std::move(entry));
        return m_inventory.size() - 1;
    }

    NetworkBrowser &m_browser;
    const QStringList &m_filter;
    TNetTreeArr &m_inventory;
    const WalkHooks &m_hooks;
    std::vector<EnumHandle> m_open;        // innermost last
    std::vector<NetResource> m_buffers[3]; // one reply buffer per level
    // Set only by OpenLevel on a cancel; HandleRecord uses it to tell a stop apart from an
    // unreachable container.
    bool m_stopped = false;
    int m_domainsTaken = 0; // of the provider being read
    int m_domainsCut = 0;
};

} // namespace

void EnumNetwork(NetworkBrowser &browser, const QStringList &domainFilter, TNetTreeArr &inventory,
                 const WalkHooks &hooks)
{
    // The Walk is temporary; it holds references to the filter, inventory and hooks only for the
    // length of this call.
    Walk(browser, domainFilter, inventory, hooks).Run();
}

} // namespace kestrane
