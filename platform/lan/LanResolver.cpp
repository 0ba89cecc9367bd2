#include "LanResolver.h"

#include "ReverseSweep.h"
#include "platform/PeerText.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kestrane {
namespace {

using lan::Clock;

// One call of the system resolver, shared by its lookup and the pool's job that makes it; its
// fields are guarded by the mutex of the resolver's SystemCalls.
// A system call's answer; `silent`: it came back empty because the servers did not answer, as
// far as the system resolver tells (only when the lookup is accounted for).
struct SystemReply {
    QString text;
    bool silent = false;
};

// Asks the system resolver plainly, or for an account when the lookup keeps one.
template<class Plain, class Accounted>
SystemReply AskSystem(bool accounted, const Plain &plain, const Accounted &withAccount)
{
    if (!accounted)
        return {plain(), false};
    LookupAccount account;
    SystemReply reply{withAccount(account), false};
    reply.silent =
        reply.text.isEmpty() && !account.sources.empty() && account.sources.front().outcome == AccountOutcome::Silent;
    return reply;
}

struct PendingCall {
    uint64_t run = 0;
    bool wanted = true; // its lookup still waits for it
    bool done = false;
    QString answer;
    bool silent = false; // see SystemReply
    Clock::time_point doneAt{};
    int fd = -1; // the lookup's eventfd while it waits (wakes the LAN queries' poll)

    bool Answered() const { return done && !answer.isEmpty(); }
};

LanResolver::Origin OriginOf(lan::LanProtocol protocol)
{
    switch (protocol) {
    case lan::LanProtocol::Netbios:
        return LanResolver::Origin::Netbios;
    case lan::LanProtocol::Llmnr:
        return LanResolver::Origin::Llmnr;
    case lan::LanProtocol::Mdns:
        return LanResolver::Origin::Mdns;
    case lan::LanProtocol::None:
        break;
    }
    return LanResolver::Origin::None;
}

constexpr lan::LanProtocol LanProtocols[] = {lan::LanProtocol::Netbios, lan::LanProtocol::Llmnr,
                                             lan::LanProtocol::Mdns};

int Slot(lan::LanProtocol protocol)
{
    return protocol == lan::LanProtocol::Netbios ? 0 : protocol == lan::LanProtocol::Llmnr ? 1 : 2;
}

AccountSource SourceOf(lan::LanProtocol protocol)
{
    switch (protocol) {
    case lan::LanProtocol::Netbios:
        return AccountSource::Netbios;
    case lan::LanProtocol::Llmnr:
        return AccountSource::Llmnr;
    case lan::LanProtocol::Mdns:
    case lan::LanProtocol::None:
        break;
    }
    return AccountSource::Mdns;
}

int MsBetween(Clock::time_point from, Clock::time_point to)
{
    return int(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count()));
}

// Why a forward lookup of `name` does not ask `protocol` (switched on when `on`), when the name
// does not fit it; empty when it does.
QString ForwardNotAsked(lan::LanProtocol protocol, const QString &name, bool on, bool fits)
{
    if (!on)
        return QStringLiteral("turned off");
    if (fits)
        return {};
    if (lan::IsMdnsName(name))
        return QStringLiteral("a name ending in .local goes to multicast DNS only");
    if (name.contains(u'.'))
        return QStringLiteral("a name with dots goes to the system resolver only");
    if (protocol == lan::LanProtocol::Netbios && name.size() > 15)
        return QStringLiteral("a name longer than 15 characters");
    return QStringLiteral("a name this protocol cannot carry");
}

} // namespace

// What one lookup did, for its account. Filled by the lookup's own thread alone.
struct LanResolver::Trace {
    Clock::time_point start = Clock::now();
    bool reverse = false;
    // The address book: asked when the resolver has one and the key fits it.
    bool bookAsked = false;
    QString bookAnswer;
    QString provider;
    int bookMs = -1;
    // Per LAN protocol (NetBIOS, LLMNR, multicast DNS): why it is not asked, before any query.
    QString notAsked[3];
    bool lanAsked = false; // the queries (or their stand-in) ran
    lan::LanAnswer lan;
    Clock::time_point lanEnd{};
    // The system resolver.
    enum class System { NotAsked, Pending, Done, Skipped, NoThread } system = System::NotAsked;
    QString systemAnswer;
    bool systemSilent = false; // it came back empty: its servers did not answer
    Clock::time_point systemAt{};
};

