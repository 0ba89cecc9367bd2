#include "LookupBatch.h"

#include "Handoff.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace kestrane {

struct LookupBatch::Shared : std::enable_shared_from_this<LookupBatch::Shared> {
    struct Lookup {
        Kind kind = Kind::Forward;
        QString text;
        bool submitted = false;   // handed to the pool (or answered without a worker)
        bool settled = false;     // answered or given up after it was submitted: no longer in flight
        std::shared_ptr<Handoff<QString>> handoff;
    };

    std::mutex mutex;
    std::shared_ptr<WorkerPool> pool;
    std::shared_ptr<Resolver> resolver;
    int inFlightLimit = 0;
    int inFlight = 0;                 // submitted and neither answered nor given up
    size_t nextToStart = 0;
    std::deque<Lookup> lookups;       // a deque keeps references stable as lookups are added

    // With the mutex held: takes lookup `id` for submission, past the limit.
    std::shared_ptr<Handoff<QString>> Take(size_t id)
    {
        Lookup &l = lookups[id];
        if (l.submitted || l.handoff->State() != HandoffState::Queued)
            return {};
        l.submitted = true;
        ++inFlight;
        return l.handoff;
    }

    // With the mutex held: takes lookups for submission while there is room. The caller
    // submits them after unlocking.
    std::vector<size_t> TakeStartable()
    {
        std::vector<size_t> ids;
        while (inFlight < inFlightLimit && nextToStart < lookups.size()) {
            const size_t id = nextToStart++;
            if (Take(id))
                ids.push_back(id);
        }
        return ids;
    }

    // With the mutex held: a submitted lookup answered or given up no longer counts.
    void Settle(size_t id)
    {
        Lookup &l = lookups[id];
        if (l.submitted && !l.settled) {
            l.settled = true;
            --inFlight;
        }
    }

    // Lookup `id` answered or given up: its place goes to the next one.
    void Settled(size_t id)
    {
        std::vector<size_t> next;
        {
            std::lock_guard lock(mutex);
            Settle(id);
            next = TakeStartable();
        }
        Submit(next);
    }

    void Submit(const std::vector<size_t> &ids)
    {
        for (const size_t id : ids) {
            std::shared_ptr<Handoff<QString>> handoff;
            Kind kind;
            QString text;
            {
                std::lock_guard lock(mutex);
                handoff = lookups[id].handoff;
                kind = lookups[id].kind;
                text = lookups[id].text;
            }
            try {
                pool->Submit([self = shared_from_this(), id, handoff, kind, text] {
                    self->Run(id, *handoff, kind, text);
                });
            } catch (...) {
                // No thread could be started: the lookup fails like any other.
                if (handoff->Start() && handoff->Report([](QString &) {}))
                    Settled(id);
            }
        }
    }

    // On a worker.
    void Run(size_t id, Handoff<QString> &handoff, Kind kind, const QString &text)
    {
        if (!handoff.Start())
            return;   // given up before it started
        QString answer;
        try {
            answer = kind == Kind::Forward ? resolver->GetIPFromHostName(text) : resolver->GetHostNameFromIP(text);
        } catch (...) {
            answer.clear();
        }
        if (handoff.Report([&](QString &out) { out = std::move(answer); }))
            Settled(id);
        // else given up meanwhile: the answer is dropped, and its place was freed then
    }

    // With the mutex held: gives up every lookup not answered yet.
    void GiveUpAll()
    {
        for (size_t id = 0; id < lookups.size(); ++id) {
            if (lookups[id].handoff->Abandon())
                Settle(id);
        }
        nextToStart = lookups.size();
    }

    int CountIn(HandoffState state)
    {
        std::lock_guard lock(mutex);
        return int(std::count_if(lookups.begin(), lookups.end(),
                                 [state](const Lookup &l) { return l.handoff->State() == state; }));
    }
};

LookupBatch::LookupBatch(SearchWindow &window, std::shared_ptr<WorkerPool> pool, std::shared_ptr<Resolver> resolver,
                         int deadlineMs, int inFlight)
    : m_window(window), m_deadlineMs(deadlineMs), d(std::make_shared<Shared>())
{
    d->pool = std::move(pool);
    d->resolver = std::move(resolver);
    d->inFlightLimit = std::max(inFlight, 0);
}

LookupBatch::~LookupBatch()
{
    GiveUp();
}

int LookupBatch::Add(Kind kind, const QString &text)
{
    std::vector<size_t> start;
    int id = 0;
    {
        std::lock_guard lock(d->mutex);
        id = int(d->lookups.size());
        Shared::Lookup l;
        l.kind = kind;
        l.text = text;
        l.handoff = std::make_shared<Handoff<QString>>(m_window);
        if (!d->resolver) {
            // Nothing to ask: every lookup fails.
            l.submitted = true;
            l.handoff->Start();
            l.handoff->Report([](QString &) {});
        }
        d->lookups.push_back(std::move(l));
        start = d->TakeStartable();
    }
    d->Submit(start);
    return id;
}

QString LookupBatch::Await(int id)
{
    std::shared_ptr<Handoff<QString>> handoff;
    bool startNow = false;
    {
        std::lock_guard lock(d->mutex);
        if (id < 0 || size_t(id) >= d->lookups.size())
            return {};
        handoff = d->lookups[size_t(id)].handoff;
        startNow = d->Take(size_t(id)) != nullptr;   // asked out of order: it starts now
    }
    if (startNow)
        d->Submit({size_t(id)});
    // Most answers (a hosts file, a cached name) are there already or come within
    // microseconds: look a few times before going to wait for events.
    HandoffPatience patience;
    patience.deadlineMs = m_deadlineMs;
    patience.spinChecks = SpinChecks;
    const HandoffEnd end = handoff->Await([](const QString &) { return false; }, patience);
    if (end == HandoffEnd::Ready)
        return handoff->Locked([](const QString &answer) { return answer; });
    // Past its deadline, or given up meanwhile: the empty text, and its place goes to the next.
    d->Settled(size_t(id));
    return {};
}

void LookupBatch::GiveUp()
{
    std::lock_guard lock(d->mutex);
    d->GiveUpAll();
}

int LookupBatch::Count() const
{
    std::lock_guard lock(d->mutex);
    return int(d->lookups.size());
}

bool LookupBatch::Started(int id) const
{
    std::lock_guard lock(d->mutex);
    return id >= 0 && size_t(id) < d->lookups.size() && d->lookups[size_t(id)].submitted;
}

int LookupBatch::Answered() const
{
    return d->CountIn(HandoffState::Done);
}

int LookupBatch::GivenUp() const
{
    return d->CountIn(HandoffState::Abandoned);
}

} // namespace kestrane
