/*
 * Runs the resolver's and the network browser's platform calls on the worker pool, each within a
 * deadline, while the window thread keeps processing events. GuardedResolver sends each lookup
 * through CallOnWorker and turns a missing resolver or a missed deadline into an empty answer.
 * GuardedBrowser gives out its own enumeration handles. Each one maps either to an inner handle or
 * to a container that a worker job is already opening and reading ahead. Worker jobs and the
 * window thread share read-ahead state under AheadShared's mutex, and a worker that still holds an
 * inner handle when the walk gives up on it closes that handle itself.
 */
#include "WorkerCalls.h"

#include <utility>

namespace kestrane {

namespace {

using Clock = std::chrono::steady_clock;

bool SameRecord(const NetResource &a, const NetResource &b)
{
    // The key for matching a container that Open is given against one passed to ReadAhead; all
    // five fields must be equal.
    return a.level == b.level && a.remoteName == b.remoteName && a.provider == b.provider && a.opaque == b.opaque
           && a.comment == b.comment;
}

void CloseQuietly(NetworkBrowser &browser, EnumHandle handle)
{
    // Close errors are swallowed here: this runs in the destructor, in Close and on workers after
    // a run gave up, where there is no caller to report them to.
    try {
        browser.Close(handle);
    } catch (...) {
    }
}

int WaitFor(Clock::duration left)
{
    // Rounds up by a millisecond and clamps to 1..WaitSliceMs, so a wait never ends just before
    // the deadline or grace it serves. For example, 2.4 ms left casts to 2 and waits 3, and a
    // negative remainder waits 1.
    return int(std::clamp<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1, 1,
                                     WaitSliceMs));
}

} // namespace

// ---- GuardedResolver

GuardedResolver::GuardedResolver(std::shared_ptr<WorkerPool> pool, SearchWindow &window,
                                 std::shared_ptr<Resolver> inner, int deadlineMs)
    : m_pool(std::move(pool)), m_window(window), m_inner(std::move(inner)), m_deadlineMs(deadlineMs)
{
}

QString GuardedResolver::GetIPFromHostName(const QString &hostName)
{
    if (!m_inner)
        return {};
    // The lambda holds its own shared_ptr to the resolver and its own copy of the name, so a call
    // that outlives its deadline can still finish on the worker after this method has returned
    // empty.
    std::function<QString()> call = [inner = m_inner, hostName] { return inner->GetIPFromHostName(hostName); };
    return CallOnWorker<QString>(*m_pool, m_window, m_deadlineMs, std::move(call)).value_or(QString());
}

QString GuardedResolver::GetHostNameFromIP(const QString &ipAddress)
{
    if (!m_inner)
        return {};
    std::function<QString()> call = [inner = m_inner, ipAddress] { return inner->GetHostNameFromIP(ipAddress); };
    return CallOnWorker<QString>(*m_pool, m_window, m_deadlineMs, std::move(call)).value_or(QString());
}

// ---- GuardedBrowser

// One container read ahead. The walk's side and the worker's share it under
// AheadShared::mutex; `container` does not change once the worker has it.
struct GuardedBrowser::Ahead {
    struct Reply {
        BrowseStatus status = BrowseStatus::Failed;
        std::vector<NetResource> records;
    };

    NetResource container;
    bool inCall = false;               // a call runs on the worker, started at callStarted
    Clock::time_point callStarted;
    bool opened = false;               // the open returned, with openStatus
    BrowseStatus openStatus = BrowseStatus::Failed;
    std::deque<Reply> replies;         // read, not taken by the walk yet
    bool finished = false;             // the worker makes no more calls but the close
    bool abandoned = false;            // the walk gave up on it: the worker stops and closes
};

struct GuardedBrowser::AheadShared {
    std::mutex mutex;
    SearchWindow *window = nullptr;    // null once the walk is over
    const Ahead *awaited = nullptr;    // what the walk waits for; news of it wakes the window

    // With the mutex held.
    void Notify(const Ahead &ahead) const
    {
        // Only news of the container the walk is waiting on wakes the window. With the window
        // pointer null, a worker that finishes after the browser is gone never touches the window.
        if (window != nullptr && awaited == &ahead)
            window->WakeUp();
    }
};

GuardedBrowser::GuardedBrowser(std::shared_ptr<WorkerPool> pool, SearchWindow &window,
                               std::shared_ptr<NetworkBrowser> inner, int deadlineMs,
                               std::shared_ptr<const std::atomic<bool>> cancel, int cancelGraceMs,
                               int maxEmptyReplies)
    : m_pool(std::move(pool)),
      m_window(window),
      m_inner(std::move(inner)),
      m_deadlineMs(deadlineMs),
      m_cancel(std::move(cancel)),
      m_cancelGraceMs(cancelGraceMs),
      m_maxEmptyReplies(std::max(maxEmptyReplies, 1)),
      m_shared(std::make_shared<AheadShared>())
{
    m_shared->window = &window;
}