// What one run learnt of the system resolver.
struct LanResolver::SystemCalls {
    explicit SystemCalls(int threshold) : silentAfterMisses(std::max(threshold, 1)) {}

    const int silentAfterMisses;
    std::mutex mutex;
    std::condition_variable changed; // a call done, or the run took the resolver for silent
    uint64_t run = 0;
    // Lookups of the run past their LAN deadline without the system's answer, since the run
    // began or a system call of the run last answered.
    int misses = 0;
    bool silent = false;
    // Lookups of the run whose queries heard a reply, per LAN protocol (NetBIOS, LLMNR, mDNS).
    int replies[3] = {};

    // With the mutex held: what a lookup of `lookupRun` heard on the LAN.
    void Heard(uint64_t lookupRun, const lan::LanAnswer &answer)
    {
        if (lookupRun != run)
            return;
        for (lan::LanProtocol protocol : LanProtocols) {
            const auto what = answer.Of(protocol)->what;
            if (what == lan::LanHeard::What::Answered || what == lan::LanHeard::What::Refused)
                ++replies[Slot(protocol)];
        }
    }

    // With the mutex held: a lookup passed its LAN deadline without its system answer.
    void Missed(const PendingCall &call)
    {
        if (call.run != run || silent)
            return;
        if (++misses >= silentAfterMisses) {
            silent = true;
            changed.notify_all();
        }
    }

    // On the pool: makes the call unless its lookup has ended meanwhile.
    template<class Call>
    void Run(PendingCall &call, const Call &systemCall)
    {
        {
            std::lock_guard lock(mutex);
            if (!call.wanted)
                return;
        }
        SystemReply reply;
        try {
            reply = systemCall();
        } catch (...) {
            reply = {};
        }
        {
            std::lock_guard lock(mutex);
            call.answer = std::move(reply.text);
            call.silent = reply.silent;
            call.doneAt = Clock::now();
            call.done = true;
            if (!call.answer.isEmpty() && call.run == run) {
                misses = 0;
                silent = false;
            }
            const uint64_t one = 1;
            if (call.fd >= 0 && write(call.fd, &one, sizeof one) < 0) {
                // The poll then ends at its deadline instead; nothing else is lost.
            }
        }
        changed.notify_all();
    }
};

LanResolver::LanResolver(LanResolverSettings settings, std::shared_ptr<Resolver> system,
                         std::shared_ptr<LanAddressSource> source, std::shared_ptr<WorkerPool> pool,
                         std::shared_ptr<HardwareAddresses> hardware)
    : m_settings(std::move(settings)), m_system(std::move(system)), m_source(std::move(source)),
      m_pool(pool ? std::move(pool) : WorkerPool::Create({1, std::chrono::milliseconds(20000)})),
      m_hardware(std::move(hardware)), m_calls(std::make_shared<SystemCalls>(m_settings.silentAfterMisses))
{
}

void LanResolver::BeginRun()
{
    {
        std::lock_guard lock(m_calls->mutex);
        ++m_calls->run;
        m_calls->misses = 0;
        m_calls->silent = false;
        std::fill(std::begin(m_calls->replies), std::end(m_calls->replies), 0);
    }
    {
        const std::lock_guard lock(m_sweepsMutex);
        for (const auto &sweep : m_sweeps)
            sweep->Stop();
        m_sweeps.clear();
    }
    if (m_system)
        m_system->BeginRun();
}

void LanResolver::ExpectNamesOf(const QStringList &ipAddresses)
{
    if (m_settings.lanStandIn)
        return;
    try {
        std::vector<uint32_t> addresses;
        for (const QString &text : ipAddresses) {
            uint32_t address = 0;
            if (lan::ParseDotted(text, address))
                addresses.push_back(address);
        }
        if (addresses.empty())
            return;
        auto sweep = std::make_shared<lan::ReverseSweep>(addresses, QueryOptions(), m_settings.lanDeadlineMs);
        if (sweep->Size() == 0)
            return;
        m_pool->Submit([sweep] { sweep->Run(); });
        const std::lock_guard lock(m_sweepsMutex);
        m_sweeps.push_back(std::move(sweep));
    } catch (...) {
        // No sweep: each lookup asks the LAN itself.
    }
}

