/*
 * Builds lookup accounts for a resolver that knows only the system resolver: each accounted lookup
 * times the plain lookup call and fills a fresh account with one System source entry, and
 * AnsweredBy finds the listed source whose answer the lookup took.
 */
#include "Account.h"

#include "Resolver.h"

#include <QElapsedTimer>
#include <functional>

namespace kestrane {

const SourceAccount *LookupAccount::AnsweredBy() const
{
    // An empty lookup answer means no source counted, whatever its source entries hold.
    if (answer.isEmpty())
        return nullptr;
    for (const SourceAccount &source : sources)
        if (source.outcome == AccountOutcome::Answered && source.answer == answer)
            return &source;
    return nullptr;
}

namespace {

QString AccountedSystemCall(bool reverse, const QString &key, LookupAccount &account,
                            const std::function<QString()> &call)
{
    QElapsedTimer clock;
    clock.start();
    const QString answer = call();
    const int ms = static_cast<int>(clock.elapsed());
    // Resetting the whole account first drops sources and givenUp left by an earlier use of the
    // same object.
    account = LookupAccount{};
    account.reverse = reverse;
    account.key = key;
    account.answer = answer;
    // With no answer the lookup's ms stays -1, while the System entry still keeps how long its
    // refusal took.
    account.ms = answer.isEmpty() ? -1 : ms;
    SourceAccount system;
    system.source = AccountSource::System;
    system.outcome = answer.isEmpty() ? AccountOutcome::Refused : AccountOutcome::Answered;
    system.answer = answer;
    system.ms = ms;
    account.sources.push_back(system);
    return answer;
}

} // namespace

QString Resolver::AccountedIPFromHostName(const QString &hostName, LookupAccount &account)
{
    return AccountedSystemCall(false, hostName, account, [&] { return GetIPFromHostName(hostName); });
}

QString Resolver::AccountedHostNameFromIP(const QString &ipAddress, LookupAccount &account)
{
    return AccountedSystemCall(true, ipAddress, account, [&] { return GetHostNameFromIP(ipAddress); });
}

} // namespace kestrane
