#pragma once
// The one way in for everything the window and its views use beyond their own widgets. main()
// builds the real services (or a made-up network) and hands them to the window; tests build
// their own. Every service must be given: the window makes none itself.
#include "search/SearchEngine.h"

#include <memory>

namespace kestrane {

class DiscoveredAddressBook;
class FolderOpener;
class NetworkBrowser;
class Resolver;
class UserFeedback;
class WorkerPool;

struct KestraneServices {
    // Name lookups of the search runs.
    std::shared_ptr<Resolver> resolver;
    // The network neighbourhood a full search walks.
    std::shared_ptr<NetworkBrowser> browser;
    // What the browser's providers found in the current run, with the addresses the computers
    // answered from: they record into it, the resolver answers from it, and each search run
    // empties it as it begins.
    std::shared_ptr<DiscoveredAddressBook> discovered;
    // Every beep and message box of the window and its views.
    std::shared_ptr<UserFeedback> feedback;
    // Opens the network folders of the results.
    std::shared_ptr<FolderOpener> folderOpener;
    // The threads that make the search runs' platform calls, with their limits.
    std::shared_ptr<WorkerPool> workers;
    // How long a platform call may take, and how far a run looks ahead.
    SearchDeadlines deadlines;
    SearchLookAhead lookAhead;
};

} // namespace kestrane
