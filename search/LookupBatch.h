#pragma once
// The name lookups of one search run, started on the worker pool ahead of the item that needs
// them.
//
// The run adds its lookups in the order in which it will ask for their answers. At most
// `inFlight` of them run at one time (a lookup given up no longer counts); as one is answered
// or given up, the next one starts. With `inFlight` 0 none starts ahead: each lookup starts
// when the run asks for its answer, which makes a run of one lookup at a time. The run then asks for the answers one by
// one and waits, processing the window's events, only for the one it asks for. Every lookup is a Handoff (Handoff.h)
// and keeps its own deadline, counted from the moment it starts on a worker, and gives the empty text when it misses it
// or fails.
//
// A lookup given up (past its deadline, by GiveUp or Close, or when the batch ends) never
// delivers: its worker drops the answer when the call returns and touches nothing of the run. The resolver
// and the pool stay alive for such late workers through the shared state they hold.
//
// With `accounts`, each lookup asks the resolver for its account as well (Resolver::Accounted*)
// and keeps it with the answer, for Account(): one per lookup, freed with the batch.
//
// Used on the window's thread only.
#include "SearchWindow.h"
#include "WorkerPool.h"

#include "platform/Resolver.h"

#include <QString>
#include <memory>

namespace kestrane {

class LookupBatch {
public:
    enum class Kind { Forward, Reverse }; // host name to address, address to host name

    LookupBatch(SearchWindow &window, std::shared_ptr<WorkerPool> pool, std::shared_ptr<Resolver> resolver,
                int deadlineMs, int inFlight, bool accounts = false);
    // Gives up every lookup not answered yet.
    ~LookupBatch();
    LookupBatch(const LookupBatch &) = delete;
    LookupBatch &operator=(const LookupBatch &) = delete;

    // Queues a lookup, starting it at once when fewer than `inFlight` run; returns its number.
    int Add(Kind kind, const QString &text);
    // The answer of lookup `id`, waiting for it while the window processes events. A lookup
    // that has not started yet (the run asks out of order) starts now, past the limit.
    QString Await(int id);
    // Gives up every lookup not answered yet: each one's answer is the empty text. Lookups
    // added later are made as usual.
    void GiveUp();
    // Gives up every lookup not answered yet, and every one added from now on as it is added:
    // none of them calls the resolver.
    void Close();
    // The deadline of the lookups whose answers are awaited from now on (still counted from
    // each one's start on a worker).
    void SetDeadline(int deadlineMs) { m_deadlineMs = deadlineMs; }
    // The account of lookup `id` once it was awaited: the resolver's, or for a lookup given up
    // (givenUp) or one that failed without a word from the resolver, its key and no sources;
    // but a lookup given up at its own deadline (not hurried by Cancel) has the system resolver
    // silent, which is what a resolver still waits for by then. A batch without accounts gives
    // an empty account.
    LookupAccount Account(int id) const;

    int Count() const;
    // True when lookup `id` was handed to a worker (or answered without one).
    bool Started(int id) const;
    // Lookups answered (including empty answers), and lookups given up; for tests.
    int Answered() const;
    int GivenUp() const;

private:
    struct Shared;
    SearchWindow &m_window;
    int m_deadlineMs = 0;
    const int m_lookupDeadlineMs; // as made: the deadline of a lookup the run does not hurry
    std::shared_ptr<Shared> d;
};

} // namespace kestrane
