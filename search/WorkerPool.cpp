/*
 * Runs submitted jobs on detached threads that the pool starts on demand, up to maxThreads. Submit
 * either wakes an idle thread or starts a new one; a thread with no job waits up to idleLife and
 * then exits. All counters (threads, waiting, running and their peaks) and the job queue share one
 * mutex. WaitIdle relies on the signal a worker gives when the last running job ends and the queue
 * is empty.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <thread>

namespace kestrane {

std::shared_ptr<WorkerPool> WorkerPool::Create(WorkerPoolLimits limits)
{
    return std::make_shared<WorkerPool>(Token{}, limits);
}

namespace {

// A maxThreads of 0 or -3 becomes 1, so Submit can always start a first thread.
WorkerPoolLimits Sane(WorkerPoolLimits limits)
{
    limits.maxThreads = std::max(limits.maxThreads, 1);
    return limits;
}

} // namespace

WorkerPool::WorkerPool(Token, WorkerPoolLimits limits) : m_limits(Sane(limits)) {}

void WorkerPool::Submit(std::function<void()> job)
{
    std::unique_lock lock(m_mutex);
    m_jobs.push_back(std::move(job));
    // Each queued job already has an idle thread: with 2 waiting and 2 queued, one is woken and no
    // thread is started.
    if (m_jobs.size() <= size_t(m_waiting)) {
        m_jobArrived.notify_one();
        return;
    }
    if (m_threads >= m_limits.maxThreads)
        return; // at the cap: the job waits for the next free thread
    try {
        // The thread holds the pool: it may outlive every other owner.
        std::thread([self = shared_from_this()] { self->Work(); }).detach();
    } catch (...) {
        // When other threads exist, the job stays queued for them; with none, it is removed and
        // the error goes to the caller, so no job sits in a queue no thread will ever serve.
        if (m_threads > 0)
            return; // the threads there are will take it
        m_jobs.pop_back();
        throw;
    }
    ++m_threads;
    m_peakThreads = std::max(m_peakThreads, m_threads);
}

void WorkerPool::Work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_jobs.empty()) {
            ++m_waiting;
            const bool got = m_jobArrived.wait_for(lock, m_limits.idleLife, [this] { return !m_jobs.empty(); });
            --m_waiting;
            // The wait ran out after idleLife with no job: the thread counts itself out under the
            // lock and ends.
            if (!got) {
                --m_threads;
                return;
            }
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_running;
        m_peakRunning = std::max(m_peakRunning, m_running);
        lock.unlock();
        try {
            job();
        } catch (...) {
        }
        job = nullptr; // release what the job holds before counting it done
        lock.lock();
        --m_running;
        // This wakes WaitIdle only when the pool has nothing running and nothing queued.
        if (m_running == 0 && m_jobs.empty())
            m_allIdle.notify_all();
    }
}

int WorkerPool::Busy() const
{
    std::lock_guard lock(m_mutex);
    return m_running + int(m_jobs.size());
}

bool WorkerPool::WaitIdle(int maxMs) const
{
    std::unique_lock lock(m_mutex);
    // A negative maxMs counts as 0, so WaitIdle only checks the idle state once.
    return m_allIdle.wait_for(lock, std::chrono::milliseconds(std::max(maxMs, 0)),
                              [this] { return m_running == 0 && m_jobs.empty(); });
}

int WorkerPool::Threads() const
{
    std::lock_guard lock(m_mutex);
    return m_threads;
}

int WorkerPool::PeakThreads() const
{
    std::lock_guard lock(m_mutex);
    return m_peakThreads;
}

int WorkerPool::PeakRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_peakRunning;
}

} // namespace kestrane