GuardedBrowser::~GuardedBrowser()
{
    {
        // The window pointer is cleared and every read-ahead is marked abandoned under the lock,
        // so each worker job sees this the next time it takes the mutex, then closes its own
        // handle and stops.
        std::lock_guard lock(m_shared->mutex);
        m_shared->window = nullptr;
        m_shared->awaited = nullptr;
        for (const auto &ahead : m_readAhead)
            ahead->abandoned = true;
        for (const auto &[handle, e] : m_open) {
            if (e.ahead)
                e.ahead->abandoned = true;
        }
    }
    // Inner handles are closed outside the lock. Read-ahead handles belong to their workers, and
    // given-away handles belong to the late callback of the call that was given up.
    for (const auto &[handle, e] : m_open) {
        if (!e.ahead && !e.givenAway && m_inner)
            CloseQuietly(*m_inner, e.inner);
    }
}

BrowseStatus GuardedBrowser::Abandoned() const
{
    // The same status for every way the walk gives up: Cancelled once the flag is set, TimedOut
    // otherwise.
    return m_cancel && m_cancel->load() ? BrowseStatus::Cancelled : BrowseStatus::TimedOut;
}

bool GuardedBrowser::CanReadAhead() const
{
    // The job reads its own handle on a worker while the walk uses others, so read-ahead is
    // allowed only if the browser says its handles may be used from several threads at once.
    return m_inner && m_inner->ConcurrentHandles();
}

void GuardedBrowser::ReadAhead(const NetResource &container)
{
    if (!CanReadAhead())
        return;
    auto ahead = std::make_shared<Ahead>();
    ahead->container = container;
    // Everything the job uses is captured by shared_ptr or value, so the job can outlive this
    // GuardedBrowser.
    auto job = [shared = m_shared, ahead, inner = m_inner, cancel = m_cancel, maxEmpty = m_maxEmptyReplies] {
        EnumHandle handle = 0;
        {
            std::lock_guard lock(shared->mutex);
            // Given up before the job even started: it makes no open at all.
            if (ahead->abandoned) {
                ahead->finished = true;
                return;
            }
            ahead->inCall = true;
            // AwaitAhead counts the deadline from this moment, so time spent queued in the pool is
            // not counted.
            ahead->callStarted = Clock::now();
        }
        BrowseStatus status = BrowseStatus::Failed;
        try {
            status = inner->Open(&ahead->container, handle, cancel.get());
        } catch (...) {
            status = BrowseStatus::Failed;
        }
        {
            std::unique_lock lock(shared->mutex);
            ahead->inCall = false;
            // Nobody else knows this handle, so the worker closes it if the open succeeded.
            if (ahead->abandoned) {
                ahead->finished = true;
                lock.unlock();
                if (status == BrowseStatus::Ok)
                    CloseQuietly(*inner, handle);
                return;
            }
            ahead->opened = true;
            ahead->openStatus = status;
            ahead->finished = status != BrowseStatus::Ok;
            shared->Notify(*ahead);
            if (status != BrowseStatus::Ok)
                return;
        }
        // Read to the end as the walk would: until a status other than Ok, or the allowed
        // run of empty replies.
        int emptyReplies = 0;
        // Between calls the job takes the mutex again, so a walk that gives up takes effect at the
        // next call.
        for (;;) {
            {
                std::lock_guard lock(shared->mutex);
                if (ahead->abandoned) {
                    ahead->finished = true;
                    break;
                }
                ahead->inCall = true;
                ahead->callStarted = Clock::now();
            }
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
            std::lock_guard lock(shared->mutex);
            ahead->inCall = false;
            if (ahead->abandoned) {
                ahead->finished = true;
                break;
            }
            // The ending reply is queued too, so the walk receives the same final status and
            // records as if it had read them itself.
            ahead->replies.push_back(std::move(reply));
            ahead->finished = end;
            shared->Notify(*ahead);
            if (end)
                break;
        }
        CloseQuietly(*inner, handle);
    };
    try {
        m_pool->Submit(std::move(job));
    } catch (...) {
        return;   // no worker: the walk opens it itself when it gets there
    }
    // The container is recorded only once a worker has the job; otherwise Open finds no match and
    // opens it directly.
    m_readAhead.push_back(std::move(ahead));
}

