#pragma once
// One discovery round: Probe on every usable IPv4 interface, Resolve the matches that came
// without a metadata address, fetch each computer's metadata, and hand back the computers
// with their checked names and memberships.
//
// The round is self-contained: it makes its sockets and its HTTP client (see WsdFetch.h) and
// runs its own event loop on the calling thread (any thread; a QCoreApplication must exist), so
// it can run on a plain worker thread while the window's thread goes on. It returns within the
// overall deadline, and soon after `cancel` turns true; nothing it started outlives it.
#include "WsdProvider.h"
#include "WsdSoap.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <atomic>
#include <vector>

namespace kestrane::wsd {

inline constexpr int MaxEndpointsPerRound = 512;

struct Host {
    QString endpoint;
    QHostAddress address; // where its metadata came from
    ComputerInfo info;
    qint64 receivedMs = 0; // when its metadata arrived, from the start of the round
};

struct RoundResult {
    bool ok = false; // false: cancelled, or no socket could be opened
    bool cancelled = false;
    int interfaces = 0;      // interfaces probed
    qint64 elapsedMs = 0;    // the whole round
    std::vector<Host> hosts; // one per endpoint, in the order their metadata arrived
};

// Up, running, multicast-capable, not loopback, with an IPv4 address.
std::vector<QNetworkInterface> UsableInterfaces();

RoundResult RunDiscoveryRound(const WsdOptions &options, const std::atomic<bool> *cancel);

} // namespace kestrane::wsd
