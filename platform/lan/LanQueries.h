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
// question; no answer ever leads to a packet to an address it names. And it is believed only
// from whom it is about (ForwardAnswers, ReverseAnswerBelieved below): a reverse answer only
// from the address asked about; a forward answer that names another address than its sender's
// only when the named machine itself has not answered by the deadline.
#include "LanInterfaces.h"
#include "LanQueryNames.h"
#include "LanRound.h"
#include "NetbiosCodec.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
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

// What one protocol of a lookup heard, told apart at no cost beyond reading the replies that
// came anyway: no packet and no wait more. A protocol whose query never went out stays
// NotAsked; one asked that heard nothing by the lookup's end (its deadline, another protocol's
// answer, an interrupt) is Silent. Refused: a negative reply to our query (NXDOMAIN from LLMNR
// or multicast DNS, a NetBIOS negative name query response, a node status reply without a
// computer name), and no answer after it.
struct LanHeard {
    enum class What { NotAsked, Silent, Refused, Answered } what = What::NotAsked;
    QString text;           // Answered: the address or name it gave (a forward answer may name another host)
    uint32_t from = 0;      // Answered or Refused: the sender
    Clock::time_point at{}; // when it came
};

struct LanAnswer {
    QString text; // dotted address (forward) or checked name (reverse); empty: none
    LanProtocol protocol = LanProtocol::None;
    uint32_t from = 0; // the address the answer came from
    bool interrupted = false;
    // A NetBIOS node status answer: the unit ID it carried (the machine's hardware address, six
    // bytes), empty when none or another protocol answered.
    QByteArray unitId;
    // When its queries first went out, when that was before the lookup began (a sweep's, see
    // ReverseSweep.h); otherwise unset, and the lookup's start counts.
    Clock::time_point askedAt{};
    // Each protocol's own outcome; the one that gave `text` is Answered with it.
    LanHeard netbios;
    LanHeard llmnr;
    LanHeard mdns;
    // Null for LanProtocol::None.
    LanHeard *Of(LanProtocol which);
    const LanHeard *Of(LanProtocol which) const { return const_cast<LanAnswer *>(this)->Of(which); }
};

// The answers one forward lookup heard, and the one it takes. An answer whose address is its
// sender's is the named machine speaking for itself: it ends the lookup. One that names another
// address (a relay, a host that answers with another of its addresses, or one that points the
// name at someone else) is kept; the lookup goes on, and takes the first of those only if no machine answered for
// itself by its end (deadline, every query failed for good, or an interrupt).
class ForwardAnswers {
public:
    struct Heard {
        LanProtocol protocol = LanProtocol::None;
        uint32_t address = 0; // the address the answer names (host order)
        uint32_t from = 0;    // its sender
    };
    // True when the lookup ends with this answer.
    bool Offer(const Heard &heard);
    // What the lookup hands back: the machine's own answer, else the first other one; nullopt
    // when nothing was heard.
    std::optional<Heard> Taken() const;

private:
    std::optional<Heard> m_own;
    std::optional<Heard> m_other;
};

// A negative reply to one of our queries `ids`: a response with "no such name" (rcode 3, which
// is NXDOMAIN in DNS and NAM_ERR in NetBIOS). The transport checked where it came from.
bool IsRefusal(QByteArrayView packet, std::initializer_list<uint16_t> ids, Dialect dialect);

// Notes what a query heard for the lookup's account: an answer (a machine's own answer for
// itself replaces another's that named it), or a refusal while it has none.
void NoteAnswer(LanHeard &heard, const QString &text, uint32_t from, bool own);
void NoteRefusal(LanHeard &heard, uint32_t from);

// A reverse answer (node status, multicast DNS PTR) about `asked` counts only when it comes from
// `asked` itself: anyone else on the link could name every address of a range.
bool ReverseAnswerBelieved(uint32_t asked, uint32_t from);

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
