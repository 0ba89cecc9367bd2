#pragma once
// Blocking platform calls of a search run, made on the worker pool while the window's thread
// goes on processing events.
//
// The run hands a call to the pool and then waits in SearchWindow::WaitForEvents until the
// worker reports back through SearchWindow::WakeUp or the call's deadline passes. A call's
// deadline counts from the moment it starts on a worker; time spent waiting in the pool's queue
// is not charged to it (see WorkerPool.h for what happens at the pool's cap). The worker
// reaches the window only through a small shared state (a mutex and the window pointer) that
// the waiting side clears before it returns, so a worker that finishes late touches nothing of
// the run. A call past its deadline is abandoned: its worker finishes on its own, keeping the
// resolver or browser alive through its own shared_ptr, and then hands its late result to a
// clean-up function (a browse handle it opened or read is closed there).
#include "SearchWindow.h"
#include "WorkerPool.h"

#include "platform/NetworkBrowser.h"
#include "platform/Resolver.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace kestrane {

// How long a waiting side may wait in one WaitForEvents before it looks at the clock again.
constexpr int WaitSliceMs = 100;
// How often a waiting side looks for the answer before it first waits for events.
constexpr int SpinChecks = 20;

// Calls `call` on a worker of `pool`. Returns its result, or nullopt when the call ran past its
// deadline or `stop` turned true and stayed so for `stopGraceMs` before the call returned.
// `late` then receives the result once the call returns (on the worker); a call abandoned
// before it started is never made. A call that raises gives nullopt.
template<class R>
std::optional<R> CallOnWorker(WorkerPool &pool, SearchWindow &window, int deadlineMs, std::function<R()> call,
                              std::function<void(R &)> late = {}, const std::atomic<bool> *stop = nullptr,
                              int stopGraceMs = 0)
{
    using Clock = std::chrono::steady_clock;
    struct State {
        std::mutex mutex;
        SearchWindow *window = nullptr;
        bool started = false;
        Clock::time_point startedAt;
        bool done = false;
        bool abandoned = false;
        std::optional<R> result;
    };
    auto state = std::make_shared<State>();
    state->window = &window;

    pool.Submit([state, call = std::move(call), late = std::move(late)]() mutable {
        {
            std::lock_guard lock(state->mutex);
            if (state->abandoned)
                return;
            state->started = true;
            state->startedAt = Clock::now();
        }
        std::optional<R> result;
        try {
            result.emplace(call());
        } catch (...) {
        }
        std::unique_lock lock(state->mutex);
        if (state->abandoned) {
            lock.unlock();
            if (late && result) {
                try {
                    late(*result);
                } catch (...) {
                }
            }
            return;
        }
        state->result = std::move(result);
        state->done = true;
        if (state->window != nullptr)
            state->window->WakeUp();
    });

    // Most answers (a hosts file, a cached name) come back within microseconds: look a few
    // times before going to wait, which saves a round through the window's event loop.
    for (int spin = 0; spin < SpinChecks; ++spin) {
        {
            std::lock_guard lock(state->mutex);
            if (state->done) {
                state->window = nullptr;
                return std::move(state->result);
            }
        }
        std::this_thread::yield();
    }
    std::optional<Clock::time_point> stopSeen;
    for (;;) {
        int waitMs = WaitSliceMs;
        {
            std::lock_guard lock(state->mutex);
            const auto now = Clock::now();
            if (stop != nullptr && stop->load() && !stopSeen)
                stopSeen = now;
            if (state->done) {
                state->window = nullptr;
                return std::move(state->result);
            }
            const bool pastDeadline = state->started && now - state->startedAt >= std::chrono::milliseconds(deadlineMs);
            if (pastDeadline || (stopSeen && now - *stopSeen >= std::chrono::milliseconds(stopGraceMs))) {
                state->abandoned = true;
                state->window = nullptr;
                return std::nullopt;
            }
            if (state->started) {
                const auto left = state->startedAt + std::chrono::milliseconds(deadlineMs) - now;
                waitMs = int(std::clamp<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1, 1, WaitSliceMs));
            }
            if (stopSeen) {
                const auto left = *stopSeen + std::chrono::milliseconds(stopGraceMs) - now;
                waitMs = std::min(waitMs, int(std::clamp<long long>(
                                              std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1,
                                              1, WaitSliceMs)));
            }
        }
        window.WaitForEvents(waitMs);
    }
}

