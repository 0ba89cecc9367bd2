#pragma once
// Host name resolution. Implementations are thread-safe: the search run calls them from
// worker threads. They never raise; failure is the empty text.
#include "Account.h"

#include <QString>
#include <QStringList>

namespace kestrane {

class Resolver {
public:
    virtual ~Resolver() = default;
    // The first IPv4 address of the name, as dotted text, or the empty text.
    virtual QString GetIPFromHostName(const QString &hostName) = 0;
    // The official host name of a dotted IPv4 address (dots included), or the empty text.
    virtual QString GetHostNameFromIP(const QString &ipAddress) = 0;
    // A search run begins: a resolver that learns from the lookups of a run (LanResolver)
    // starts afresh. Lookups of an earlier run that are still going on no longer count.
    virtual void BeginRun() {}
    // The run will ask the names of these dotted IPv4 addresses soon, in this order: a resolver
    // may ask about them all at once (LanResolver asks the LAN so). Asking is still each
    // lookup's. By default nothing.
    virtual void ExpectNamesOf(const QStringList &ipAddresses) { Q_UNUSED(ipAddresses); }

    // The same lookups, with their account (Account.h): every source the resolver asked or
    // could ask, and each one's outcome. `account` is filled whole (key, answer, sources);
    // the answer is the plain call's. By default the plain call, accounted as the system
    // resolver's answer or refusal.
    virtual QString AccountedIPFromHostName(const QString &hostName, LookupAccount &account);
    virtual QString AccountedHostNameFromIP(const QString &ipAddress, LookupAccount &account);
    // What the current run learnt of the sources as a whole; by default nothing.
    virtual RunFacts Facts() const { return {}; }
    // The detail of a system resolver's outcome in an account (SourceAccount::detail): "hosts
    // file" when that answered `key` with `answer`, otherwise the DNS server(s) the platform
    // names; by default nothing. `answer` is empty for a lookup it did not answer.
    virtual QString SystemDetail(bool reverse, const QString &key, const QString &answer)
    {
        Q_UNUSED(reverse);
        Q_UNUSED(key);
        Q_UNUSED(answer);
        return {};
    }
};

} // namespace kestrane
