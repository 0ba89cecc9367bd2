#pragma once
// The services of the real network, as the program uses them: the system resolver with the
// LAN's own name services beside it, the four neighbourhood providers, the book of what the
// providers found in the current run, the hardware addresses of the computers (node status
// answers, the kernel's neighbour table, the IEEE registry's makers), and the worker pool and
// look-ahead that the runs use.
// main() hands these to the window; the benchmarks of whole searches on the test network use
// the same, so that they measure what a user gets.
#include "search/SearchEngine.h"

#include <memory>

namespace kestrane {

class DiscoveredAddressBook;
class HardwareAddresses;
class NetworkBrowser;
class Resolver;
class WorkerPool;

struct RealNetwork {
    std::shared_ptr<Resolver> resolver;
    std::shared_ptr<NetworkBrowser> browser;
    std::shared_ptr<DiscoveredAddressBook> discovered;
    // The NetBIOS provider records the unit IDs of its answers into it.
    std::shared_ptr<HardwareAddresses> hardware;
    std::shared_ptr<WorkerPool> workers;
    SearchLookAhead lookAhead;
};

// Also raises this process's soft limit of open files (up to its hard limit, at most 8,192):
// the lookups in flight hold several sockets each.
RealNetwork MakeRealNetwork();

} // namespace kestrane
