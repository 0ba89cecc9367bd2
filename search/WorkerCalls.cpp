#include "WorkerCalls.h"

#include <condition_variable>
#include <deque>
#include <thread>

namespace kestrane {

namespace {

// The pool lives for the whole process and is never destroyed, so that workers still waiting
// or running when the program ends never see it torn down.
struct WorkerPool {
    std::mutex mutex;
    std::condition_variable jobArrived;
    std::condition_variable allIdle;
    std::deque<std::function<void()>> jobs;
    int waiting = 0;   // threads waiting for a job
    int busy = 0;      // threads running a job
    static constexpr auto IdleLife = std::chrono::seconds(20);

    void Work()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (jobs.empty()) {
                ++waiting;
                const bool got = jobArrived.wait_for(lock, IdleLife, [this] { return !jobs.empty(); });
                --waiting;
                if (!got)
                    return;
            }
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            ++busy;
            lock.unlock();
            try {
                job();
            } catch (...) {
            }
            job = nullptr;   // release what the job holds before counting it done
            lock.lock();
            --busy;
            if (busy == 0)
                allIdle.notify_all();
        }
    }
};

WorkerPool &Pool()
{
    static WorkerPool *pool = new WorkerPool;
    return *pool;
}

} // namespace

void SubmitToWorker(std::function<void()> job)
{
    WorkerPool &pool = Pool();
    std::unique_lock lock(pool.mutex);
    pool.jobs.push_back(std::move(job));
    if (qsizetype(pool.jobs.size()) <= pool.waiting) {
        pool.jobArrived.notify_one();
        return;
    }
    try {
        std::thread([&pool] { pool.Work(); }).detach();
    } catch (...) {
        pool.jobs.pop_back();
        throw;
    }
}

int RunningSearchWorkers()
{
    WorkerPool &pool = Pool();
    std::lock_guard lock(pool.mutex);
    return pool.busy + int(pool.jobs.size());
}

bool WaitForSearchWorkers(int maxMs)
{
    WorkerPool &pool = Pool();
    std::unique_lock lock(pool.mutex);
    return pool.allIdle.wait_for(lock, std::chrono::milliseconds(std::max(maxMs, 0)),
                                 [&pool] { return pool.busy == 0 && pool.jobs.empty(); });
}

// ---- GuardedResolver

GuardedResolver::GuardedResolver(SearchWindow &window, std::shared_ptr<Resolver> inner, int deadlineMs)
    : m_window(window), m_inner(std::move(inner)), m_deadlineMs(deadlineMs)
{
}

QString GuardedResolver::GetIPFromHostName(const QString &hostName)
{
    if (!m_inner)
        return {};
    std::function<QString()> call = [inner = m_inner, hostName] { return inner->GetIPFromHostName(hostName); };
    return CallOnWorker<QString>(m_window, m_deadlineMs, std::move(call)).value_or(QString());
}

QString GuardedResolver::GetHostNameFromIP(const QString &ipAddress)
{
    if (!m_inner)
        return {};
    std::function<QString()> call = [inner = m_inner, ipAddress] { return inner->GetHostNameFromIP(ipAddress); };
    return CallOnWorker<QString>(m_window, m_deadlineMs, std::move(call)).value_or(QString());
}

// ---- GuardedBrowser

GuardedBrowser::GuardedBrowser(SearchWindow &window, std::shared_ptr<NetworkBrowser> inner, int deadlineMs,
                               std::shared_ptr<const std::atomic<bool>> cancel, int cancelGraceMs)
    : m_window(window),
      m_inner(std::move(inner)),
      m_deadlineMs(deadlineMs),
      m_cancel(std::move(cancel)),
      m_cancelGraceMs(cancelGraceMs)
{
}

BrowseStatus GuardedBrowser::Abandoned() const
{
    return m_cancel && m_cancel->load() ? BrowseStatus::Cancelled : BrowseStatus::TimedOut;
}

BrowseStatus GuardedBrowser::Open(const NetResource *container, EnumHandle &handle, const std::atomic<bool> *)
{
    handle = 0;
    if (!m_inner)
        return BrowseStatus::Failed;
    struct Opened {
        BrowseStatus status = BrowseStatus::Failed;
        EnumHandle handle = 0;
    };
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
            inner->Close(o.handle);
    };
    const std::optional<Opened> opened = CallOnWorker<Opened>(m_window, m_deadlineMs, std::move(call),
                                                              std::move(late), m_cancel.get(), m_cancelGraceMs);
    if (!opened)
        return Abandoned();
    if (opened->status == BrowseStatus::Ok)
        handle = opened->handle;
    return opened->status;
}

BrowseStatus GuardedBrowser::Read(EnumHandle handle, int requestedCount, std::vector<NetResource> &records,
                                  const std::atomic<bool> *)
{
    records.clear();
    if (!m_inner || m_givenAway.count(handle) != 0)
        return BrowseStatus::Failed;
    struct Reply {
        BrowseStatus status = BrowseStatus::Failed;
        std::vector<NetResource> records;
    };
    std::function<Reply()> call = [inner = m_inner, cancel = m_cancel, handle, requestedCount] {
        Reply reply;
        try {
            reply.status = inner->Read(handle, requestedCount, reply.records, cancel.get());
        } catch (...) {
            reply.status = BrowseStatus::Failed;
            reply.records.clear();
        }
        return reply;
    };
    // The read came back after the run gave up on it: the handle is this worker's to close.
    std::function<void(Reply &)> late = [inner = m_inner, handle](Reply &) { inner->Close(handle); };
    std::optional<Reply> reply = CallOnWorker<Reply>(m_window, m_deadlineMs, std::move(call), std::move(late),
                                                     m_cancel.get(), m_cancelGraceMs);
    if (!reply) {
        m_givenAway.insert(handle);
        return Abandoned();
    }
    records = std::move(reply->records);
    return reply->status;
}

void GuardedBrowser::Close(EnumHandle handle)
{
    if (m_givenAway.erase(handle) != 0 || !m_inner)
        return;
    try {
        m_inner->Close(handle);
    } catch (...) {
    }
}

} // namespace kestrane
