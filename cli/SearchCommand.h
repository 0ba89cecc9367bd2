#pragma once
// One run of kestrane-search: the window's search run over the command's list, on the services
// the window uses, with a progress report and Cancel.
//
// Contract:
// - The services are those of RealNetwork (the program's own, or made-up ones in tests); the
//   run, its rows, its order and its marks are the window's (SearchEngine with the default
//   deadlines and the services' look-ahead).
// - Run runs on a thread with a QCoreApplication, once. `progress`, when given, is called
//   during the run with a short text of where it is (the items looked up of how many; in a
//   full search the provider and domain the walk reads) and never more often than every
//   yield of the run.
// - Cancel (from the thread's events, e.g. a signal handler's notifier) stops the run as the
//   window's Cancel does; the result then says it was cancelled.
#include "CommandLine.h"
#include "CommandResult.h"

#include "app/RealNetwork.h"

#include <functional>
#include <memory>

namespace kestrane {

class SearchCommand {
public:
    SearchCommand(SearchList &list, RealNetwork services);
    ~SearchCommand();
    SearchCommand(const SearchCommand &) = delete;
    SearchCommand &operator=(const SearchCommand &) = delete;

    CommandResult Run(const CommandOptions &options, const std::function<void(const QString &)> &progress = {});
    void Cancel();
    bool Cancelled() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// 0 every item found, 1 some not found, 130 cancelled.
int ExitStatus(const CommandResult &result);

} // namespace kestrane
