#include "LanResolver.h"

#include "platform/PeerText.h"

#include <sys/eventfd.h>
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
struct PendingCall {
    uint64_t run = 0;
    bool wanted = true; // its lookup still waits for it
    bool done = false;
    QString answer;
    int fd = -1; // the lookup's eventfd while it waits (wakes the LAN queries' poll)

    bool Answered() const { return done && !answer.isEmpty(); }
};

// The eventfd a lookup waits on beside its LAN sockets.
struct WakeFd {
    WakeFd() : fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~WakeFd()
    {
        if (fd >= 0)
            close(fd);
    }
    WakeFd(const WakeFd &) = delete;
    WakeFd &operator=(const WakeFd &) = delete;
    const int fd;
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

LanResolver::Outcome SystemOnly(const std::function<QString()> &lookup)
{
    QString text = lookup();
    const auto origin = text.isEmpty() ? LanResolver::Origin::None : LanResolver::Origin::System;
    return {std::move(text), origin};
}

} // namespace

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
        QString answer;
        try {
            answer = systemCall();
        } catch (...) {
            answer.clear();
        }
        {
            std::lock_guard lock(mutex);
            call.answer = std::move(answer);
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
                         std::shared_ptr<LanAddressSource> source, std::shared_ptr<WorkerPool> pool)
    : m_settings(std::move(settings)), m_system(std::move(system)), m_source(std::move(source)),
      m_pool(pool ? std::move(pool) : WorkerPool::Create({1, std::chrono::milliseconds(20000)})),
      m_calls(std::make_shared<SystemCalls>(m_settings.silentAfterMisses))
{
}

void LanResolver::BeginRun()
{
    std::lock_guard lock(m_calls->mutex);
    ++m_calls->run;
    m_calls->misses = 0;
    m_calls->silent = false;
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

LanResolver::Outcome LanResolver::Forward(const QString &hostName)
{
    try {
        const lan::LanQueryOptions options = QueryOptions();
        const QString known = m_source ? m_source->AddressOf(hostName) : QString();
        const auto onSystem = [system = m_system, hostName] { return system->GetIPFromHostName(hostName); };
        const lan::ForwardPlan plan = lan::PlanForward(hostName, lan::UsableProtocols(options));
        const auto onLan = [&](Clock::time_point deadline, const lan::Interrupt &interrupt) {
            if (m_settings.lanStandIn)
                return m_settings.lanStandIn(hostName, deadline, interrupt);
            return ForwardOnLan(plan, options, deadline, interrupt);
        };
        if (known.isEmpty() && !plan.Any() && !m_settings.lanStandIn)
            return m_system ? SystemOnly(onSystem) : Outcome{};
        return Race(onSystem, onLan, known);
    } catch (...) {
        return {};
    }
}

LanResolver::Outcome LanResolver::Reverse(const QString &ipAddress)
{
    try {
        const lan::LanQueryOptions options = QueryOptions();
        uint32_t address = 0;
        const bool dotted = lan::ParseDotted(ipAddress, address);
        const bool onLan = dotted && (m_settings.lanStandIn || ReverseGoesToLan(address, options));
        const QString known = m_source && dotted ? m_source->NameOf(lan::DottedText(address)) : QString();
        const auto onSystem = [system = m_system, ipAddress] { return system->GetHostNameFromIP(ipAddress); };
        if (!onLan && known.isEmpty())
            return m_system ? SystemOnly(onSystem) : Outcome{};
        return Race(
            onSystem,
            [&](Clock::time_point deadline, const lan::Interrupt &interrupt) {
                if (!onLan)
                    return lan::LanAnswer{};
                if (m_settings.lanStandIn)
                    return m_settings.lanStandIn(lan::DottedText(address), deadline, interrupt);
                return ReverseOnLan(address, options, deadline, interrupt);
            },
            known);
    } catch (...) {
        return {};
    }
}

// The system call runs on the pool and may outlive the lookup: `systemCall` holds all it
// needs by value.
template<class SystemCall, class LanCall>
LanResolver::Outcome LanResolver::Race(SystemCall systemCall, LanCall lanCall, const QString &fromSource)
{
    const Clock::time_point lanDeadline = Clock::now() + std::chrono::milliseconds(m_settings.lanDeadlineMs);
    const auto onLan = [&](const lan::Interrupt &interrupt) -> Outcome {
        if (!fromSource.isEmpty())
            return {fromSource, Origin::Source};
        const lan::LanAnswer answer = lanCall(lanDeadline, interrupt);
        if (answer.text.isEmpty())
            return {};
        return {answer.text, OriginOf(answer.protocol)};
    };
    if (!m_system)
        return onLan({});

    const WakeFd wake;
    auto call = std::make_shared<PendingCall>();
    bool silent = false;
    {
        std::lock_guard lock(m_calls->mutex);
        call->run = m_calls->run;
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
        if (!lanOutcome.text.isEmpty() || silent || m_calls->silent)
            return lanOutcome;
        lock.unlock();
        return SystemOnly(systemCall);
    }
    m_calls->changed.wait_until(lock, lanDeadline, [&] { return call->done; });
    if (!call->done) {
        m_calls->Missed(*call);
        // Without a LAN answer, the system resolver's is waited for while the run expects one.
        if (lanOutcome.text.isEmpty())
            m_calls->changed.wait(lock, [&] { return call->done || m_calls->silent; });
    }
    if (call->Answered())
        return {call->answer, Origin::System};
    return lanOutcome;
}

} // namespace kestrane
