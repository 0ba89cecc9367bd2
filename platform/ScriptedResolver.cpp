/*
 * Parses a small script of forward, reverse, source and fact lines into a ScriptedResolver, then
 * answers lookups from those tables under one mutex. Every plain lookup goes through Answer, which
 * logs the call, tracks how many calls overlap, sleeps for the key's delay and blocks while the
 * key is hung, and only then reads the table. An accounted lookup first runs the plain lookup and
 * then builds its LookupAccount from the key's scripted sources, or from one system source when
 * none are scripted. Keys of delays, hangs, sources and forward names are lower-cased on both
 * write and read; reverse keys are used as given.
 */
#include "ScriptedResolver.h"
#include "DeepCopy.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace kestrane {

namespace {

[[noreturn]] void BadLine(const QString &line, const char *why)
{
    throw std::invalid_argument(QStringLiteral("resolver script: %1: %2").arg(QLatin1String(why), line).toStdString());
}

RunFacts ParseFacts(const QString &line)
{
    // Each fact must be a lower-case source name, whitespace and a decimal count: "mdns 3" sets
    // mdnsAnswers to 3, while "mdns" or "mdns -1" throws.
    static const QRegularExpression part(QStringLiteral("^(netbios|llmnr|mdns)\\s+(\\d+)$"));
    RunFacts facts;
    // Facts not named keep RunFacts' defaults, and a repeated fact overwrites the earlier count.
    // Empty parts are kept by this split, so a trailing comma fails the match and throws.
    for (const QString &raw : line.split(QLatin1Char(','))) {
        const QString text = raw.trimmed();
        if (text == QLatin1String("system silent")) {
            facts.systemSilent = true;
            continue;
        }
        const QRegularExpressionMatch m = part.match(text);
        if (!m.hasMatch())
            BadLine(line, "a fact is \"netbios N\", \"llmnr N\", \"mdns N\" or \"system silent\"");
        // A count too large for int reads as 0, as QString::toInt gives on overflow.
        const int count = m.captured(2).toInt();
        if (m.captured(1) == QLatin1String("netbios"))
            facts.netbiosAnswers = count;
        else if (m.captured(1) == QLatin1String("llmnr"))
            facts.llmnrAnswers = count;
        else
            facts.mdnsAnswers = count;
    }
    return facts;
}

} // namespace

bool ScriptedResolver::ParseSource(const QString &text, SourceAccount &source)
{
    // Captures: 1 source, 2 parenthesized detail, 3 answered ms, 4 answering host, 5 refused ms, 6
    // silent, 7 not asked, 8 its reason. Only one outcome alternative can match, and the branches
    // below test them in turn.
    static const QRegularExpression entry(
        QStringLiteral("^(system|book|netbios|llmnr|mdns)(?:\\s*\\(([^)]*)\\))?\\s+"
                       "(?:answered\\s+(\\d+)\\s*ms(?:\\s+from\\s+(\\S+))?|refused(?:\\s+(\\d+)\\s*ms)?|(silent)"
                       "|(not asked)(?::\\s*(.*))?)$"));
    const QRegularExpressionMatch m = entry.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    // Reset so fields left from an earlier use of `source` do not carry into this entry.
    source = SourceAccount{};
    const QString name = m.captured(1);
    source.source = name == QLatin1String("system") ? AccountSource::System
        : name == QLatin1String("book")             ? AccountSource::AddressBook
        : name == QLatin1String("netbios")          ? AccountSource::Netbios
        : name == QLatin1String("llmnr")            ? AccountSource::Llmnr
                                                    : AccountSource::Mdns;
    source.detail = m.captured(2).trimmed();
    if (m.hasCaptured(3)) {
        source.outcome = AccountOutcome::Answered;
        source.ms = m.captured(3).toInt();
        source.from = m.captured(4);
    } else if (m.hasCaptured(6)) {
        source.outcome = AccountOutcome::Silent;
    } else if (m.hasCaptured(7)) {
        source.outcome = AccountOutcome::NotAsked;
        // For "not asked", the reason replaces any parenthesized detail, and with no reason the
        // detail is empty.
        source.detail = m.captured(8).trimmed();
    } else {
        source.outcome = AccountOutcome::Refused;
        // "refused 40 ms" gives 40; a bare "refused" gives -1.
        source.ms = m.hasCaptured(5) ? m.captured(5).toInt() : -1;
    }
    return true;
}

