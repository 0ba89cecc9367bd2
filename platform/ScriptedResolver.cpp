#include "ScriptedResolver.h"
#include "DeepCopy.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <thread>

namespace kestrane {

std::shared_ptr<ScriptedResolver> ScriptedResolver::FromText(const QString &script)
{
    auto resolver = std::make_shared<ScriptedResolver>();
    static const QRegularExpression separators(QStringLiteral("[;\\n]"));
    for (const QString &raw : script.split(separators)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        const int gt = line.indexOf(QLatin1Char('>'));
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
    m_forward.insert(name.toLower(), address);
}

void ScriptedResolver::SetReverse(const QString &address, const QString &name)
{
    std::lock_guard lock(m_mutex);
    m_reverse.insert(address, name);
}

void ScriptedResolver::Hang(const QString &nameOrAddress)
{
    std::lock_guard lock(m_mutex);
    m_hung.insert(nameOrAddress.toLower());
    m_releasedFlag = false;
}

void ScriptedResolver::Release()
{
    {
        std::lock_guard lock(m_mutex);
        m_releasedFlag = true;
    }
    m_released.notify_all();
}

void ScriptedResolver::Delay(const QString &nameOrAddress, int ms)
{
    std::lock_guard lock(m_mutex);
    m_delayMs.insert(nameOrAddress.toLower(), ms);
}

void ScriptedResolver::WaitIfHung(const QString &key)
{
    std::unique_lock lock(m_mutex);
    if (m_hung.contains(key.toLower()))
        m_released.wait(lock, [this] { return m_releasedFlag; });
}

QString ScriptedResolver::Answer(const QString &logEntry, const QString &key, const QHash<QString, QString> &table,
                                 const QString &tableKey)
{
    int delayMs = 0;
    {
        std::lock_guard lock(m_mutex);
        m_log.append(logEntry);
        ++m_callsNow;
        m_maxCalls = std::max(m_maxCalls, m_callsNow);
        delayMs = m_delayMs.value(key.toLower());
    }
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    WaitIfHung(key);
    std::lock_guard lock(m_mutex);
    --m_callsNow;
    return table.value(tableKey);
}

QString ScriptedResolver::GetIPFromHostName(const QString &hostName)
{
    ++m_forwardCalls;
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

} // namespace kestrane
