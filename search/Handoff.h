#pragma once
// One piece of work handed from the window's thread to a worker of the pool, and the answer
// handed back: the one hand-off every blocking call of a search run goes through.
//
// The waiting side (the window's thread) creates the hand-off, submits a job that holds it, and
// waits in Await, processing window events, until the worker reports back through SearchWindow::
// WakeUp, or the call's deadline passes, or Cancel's grace runs out. The worker and the waiting
// side share only the hand-off (its mutex, its state and its payload); the worker wakes the
// window only while the waiting side is inside Await for this very hand-off, so a worker that
// finishes late touches nothing of the run, whose window may be gone by then.
//
// States, in the order they are reached:
//   Queued     submitted, not started on a worker yet (or, for a worker that makes a series of
//              calls, between two calls); no deadline runs
//   Running    a call runs on a worker since StartedAt(); its deadline counts from there, so
//              time spent in the pool's queue is never charged to it (see WorkerPool.h)
//   Done       the worker has reported its last answer; it makes no more calls
//   Abandoned  the waiting side gave up on it (deadline, Cancel, end of the run): a worker that
//              has not started makes no call, one that runs drops its answer or hands it to its
//              late clean-up (closing a browse handle it opened, for instance)
//   TakenBack  the waiting side took back work that no worker had started, to do it itself
// Done, Abandoned and TakenBack are final.
//
// The payload (the answer, or a series of them) is read and written only under the hand-off's
// mutex, through the functions given to Report and Await and through Locked.
#include "SearchWindow.h"
#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kestrane {

// How long a waiting side may wait in one WaitForEvents before it looks at the clock again.
constexpr int WaitSliceMs = 100;
// How often a waiting side looks for the answer before it first waits for events.
constexpr int SpinChecks = 20;

enum class HandoffState : uint8_t { Queued, Running, Done, Abandoned, TakenBack };

// How the waiting side waits in Handoff::Await.
struct HandoffPatience {
    int deadlineMs = -1;                     // for a running call, from its start; -1: none
    const std::atomic<bool> *stop = nullptr; // Cancel: once true ...
    int stopGraceMs = 0;                     // ... and still so this long, the hand-off is abandoned
    int spinChecks = 0;                      // looks before the first wait (quick answers)
    bool takeBackWhenIdle = false;           // still Queued after one wait: take it back
};

enum class HandoffEnd : uint8_t {
    Ready,     // the awaited answer is there
    Abandoned, // given up here (deadline, stop) or before (Abandon from a handler)
    TakenBack, // no worker started it; the waiting side does the work itself
};

template<class Payload>
class Handoff {
public:
    using Clock = std::chrono::steady_clock;

    explicit Handoff(SearchWindow &window) : m_window(&window) {}
    Handoff(const Handoff &) = delete;
    Handoff &operator=(const Handoff &) = delete;

    // ---- The worker's side

    // Before each call: Queued -> Running from now. False when it was abandoned or taken back:
    // the worker makes no call.
    bool Start()
    {
        std::lock_guard lock(m_mutex);
        if (m_state != HandoffState::Queued)
            return false;
        m_state = HandoffState::Running;
        m_startedAt = Clock::now();
        return true;
    }

    // After a call: unless abandoned, `deliver(payload)` runs under the mutex, the state turns
    // Done (`last`) or back to Queued for the worker's next call, and a waiting side that awaits
    // this hand-off is woken. False when abandoned: the answer is the worker's to drop or clean up.
    template<class Deliver>
    bool Report(Deliver &&deliver, bool last = true)
    {
        std::lock_guard lock(m_mutex);
        if (m_state == HandoffState::Abandoned || m_state == HandoffState::TakenBack)
            return false;
        deliver(m_payload);
        m_state = last ? HandoffState::Done : HandoffState::Queued;
        if (m_watched)
            m_window->WakeUp();
        return true;
    }

    // ---- The waiting side (the window's thread)

    // Waits, processing window events, until `ready(payload)` holds (Ready), the running call
    // passes its deadline or `stop` has held for its grace (Abandoned: the hand-off is given
    // up), Abandon was called meanwhile, or, with takeBackWhenIdle, no worker has started it
    // after one wait (TakenBack). A hand-off that is Done but not `ready` for the caller is
    // taken as Ready too: nothing more will come.
    template<class Ready>
    HandoffEnd Await(Ready &&ready, const HandoffPatience &patience)
    {
        for (int spin = 0; spin < patience.spinChecks; ++spin) {
            {
                std::lock_guard lock(m_mutex);
                if (ready(std::as_const(m_payload)) || m_state == HandoffState::Done)
                    return HandoffEnd::Ready;
                if (m_state == HandoffState::Abandoned)
                    return HandoffEnd::Abandoned;
            }
            std::this_thread::yield();
        }
        std::optional<Clock::time_point> stopSeen;
        for (int round = 0;; ++round) {
            int waitMs = WaitSliceMs;
            {
                std::lock_guard lock(m_mutex);
                m_watched = false;
                if (ready(std::as_const(m_payload)) || m_state == HandoffState::Done)
                    return HandoffEnd::Ready;
                if (m_state == HandoffState::Abandoned)
                    return HandoffEnd::Abandoned;
                if (patience.takeBackWhenIdle && round > 0 && m_state == HandoffState::Queued) {
                    m_state = HandoffState::TakenBack;
                    return HandoffEnd::TakenBack;
                }
                const auto now = Clock::now();
                if (patience.stop != nullptr && patience.stop->load() && !stopSeen)
                    stopSeen = now;
                const bool running = m_state == HandoffState::Running && patience.deadlineMs >= 0;
                const auto deadline = m_startedAt + std::chrono::milliseconds(patience.deadlineMs);
                const auto graceEnd = stopSeen ? *stopSeen + std::chrono::milliseconds(patience.stopGraceMs) : now;
                if ((running && now >= deadline) || (stopSeen && now >= graceEnd)) {
                    m_state = HandoffState::Abandoned;
                    m_missedDeadline = running && now >= deadline;
                    return HandoffEnd::Abandoned;
                }
                if (running)
                    waitMs = SliceUntil(deadline - now);
                if (stopSeen)
                    waitMs = std::min(waitMs, SliceUntil(graceEnd - now));
                m_watched = true;
            }
            m_window->WaitForEvents(waitMs);
        }
    }