std::shared_ptr<ScriptedResolver> ScriptedResolver::FromText(const QString &script)
{
    auto resolver = std::make_shared<ScriptedResolver>();
    static const QRegularExpression separators(QStringLiteral("[;\\n]"));
    for (const QString &raw : script.split(separators)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("facts:"))) {
            resolver->SetFacts(ParseFacts(line.mid(6)));
            continue;
        }
        // A "?" anywhere makes a sources line and wins over "=" and ">". For "Host ? system
        // answered 5 ms, netbios silent" the key is "Host" (lower-cased by SetSources) with two
        // sources in that order.
        const int question = line.indexOf(QLatin1Char('?'));
        if (question >= 0) {
            std::vector<SourceAccount> sources;
            // Empty parts are skipped, so a trailing comma is harmless and "NAME ?" alone stores
            // an empty list, giving that key accounts with no sources.
            for (const QString &part : line.mid(question + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                SourceAccount source;
                if (!ParseSource(part, source))
                    BadLine(line, "a source is SOURCE [(DETAIL)] OUTCOME");
                sources.push_back(std::move(source));
            }
            resolver->SetSources(line.left(question).trimmed(), std::move(sources));
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        const int gt = line.indexOf(QLatin1Char('>'));
        // "=" wins over ">" when both appear, and each splits at its first occurrence. A line with
        // neither is ignored without error.
        if (eq >= 0)
            resolver->SetForward(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
        else if (gt >= 0)
            resolver->SetReverse(line.left(gt).trimmed(), line.mid(gt + 1).trimmed());
    }
    return resolver;
}

void ScriptedResolver::SetForward(const QString &name, const QString &address)
{
    std::lock_guard lock(m_mutex);
    // The address is kept as written; a later line for the same name replaces the earlier one.
    m_forward.insert(name.toLower(), address);
}

void ScriptedResolver::SetReverse(const QString &address, const QString &name)
{
    std::lock_guard lock(m_mutex);
    // The address is not lower-cased, and GetHostNameFromIP looks it up as given, so reverse keys
    // match exactly.
    m_reverse.insert(address, name);
}

void ScriptedResolver::Hang(const QString &nameOrAddress)
{
    std::lock_guard lock(m_mutex);
    m_hung.insert(nameOrAddress.toLower());
    // Clearing the flag stops a Release made before this Hang from letting the new key through.
    // One Release frees every hung key at once, and they stay free until the next Hang.
    m_releasedFlag = false;
}

void ScriptedResolver::Release()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so a waiter cannot test the flag and then miss the notification;
        // notifying after unlock avoids waking threads onto a held mutex.
        m_releasedFlag = true;
    }
    m_released.notify_all();
}

void ScriptedResolver::Delay(const QString &nameOrAddress, int ms)
{
    std::lock_guard lock(m_mutex);
    m_delayMs.insert(nameOrAddress.toLower(), ms);
}

void ScriptedResolver::SetSources(const QString &nameOrAddress, std::vector<SourceAccount> sources)
{
    std::lock_guard lock(m_mutex);
    m_sources.insert(nameOrAddress.toLower(), std::move(sources));
}

void ScriptedResolver::SetFacts(const RunFacts &facts)
{
    std::lock_guard lock(m_mutex);
    m_facts = facts;
}

RunFacts ScriptedResolver::Facts() const
{
    std::lock_guard lock(m_mutex);
    return m_facts;
}

