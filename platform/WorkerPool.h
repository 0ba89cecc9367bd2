#pragma once
// The worker threads that make the program's blocking platform calls: the search runs' name
// lookups, browse opens and reads, and the system resolver's calls that a LAN lookup makes
// beside its LAN queries (LanResolver.h), while the window's thread goes on processing events.
//
// One pool serves the whole program; its owner creates it and hands it to every engine and to
// the resolver. It is shared: a job holds what it needs, and the pool's threads hold the pool,
// so an abandoned call that returns after its run, its engine and its window are gone still
// finds the pool.
//
// Two kinds of jobs, each with threads of its own, started on demand and ended after
// `idleLife` without work:
// - Jobs (Submit): up to `maxThreads` threads. At the cap a new job waits in the queue, first
//   in first out, until a thread is free.
// - Nested jobs (SubmitNested, TrySubmitNested): calls that a job of the pool starts and may
//   wait for, up to `nestedThreads` threads. They never queue behind ordinary jobs, so a job
//   that waits for its nested call cannot wait for itself.
// The pool never holds more than maxThreads + nestedThreads threads (Cap()).
//
// A call that its run gave up on (past its deadline, or after Cancel) still holds its thread
// until it returns: with every thread of its kind held by such calls, queued jobs of that kind
// wait for as long as those calls take. The deadlines of the search runs count from the moment
// a call starts on a thread, so time spent in the queue is never charged to a call.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kestrane {

struct WorkerPoolLimits {
    int maxThreads = 128; // for ordinary jobs
    std::chrono::milliseconds idleLife{20000};
    int nestedThreads = 32; // for nested jobs, beside maxThreads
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
    // The same for a nested job: it starts at once while fewer than `nestedThreads` nested jobs
    // run or wait, otherwise after those queued before it. Throws only when no nested thread
    // can be started and none is alive.
    void SubmitNested(std::function<void()> job);
    // Runs a nested job only when a nested thread is free for it now (no nested job waits and
    // fewer than `nestedThreads` run); false otherwise, and when no thread can be started.
    bool TrySubmitNested(std::function<void()> job);

    // Jobs of both kinds running or waiting in the queue (an abandoned call counts until it
    // returns).
    int Busy() const;
    // Waits until no job of either kind runs or waits, at most `maxMs`; true when the pool is idle.
    bool WaitIdle(int maxMs) const;
    int Threads() const;     // threads alive now, of both kinds
    int PeakThreads() const; // most threads alive at one time, of both kinds
    int PeakRunning() const; // most ordinary jobs running at one time
    int PeakNestedRunning() const;
    const WorkerPoolLimits &Limits() const { return m_limits; }
    int Cap() const { return m_limits.maxThreads + m_limits.nestedThreads; }

private:
    // One kind of job: its queue and its threads.
    struct Lane {
        explicit Lane(int cap) : maxThreads(cap) {}
        const int maxThreads;
        std::condition_variable jobArrived;
        std::deque<std::function<void()>> jobs;
        int threads = 0;
        int waiting = 0; // threads waiting for a job
        int running = 0; // threads running a job
        int peakRunning = 0;
    };

    // With the mutex held: queues `job` on `lane` and wakes or starts a thread for it.
    void Enqueue(Lane &lane, std::function<void()> job);
    void Work(Lane &lane);
    bool IdleLocked() const;

    const WorkerPoolLimits m_limits;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_allIdle;
    Lane m_jobs;
    Lane m_nested;
    int m_peakThreads = 0;
};

} // namespace kestrane
