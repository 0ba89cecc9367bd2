#include "ScriptedResolver.h"
#include "DeepCopy.h"

#include <QRegularExpression>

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

void ScriptedResolver::WaitIfHung(const QString &key)
{
    std::unique_lock lock(m_mutex);
    if (m_hung.contains(key.toLower()))
        m_released.wait(lock, [this] { return m_releasedFlag; });
}

QString ScriptedResolver::GetIPFromHostName(const QString &hostName)
{
    ++m_forwardCalls;
    {
        std::lock_guard lock(m_mutex);
        m_log.append(QStringLiteral("fwd ") + hostName);
    }
    WaitIfHung(hostName);
    std::lock_guard lock(m_mutex);
    return m_forward.value(hostName.toLower());
}

QString ScriptedResolver::GetHostNameFromIP(const QString &ipAddress)
{
    ++m_reverseCalls;
    {
        std::lock_guard lock(m_mutex);
        m_log.append(QStringLiteral("rev ") + ipAddress);
    }
    WaitIfHung(ipAddress);
    std::lock_guard lock(m_mutex);
    return m_reverse.value(ipAddress);
}

QStringList ScriptedResolver::CallLog() const
{
    std::lock_guard lock(m_mutex);
    return DeepCopy(m_log);
}

} // namespace kestrane
