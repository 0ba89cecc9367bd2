#pragma once
// The NetBIOS neighbourhood without a browse master: one node status request to every address
// of each directly connected subnet, and the names the hosts that answer give for themselves
// and their workgroup.
//
// The requests go from one socket, as fast as its send buffer takes them and never waiting on
// it (a request to an address nobody holds stays in the buffer until the link layer gives up
// on it, about 3 s; the socket's buffer is made large enough for every request where the
// system allows it, otherwise the rest follow as the buffer empties). Answers are taken only
// from port 137 of an address that was asked, with that address's own random transaction id,
// within MaxDatagramBytes, as a well-formed node status response whose names pass the checks
// of LanChecks.h. No answer leads to a packet to an address it names.
//
// The round runs on the calling thread with its own socket and poll(), on the round engine of
// LanRound.h (this file keeps the policy: whom to ask, and what an answer is): any thread, no
// event loop. It ends once every request went out and nothing new came for `quietMs`, at
// `overallMs`, or within a tick (10 ms) of `cancel` turning true.
#include "LanInterfaces.h"
#include "LanRound.h"

#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace kestrane::lan {

struct NodeStatusRoundOptions : DiscoveryOptions {};

// The addresses a round asks: of each interface with a subnet broadcast address (not
// point-to-point), every address of its subnet but the subnet's own and its broadcast address,
// this machine's included; of a subnet of more than MaxNodeStatusTargets such addresses, the
// MaxNodeStatusTargets nearest this machine's own. Nearest first, the interfaces taking turns;
// each address once.
std::vector<uint32_t> NodeStatusTargets(const std::vector<LanInterface> &interfaces);

struct NetbiosHost {
    QString computer;      // its unique name of type 0x00 (else 0x20)
    QString workgroup;     // its group name of type 0x00; empty when it has none
    uint32_t address = 0;  // where the answer came from (host order)
    qint64 receivedMs = 0; // from the start of the round
    QByteArray unitId;     // its hardware address as the answer gives it (six bytes), or empty
};

// A node status answer from `from` to the request `id`, as the round takes it: nullopt for
// anything ReadNodeStatusResponse refuses, for an answer without a usable computer name, and
// for one whose workgroup entry fails the name checks (such a host is not listed at all,
// rather than under a workgroup it does not belong to).
std::optional<NetbiosHost> ReadNeighbour(QByteArrayView packet, uint16_t id, uint32_t from);

struct NetbiosGroup {
    QString name;                       // the workgroup; empty for hosts without one
    std::vector<NetbiosHost> computers; // in the order they answered; each name once
};

// The hosts by workgroup (names compared without regard to case, the first spelling kept), the
// workgroups in the order their first member answered; hosts without one in a group of their
// own (empty name), placed the same way.
std::vector<NetbiosGroup> GroupByWorkgroup(const std::vector<NetbiosHost> &hosts);

struct NodeStatusRoundResult : DiscoveryResult { // interfaces: those whose subnet was asked
    int targets = 0;                             // addresses to ask
    int sent = 0;                                // requests that went out
    qint64 sentMs = -1;                          // when the last one went out
    int sendBufferBytes = 0;                     // the socket's send buffer as the system granted it
    std::vector<NetbiosHost> hosts;              // in the order they answered, one per address
};

NodeStatusRoundResult RunNodeStatusRound(const NodeStatusRoundOptions &options, const std::atomic<bool> *cancel);

} // namespace kestrane::lan
