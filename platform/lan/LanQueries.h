#pragma once
// The queries themselves: NetBIOS, LLMNR and multicast DNS on the wire, for one lookup. The
// names come checked from LanQueryNames.h; the codecs (DnsCodec.h, NetbiosCodec.h) build each
// query once with the test of its replies; this file adds where each goes (broadcast, multicast
// group, one host) and what a lookup hands back, and runs them on the round engine (LanRound.h).
//
// Each call makes its sockets, sends, waits with poll() and closes them again, all on the
// calling thread; nothing is shared between calls, so any number may run at once. A call
// returns at the first answer that passes every check, when each query has failed for good,
// at the deadline, or when its interrupt says to stop. Queries are sent again every
// retransmitMs (at most `sends` times in all) until then.
//
// An answer counts only when it comes from the port its protocol answers from, from an address
// on one of `interfaces`' subnets, within MaxDatagramBytes, with our transaction id and our
// question; no answer ever leads to a packet to an address it names.
#include "LanInterfaces.h"
#include "LanQueryNames.h"
#include "LanRound.h"
#include "NetbiosCodec.h"

#include <QString>
#include <optional>
#include <vector>

namespace kestrane::lan {

struct LanQueryOptions {
    bool netbios = true;
    bool llmnr = true;
    bool mdns = true;
    std::vector<LanInterface> interfaces; // where to ask, and whom to believe
    int retransmitMs = 250;
    int sends = 3;
};

enum class LanProtocol { None, Netbios, Llmnr, Mdns };

struct LanAnswer {
    QString text; // dotted address (forward) or checked name (reverse); empty: none
    LanProtocol protocol = LanProtocol::None;
    uint32_t from = 0; // the address the answer came from
    bool interrupted = false;
};

// The protocols a forward lookup may use: switched on, with an interface that carries them
// (see PlanForward in LanQueryNames.h for which of them a name goes to).
ForwardProtocols UsableProtocols(const LanQueryOptions &options);

// A strict dotted IPv4 address on one of the subnets, neither the subnet's own address nor its
// broadcast address: the reverse lookup asks the LAN about it.
bool ReverseGoesToLan(uint32_t address, const LanQueryOptions &options);

LanAnswer ForwardOnLan(const ForwardPlan &plan, const LanQueryOptions &options, Clock::time_point deadline,
                       const Interrupt &interrupt = {});
LanAnswer ReverseOnLan(uint32_t address, const LanQueryOptions &options, Clock::time_point deadline,
                       const Interrupt &interrupt = {});

// One node status request to `address` (UDP 137), for callers that want the workgroup or the
// whole listing. nullopt: no answer that passed the checks by the deadline.
std::optional<NodeStatus> QueryNodeStatus(uint32_t address, const LanQueryOptions &options, Clock::time_point deadline,
                                          const Interrupt &interrupt = {});

} // namespace kestrane::lan
