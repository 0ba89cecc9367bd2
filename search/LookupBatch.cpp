#include "LookupBatch.h"

#include "Handoff.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace kestrane {

struct LookupBatch::Shared : std::enable_shared_from_this<LookupBatch::Shared> {
    // What a lookup delivers: its answer, and its account when the batch keeps them.
    struct Answer {
        QString text;
        LookupAccount account;
    };
    // What a worker holds of one lookup; only the hand-off in it changes.
    struct Call {
        Call(size_t number, Kind k, const QString &t, SearchWindow &window)
            : id(number), kind(k), text(t), handoff(window)
        {
        }
        const size_t id;
        const Kind kind;
        const QString text;
        Handoff<Answer> handoff;
    };
    struct Lookup {
        std::shared_ptr<Call> call;
        bool submitted = false;      // handed to the pool (or answered without a worker)
        bool settled = false;        // answered or given up: never started again, no longer in flight
        bool missedDeadline = false; // given up at the lookup's own deadline, unanswered
    };

    std::mutex mutex;
    std::shared_ptr<WorkerPool> pool;
    std::shared_ptr<Resolver> resolver;
    int inFlightLimit = 0;
    bool accounts = false;
    int inFlight = 0;    // submitted and neither answered nor given up
    bool closed = false; // Close: lookups added from now on are given up at once
    size_t nextToStart = 0;
    std::deque<Lookup> lookups; // a deque keeps references stable as lookups are added

    // With the mutex held: takes lookup `id` for submission, past the limit.
    std::shared_ptr<Call> Take(size_t id)
    {
        Lookup &l = lookups[id];
        if (l.submitted || l.settled)
            return {};
        l.submitted = true;
        ++inFlight;
        return l.call;
    }

    // With the mutex held: takes lookups for submission while there is room. The caller
    // submits them after unlocking.
    std::vector<std::shared_ptr<Call>> TakeStartable()
    {
        std::vector<std::shared_ptr<Call>> calls;
        while (inFlight < inFlightLimit && nextToStart < lookups.size()) {
            if (auto call = Take(nextToStart++))
                calls.push_back(std::move(call));
        }
        return calls;
    }

    // With the mutex held: a lookup answered or given up; a submitted one no longer counts.
    void Settle(size_t id)
    {
        Lookup &l = lookups[id];
        if (!l.settled) {
            l.settled = true;
            if (l.submitted)
                --inFlight;
        }
    }

    // Lookup `id` answered or given up: its place goes to the next one.
    void Settled(size_t id)
    {
        std::vector<std::shared_ptr<Call>> next;
        {
            std::lock_guard lock(mutex);
            Settle(id);
            next = TakeStartable();
        }
        Submit(next);
    }

    void Submit(const std::vector<std::shared_ptr<Call>> &calls)
    {
        for (const std::shared_ptr<Call> &call : calls) {
            try {
                pool->Submit([self = shared_from_this(), call] { self->Run(*call); });
            } catch (...) {
                // No thread could be started: the lookup fails like any other.
                if (call->handoff.Start() && call->handoff.Report([](Answer &) {}))
                    Settled(call->id);
            }
        }
    }

    // On a worker.
    void Run(Call &call)
    {
        if (!call.handoff.Start())
            return; // given up before it started
        QString answer;
        LookupAccount account;
        try {
            if (!accounts)
                answer = call.kind == Kind::Forward ? resolver->GetIPFromHostName(call.text)
                                                    : resolver->GetHostNameFromIP(call.text);
            else if (call.kind == Kind::Forward)
                answer = resolver->AccountedIPFromHostName(call.text, account);
            else
                answer = resolver->AccountedHostNameFromIP(call.text, account);
        } catch (...) {
            answer.clear();
            account = LookupAccount{};
        }
        if (call.handoff.Report([&](Answer &out) {
                out.text = std::move(answer);
                out.account = std::move(account);
            }))
            Settled(call.id);
        // else given up meanwhile: the answer is dropped, and its place was freed then
    }

    // With the mutex held: gives up every lookup not answered yet.
    void GiveUpAll()
    {
        for (size_t id = 0; id < lookups.size(); ++id) {
            if (lookups[id].call->handoff.Abandon())
                Settle(id);
        }
        nextToStart = lookups.size();
    }

    int CountIn(HandoffState state)
    {
        std::lock_guard lock(mutex);
        return int(std::count_if(lookups.begin(), lookups.end(),
                                 [state](const Lookup &l) { return l.call->handoff.State() == state; }));
    }
};

