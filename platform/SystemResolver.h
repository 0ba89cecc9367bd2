#pragma once
// The machine's own host database (hosts file, DNS, whatever nsswitch.conf names), IPv4 only.
//
// Both lookups are thread-safe (re-entrant resolver calls, no static buffers) and never raise:
// every failure gives the empty text. A host name longer than 255 bytes (UTF-8) is answered
// with the empty text without asking the resolver, and so is a name with an embedded NUL,
// which the resolver would otherwise read as a shorter, different name.
//
// For accounts it says where it asks: the nameservers of resolv.conf, or "hosts file" for an
// answer the hosts file gives; both files are read at the first account of a run (BeginRun),
// at most their first MaxConfigBytes, never for the plain lookups. An accounted lookup that came
// back empty is a refusal, unless the platform's resolver gave up waiting for its servers
// (TRY_AGAIN after a second or more): then the system resolver was silent.
#include "Resolver.h"

#include <QHash>
#include <QStringList>
#include <mutex>

namespace kestrane {

class SystemResolver : public Resolver {
public:
    static constexpr int MaxNameBytes = 255;
    static constexpr qint64 MaxConfigBytes = 1 << 20;
    static constexpr int MaxNameservers = 3; // as many as the platform's resolver uses

    // The files the platform's resolver reads (tests give fixtures).
    explicit SystemResolver(QString resolvConf = QStringLiteral("/etc/resolv.conf"),
                            QString hosts = QStringLiteral("/etc/hosts"));

    QString GetIPFromHostName(const QString &hostName) override;
    // The address text goes through inet_addr unchecked: text it rejects is looked up as
    // 255.255.255.255.
    QString GetHostNameFromIP(const QString &ipAddress) override;
    void BeginRun() override;
    QString AccountedIPFromHostName(const QString &hostName, LookupAccount &account) override;
    QString AccountedHostNameFromIP(const QString &ipAddress, LookupAccount &account) override;
    QString SystemDetail(bool reverse, const QString &key, const QString &answer) override;

private:
    struct Config {
        QStringList nameservers;
        QHash<QString, QString> hostsByName;        // lower-case name -> first IPv4 address
        QHash<QString, QStringList> hostsByAddress; // IPv4 address -> names
    };
    const Config &Loaded(); // with m_mutex held
    // The platform's lookup, accounted: refusal or silence, and where it asked.
    QString Accounted(bool reverse, const QString &key, LookupAccount &account);

    const QString m_resolvConf;
    const QString m_hosts;
    std::mutex m_mutex;
    bool m_loaded = false;
    Config m_config;
};

// "%d.%d.%d.%d" of four bytes in network order, first byte first.
QString DottedIPv4(const unsigned char bytes[4]);

} // namespace kestrane
