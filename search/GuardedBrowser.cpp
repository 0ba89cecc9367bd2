/*
 * Wraps an inner NetworkBrowser so that each open and read runs on the worker pool through a
 * Handoff with a deadline. Calls that come back too late are cleaned up by their worker.
 * Read-ahead jobs open a container and read it to its end on a worker. The walk's later Open of
 * the same record is matched to that job, and its Reads pop the queued replies in order. Handles
 * given out here are this object's own numbers, mapped in m_open to an inner handle or to a
 * read-ahead. An enumeration whose read was abandoned is marked as given away so that only its
 * worker closes it.
 */
#include "GuardedBrowser.h"

#include "Handoff.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace kestrane {

namespace {

// Matches the walk's record to the copy a read-ahead holds; the address field is not compared.
bool SameRecord(const NetResource &a, const NetResource &b)
{
    return a.level == b.level && a.remoteName == b.remoteName && a.provider == b.provider && a.opaque == b.opaque
        && a.comment == b.comment;
}

// Exceptions are swallowed because this runs in the destructor and inside worker jobs, where
// nothing could handle them.
void CloseQuietly(NetworkBrowser &browser, EnumHandle handle)
{
    try {
        browser.Close(handle);
    } catch (...) {
    }
}

} // namespace

// One container read ahead: its worker opens it and reads it to the end, one call after another,
// reporting each answer through the hand-off (Running during a call, Queued between calls, Done
// after the last read). `container` does not change once the worker has it.
struct GuardedBrowser::Ahead {
    struct Reply {
        BrowseStatus status = BrowseStatus::Failed;
        std::vector<NetResource> records;
    };
    struct Answers {
        bool opened = false; // the open returned, with openStatus
        BrowseStatus openStatus = BrowseStatus::Failed;
        // Filled by the worker one reply at a time and popped from the front by Read.
        std::deque<Reply> replies; // read, not taken by the walk yet
    };

    Ahead(SearchWindow &window, const NetResource &record) : container(record), handoff(window) {}

    NetResource container;
    Handoff<Answers> handoff;
};

GuardedBrowser::GuardedBrowser(std::shared_ptr<WorkerPool> pool, SearchWindow &window,
                               std::shared_ptr<NetworkBrowser> inner, int deadlineMs,
                               std::shared_ptr<const std::atomic<bool>> cancel, int cancelGraceMs, int maxEmptyReplies)
    : m_pool(std::move(pool)), m_window(window), m_inner(std::move(inner)), m_deadlineMs(deadlineMs),
      m_cancel(std::move(cancel)), m_cancelGraceMs(cancelGraceMs), m_maxEmptyReplies(std::max(maxEmptyReplies, 1))
{
}

GuardedBrowser::~GuardedBrowser()
{
    // Read-aheads the walk never opened are given up; their workers see Start or Report fail and
    // close their own handle.
    for (const auto &ahead : m_readAhead)
        ahead->handoff.Abandon();
    // Read-ahead enumerations are given up, given-away handles belong to their late worker, and
    // only the rest are closed directly here.
    for (const auto &[handle, e] : m_open) {
        if (e.ahead)
            e.ahead->handoff.Abandon();
        else if (!e.givenAway && m_inner)
            CloseQuietly(*m_inner, e.inner);
    }
}

BrowseStatus GuardedBrowser::Abandoned() const
{
    // A given-up call is reported as Cancelled only while the cancel flag is set, otherwise as
    // TimedOut.
    return m_cancel && m_cancel->load() ? BrowseStatus::Cancelled : BrowseStatus::TimedOut;
}

bool GuardedBrowser::CanReadAhead() const
{
    // Several read-ahead workers use inner handles on different threads at the same time.
    return m_inner && m_inner->ConcurrentHandles();
}