std::shared_ptr<lan::ReverseSweep> LanResolver::SweepFor(uint32_t address) const
{
    const std::lock_guard lock(m_sweepsMutex);
    for (const auto &sweep : m_sweeps) {
        if (sweep->Covers(address))
            return sweep;
    }
    return nullptr;
}

RunFacts LanResolver::Facts() const
{
    std::lock_guard lock(m_calls->mutex);
    RunFacts facts;
    facts.netbiosAnswers = m_calls->replies[0];
    facts.llmnrAnswers = m_calls->replies[1];
    facts.mdnsAnswers = m_calls->replies[2];
    facts.systemSilent = m_calls->silent;
    return facts;
}

bool LanResolver::SystemSilent() const
{
    std::lock_guard lock(m_calls->mutex);
    return m_calls->silent;
}

QString LanResolver::GetIPFromHostName(const QString &hostName)
{
    return Forward(hostName).text;
}

QString LanResolver::GetHostNameFromIP(const QString &ipAddress)
{
    return peer::AcceptedNameOrEmpty(Reverse(ipAddress).text);
}

QString LanResolver::AccountedIPFromHostName(const QString &hostName, LookupAccount &account)
{
    Trace trace;
    const Outcome outcome = Forward(hostName, &trace);
    try {
        account = Account(hostName, outcome, trace);
    } catch (...) {
        account = LookupAccount{};
    }
    return outcome.text;
}

QString LanResolver::AccountedHostNameFromIP(const QString &ipAddress, LookupAccount &account)
{
    Trace trace;
    trace.reverse = true;
    const Outcome outcome = Reverse(ipAddress, &trace);
    try {
        account = Account(ipAddress, outcome, trace);
    } catch (...) {
        account = LookupAccount{};
    }
    return peer::AcceptedNameOrEmpty(outcome.text);
}

LanResolver::Outcome LanResolver::Forward(const QString &hostName)
{
    return Forward(hostName, nullptr);
}

LanResolver::Outcome LanResolver::Reverse(const QString &ipAddress)
{
    return Reverse(ipAddress, nullptr);
}

lan::LanQueryOptions LanResolver::QueryOptions() const
{
    lan::LanQueryOptions options;
    options.netbios = m_settings.netbios;
    options.llmnr = m_settings.llmnr;
    options.mdns = m_settings.mdns;
    options.interfaces = m_settings.interfaces ? m_settings.interfaces() : lan::ConnectedInterfaces();
    options.retransmitMs = m_settings.retransmitMs;
    options.sends = std::max(1, m_settings.sends);
    return options;
}

LanResolver::Outcome LanResolver::Forward(const QString &hostName, Trace *trace)
{
    try {
        const lan::LanQueryOptions options = QueryOptions();
        QString known;
        if (m_source && trace != nullptr) {
            known = m_source->AddressWithProvider(hostName, trace->provider);
            trace->bookAsked = true;
            trace->bookAnswer = known;
            trace->bookMs = MsBetween(trace->start, Clock::now());
        } else if (m_source) {
            known = m_source->AddressOf(hostName);
        }
        const auto onSystem = [system = m_system, hostName, accounted = trace != nullptr] {
            return AskSystem(
                accounted, [&] { return system->GetIPFromHostName(hostName); },
                [&](LookupAccount &account) { return system->AccountedIPFromHostName(hostName, account); });
        };
        const lan::ForwardPlan plan = lan::PlanForward(hostName, lan::UsableProtocols(options));
        if (trace != nullptr) {
            // What the name fits, whatever the interfaces: the rest is theirs to say.
            const lan::ForwardPlan fits = lan::PlanForward(hostName, {true, true, true});
            const bool on[] = {m_settings.netbios, m_settings.llmnr, m_settings.mdns};
            const bool fit[] = {bool(fits.netbios), bool(fits.llmnr), bool(fits.mdns)};
            for (lan::LanProtocol protocol : LanProtocols) {
                const int i = Slot(protocol);
                trace->notAsked[i] = ForwardNotAsked(protocol, hostName, on[i], fit[i]);
            }
        }
        const auto onLan = [&](Clock::time_point deadline, const lan::Interrupt &interrupt) {
            if (m_settings.lanStandIn)
                return m_settings.lanStandIn(hostName, deadline, interrupt);
            return ForwardOnLan(plan, options, deadline, interrupt);
        };
        if (known.isEmpty() && !plan.Any() && !m_settings.lanStandIn)
            return m_system ? SystemOnly(onSystem, trace) : Outcome{};
        return Race(onSystem, onLan, known, trace);
    } catch (...) {
        return {};
    }
}

