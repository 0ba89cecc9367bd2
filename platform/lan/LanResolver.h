#pragma once
// A resolver that asks the LAN beside the system resolver: NetBIOS, LLMNR and multicast DNS,
// as Windows machines answer on a network where no DNS server knows them.
//
// Forward: a single-label name of at most 15 characters goes out as a NetBIOS broadcast name
// query (suffixes 0x00 and 0x20) on every interface with a subnet broadcast address; a
// single-label name as an LLMNR A query to 224.0.0.252 (hop limit 1) and as a multicast DNS
// "legacy unicast" query for NAME.local (from an ephemeral port to 224.0.0.251:5353), on
// every multicast interface; a name ending in ".local" only as the latter. Reverse: a NetBIOS
// node status request to the address and a multicast DNS PTR query for D.C.B.A.in-addr.arpa,
// for addresses on a directly connected subnet. Other names (with dots) and addresses go to the
// system resolver alone, on the calling thread (a thread of the pool in a search run).
//
// Precedence: the system resolver is asked at the same time, as a nested job of the worker
// pool (WorkerPool.h; the program's pool, or one of the resolver's own when none is given), so
// that its calls count among the pool's threads and never exceed its `nestedThreads`. Its
// answer wins whenever it has one in time; otherwise the first LAN answer counts. A LAN answer
// also counts when the system resolver has not answered by the LAN deadline (so a slow DNS
// server costs at most that long for a name the LAN knows). When the LAN has no answer by then,
// the call waits for the system resolver, as long as it takes, until the run learns that the
// system resolver is silent (below). A system call whose lookup ended keeps its thread until it
// returns and touches nothing the lookup owned.
//
// At the cap (every nested thread busy): the lookup's system call waits in the pool's queue,
// first in first out, while the lookup asks the LAN, and the lookup waits for it as above; a
// queued call whose lookup has ended by the time a thread is free is dropped unasked. If no
// thread can be started at all, the LAN is asked first, within its own deadline, and the system
// resolver after it on the calling thread.
//
// A silent system resolver (a DNS server that never answers): when, in one search run (from
// BeginRun() to the next; the resolver's construction begins the first), `silentAfterMisses`
// lookups (default 8) have passed their LAN deadline without the system resolver's answer, and
// none of the run's system calls has answered in between (since the run began or the last
// answer), the resolver takes the system resolver for silent. A lookup the LAN did not answer
// then ends at its LAN deadline, not found; a system call is then made only when a nested
// thread is free at once (never queued), and its answer is taken when it has come by the LAN
// deadline. The next answer of one of the run's system calls, also a late one, ends this and
// the count starts again: the run waits for the system resolver again. A server that refuses
// (answers "no such name" at once) never misses a deadline and changes nothing; a slow server
// keeps being waited for as long as it answers before eight lookups in a row have passed their
// deadlines (a hosts file's instant answers count as answers too).
//
// A run that will ask the names of many addresses says so first (ExpectNamesOf): the LAN is then
// asked about all of them at once, by one sweep (ReverseSweep.h) on a job of the pool, and the
// reverse lookups of those addresses in the run take the sweep's outcome as the LAN's answer
// (the system resolver is asked beside it as above; the lookup's LAN deadline still holds). A
// range of silent addresses then costs one LAN deadline counted from the sweep's start, however
// late its lookups start. BeginRun() stops the sweeps of the run before.
//
// Accounts (AccountedIPFromHostName, AccountedHostNameFromIP): the same lookup, with what each
// source did, in the order system resolver, address book, NetBIOS, LLMNR, multicast DNS. The
// system resolver answered, refused (its call came back empty before the lookup ended) or was
// silent (still running when the lookup ended, or not asked while the run takes it for silent);
// its detail is what it says of itself (Resolver::SystemDetail). The address book answered
// (with the provider that recorded the address), or did not know. Each LAN protocol answered,
// refused, was silent (no answer before the lookup ended, which its deadline, an earlier
// answer or the system resolver's may end), or was not asked and why. An account costs the
// lookup nothing on the wire: the queries tell apart what their replies said anyway.
//
// Facts(): of the current run (BeginRun() begins one), the lookups whose queries heard a reply
// (an answer or a refusal) per LAN protocol, and whether the run takes the system resolver
// for silent.
//
// With `hardware`, the unit ID of a reverse lookup's node status answer is recorded there for
// the address asked about.
//
// Thread-safe; never raises; every failure gives the empty text. Names handed out from the
// LAN passed the checks in LanChecks.h.
#include "platform/HardwareAddresses.h"
#include "platform/LanAddressSource.h"
#include "platform/Resolver.h"
#include "platform/WorkerPool.h"