void GuardedBrowser::ReadAhead(const NetResource &container)
{
    if (!CanReadAhead())
        return;
    auto ahead = std::make_shared<Ahead>(m_window, container);
    // The job holds its own shared_ptrs, so it can outlive this browser and its inner browser.
    auto job = [ahead, inner = m_inner, cancel = m_cancel, maxEmpty = m_maxEmptyReplies] {
        Handoff<Ahead::Answers> &handoff = ahead->handoff;
        // False when the read-ahead was given up before any worker ran it; then no call is made.
        if (!handoff.Start())
            return;
        EnumHandle handle = 0;
        BrowseStatus status = BrowseStatus::Failed;
        try {
            status = inner->Open(&ahead->container, handle, cancel.get());
        } catch (...) {
            status = BrowseStatus::Failed;
        }
        // A failed open is reported as the last answer, so the hand-off turns Done. A successful
        // one goes back to Queued for the first read.
        const bool opened = handoff.Report(
            [status](Ahead::Answers &a) {
                a.opened = true;
                a.openStatus = status;
            },
            status != BrowseStatus::Ok);
        if (status != BrowseStatus::Ok)
            return;
        // Read to the end as the walk would: until a status other than Ok, or the allowed run
        // of empty replies; a read-ahead given up meanwhile makes no more calls.
        int emptyReplies = 0;
        // The loop ends once the read-ahead has been given up, and the handle is still closed
        // below.
        while (opened && handoff.Start()) {
            Ahead::Reply reply;
            try {
                reply.status = inner->Read(handle, NetworkBrowser::RequestedCount, reply.records, cancel.get());
            } catch (...) {
                reply.status = BrowseStatus::Failed;
                reply.records.clear();
            }
            bool end = reply.status != BrowseStatus::Ok;
            if (!end)
                end = reply.records.empty() ? ++emptyReplies >= maxEmpty : (emptyReplies = 0, false);
            // The end reply is still delivered, so the walk reads it too. After it, or after a
            // failed Report, the worker closes the handle.
            if (!handoff.Report([&reply](Ahead::Answers &a) { a.replies.push_back(std::move(reply)); }, end) || end)
                break;
        }
        CloseQuietly(*inner, handle);
    };
    try {
        m_pool->Submit(std::move(job));
    } catch (...) {
        // Nothing is recorded, so Open finds no match for this record and opens it directly.
        return; // no worker: the walk opens it itself when it gets there
    }
    m_readAhead.push_back(std::move(ahead));
}

template<class Ready>
bool GuardedBrowser::AwaitAhead(Ahead &ahead, Ready ready)
{
    HandoffPatience patience;
    patience.deadlineMs = m_deadlineMs;
    patience.stop = m_cancel.get();
    patience.stopGraceMs = m_cancelGraceMs;
    return ahead.handoff.Await(ready, patience) == HandoffEnd::Ready;
}

BrowseStatus GuardedBrowser::Open(const NetResource *container, EnumHandle &handle, const std::atomic<bool> *)
{
    handle = 0;
    if (!m_inner)
        return BrowseStatus::Failed;

    if (container != nullptr) {
        // The match is taken out of the list, so a later Open of the same record opens it
        // directly.
        const auto it = std::find_if(m_readAhead.begin(), m_readAhead.end(), [&](const std::shared_ptr<Ahead> &a) {
            return SameRecord(a->container, *container);
        });
        if (it != m_readAhead.end()) {
            std::shared_ptr<Ahead> ahead = *it;
            m_readAhead.erase(it);
            // When the wait fails, Await has already given up the hand-off, and the worker closes
            // whatever it opened.
            if (!AwaitAhead(*ahead, [](const Ahead::Answers &a) { return a.opened; }))
                return Abandoned();
            const BrowseStatus status = ahead->handoff.Locked([](const Ahead::Answers &a) { return a.openStatus; });
            if (status != BrowseStatus::Ok)
                return status;
            handle = m_nextHandle++;
            // The inner handle stays 0; every read is served from the read-ahead's replies.
            m_open.emplace(handle, Enumeration{0, false, std::move(ahead)});
            return BrowseStatus::Ok;
        }
    }

    struct Opened {
        BrowseStatus status = BrowseStatus::Failed;
        EnumHandle handle = 0;
    };
    // Copied because the worker's call may outlive this Open and the caller's record.
    std::optional<NetResource> record;
    if (container != nullptr)
        record = *container;
    std::function<Opened()> call = [inner = m_inner, cancel = m_cancel, record] {
        Opened out;
        try {
            out.status = inner->Open(record ? &*record : nullptr, out.handle, cancel.get());
        } catch (...) {
            out.status = BrowseStatus::Failed;
        }
        return out;
    };
    // An open that comes back too late is closed again at once.
    std::function<void(Opened &)> late = [inner = m_inner](Opened &o) {
        if (o.status == BrowseStatus::Ok)
            CloseQuietly(*inner, o.handle);
    };
    const std::optional<Opened> opened = CallOnWorker<Opened>(*m_pool, m_window, m_deadlineMs, std::move(call),
                                                              std::move(late), m_cancel.get(), m_cancelGraceMs);
    // The late function closes the inner handle if that open succeeds afterwards.
    if (!opened)
        return Abandoned();
    if (opened->status != BrowseStatus::Ok)
        return opened->status;
    // These handles count up from 1 and exist only in m_open; 0 is what a failed Open leaves.
    handle = m_nextHandle++;
    m_open.emplace(handle, Enumeration{opened->handle, false, nullptr});
    return BrowseStatus::Ok;
}

