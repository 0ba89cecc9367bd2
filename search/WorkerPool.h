#pragma once
// The worker threads that make the blocking platform calls of search runs (name lookups,
// browse opens and reads) while the window's thread goes on processing events.
//
// One pool serves the whole program; its owner creates it and hands it to every engine. It is
// shared: a job holds what it needs, and the pool's threads hold the pool, so an abandoned
// call that returns after its run, its engine and its window are gone still finds the pool.
//
// Threads are started on demand up to `maxThreads` and end after `idleLife` without work.
// At the cap a new job waits in the queue, first in first out, until a thread is free. A call
// that its run gave up on (past its deadline, or after Cancel) still holds its thread until it
// returns: with every thread held by such calls, queued jobs wait for as long as those calls
// take. The deadlines of the search runs count from the moment a call starts on a thread, so
// time spent in the queue is never charged to a call.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kestrane {

struct WorkerPoolLimits {
    int maxThreads = 128;
    std::chrono::milliseconds idleLife{20000};
};

class WorkerPool : public std::enable_shared_from_this<WorkerPool> {
    struct Token {};

public:
    static std::shared_ptr<WorkerPool> Create(WorkerPoolLimits limits = {});
    WorkerPool(Token, WorkerPoolLimits limits);
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Runs `job` on a thread of the pool; any thread may submit. An exception from `job` is
    // swallowed. Throws only when no thread can be started at all.
    void Submit(std::function<void()> job);

    // Jobs running or waiting in the queue (an abandoned call counts until it returns).
    int Busy() const;
    // Waits until no job runs or waits, at most `maxMs`; true when the pool is idle.
    bool WaitIdle(int maxMs) const;
    int Threads() const;     // threads alive now
    int PeakThreads() const; // most threads alive at one time
    int PeakRunning() const; // most jobs running at one time
    const WorkerPoolLimits &Limits() const { return m_limits; }

private:
    void Work();

    const WorkerPoolLimits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_jobArrived;
    mutable std::condition_variable m_allIdle;
    std::deque<std::function<void()>> m_jobs;
    int m_threads = 0;
    int m_waiting = 0; // threads waiting for a job
    int m_running = 0; // threads running a job
    int m_peakThreads = 0;
    int m_peakRunning = 0;
};

} // namespace kestrane
