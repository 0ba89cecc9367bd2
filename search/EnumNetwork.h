#pragma once
// The network inventory walk: providers, their domains or workgroups (narrowed by the domain
// filter), and the domains' computers, appended in walk order.
#include "NetTree.h"

#include "platform/NetworkBrowser.h"

#include <QStringList>
#include <atomic>
#include <functional>

namespace kestrane {

// Requested records per read.
constexpr int WalkRequestedCount = NetworkBrowser::RequestedCount;
// A level whose browser answers status 0 with no records this many times in a row is taken
// as ended.
constexpr int MaxEmptyReplies = 3;
// The domains or workgroups the walk takes of one provider: the first this many that pass the
// filter, in the provider's order. Each one costs a browse request (for SMB a helper process,
// up to the browse deadline of 15 s; eight are read at once); the rest are left out, with no
// entry, and one log line (category "kestrane.walk") per provider says how many.
constexpr int MaxDomainsPerProvider = 64;

struct WalkHooks {
    std::function<void()> yield;                  // process waiting window events
    const std::atomic<bool> *cancelled = nullptr; // read after every yield but the first
    // Look-ahead: the walk announces the containers it will open (providers, and the domains
    // that pass the filter), up to `readAheadCount` of one reply ahead of the one it handles,
    // counting that one. The browser may then open and read them before the walk gets there.
    std::function<void(const NetResource &container)> readAhead;
    int readAheadCount = 0;
};

// Appends the network's entries to `inventory`, strictly in walk order, whatever was read
// ahead. Every level is read until the browser reports its end (or a failure). On cancel the
// open enumerations are closed innermost first and the entries gathered so far stay. A browse
// call that answers Cancelled while `cancelled` is set stops the walk in the same way.
void EnumNetwork(NetworkBrowser &browser, const QStringList &domainFilter, TNetTreeArr &inventory,
                 const WalkHooks &hooks);

} // namespace kestrane