BrowseStatus GuardedBrowser::Read(EnumHandle handle, int requestedCount, std::vector<NetResource> &records,
                                  const std::atomic<bool> *)
{
    records.clear();
    const auto it = m_open.find(handle);
    // A handle whose read was abandoned is never passed to the inner browser again.
    if (!m_inner || it == m_open.end() || it->second.givenAway)
        return BrowseStatus::Failed;
    Enumeration &e = it->second;

    if (e.ahead) {
        // Done (no more replies to come) counts as ready too.
        if (!AwaitAhead(*e.ahead, [](const Ahead::Answers &a) { return !a.replies.empty(); })) {
            // Marked so that later Reads fail at once; Close of a read-ahead only gives it up.
            e.givenAway = true;
            return Abandoned();
        }
        return e.ahead->handoff.Locked([&records](Ahead::Answers &a) {
            if (a.replies.empty())
                return BrowseStatus::Failed; // read past the end: not done by the walk
            Ahead::Reply reply = std::move(a.replies.front());
            a.replies.pop_front();
            records = std::move(reply.records);
            return reply.status;
        });
    }

    struct Reply {
        BrowseStatus status = BrowseStatus::Failed;
        std::vector<NetResource> records;
    };
    // The inner handle is captured by value so the worker does not touch m_open.
    std::function<Reply()> call = [inner = m_inner, cancel = m_cancel, h = e.inner, requestedCount] {
        Reply reply;
        try {
            reply.status = inner->Read(h, requestedCount, reply.records, cancel.get());
        } catch (...) {
            reply.status = BrowseStatus::Failed;
            reply.records.clear();
        }
        return reply;
    };
    // The read came back after the run gave up on it: the handle is this worker's to close.
    std::function<void(Reply &)> late = [inner = m_inner, h = e.inner](Reply &) { CloseQuietly(*inner, h); };
    std::optional<Reply> reply = CallOnWorker<Reply>(*m_pool, m_window, m_deadlineMs, std::move(call), std::move(late),
                                                     m_cancel.get(), m_cancelGraceMs);
    if (!reply) {
        // From now on only the late function closes this inner handle.
        e.givenAway = true;
        return Abandoned();
    }
    records = std::move(reply->records);
    return reply->status;
}

void GuardedBrowser::Close(EnumHandle handle)
{
    const auto it = m_open.find(handle);
    if (it == m_open.end())
        return;
    // Erased before closing, so a second Close of the same handle returns at once.
    const Enumeration e = std::move(it->second);
    m_open.erase(it);
    if (e.ahead) {
        // Its worker closes what it opened: at once when it is still reading, else it has.
        e.ahead->handoff.Abandon();
        return;
    }
    // A given-away handle is left for the worker whose read came back late.
    if (!e.givenAway && m_inner)
        CloseQuietly(*m_inner, e.inner);
}

} // namespace kestrane
