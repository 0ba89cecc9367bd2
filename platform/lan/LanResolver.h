#pragma once
// A resolver that asks the LAN beside the system resolver: NetBIOS, LLMNR and multicast DNS,
// as Windows machines answer on a network where no DNS server knows them.
//
// Forward: a single-label name of at most 15 characters goes out as a NetBIOS broadcast name
// query (suffixes 0x00 and 0x20) on every interface with a subnet broadcast address; a
// single-label name as an LLMNR A query to 224.0.0.252 (hop limit 1) and as a multicast DNS
// "legacy unicast" query for NAME.local (from an ephemeral port to 224.0.0.251:5353), on
// every multicast interface; a name ending in ".local" only as the latter. Other names (with
// dots) go to the system resolver alone. Reverse: a NetBIOS node status request to the
// address and a multicast DNS PTR query for D.C.B.A.in-addr.arpa, for addresses on a directly
// connected subnet.
//
// Precedence: the system resolver is asked at the same time, on a thread of its own. Its
// answer wins whenever it has one in time; otherwise the first LAN answer counts. A LAN answer
// also counts when the system resolver has not answered by the LAN deadline (so a slow DNS
// server costs at most that long for a name the LAN knows). When the LAN has no answer by then,
// the call waits for the system resolver, as long as it takes. A system lookup that outlives
// the call finishes on its own thread and touches nothing the call owned.
//
// Thread-safe; never raises; every failure gives the empty text. Names handed out from the
// LAN passed the checks in LanChecks.h.
#include "platform/LanAddressSource.h"
#include "platform/Resolver.h"

#include "LanInterfaces.h"
#include "LanQueries.h"

#include <functional>
#include <memory>

namespace kestrane {

struct LanResolverSettings {
    int lanDeadlineMs = 1000; // from the start of a lookup
    bool netbios = true;
    bool llmnr = true;
    bool mdns = true;
    // Where to ask and whose answers to believe; empty: the machine's interfaces, read at
    // every lookup.
    std::function<std::vector<lan::LanInterface>()> interfaces;
    int retransmitMs = 250;
    int sends = 3;
};

class LanResolver : public Resolver {
public:
    enum class Origin { None, System, Netbios, Llmnr, Mdns, Source };
    struct Outcome {
        QString text;
        Origin origin = Origin::None;
    };

    LanResolver(LanResolverSettings settings, std::shared_ptr<Resolver> system,
                std::shared_ptr<LanAddressSource> source = nullptr);

    QString GetIPFromHostName(const QString &hostName) override;
    QString GetHostNameFromIP(const QString &ipAddress) override;

    // The same lookups, telling where the answer came from.
    Outcome Forward(const QString &hostName);
    Outcome Reverse(const QString &ipAddress);

    const LanResolverSettings &Settings() const { return m_settings; }

private:
    lan::LanQueryOptions QueryOptions() const;
    template<class SystemCall, class LanCall>
    Outcome Race(SystemCall systemCall, LanCall lanCall, const QString &fromSource);

    const LanResolverSettings m_settings;
    const std::shared_ptr<Resolver> m_system;
    const std::shared_ptr<LanAddressSource> m_source;
};

} // namespace kestrane
