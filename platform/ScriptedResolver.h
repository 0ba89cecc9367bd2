#pragma once
// A resolver that answers from tables given in advance; for tests and benchmarks.
// Forward names are looked up without regard to ASCII case, as a hosts file does. A name or
// address can be made to answer late, or to hang until Release() (or the resolver's
// destruction elsewhere), so that deadlines can be shown. Thread-safe; it counts the most
// lookups that ran at one time.
#include "Resolver.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kestrane {

class ScriptedResolver : public Resolver {
public:
    // "name=10.0.0.1" lines for forward answers and "10.0.0.1>name" lines for reverse ones,
    // one per line or separated by ";" (blank lines and lines starting with "#" are skipped).
    static std::shared_ptr<ScriptedResolver> FromText(const QString &script);

    void SetForward(const QString &name, const QString &address);
    void SetReverse(const QString &address, const QString &name);
    // Calls for this name or address block until Release().
    void Hang(const QString &nameOrAddress);
    void Release();
    // Calls for this name or address take `ms` milliseconds.
    void Delay(const QString &nameOrAddress, int ms);

    QString GetIPFromHostName(const QString &hostName) override;
    QString GetHostNameFromIP(const QString &ipAddress) override;

    int ForwardCalls() const { return m_forwardCalls.load(); }
    int ReverseCalls() const { return m_reverseCalls.load(); }
    QStringList CallLog() const; // "fwd NAME" / "rev ADDRESS", in call order
    int MaxCallsAtOnce() const;

private:
    // Logs the call and waits as the key asks; then answers from `table`.
    QString Answer(const QString &logEntry, const QString &key, const QHash<QString, QString> &table,
                   const QString &tableKey);
    void WaitIfHung(const QString &key);

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QHash<QString, QString> m_forward; // lower-cased name -> address
    QHash<QString, QString> m_reverse;
    QSet<QString> m_hung;
    QHash<QString, int> m_delayMs;
    int m_callsNow = 0;
    int m_maxCalls = 0;
    bool m_releasedFlag = false;
    QStringList m_log;
    std::atomic<int> m_forwardCalls{0};
    std::atomic<int> m_reverseCalls{0};
};

} // namespace kestrane
