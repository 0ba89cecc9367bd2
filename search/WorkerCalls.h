#pragma once
// Blocking platform calls of a search run, made on worker threads while the window's thread
// goes on processing events.
//
// The run hands a call to a worker and then waits in SearchWindow::WaitForEvents until the
// worker reports back through SearchWindow::WakeUp or the call's deadline passes. The worker
// reaches the window only through a small shared state (a mutex and the window pointer) that
// the waiting side clears before it returns, so a worker that finishes late touches nothing
// of the run. A call past its deadline is abandoned: its worker finishes on its own, keeping
// the resolver or browser alive through its own shared_ptr, and then hands its late result to
// a clean-up function (a browse handle it opened or read is closed there).
#include "SearchWindow.h"

#include "platform/NetworkBrowser.h"
#include "platform/Resolver.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

namespace kestrane {

// Worker threads of the whole process that are running a platform call right now (a call
// that was abandoned counts until it returns). The program may end without waiting for them.
int RunningSearchWorkers();
// Waits until no worker runs a call, at most `maxMs`; true when none runs.
bool WaitForSearchWorkers(int maxMs);

// Runs `job` on a pooled worker thread. Idle workers are reused; a new one is started when
// none is free, so a call that never returns holds up only its own worker.
void SubmitToWorker(std::function<void()> job);

// How long a waiting side may wait in one WaitForEvents before it looks at the clock again.
constexpr int WaitSliceMs = 100;
// How often a waiting side looks for the answer before it first waits for events.
constexpr int SpinChecks = 20;

// Calls `call` on a worker. Returns its result, or nullopt when the deadline passed or
// `stop` turned true and stayed so for `stopGraceMs` before the call returned. `late` then
// receives the result once the call returns (on the worker). A call that raises gives nullopt.
template<class R>
std::optional<R> CallOnWorker(SearchWindow &window, int deadlineMs, std::function<R()> call,
                              std::function<void(R &)> late = {}, const std::atomic<bool> *stop = nullptr,
                              int stopGraceMs = 0)
{
    struct State {
        std::mutex mutex;
        SearchWindow *window = nullptr;
        bool done = false;
        bool abandoned = false;
        std::optional<R> result;
    };
    auto state = std::make_shared<State>();
    state->window = &window;

    SubmitToWorker([state, call = std::move(call), late = std::move(late)]() mutable {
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

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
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
        {
            std::lock_guard lock(state->mutex);
            const auto now = Clock::now();
            if (stop != nullptr && stop->load() && !stopSeen)
                stopSeen = now;
            if (state->done) {
                state->window = nullptr;
                return std::move(state->result);
            }
            if (now >= deadline || (stopSeen && now - *stopSeen >= std::chrono::milliseconds(stopGraceMs))) {
                state->abandoned = true;
                state->window = nullptr;
                return std::nullopt;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        window.WaitForEvents(int(std::clamp<long long>(left, 1, WaitSliceMs)));
    }
}

// A resolver whose every lookup runs on a worker with a deadline; a late lookup gives the
// empty text. Used on the window's thread only.
class GuardedResolver : public Resolver {
public:
    GuardedResolver(SearchWindow &window, std::shared_ptr<Resolver> inner, int deadlineMs);
    QString GetIPFromHostName(const QString &hostName) override;
    QString GetHostNameFromIP(const QString &ipAddress) override;

private:
    SearchWindow &m_window;
    std::shared_ptr<Resolver> m_inner;
    int m_deadlineMs;
};

// A browser whose opens and reads run on a worker with a deadline. A late call counts as
// failed (TimedOut), or as Cancelled when `cancel` turned true and the call did not return
// within `cancelGraceMs`. A handle whose read was abandoned is never used again: the worker
// closes it when its read returns, and Close() here leaves it alone. Used on the window's
// thread only.
class GuardedBrowser : public NetworkBrowser {
public:
    // `cancel` is shared with the workers, which hand it to the inner browser; the `cancel`
    // arguments of Open and Read below are not used.
    GuardedBrowser(SearchWindow &window, std::shared_ptr<NetworkBrowser> inner, int deadlineMs,
                   std::shared_ptr<const std::atomic<bool>> cancel, int cancelGraceMs);

    BrowseStatus Open(const NetResource *container, EnumHandle &handle,
                      const std::atomic<bool> *cancel) override;
    BrowseStatus Read(EnumHandle handle, int requestedCount, std::vector<NetResource> &records,
                      const std::atomic<bool> *cancel) override;
    void Close(EnumHandle handle) override;

private:
    BrowseStatus Abandoned() const;

    SearchWindow &m_window;
    std::shared_ptr<NetworkBrowser> m_inner;
    int m_deadlineMs;
    std::shared_ptr<const std::atomic<bool>> m_cancel;
    int m_cancelGraceMs;
    std::unordered_set<EnumHandle> m_givenAway;
};

} // namespace kestrane
