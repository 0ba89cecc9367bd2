#include "SystemResolver.h"

#include <QFile>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kestrane {

namespace {

constexpr size_t FirstBufferSize = 2048;
constexpr size_t MaxBufferSize = size_t(1) << 20;

// Runs a re-entrant lookup, growing its scratch buffer while the resolver asks for more room.
// `call` returns the function's result code and sets `entry` to the found entry or null.
template<class Call>
bool LookUp(Call call, hostent &storage, std::vector<char> &buffer, int &hostError)
{
    buffer.resize(FirstBufferSize);
    for (;;) {
        hostent *entry = nullptr;
        hostError = 0;
        const int rc = call(&storage, buffer.data(), buffer.size(), &entry, &hostError);
        if (rc == ERANGE && buffer.size() < MaxBufferSize) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return rc == 0 && entry != nullptr;
    }
}

// The host error of this thread's last lookup: the accounted calls read it right after the
// plain call they wrap, on the same thread.
thread_local int t_lastHostError = 0;

// An empty answer for which the platform's resolver gave up waiting on its servers (TRY_AGAIN)
// after `ms`: silence, when it waited at least as long as a server is given to answer (the
// smallest resolv.conf timeout, 1 s); a server that refuses or is unreachable fails sooner.
constexpr int SilentAfterMs = 1000;

void AccountFailure(LookupAccount &account, int hostError)
{
    for (SourceAccount &source : account.sources) {
        if (source.outcome == AccountOutcome::Refused && hostError == TRY_AGAIN && source.ms >= SilentAfterMs) {
            source.outcome = AccountOutcome::Silent;
            source.ms = -1;
        }
    }
}

// The first `MaxConfigBytes` of a file, line by line, without comments; nothing when unreadable.
QStringList ConfigLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.read(SystemResolver::MaxConfigBytes)).split(u'\n');
    static const QRegularExpression commentStart(QStringLiteral("[#;]"));
    for (QString &line : lines) {
        const qsizetype comment = line.indexOf(commentStart);
        if (comment >= 0)
            line.truncate(comment);
    }
    return lines;
}

bool IsAddressText(const QString &text, int family)
{
    const QByteArray bytes = text.toLatin1();
    unsigned char out[16];
    return text.size() <= 64 && inet_pton(family, bytes.constData(), out) == 1;
}

} // namespace

SystemResolver::SystemResolver(QString resolvConf, QString hosts)
    : m_resolvConf(std::move(resolvConf)), m_hosts(std::move(hosts))
{
}

void SystemResolver::BeginRun()
{
    std::lock_guard lock(m_mutex);
    m_loaded = false;
    m_config = {};
}

const SystemResolver::Config &SystemResolver::Loaded()
{
    if (m_loaded)
        return m_config;
    m_loaded = true;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &line : ConfigLines(m_resolvConf)) {
        const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
        if (words.size() >= 2 && words[0] == u"nameserver" && m_config.nameservers.size() < MaxNameservers
            && (IsAddressText(words[1], AF_INET) || IsAddressText(words[1], AF_INET6)))
            m_config.nameservers.append(words[1]);
    }
    for (const QString &line : ConfigLines(m_hosts)) {
        const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
        if (words.size() < 2 || !IsAddressText(words[0], AF_INET))
            continue;
        QStringList &names = m_config.hostsByAddress[words[0]];
        for (qsizetype i = 1; i < words.size(); ++i) {
            names.append(words[i]);
            // The platform's resolver takes a name's first line.
            const QString name = words[i].toLower();
            if (!m_config.hostsByName.contains(name))
                m_config.hostsByName.insert(name, words[0]);
        }
    }
    return m_config;
}

QString SystemResolver::SystemDetail(bool reverse, const QString &key, const QString &answer)
{
    try {
        std::lock_guard lock(m_mutex);
        const Config &config = Loaded();
        if (!answer.isEmpty()) {
            const bool fromHosts = reverse ? config.hostsByAddress.value(key).contains(answer, Qt::CaseInsensitive)
                                           : config.hostsByName.value(key.toLower()) == answer;
            if (fromHosts)
                return QStringLiteral("hosts file");
        }
        return config.nameservers.join(QStringLiteral(", "));
    } catch (...) {
        return {};
    }
}

QString SystemResolver::Accounted(bool reverse, const QString &key, LookupAccount &account)
{
    const QString answer =
        reverse ? Resolver::AccountedHostNameFromIP(key, account) : Resolver::AccountedIPFromHostName(key, account);
    AccountFailure(account, t_lastHostError);
    for (SourceAccount &source : account.sources)
        source.detail = SystemDetail(reverse, key, answer);
    return answer;
}

QString SystemResolver::AccountedIPFromHostName(const QString &hostName, LookupAccount &account)
{
    return Accounted(false, hostName, account);
}

QString SystemResolver::AccountedHostNameFromIP(const QString &ipAddress, LookupAccount &account)
{
    return Accounted(true, ipAddress, account);
}

QString DottedIPv4(const unsigned char bytes[4])
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(unsigned(bytes[0]))
        .arg(unsigned(bytes[1]))
        .arg(unsigned(bytes[2]))
        .arg(unsigned(bytes[3]));
}

QString SystemResolver::GetIPFromHostName(const QString &hostName)
{
    t_lastHostError = 0;
    try {
        const QByteArray name = hostName.toUtf8();
        if (name.size() > MaxNameBytes || name.contains('\0'))
            return {};
        hostent storage{};
        std::vector<char> buffer;
        const bool found =
            LookUp([&](hostent *out, char *buf, size_t len, hostent **result,
                       int *err) { return gethostbyname_r(name.constData(), out, buf, len, result, err); },
                   storage, buffer, t_lastHostError);
        if (!found || storage.h_addrtype != AF_INET || storage.h_length != 4 || storage.h_addr_list == nullptr
            || storage.h_addr_list[0] == nullptr)
            return {};
        unsigned char bytes[4];
        std::memcpy(bytes, storage.h_addr_list[0], 4);
        return DottedIPv4(bytes);
    } catch (...) {
        return {};
    }
}

QString SystemResolver::GetHostNameFromIP(const QString &ipAddress)
{
    t_lastHostError = 0;
    try {
        const QByteArray text = ipAddress.toUtf8();
        // inet_addr reads up to the first NUL, like the zero-terminated text it expects.
        const in_addr_t address = inet_addr(text.constData());
        hostent storage{};
        std::vector<char> buffer;
        const bool found = LookUp(
            [&](hostent *out, char *buf, size_t len, hostent **result, int *err) {
                return gethostbyaddr_r(&address, sizeof address, AF_INET, out, buf, len, result, err);
            },
            storage, buffer, t_lastHostError);
        if (!found || storage.h_name == nullptr)
            return {};
        return QString::fromUtf8(storage.h_name);
    } catch (...) {
        return {};
    }
}

} // namespace kestrane
