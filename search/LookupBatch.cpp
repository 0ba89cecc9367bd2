#include "LookupBatch.h"

#include "WorkerCalls.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrane {

namespace {

using Clock = std::chrono::steady_clock;

enum class Phase : uint8_t {
    Waiting,    // added, not handed to the pool yet
    Queued,     // handed to the pool, not started on a worker yet
    Running,    // its call runs on a worker
    Answered,
    GivenUp,
};

} // namespace

struct LookupBatch::Shared : std::enable_shared_from_this<LookupBatch::Shared> {
    struct Lookup {
        Kind kind = Kind::Forward;
        QString text;
        Phase phase = Phase::Waiting;
        Clock::time_point started;
        QString answer;
    };

    std::mutex mutex;
    SearchWindow *window = nullptr;   // null once the batch has ended
    std::shared_ptr<WorkerPool> pool;
    std::shared_ptr<Resolver> resolver;
    int inFlightLimit = 1;
    int inFlight = 0;                 // Queued or Running
    size_t nextToStart = 0;
    int awaited = -1;                 // the lookup the run waits for; its answer wakes the window
    std::deque<Lookup> lookups;       // a deque keeps references stable as lookups are added

    // With the mutex held: hands lookups to the pool while there is room. Returns their numbers;
    // the caller submits them after unlocking.
    std::vector<int> TakeStartable()
    {
        std::vector<int> ids;
        while (inFlight < inFlightLimit && nextToStart < lookups.size()) {
            const int id = int(nextToStart++);
            if (lookups[size_t(id)].phase != Phase::Waiting)
                continue;
            lookups[size_t(id)].phase = Phase::Queued;
            ++inFlight;
            ids.push_back(id);
        }
        return ids;
    }

    // With the mutex held.
    void Settle(int id, Phase phase, QString answer = {})
    {
        Lookup &l = lookups[size_t(id)];
        if (l.phase == Phase::Queued || l.phase == Phase::Running)
            --inFlight;
        l.phase = phase;
        l.answer = std::move(answer);
    }

    void Submit(const std::vector<int> &ids)
    {
        for (const int id : ids) {
            try {
                pool->Submit([self = shared_from_this(), id] { self->Run(id); });
            } catch (...) {
                // No thread could be started: the lookup fails like any other.
                std::lock_guard lock(mutex);
                if (lookups[size_t(id)].phase == Phase::Queued)
                    Settle(id, Phase::Answered);
            }
        }
    }

    // On a worker.
    void Run(int id)
    {
        Kind kind;
        QString text;
        {
            std::lock_guard lock(mutex);
            Lookup &l = lookups[size_t(id)];
            if (l.phase != Phase::Queued)
                return;   // given up before it started
            l.phase = Phase::Running;
            l.started = Clock::now();
            kind = l.kind;
            text = l.text;
        }
        QString answer;
        try {
            answer = kind == Kind::Forward ? resolver->GetIPFromHostName(text) : resolver->GetHostNameFromIP(text);
        } catch (...) {
            answer.clear();
        }
        std::vector<int> next;
        {
            std::lock_guard lock(mutex);
            if (lookups[size_t(id)].phase != Phase::Running)
                return;   // given up meanwhile: the answer is dropped
            Settle(id, Phase::Answered, std::move(answer));
            next = TakeStartable();
            if (awaited == id && window != nullptr)
                window->WakeUp();
        }
        Submit(next);
    }
};

LookupBatch::LookupBatch(SearchWindow &window, std::shared_ptr<WorkerPool> pool, std::shared_ptr<Resolver> resolver,
                         int deadlineMs, int inFlight)
    : m_window(window), m_deadlineMs(deadlineMs), d(std::make_shared<Shared>())
{
    d->window = &window;
    d->pool = std::move(pool);
    d->resolver = std::move(resolver);
    d->inFlightLimit = std::max(inFlight, 1);
}

LookupBatch::~LookupBatch()
{
    std::lock_guard lock(d->mutex);
    d->window = nullptr;
    for (size_t id = 0; id < d->lookups.size(); ++id) {
        if (d->lookups[id].phase != Phase::Answered)
            d->Settle(int(id), Phase::GivenUp);
    }
}

int LookupBatch::Add(Kind kind, const QString &text)
{
    std::vector<int> start;
    int id = 0;
    {
        std::lock_guard lock(d->mutex);
        id = int(d->lookups.size());
        Shared::Lookup l;
        l.kind = kind;
        l.text = text;
        if (!d->resolver)
            l.phase = Phase::Answered;   // nothing to ask: every lookup fails
        d->lookups.push_back(std::move(l));
        start = d->TakeStartable();
    }
    d->Submit(start);
    return id;
}

QString LookupBatch::Await(int id)
{
    if (id < 0)
        return {};
    // Most answers (a hosts file, a cached name) are there already or come within
    // microseconds: look a few times before going to wait for events.
    for (int spin = 0; spin < SpinChecks; ++spin) {
        {
            std::lock_guard lock(d->mutex);
            if (size_t(id) >= d->lookups.size())
                return {};
            const Shared::Lookup &l = d->lookups[size_t(id)];
            if (l.phase == Phase::Answered)
                return l.answer;
            if (l.phase == Phase::GivenUp)
                return {};
            if (l.phase == Phase::Waiting)
                break;
        }
        std::this_thread::yield();
    }
    for (;;) {
        std::vector<int> start;
        int waitMs = WaitSliceMs;
        {
            std::lock_guard lock(d->mutex);
            Shared::Lookup &l = d->lookups[size_t(id)];
            if (l.phase == Phase::Answered || l.phase == Phase::GivenUp) {
                d->awaited = -1;
                return l.phase == Phase::Answered ? l.answer : QString();
            }
            if (l.phase == Phase::Waiting) {
                l.phase = Phase::Queued;
                ++d->inFlight;
                start.push_back(id);
            } else if (l.phase == Phase::Running) {
                const auto deadline = l.started + std::chrono::milliseconds(m_deadlineMs);
                const auto now = Clock::now();
                if (now >= deadline) {
                    d->Settle(id, Phase::GivenUp);
                    d->awaited = -1;
                    start = d->TakeStartable();
                    // fall through to submit, then answer empty
                    waitMs = -1;
                } else {
                    waitMs = int(std::clamp<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1, 1,
                        WaitSliceMs));
                }
            }
            if (waitMs >= 0)
                d->awaited = id;
        }
        d->Submit(start);
        if (waitMs < 0)
            return {};
        if (start.empty())
            m_window.WaitForEvents(waitMs);
    }
}

void LookupBatch::GiveUp()
{
    std::lock_guard lock(d->mutex);
    for (size_t id = 0; id < d->lookups.size(); ++id) {
        if (d->lookups[id].phase != Phase::Answered)
            d->Settle(int(id), Phase::GivenUp);
    }
    d->nextToStart = d->lookups.size();
}

int LookupBatch::Count() const
{
    std::lock_guard lock(d->mutex);
    return int(d->lookups.size());
}

int LookupBatch::Answered() const
{
    std::lock_guard lock(d->mutex);
    return int(std::count_if(d->lookups.begin(), d->lookups.end(),
                             [](const Shared::Lookup &l) { return l.phase == Phase::Answered; }));
}

int LookupBatch::GivenUp() const
{
    std::lock_guard lock(d->mutex);
    return int(std::count_if(d->lookups.begin(), d->lookups.end(),
                             [](const Shared::Lookup &l) { return l.phase == Phase::GivenUp; }));
}

} // namespace kestrane