template<class Ready>
bool GuardedBrowser::AwaitAhead(Ahead &ahead, Ready ready)
{
    // The Cancel grace counts from the first pass that sees the flag, not from the Cancel itself.
    std::optional<Clock::time_point> stopSeen;
    for (;;) {
        int waitMs = WaitSliceMs;
        {
            std::lock_guard lock(m_shared->mutex);
            if (ready(std::as_const(ahead))) {
                m_shared->awaited = nullptr;
                return true;
            }
            const auto now = Clock::now();
            if (m_cancel && m_cancel->load() && !stopSeen)
                stopSeen = now;
            // The deadline applies only while a call is in flight. A job that is still queued, or
            // is between calls, is waited on in slices without a deadline.
            const auto deadline = ahead.callStarted + std::chrono::milliseconds(m_deadlineMs);
            const bool pastDeadline = ahead.inCall && now >= deadline;
            // Without a stop, graceEnd is only a placeholder; it is read only when stopSeen is
            // set.
            const auto graceEnd = stopSeen ? *stopSeen + std::chrono::milliseconds(m_cancelGraceMs) : now;
            if (pastDeadline || (stopSeen && now >= graceEnd)) {
                ahead.abandoned = true;
                m_shared->awaited = nullptr;
                return false;
            }
            if (ahead.inCall)
                waitMs = WaitFor(deadline - now);
            if (stopSeen)
                waitMs = std::min(waitMs, WaitFor(graceEnd - now));
            // Setting awaited lets the worker's Notify wake the WaitForEvents below. Every return
            // clears it.
            m_shared->awaited = &ahead;
        }
        m_window.WaitForEvents(waitMs);
    }
}

BrowseStatus GuardedBrowser::Open(const NetResource *container, EnumHandle &handle, const std::atomic<bool> *)
{
    handle = 0;
    if (!m_inner)
        return BrowseStatus::Failed;

    if (container != nullptr) {
        // Once matched, the entry leaves m_readAhead, so a second Open of the same container opens
        // it directly.
        const auto it = std::find_if(m_readAhead.begin(), m_readAhead.end(),
                                     [&](const std::shared_ptr<Ahead> &a) { return SameRecord(a->container, *container); });
        if (it != m_readAhead.end()) {
            std::shared_ptr<Ahead> ahead = *it;
            m_readAhead.erase(it);
            // On failure AwaitAhead has marked it abandoned, and its worker closes whatever it
            // opened.
            if (!AwaitAhead(*ahead, [](const Ahead &a) { return a.opened; }))
                return Abandoned();
            BrowseStatus status;
            {
                std::lock_guard lock(m_shared->mutex);
                status = ahead->openStatus;
            }
            if (status != BrowseStatus::Ok)
                return status;
            // The inner handle stays 0 here because the worker owns the real one. Read and Close
            // reach it through `ahead`.
            handle = m_nextHandle++;
            m_open.emplace(handle, Enumeration{0, false, std::move(ahead)});
            return BrowseStatus::Ok;
        }
    }

    struct Opened {
        BrowseStatus status = BrowseStatus::Failed;
        EnumHandle handle = 0;
    };
    // The record is copied into the lambda so the worker never reads through the caller's pointer
    // after an abandoned call returns.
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
    if (!opened)
        return Abandoned();
    if (opened->status != BrowseStatus::Ok)
        return opened->status;
    handle = m_nextHandle++;
    // Guarded handles come from m_nextHandle and are never the inner handle itself.
    m_open.emplace(handle, Enumeration{opened->handle, false, nullptr});
    return BrowseStatus::Ok;
}

BrowseStatus GuardedBrowser::Read(EnumHandle handle, int requestedCount, std::vector<NetResource> &records,
                                  const std::atomic<bool> *)
{
    records.clear();
    const auto it = m_open.find(handle);
    // A given-away handle belongs to a late callback, so it is never read again.
    if (!m_inner || it == m_open.end() || it->second.givenAway)
        return BrowseStatus::Failed;
    Enumeration &e = it->second;

    if (e.ahead) {
        // Ready once a reply is queued or the worker has finished.
        if (!AwaitAhead(*e.ahead, [](const Ahead &a) { return !a.replies.empty() || a.finished; })) {
            e.givenAway = true;
            return Abandoned();
        }
        std::lock_guard lock(m_shared->mutex);
        // The worker finished and every reply has been taken.
        if (e.ahead->replies.empty())
            return BrowseStatus::Failed;   // read past the end: not done by the walk
        Ahead::Reply reply = std::move(e.ahead->replies.front());
        e.ahead->replies.pop_front();
        records = std::move(reply.records);
        return reply.status;
    }

    struct Reply {
        BrowseStatus status = BrowseStatus::Failed;
        std::vector<NetResource> records;
    };
    // The inner handle is captured by value, so the late callback and the call need nothing from
    // `e` after this returns.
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
    std::optional<Reply> reply = CallOnWorker<Reply>(*m_pool, m_window, m_deadlineMs, std::move(call),
                                                     std::move(late), m_cancel.get(), m_cancelGraceMs);
    if (!reply) {
        // From now on the late callback closes the inner handle; Close and the destructor skip it.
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
    // The entry is moved out before it is erased, so `e` is valid below.
    const Enumeration e = std::move(it->second);
    m_open.erase(it);
    if (e.ahead) {
        // Its worker closes what it opened: at once when it is still reading, else it has.
        std::lock_guard lock(m_shared->mutex);
        // The worker sees this at its next lock and closes its handle, or it already closed the
        // handle when it finished.
        e.ahead->abandoned = true;
        return;
    }
    if (!e.givenAway && m_inner)
        CloseQuietly(*m_inner, e.inner);
}

} // namespace kestrane