LookupBatch::LookupBatch(SearchWindow &window, std::shared_ptr<WorkerPool> pool, std::shared_ptr<Resolver> resolver,
                         int deadlineMs, int inFlight, bool accounts)
    : m_window(window), m_deadlineMs(deadlineMs), m_lookupDeadlineMs(deadlineMs), d(std::make_shared<Shared>())
{
    d->pool = std::move(pool);
    d->resolver = std::move(resolver);
    d->inFlightLimit = std::max(inFlight, 0);
    d->accounts = accounts;
}

LookupBatch::~LookupBatch()
{
    GiveUp();
}

int LookupBatch::Add(Kind kind, const QString &text)
{
    std::vector<std::shared_ptr<Shared::Call>> start;
    int id = 0;
    {
        std::lock_guard lock(d->mutex);
        id = int(d->lookups.size());
        Shared::Lookup l;
        l.call = std::make_shared<Shared::Call>(size_t(id), kind, text, m_window);
        if (d->closed) {
            l.settled = true;
            l.call->handoff.Abandon();
        } else if (!d->resolver) {
            // Nothing to ask: every lookup fails.
            l.submitted = true;
            l.settled = true;
            l.call->handoff.Start();
            l.call->handoff.Report([](Shared::Answer &) {});
        }
        d->lookups.push_back(std::move(l));
        start = d->TakeStartable();
    }
    d->Submit(start);
    return id;
}

QString LookupBatch::Await(int id)
{
    std::shared_ptr<Shared::Call> call;
    std::shared_ptr<Shared::Call> startNow;
    {
        std::lock_guard lock(d->mutex);
        if (id < 0 || size_t(id) >= d->lookups.size())
            return {};
        call = d->lookups[size_t(id)].call;
        startNow = d->Take(size_t(id)); // asked out of order: it starts now
    }
    if (startNow)
        d->Submit({startNow});
    Handoff<Shared::Answer> &handoff = call->handoff;
    // Most answers (a hosts file, a cached name) are there already or come within
    // microseconds: look a few times before going to wait for events.
    HandoffPatience patience;
    patience.deadlineMs = m_deadlineMs;
    patience.spinChecks = SpinChecks;
    const HandoffEnd end = handoff.Await([](const Shared::Answer &) { return false; }, patience);
    if (end == HandoffEnd::Ready)
        return handoff.Locked([](const Shared::Answer &answer) { return answer.text; });
    // Past its deadline, or given up meanwhile: the empty text, and its place goes to the next.
    if (end == HandoffEnd::Abandoned && m_deadlineMs >= m_lookupDeadlineMs && handoff.MissedDeadline()) {
        std::lock_guard lock(d->mutex);
        d->lookups[size_t(id)].missedDeadline = true;
    }
    d->Settled(size_t(id));
    return {};
}

LookupAccount LookupBatch::Account(int id) const
{
    std::shared_ptr<Shared::Call> call;
    bool missedDeadline = false;
    {
        std::lock_guard lock(d->mutex);
        if (!d->accounts || id < 0 || size_t(id) >= d->lookups.size())
            return {};
        call = d->lookups[size_t(id)].call;
        missedDeadline = d->lookups[size_t(id)].missedDeadline;
    }
    // Done and Abandoned are final: the payload no longer changes once either is seen.
    const HandoffState state = call->handoff.State();
    LookupAccount account;
    if (state == HandoffState::Done)
        account = call->handoff.Locked([](const Shared::Answer &answer) { return answer.account; });
    if (account.key.isEmpty()) {
        // Given up, or failed without a word from the resolver: what the run knows of it.
        account.reverse = call->kind == Kind::Reverse;
        account.key = call->text;
    }
    account.givenUp = state == HandoffState::Abandoned;
    if (account.givenUp && missedDeadline && account.sources.empty()) {
        // The resolver's own account comes with its answer, which never came. What the run
        // knows: a resolver that asks the LAN has long had the LAN's answers by the lookup's
        // deadline, so what it still waited for was the system resolver.
        SourceAccount system;
        system.source = AccountSource::System;
        system.outcome = AccountOutcome::Silent;
        account.sources.push_back(system);
    }
    return account;
}

void LookupBatch::GiveUp()
{
    std::lock_guard lock(d->mutex);
    d->GiveUpAll();
}

void LookupBatch::Close()
{
    std::lock_guard lock(d->mutex);
    d->closed = true;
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