    // Gives it up unless it is Done already; true when this call gave it up (or it was given
    // up before). Any thread.
    bool Abandon()
    {
        std::lock_guard lock(m_mutex);
        if (m_state == HandoffState::Queued || m_state == HandoffState::Running)
            m_state = HandoffState::Abandoned;
        m_watched = false;
        return m_state == HandoffState::Abandoned;
    }

    // True when Await gave it up because its running call passed the deadline (not a stop,
    // not an Abandon).
    bool MissedDeadline() const
    {
        std::lock_guard lock(m_mutex);
        return m_missedDeadline;
    }

    HandoffState State() const
    {
        std::lock_guard lock(m_mutex);
        return m_state;
    }

    // Runs `use(payload)` under the mutex and returns what it returns.
    template<class Use>
    auto Locked(Use &&use)
    {
        std::lock_guard lock(m_mutex);
        return use(m_payload);
    }

private:
    static int SliceUntil(Clock::duration left)
    {
        return int(std::clamp<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1, 1,
                                         WaitSliceMs));
    }

    mutable std::mutex m_mutex;
    SearchWindow *m_window; // used by a worker only while m_watched
    HandoffState m_state = HandoffState::Queued;
    bool m_missedDeadline = false;
    Clock::time_point m_startedAt;
    bool m_watched = false; // the waiting side is in WaitForEvents for this hand-off
    Payload m_payload{};
};

// Calls `call` on a worker of `pool`. Returns its result, or nullopt when the call ran past its
// deadline or `stop` turned true and stayed so for `stopGraceMs` before the call returned.
// `late` then receives the result once the call returns (on the worker); a call abandoned
// before it started is never made. A call that raises gives nullopt. Throws when the pool can
// start no thread at all.
template<class R>
std::optional<R> CallOnWorker(WorkerPool &pool, SearchWindow &window, int deadlineMs, std::function<R()> call,
                              std::function<void(R &)> late = {}, const std::atomic<bool> *stop = nullptr,
                              int stopGraceMs = 0)
{
    auto handoff = std::make_shared<Handoff<std::optional<R>>>(window);
    pool.Submit([handoff, call = std::move(call), late = std::move(late)]() mutable {
        if (!handoff->Start())
            return;
        std::optional<R> result;
        try {
            result.emplace(call());
        } catch (...) {
        }
        if (!handoff->Report([&](std::optional<R> &out) { out = std::move(result); }) && late && result) {
            try {
                late(*result);
            } catch (...) {
            }
        }
    });
    // Most answers (a hosts file, a cached name) come back within microseconds: look a few
    // times before going to wait, which saves a round through the window's event loop.
    HandoffPatience patience;
    patience.deadlineMs = deadlineMs;
    patience.stop = stop;
    patience.stopGraceMs = stopGraceMs;
    patience.spinChecks = SpinChecks;
    if (handoff->Await([](const std::optional<R> &) { return false; }, patience) != HandoffEnd::Ready)
        return std::nullopt;
    return handoff->Locked([](std::optional<R> &result) { return std::move(result); });
}

// Runs `work` (a computation, no platform call) on a worker of `pool` and waits for it while
// the window processes events, so that a long computation does not hold up the window. When
// no worker has taken it up after one wait (every thread of the pool is held), the waiting
// side takes it back and computes it itself. An exception from `work` is raised here.
template<class R>
R ComputeOnWorker(WorkerPool &pool, SearchWindow &window, std::function<R()> work)
{
    struct Outcome {
        std::optional<R> result;
        std::exception_ptr error;
    };
    auto handoff = std::make_shared<Handoff<Outcome>>(window);
    pool.Submit([handoff, work] {
        if (!handoff->Start())
            return;
        Outcome outcome;
        try {
            outcome.result.emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        handoff->Report([&](Outcome &out) { out = std::move(outcome); });
    });
    HandoffPatience patience;
    patience.takeBackWhenIdle = true;
    if (handoff->Await([](const Outcome &) { return false; }, patience) == HandoffEnd::TakenBack)
        return work();
    Outcome outcome = handoff->Locked([](Outcome &out) { return std::move(out); });
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.result);
}

} // namespace kestrane
