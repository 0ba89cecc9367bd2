#pragma once
// A whole search run (the frame of the Search button, quick and full mode), the Cancel flag,
// and the deadlines of the platform calls it makes on worker threads.
#include "SearchWindow.h"

#include <QString>
#include <memory>

namespace kestrane {

class SearchList;
class Resolver;
class NetworkBrowser;

struct SearchDeadlines {
    int lookupMs = 10000;   // one name resolution
    int browseMs = 15000;   // one browse open or read
    // After Cancel, how long a browse open or read may still take before the walk stops
    // without its answer.
    int cancelGraceMs = 500;
};

struct SearchRequest {
    bool fullMode = false;          // cbResolveIpAddr
    QString domainFilterText;       // edFilterDomain
};

class SearchEngine {
public:
    // The resolver and the browser are shared: a platform call that outlived its deadline
    // keeps them alive on its worker thread until it returns.
    SearchEngine(SearchList &list, SearchWindow &window, std::shared_ptr<Resolver> resolver,
                 std::shared_ptr<NetworkBrowser> browser, SearchDeadlines deadlines = {});
    ~SearchEngine();

    // bbSearchClick: the whole run. An error from inside is raised again after the clean-up.
    void Search(const SearchRequest &request);
    // bbCancelClick.
    void Cancel();
    bool SearchCancelled() const;
    bool IsRunning() const;

    // Worker threads of the process still running a platform call, also ones whose run gave
    // up on them (see search/WorkerCalls.h). The program need not wait for them to end.
    static int RunningWorkers();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kestrane
