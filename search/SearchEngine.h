#pragma once
// A whole search run (the frame of the Search button, quick and full mode), the Cancel flag,
// the deadlines of the platform calls it makes on worker threads, and how far it looks ahead.
#include "SearchWindow.h"

#include <QString>
#include <memory>

namespace kestrane {

class DiscoveredAddressBook;
class HardwareAddresses;
class SearchList;
class Resolver;
class NetworkBrowser;
class WorkerPool;

struct SearchDeadlines {
    int lookupMs = 10000; // one name resolution, counted from its start on a worker
    int browseMs = 15000; // one browse open or read, counted from its start on a worker
    // After Cancel, how long a browse open or read may still take before the walk stops
    // without its answer; also how long each lookup that full mode makes after a Cancel in
    // the walk (the matches' addresses) may take.
    int cancelGraceMs = 500;
    // After the window was closed during a run, how long the run may go on before the close
    // ends it (SearchEngine::End); a run that returns within it ends as it would have.
    int closeGraceMs = 200;
};

// How much a run asks of the network at once. Whatever the settings, a run's rows, marks,
// counters, status texts and yields are those of a run that makes one call at a time, with
// one exception: Cancel in full mode gives up the lookups not answered yet (see Cancel), and a
// run that looks ahead may have answered more of them by then.
struct SearchLookAhead {
    // Name lookups in flight at once, started ahead of the item whose turn it is: in quick
    // mode every item's lookup, in full mode the IP items' reverse lookups during the walk and
    // then the forward lookups of all matched names (each distinct name once per run).
    // 0: no look-ahead; each lookup is made when its item's turn comes, one per match.
    int lookups = 64;
    // Containers the walk opens and reads at once: domains or workgroups (and providers), only
    // with a browser whose handles may be used from several threads at once. 1: one at a time.
    int domains = 8;

    static SearchLookAhead OneAtATime() { return {0, 1}; }
};

struct SearchRequest {
    bool fullMode = false;    // a full network search; otherwise a quick one
    QString domainFilterText; // the domains or workgroups to walk (BuildDomainFilter)
};

class SearchEngine {
public:
    // The resolver and the browser are shared: a platform call that outlived its deadline
    // keeps them alive on its worker thread until it returns. The calls run on `workers`, the
    // program's pool, which the engine requires (std::invalid_argument without one). `discovered`, the
    // addresses the browser's providers record for the resolver, is emptied as each run
    // begins: what a run found answers that run's lookups and no later ones. `hardware`, the
    // hardware addresses the run's services record, is emptied as each run begins too.
    SearchEngine(SearchList &list, SearchWindow &window, std::shared_ptr<Resolver> resolver,
                 std::shared_ptr<NetworkBrowser> browser, SearchDeadlines deadlines = {},
                 SearchLookAhead lookAhead = {}, std::shared_ptr<WorkerPool> workers = {},
                 std::shared_ptr<DiscoveredAddressBook> discovered = {},
                 std::shared_ptr<HardwareAddresses> hardware = {});
    ~SearchEngine();

    // Accounts (platform/Account.h), on by default: a run begins by clearing the window's item
    // accounts, and gives the window
    //  - each computer row's account right after adding the row: provider and domain (full
    //    mode), where its address came from (the provider that saw it, or the lookup that found
    //    it, with the lookup's account: the forward lookup of its name, or in quick mode and
    //    for a full mode IP item the reverse lookup that named it), its hardware address;
    //  - each checked item's account as the run is done with it: found or not, the rows it
    //    matched (full mode), its own lookup's account, the hardware address of its address,
    //    and for an item not found the resolver's facts of the run so far. Items that a Cancel
    //    in quick mode left unvisited get an account that says so.
    // A lookup given up has its key, givenUp and no sources. One account per row and item.
    // Off, a run makes no accounts at all and asks the resolver only its plain calls; rows,
    // marks, counters, status texts and yields are the same either way. A change during a run
    // counts from the next run.
    void SetAccounts(bool on);

    // The whole run. An error from inside is raised again after the clean-up.
    void Search(const SearchRequest &request);
    // Cancel, on the window's thread, at any moment of a run. It gives up every lookup of the
    // run not answered yet, as if each had missed its deadline, and ends a wait for one at
    // once. Quick mode then stops at its next item: the items not visited keep their marks and
    // are not counted. Full mode stops the walk and matches the items against what the walk
    // gathered; the forward lookups of those matches are made after Cancel all the same, each
    // within the Cancel's grace (a second Cancel gives them up too). Either way the run ends as
    // every run ends.
    void Cancel();
    // Cancel for a program that is closing: as Cancel, and every lookup the run still needs
    // from now on is given up as well, so the run returns without waiting on the network.
    void End();
    bool SearchCancelled() const;
    bool IsRunning() const;

    // The pool the engine's calls run on (also calls that a run gave up on).
    const std::shared_ptr<WorkerPool> &Workers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kestrane
