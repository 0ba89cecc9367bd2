#pragma once
// The one way in for everything the window and its views use beyond their own widgets. main()
// builds the real services (or a made-up network) and the tests their own, both through
// BuildServices(), and hand them to the window. The window makes no service itself.
#include "search/SearchEngine.h"

#include <QString>
#include <memory>

namespace kestrane {

class DiscoveredAddressBook;
class FolderOpener;
class HardwareAddresses;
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
    // The hardware addresses and makers of the computers a run talked to: the providers and the
    // resolver record into it, the run's accounts read from it, and each run empties it as it
    // begins. May be empty (a made-up network has none): then no row has a hardware address.
    std::shared_ptr<HardwareAddresses> hardware;
    // Every beep and message box of the window and its views.
    std::shared_ptr<UserFeedback> feedback;
    // Opens the network folders of the results.
    std::shared_ptr<FolderOpener> folderOpener;
    // The threads that make the search runs' platform calls, with their limits.
    std::shared_ptr<WorkerPool> workers;
    // The file that keeps the window's placement and control states from one run to the next
    // (main(): SettingsFile::DefaultPath()).
    QString settingsPath;
    // How long a platform call may take, and how far a run looks ahead.
    SearchDeadlines deadlines;
    SearchLookAhead lookAhead;
};

// The services from the parts that differ between the program on the real network, the
// program on a made-up network and the tests: the resolver, the browser, the feedback, the
// folder opener and the settings path must be given; an empty address book and a pool of the
// usual limits are made when not given; the hardware addresses, the deadlines and the look-ahead
// are kept as given.
// Throws std::invalid_argument naming the first part that is missing.
KestraneServices BuildServices(KestraneServices parts);

// Throws std::invalid_argument naming the first service that is missing.
void RequireComplete(const KestraneServices &services);

} // namespace kestrane