LookupAccount ScriptedResolver::AccountOf(bool reverse, const QString &key, const QString &answer) const
{
    LookupAccount account;
    account.reverse = reverse;
    account.key = key;
    account.answer = answer;
    std::lock_guard lock(m_mutex);
    const auto scripted = m_sources.constFind(key.toLower());
    // Unscripted key: one system source, Answered or Refused by whether the answer is empty, timed
    // by the key's delay (0 when Delay was never called for it); a refusal gives the lookup -1 ms.
    if (scripted == m_sources.cend()) {
        SourceAccount system;
        system.outcome = answer.isEmpty() ? AccountOutcome::Refused : AccountOutcome::Answered;
        system.answer = answer;
        system.ms = m_delayMs.value(key.toLower());
        account.ms = answer.isEmpty() ? -1 : system.ms;
        account.sources.push_back(system);
        return account;
    }
    // Each source is copied, so the stored script is never changed. Answered sources take the
    // table answer even when it is empty.
    for (SourceAccount source : *scripted) {
        if (source.outcome == AccountOutcome::Answered) {
            source.answer = answer;
            // Only a still-negative account.ms is overwritten, and answered times are never
            // negative, so the first answered source wins: "netbios answered 30 ms, system
            // answered 5 ms" gives 30, not 5.
            if (!answer.isEmpty() && account.ms < 0)
                account.ms = source.ms;
        }
        account.sources.push_back(std::move(source));
    }
    return account;
}

QString ScriptedResolver::AccountedIPFromHostName(const QString &hostName, LookupAccount &account)
{
    // The plain lookup runs first (logged, counted, delayed, possibly hung), and AccountOf takes
    // the lock only afterwards.
    const QString answer = GetIPFromHostName(hostName);
    account = AccountOf(false, hostName, answer);
    return answer;
}

QString ScriptedResolver::AccountedHostNameFromIP(const QString &ipAddress, LookupAccount &account)
{
    const QString answer = GetHostNameFromIP(ipAddress);
    account = AccountOf(true, ipAddress, answer);
    return answer;
}

void ScriptedResolver::WaitIfHung(const QString &key)
{
    std::unique_lock lock(m_mutex);
    // Returns at once when Release already ran, since the predicate is checked before waiting.
    if (m_hung.contains(key.toLower()))
        m_released.wait(lock, [this] { return m_releasedFlag; });
}

QString ScriptedResolver::Answer(const QString &logEntry, const QString &key, const QHash<QString, QString> &table,
                                 const QString &tableKey)
{
    int delayMs = 0;
    {
        std::lock_guard lock(m_mutex);
        // Logged and counted before the delay and with the lock dropped while sleeping, so two
        // calls each delayed 100 ms and started together raise m_maxCalls to 2.
        m_log.append(logEntry);
        ++m_callsNow;
        m_maxCalls = std::max(m_maxCalls, m_callsNow);
        delayMs = m_delayMs.value(key.toLower());
    }
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    WaitIfHung(key);
    // The table is read under the lock only after waiting, so an entry set while the call slept or
    // hung is seen.
    std::lock_guard lock(m_mutex);
    --m_callsNow;
    return table.value(tableKey);
}

QString ScriptedResolver::GetIPFromHostName(const QString &hostName)
{
    ++m_forwardCalls;
    // The log keeps the name's case; the table key is lower-cased here, and Answer lower-cases it
    // for delays and hangs.
    return Answer(QStringLiteral("fwd ") + hostName, hostName, m_forward, hostName.toLower());
}

QString ScriptedResolver::GetHostNameFromIP(const QString &ipAddress)
{
    ++m_reverseCalls;
    return Answer(QStringLiteral("rev ") + ipAddress, ipAddress, m_reverse, ipAddress);
}

int ScriptedResolver::MaxCallsAtOnce() const
{
    std::lock_guard lock(m_mutex);
    return m_maxCalls;
}

QStringList ScriptedResolver::CallLog() const
{
    std::lock_guard lock(m_mutex);
    return DeepCopy(m_log);
}

void ScriptedResolver::ExpectNamesOf(const QStringList &ipAddresses)
{
    std::lock_guard lock(m_mutex);
    // Each call adds one entry, and an empty list adds an empty string.
    m_announced.append(ipAddresses.join(u','));
}

QStringList ScriptedResolver::Announced() const
{
    std::lock_guard lock(m_mutex);
    return DeepCopy(m_announced);
}

} // namespace kestrane
