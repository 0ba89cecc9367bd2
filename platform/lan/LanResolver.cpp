#include "LanResolver.h"

#include "platform/PeerText.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kestrane {
namespace {

using lan::Clock;

// The system resolver's lookup, shared by the call and the thread that runs it; whichever
// lets go last frees it.
struct SystemLookup {
    SystemLookup() : fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~SystemLookup()
    {
        if (fd >= 0)
            close(fd);
    }
    SystemLookup(const SystemLookup &) = delete;
    SystemLookup &operator=(const SystemLookup &) = delete;

    bool HasAnswer()
    {
        std::lock_guard lock(mutex);
        return done && !answer.isEmpty();
    }

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    QString answer;
    const int fd; // readable once done (wakes the LAN queries' poll)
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

LanResolver::LanResolver(LanResolverSettings settings, std::shared_ptr<Resolver> system,
                         std::shared_ptr<LanAddressSource> source)
    : m_settings(std::move(settings)), m_system(std::move(system)), m_source(std::move(source))
{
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
            return ForwardOnLan(plan, options, deadline, interrupt);
        };
        if (known.isEmpty() && !plan.Any())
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
        const bool onLan = dotted && ReverseGoesToLan(address, options);
        const QString known = m_source && dotted ? m_source->NameOf(lan::DottedText(address)) : QString();
        const auto onSystem = [system = m_system, ipAddress] { return system->GetHostNameFromIP(ipAddress); };
        if (!onLan && known.isEmpty())
            return m_system ? SystemOnly(onSystem) : Outcome{};
        return Race(
            onSystem,
            [&](Clock::time_point deadline, const lan::Interrupt &interrupt) {
                return onLan ? ReverseOnLan(address, options, deadline, interrupt) : lan::LanAnswer{};
            },
            known);
    } catch (...) {
        return {};
    }
}

// The system lookup runs on a thread of its own that may outlive the call: `systemCall` holds
// all it needs by value.
template<class SystemCall, class LanCall>
LanResolver::Outcome LanResolver::Race(SystemCall systemCall, LanCall lanCall, const QString &fromSource)
{
    const Clock::time_point lanDeadline = Clock::now() + std::chrono::milliseconds(m_settings.lanDeadlineMs);

    auto lookup = std::make_shared<SystemLookup>();
    bool threaded = false;
    if (m_system) {
        try {
            std::thread([lookup, systemCall] {
                QString answer;
                try {
                    answer = systemCall();
                } catch (...) {
                }
                {
                    std::lock_guard lock(lookup->mutex);
                    lookup->answer = std::move(answer);
                    lookup->done = true;
                }
                lookup->finished.notify_all();
                const uint64_t one = 1;
                if (lookup->fd >= 0 && write(lookup->fd, &one, sizeof one) < 0) {
                    // The poll then ends at its deadline instead; nothing else is lost.
                }
            }).detach();
            threaded = true;
        } catch (...) {
            // No thread to be had: the system resolver first, then the LAN.
            const Outcome first = SystemOnly(systemCall);
            if (!first.text.isEmpty())
                return first;
        }
    }

    Outcome lanOutcome;
    if (!fromSource.isEmpty()) {
        lanOutcome = {fromSource, Origin::Source};
    } else {
        lan::Interrupt interrupt;
        if (threaded) {
            interrupt.fd = lookup->fd;
            interrupt.stop = [lookup] { return lookup->HasAnswer(); };
        }
        const lan::LanAnswer answer = lanCall(lanDeadline, interrupt);
        if (!answer.text.isEmpty())
            lanOutcome = {answer.text, OriginOf(answer.protocol)};
    }
    if (!threaded)
        return lanOutcome;

    std::unique_lock lock(lookup->mutex);
    if (!lanOutcome.text.isEmpty()) {
        lookup->finished.wait_until(lock, lanDeadline, [&] { return lookup->done; });
        if (lookup->done && !lookup->answer.isEmpty())
            return {lookup->answer, Origin::System};
        return lanOutcome;
    }
    lookup->finished.wait(lock, [&] { return lookup->done; });
    if (lookup->answer.isEmpty())
        return {};
    return {lookup->answer, Origin::System};
}

} // namespace kestrane