// Runs `work` (a computation, no platform call) on a worker of `pool` and waits for it while
// the window processes events, so that a long computation does not hold up the window. When
// no worker has taken it up after one wait (every thread of the pool is held), the waiting
// side takes it back and computes it itself. An exception from `work` is raised here.
template<class R>
R ComputeOnWorker(WorkerPool &pool, SearchWindow &window, std::function<R()> work)
{
    struct State {
        std::mutex mutex;
        SearchWindow *window = nullptr;
        bool started = false;
        bool takenBack = false;
        bool done = false;
        std::optional<R> result;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    state->window = &window;
    pool.Submit([state, work] {
        {
            std::lock_guard lock(state->mutex);
            if (state->takenBack)
                return;
            state->started = true;
        }
        std::optional<R> result;
        std::exception_ptr error;
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(state->mutex);
        state->result = std::move(result);
        state->error = error;
        state->done = true;
        if (state->window != nullptr)
            state->window->WakeUp();
    });
    for (int round = 0;; ++round) {
        {
            std::lock_guard lock(state->mutex);
            if (state->done) {
                state->window = nullptr;
                if (state->error)
                    std::rethrow_exception(state->error);
                return std::move(*state->result);
            }
            if (!state->started && round > 0) {
                state->takenBack = true;
                state->window = nullptr;
                break;
            }
        }
        window.WaitForEvents(WaitSliceMs);
    }
    return work();
}

// A resolver whose every lookup runs on a worker with a deadline; a late lookup gives the
// empty text. The run uses it when it makes one lookup at a time. Used on the window's
// thread only.
class GuardedResolver : public Resolver {
public:
    GuardedResolver(std::shared_ptr<WorkerPool> pool, SearchWindow &window, std::shared_ptr<Resolver> inner,
                    int deadlineMs);
    QString GetIPFromHostName(const QString &hostName) override;
    QString GetHostNameFromIP(const QString &ipAddress) override;

private:
    std::shared_ptr<WorkerPool> m_pool;
    SearchWindow &m_window;
    std::shared_ptr<Resolver> m_inner;
    int m_deadlineMs;
};

// A browser whose opens and reads run on workers with a deadline. A late call counts as
// failed (TimedOut), or as Cancelled when `cancel` turned true and the call did not return
// within `cancelGraceMs`. A handle whose read was abandoned is never used again: the worker
// closes it when its read returns, and Close() here leaves it alone.
//
// Read-ahead: ReadAhead() starts opening a container and reading all of it on a worker at
// once; the walk's later Open of that record, its Reads and its Close then take what that
// worker read, in order, each waiting only as long as the call it stands for (the same
// deadline, counted from the moment that call started). The worker makes the calls of one
// enumeration one after another, on one thread, and closes the enumeration itself after its
// last read; the walk never calls the inner browser with such a handle. Containers are read
// ahead only when the inner browser's handles may be used from several threads at once.
//
// Used on the window's thread only; its handles are its own (they map to the inner ones).
class GuardedBrowser : public NetworkBrowser {
public:
    // `cancel` is shared with the workers, which hand it to the inner browser; the `cancel`
    // arguments of Open and Read below are not used. A level whose reads answer Ok without
    // records `maxEmptyReplies` times in a row is taken as ended by a read-ahead.
    GuardedBrowser(std::shared_ptr<WorkerPool> pool, SearchWindow &window, std::shared_ptr<NetworkBrowser> inner,
                   int deadlineMs, std::shared_ptr<const std::atomic<bool>> cancel, int cancelGraceMs,
                   int maxEmptyReplies);
    // Gives up every read-ahead the walk did not finish (their workers close what they
    // opened) and closes the enumerations still open.
    ~GuardedBrowser() override;
    GuardedBrowser(const GuardedBrowser &) = delete;
    GuardedBrowser &operator=(const GuardedBrowser &) = delete;

    // True when ReadAhead() reads containers ahead.
    bool CanReadAhead() const;
    // Starts reading `container` ahead; the walk is to Open it later.
    void ReadAhead(const NetResource &container);

    BrowseStatus Open(const NetResource *container, EnumHandle &handle,
                      const std::atomic<bool> *cancel) override;
    BrowseStatus Read(EnumHandle handle, int requestedCount, std::vector<NetResource> &records,
                      const std::atomic<bool> *cancel) override;
    void Close(EnumHandle handle) override;
    // Its handles are for the window's thread.
    bool ConcurrentHandles() const override { return false; }

private:
    struct Ahead;
    struct AheadShared;
    struct Enumeration {
        EnumHandle inner = 0;
        bool givenAway = false;            // a read of it was abandoned: its worker closes it
        std::shared_ptr<Ahead> ahead;      // set when it was read ahead
    };

    BrowseStatus Abandoned() const;
    // Waits (processing events) until `ready` holds for the read-ahead. False when the call it
    // waits for ran past its deadline or Cancel's grace ran out: the read-ahead is then given up.
    template<class Ready>
    bool AwaitAhead(Ahead &ahead, Ready ready);

    std::shared_ptr<WorkerPool> m_pool;
    SearchWindow &m_window;
    std::shared_ptr<NetworkBrowser> m_inner;
    int m_deadlineMs;
    std::shared_ptr<const std::atomic<bool>> m_cancel;
    int m_cancelGraceMs;
    int m_maxEmptyReplies;
    std::shared_ptr<AheadShared> m_shared;
    std::deque<std::shared_ptr<Ahead>> m_readAhead;   // started, not opened by the walk yet
    std::unordered_map<EnumHandle, Enumeration> m_open;
    EnumHandle m_nextHandle = 1;
};

} // namespace kestrane