LanResolver::Outcome LanResolver::Reverse(const QString &ipAddress, Trace *trace)
{
    try {
        uint32_t address = 0;
        const bool dotted = lan::ParseDotted(ipAddress, address);
        // An address the run's sweep asks about: the interfaces were read for it.
        const std::shared_ptr<lan::ReverseSweep> sweep = dotted ? SweepFor(address) : nullptr;
        const lan::LanQueryOptions options = sweep ? lan::LanQueryOptions{} : QueryOptions();
        const bool onLan = dotted && (m_settings.lanStandIn || sweep || ReverseGoesToLan(address, options));
        QString known;
        if (m_source && dotted && trace != nullptr) {
            known = m_source->NameWithProvider(lan::DottedText(address), trace->provider);
            trace->bookAsked = true;
            trace->bookAnswer = known;
            trace->bookMs = MsBetween(trace->start, Clock::now());
        } else if (m_source && dotted) {
            known = m_source->NameOf(lan::DottedText(address));
        }
        if (trace != nullptr) {
            const bool on[] = {m_settings.netbios, m_settings.llmnr, m_settings.mdns};
            for (lan::LanProtocol protocol : LanProtocols) {
                QString &why = trace->notAsked[Slot(protocol)];
                if (!dotted)
                    why = QStringLiteral("not an IPv4 address");
                else if (protocol == lan::LanProtocol::Llmnr)
                    why = QStringLiteral("the name of an address is not asked over LLMNR");
                else if (!on[Slot(protocol)])
                    why = QStringLiteral("turned off");
                else if (!onLan)
                    why = QStringLiteral("the address is not on a directly connected subnet");
            }
        }
        const auto onSystem = [system = m_system, ipAddress, accounted = trace != nullptr] {
            return AskSystem(
                accounted, [&] { return system->GetHostNameFromIP(ipAddress); },
                [&](LookupAccount &account) { return system->AccountedHostNameFromIP(ipAddress, account); });
        };
        if (!onLan && known.isEmpty())
            return m_system ? SystemOnly(onSystem, trace) : Outcome{};
        return Race(
            onSystem,
            [&](Clock::time_point deadline, const lan::Interrupt &interrupt) {
                if (!onLan)
                    return lan::LanAnswer{};
                if (m_settings.lanStandIn)
                    return m_settings.lanStandIn(lan::DottedText(address), deadline, interrupt);
                if (sweep)
                    return sweep->Await(address, deadline, interrupt);
                return ReverseOnLan(address, options, deadline, interrupt);
            },
            known, trace);
    } catch (...) {
        return {};
    }
}

template<class SystemCall>
LanResolver::Outcome LanResolver::SystemOnly(const SystemCall &systemCall, Trace *trace)
{
    SystemReply reply = systemCall();
    QString text = std::move(reply.text);
    if (trace != nullptr) {
        trace->system = Trace::System::Done;
        trace->systemAnswer = text;
        trace->systemSilent = reply.silent;
        trace->systemAt = Clock::now();
    }
    const auto origin = text.isEmpty() ? Origin::None : Origin::System;
    return {std::move(text), origin};
}