#include "LanInterfaces.h"
#include "LanQueries.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrane {

namespace lan {
class ReverseSweep;
}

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
    // Stands in for the LAN queries, for tests without a LAN: asked for every lookup (the name,
    // or the address as dotted text) with the LAN deadline and the interrupt that the system
    // resolver's answer sets off, it gives the LAN's answer. Empty: the queries above.
    std::function<lan::LanAnswer(const QString &key, lan::Clock::time_point deadline, const lan::Interrupt &interrupt)>
        lanStandIn;
    // Lookups of one run that pass their LAN deadline without the system resolver's answer,
    // with no answer of the run's system calls in between, before the run takes the system
    // resolver for silent.
    int silentAfterMisses = 8;
};

class LanResolver : public Resolver {
public:
    enum class Origin { None, System, Netbios, Llmnr, Mdns, Source };
    struct Outcome {
        QString text;
        Origin origin = Origin::None;
    };

    // `pool`: where the system resolver's calls run (as nested jobs); none: a pool of the
    // resolver's own, of the usual nested limit.
    LanResolver(LanResolverSettings settings, std::shared_ptr<Resolver> system,
                std::shared_ptr<LanAddressSource> source = nullptr, std::shared_ptr<WorkerPool> pool = nullptr,
                std::shared_ptr<HardwareAddresses> hardware = nullptr);

    QString GetIPFromHostName(const QString &hostName) override;
    QString GetHostNameFromIP(const QString &ipAddress) override;
    // Also begins a run of the system resolver.
    void BeginRun() override;
    void ExpectNamesOf(const QStringList &ipAddresses) override;
    QString AccountedIPFromHostName(const QString &hostName, LookupAccount &account) override;
    QString AccountedHostNameFromIP(const QString &ipAddress, LookupAccount &account) override;
    RunFacts Facts() const override;

    // True while the current run takes the system resolver for silent.
    bool SystemSilent() const;

    // The same lookups, telling where the answer came from.
    Outcome Forward(const QString &hostName);
    Outcome Reverse(const QString &ipAddress);

    const LanResolverSettings &Settings() const { return m_settings; }

private:
    struct Trace;
    lan::LanQueryOptions QueryOptions() const;
    Outcome Forward(const QString &hostName, Trace *trace);
    Outcome Reverse(const QString &ipAddress, Trace *trace);
    template<class SystemCall, class LanCall>
    Outcome Race(SystemCall systemCall, LanCall lanCall, const QString &fromSource, Trace *trace);
    template<class SystemCall>
    Outcome SystemOnly(const SystemCall &systemCall, Trace *trace);
    LookupAccount Account(const QString &key, const Outcome &outcome, const Trace &trace) const;

    struct SystemCalls;

    const LanResolverSettings m_settings;
    const std::shared_ptr<Resolver> m_system;
    const std::shared_ptr<LanAddressSource> m_source;
    const std::shared_ptr<WorkerPool> m_pool;
    const std::shared_ptr<HardwareAddresses> m_hardware;
    // What the current run learnt of the system resolver; shared with the calls on the pool,
    // which may outlive the resolver.
    const std::shared_ptr<SystemCalls> m_calls;
    // The sweeps of the current run (ExpectNamesOf).
    std::shared_ptr<lan::ReverseSweep> SweepFor(uint32_t address) const;
    mutable std::mutex m_sweepsMutex;
    std::vector<std::shared_ptr<lan::ReverseSweep>> m_sweeps;
};

} // namespace kestrane
