/*
 * Runs submitted jobs on detached threads split into two lanes, ordinary and nested, each with its
 * own queue, thread cap and counters, all under one mutex. Every submit path queues through
 * Enqueue, which wakes a waiting thread of that lane or starts a new one below the cap. Each
 * thread loops in Work, taking jobs first in, first out, and ends after idleLife with none.
 * Finishing a job wakes WaitIdle once both lanes are empty and quiet. Threads keep the pool alive
 * through shared_from_this, which is why construction goes through Create.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <thread>

namespace kestrane {

std::shared_ptr<WorkerPool> WorkerPool::Create(WorkerPoolLimits limits)
{
    // Token is private, so only Create can build a pool, and every pool is owned by a shared_ptr.
    return std::make_shared<WorkerPool>(Token{}, limits);
}

namespace {

WorkerPoolLimits Sane(WorkerPoolLimits limits)
{
    // Zero or negative caps become 1, so each lane can always start a thread.
    limits.maxThreads = std::max(limits.maxThreads, 1);
    limits.nestedThreads = std::max(limits.nestedThreads, 1);
    return limits;
}

} // namespace

WorkerPool::WorkerPool(Token, WorkerPoolLimits limits)
    : m_limits(Sane(limits)), m_jobs(m_limits.maxThreads), m_nested(m_limits.nestedThreads)
{
}

void WorkerPool::Enqueue(Lane &lane, std::function<void()> job)
{
    lane.jobs.push_back(std::move(job));
    // Queue length is checked against waiting threads: with 2 waiting and this job making 2
    // queued, a wake-up suffices, while a third queued job needs a new thread.
    if (lane.jobs.size() <= size_t(lane.waiting)) {
        lane.jobArrived.notify_one();
        return;
    }
    if (lane.threads >= lane.maxThreads)
        return; // at the cap: the job waits for the next free thread
    try {
        // The thread holds the pool: it may outlive every other owner.
        std::thread([self = shared_from_this(), &lane] { self->Work(lane); }).detach();
    } catch (...) {
        // When a thread cannot be started but the lane has threads, the job stays queued; with
        // none, it is removed and the exception reaches the caller.
        if (lane.threads > 0)
            return; // the threads there are will take it
        lane.jobs.pop_back();
        throw;
    }
    ++lane.threads;
    m_peakThreads = std::max(m_peakThreads, m_jobs.threads + m_nested.threads);
}

void WorkerPool::Submit(std::function<void()> job)
{
    std::lock_guard lock(m_mutex);
    Enqueue(m_jobs, std::move(job));
}

void WorkerPool::SubmitNested(std::function<void()> job)
{
    std::lock_guard lock(m_mutex);
    Enqueue(m_nested, std::move(job));
}

bool WorkerPool::TrySubmitNested(std::function<void()> job)
{
    std::lock_guard lock(m_mutex);
    // Running plus queued must be below the cap, so a true result means the job has a free or new
    // thread now.
    if (m_nested.running + int(m_nested.jobs.size()) >= m_nested.maxThreads)
        return false;
    try {
        Enqueue(m_nested, std::move(job));
    } catch (...) {
        return false;
    }
    return true;
}

void WorkerPool::Work(Lane &lane)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (lane.jobs.empty()) {
            ++lane.waiting;
            // False only on timeout with the queue still empty; the thread then leaves the lane.
            const bool got = lane.jobArrived.wait_for(lock, m_limits.idleLife, [&lane] { return !lane.jobs.empty(); });
            --lane.waiting;
            if (!got) {
                --lane.threads;
                return;
            }
        }
        std::function<void()> job = std::move(lane.jobs.front());
        lane.jobs.pop_front();
        ++lane.running;
        lane.peakRunning = std::max(lane.peakRunning, lane.running);
        lock.unlock();
        try {
            job();
        } catch (...) {
        }
        // Without this, WaitIdle could report idle while the job's captured objects still lived.
        job = nullptr; // release what the job holds before counting it done
        lock.lock();
        --lane.running;
        if (IdleLocked())
            m_allIdle.notify_all();
    }
}

bool WorkerPool::IdleLocked() const
{
    return m_jobs.running == 0 && m_jobs.jobs.empty() && m_nested.running == 0 && m_nested.jobs.empty();
}

int WorkerPool::Busy() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.running + int(m_jobs.jobs.size()) + m_nested.running + int(m_nested.jobs.size());
}

bool WorkerPool::WaitIdle(int maxMs) const
{
    std::unique_lock lock(m_mutex);
    // A negative maxMs becomes 0, a single check without waiting.
    return m_allIdle.wait_for(lock, std::chrono::milliseconds(std::max(maxMs, 0)), [this] { return IdleLocked(); });
}

int WorkerPool::Threads() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.threads + m_nested.threads;
}

int WorkerPool::PeakThreads() const
{
    std::lock_guard lock(m_mutex);
    return m_peakThreads;
}

int WorkerPool::PeakRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.peakRunning;
}

int WorkerPool::PeakNestedRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_nested.peakRunning;
}

} // namespace kestrane