// The system call runs on the pool and may outlive the lookup: `systemCall` holds all it
// needs by value.
template<class SystemCall, class LanCall>
LanResolver::Outcome LanResolver::Race(SystemCall systemCall, LanCall lanCall, const QString &fromSource, Trace *trace)
{
    const Clock::time_point lanDeadline = Clock::now() + std::chrono::milliseconds(m_settings.lanDeadlineMs);
    uint64_t run = 0;
    {
        std::lock_guard lock(m_calls->mutex);
        run = m_calls->run;
    }
    const auto onLan = [&](const lan::Interrupt &interrupt) -> Outcome {
        if (!fromSource.isEmpty())
            return {fromSource, Origin::Source};
        lan::LanAnswer answer = lanCall(lanDeadline, interrupt);
        if (m_hardware && answer.protocol == lan::LanProtocol::Netbios && answer.unitId.size() == 6)
            m_hardware->Record(answer.from, answer.unitId, QStringLiteral("NetBIOS node status"));
        {
            std::lock_guard lock(m_calls->mutex);
            m_calls->Heard(run, answer);
        }
        Outcome outcome;
        if (!answer.text.isEmpty())
            outcome = {answer.text, OriginOf(answer.protocol)};
        if (trace != nullptr) {
            trace->lanAsked = true;
            trace->lanEnd = Clock::now();
            trace->lan = std::move(answer);
        }
        return outcome;
    };
    if (!m_system)
        return onLan({});

    // The eventfd the lookup waits on beside its LAN sockets.
    const lan::WakeFd wake;
    auto call = std::make_shared<PendingCall>();
    bool silent = false;
    {
        std::lock_guard lock(m_calls->mutex);
        run = m_calls->run;
        call->run = run;
        call->fd = wake.fd;
        silent = m_calls->silent;
    }
    // However the lookup ends, it lets go of its call before its eventfd closes: a queued call
    // is then dropped, a running one writes to no fd.
    struct Leave {
        SystemCalls &calls;
        PendingCall &call;
        ~Leave()
        {
            std::lock_guard lock(calls.mutex);
            call.wanted = false;
            call.fd = -1;
        }
    } leave{*m_calls, *call};
    auto job = [calls = m_calls, call, systemCall] { calls->Run(*call, systemCall); };
    bool submitted = false;
    if (silent) {
        submitted = m_pool->TrySubmitNested(job);
    } else {
        try {
            m_pool->SubmitNested(job);
            submitted = true;
        } catch (...) {
            // No thread to be had: the LAN first, then the system resolver here.
        }
    }

    lan::Interrupt interrupt;
    if (submitted) {
        interrupt.fd = wake.fd;
        interrupt.stop = [calls = m_calls, call] {
            std::lock_guard lock(calls->mutex);
            return call->Answered();
        };
    }
    const Outcome lanOutcome = onLan(interrupt);

    std::unique_lock lock(m_calls->mutex);
    if (!submitted) {
        if (!lanOutcome.text.isEmpty() || silent || m_calls->silent) {
            if (trace != nullptr)
                trace->system = silent || m_calls->silent ? Trace::System::Skipped : Trace::System::NoThread;
            return lanOutcome;
        }
        lock.unlock();
        return SystemOnly(systemCall, trace);
    }
    m_calls->changed.wait_until(lock, lanDeadline, [&] { return call->done; });
    if (!call->done) {
        m_calls->Missed(*call);
        // Without a LAN answer, the system resolver's is waited for while the run expects one.
        if (lanOutcome.text.isEmpty())
            m_calls->changed.wait(lock, [&] { return call->done || m_calls->silent; });
    }
    if (trace != nullptr) {
        trace->system = call->done ? Trace::System::Done : Trace::System::Pending;
        trace->systemAnswer = call->answer;
        trace->systemSilent = call->silent;
        trace->systemAt = call->doneAt;
    }
    if (call->Answered())
        return {call->answer, Origin::System};
    return lanOutcome;
}

LookupAccount LanResolver::Account(const QString &key, const Outcome &outcome, const Trace &trace) const
{
    LookupAccount account;
    account.reverse = trace.reverse;
    account.key = key;
    // A reverse answer is handed out only when it passes as a host name; so are its sources'.
    const auto shown = [&trace](const QString &text) { return trace.reverse ? peer::AcceptedNameOrEmpty(text) : text; };
    account.answer = shown(outcome.text);

    SourceAccount system;
    system.source = AccountSource::System;
    switch (trace.system) {
    case Trace::System::NotAsked:
        system.detail = m_system ? QStringLiteral("not asked") : QStringLiteral("no system resolver");
        break;
    case Trace::System::NoThread:
        system.detail = QStringLiteral("no thread was free and the LAN answered");
        break;
    case Trace::System::Skipped:
        system.outcome = AccountOutcome::Silent;
        break;
    case Trace::System::Pending:
        system.outcome = AccountOutcome::Silent;
        break;
    case Trace::System::Done:
        system.answer = shown(trace.systemAnswer);
        if (!system.answer.isEmpty()) {
            system.outcome = AccountOutcome::Answered;
            system.ms = MsBetween(trace.start, trace.systemAt);
        } else if (trace.systemSilent) {
            system.outcome = AccountOutcome::Silent; // it gave up waiting for its servers
        } else {
            system.outcome = AccountOutcome::Refused;
            system.ms = MsBetween(trace.start, trace.systemAt);
        }
        break;
    }
    if (m_system && trace.system != Trace::System::NotAsked && trace.system != Trace::System::NoThread) {
        system.detail = m_system->SystemDetail(trace.reverse, key, system.answer);
        if (trace.system == Trace::System::Skipped) {
            const QString skipped = QStringLiteral("skipped: the run takes it for silent");
            system.detail = system.detail.isEmpty() ? skipped : system.detail + QStringLiteral(", ") + skipped;
        }
    }
    account.sources.push_back(system);

    SourceAccount book;
    book.source = AccountSource::AddressBook;
    if (!trace.bookAsked) {
        book.detail = m_source ? QStringLiteral("not an IPv4 address") : QStringLiteral("no address book");
    } else {
        book.answer = shown(trace.bookAnswer);
        book.outcome = book.answer.isEmpty() ? AccountOutcome::Refused : AccountOutcome::Answered;
        book.ms = trace.bookMs;
        book.detail = book.answer.isEmpty() ? QString() : trace.provider;
    }
    account.sources.push_back(book);

    // A stand-in that says nothing of the protocols: the one that answered did, the others it
    // stood in for heard nothing.
    lan::LanAnswer lan = trace.lan;
    if (trace.lanAsked && m_settings.lanStandIn) {
        bool told = false;
        for (lan::LanProtocol protocol : LanProtocols)
            told = told || lan.Of(protocol)->what != lan::LanHeard::What::NotAsked;
        for (lan::LanProtocol protocol : LanProtocols) {
            if (told || !trace.notAsked[Slot(protocol)].isEmpty())
                continue;
            if (protocol == lan.protocol && !lan.text.isEmpty())
                *lan.Of(protocol) = {lan::LanHeard::What::Answered, lan.text, lan.from, trace.lanEnd};
            else
                lan.Of(protocol)->what = lan::LanHeard::What::Silent;
        }
    }
    for (lan::LanProtocol protocol : LanProtocols) {
        SourceAccount source;
        source.source = SourceOf(protocol);
        const QString &why = trace.notAsked[Slot(protocol)];
        const lan::LanHeard &heard = *lan.Of(protocol);
        if (!why.isEmpty()) {
            source.detail = why;
        } else if (!trace.bookAnswer.isEmpty()) {
            source.detail = QStringLiteral("the address book had the answer");
        } else if (!trace.lanAsked || heard.what == lan::LanHeard::What::NotAsked) {
            source.detail = QStringLiteral("no interface to ask on");
        } else if (heard.what == lan::LanHeard::What::Silent) {
            source.outcome = AccountOutcome::Silent;
        } else {
            source.outcome =
                heard.what == lan::LanHeard::What::Answered ? AccountOutcome::Answered : AccountOutcome::Refused;
            source.answer = shown(heard.text);
            // From when the question went out: a sweep may have asked before the lookup began.
            const Clock::time_point asked =
                lan.askedAt != Clock::time_point{} ? std::min(lan.askedAt, trace.start) : trace.start;
            source.ms = MsBetween(asked, heard.at);
            const QString from = heard.from != 0 ? lan::DottedText(heard.from) : QString();
            if (from != source.answer && from != key)
                source.from = from;
        }
        account.sources.push_back(source);
    }

    if (!account.answer.isEmpty()) {
        if (const SourceAccount *by = account.AnsweredBy())
            account.ms = by->ms;
    }
    return account;
}

} // namespace kestrane
