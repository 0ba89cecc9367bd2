#pragma once
// A resolver that answers from tables given in advance; for tests and benchmarks.
// Forward names are looked up without regard to ASCII case, as a hosts file does. A name or
// address can be made to answer late, or to hang until Release() (or the resolver's
// destruction elsewhere), so that deadlines can be shown. Thread-safe; it counts the most
// lookups that ran at one time.
//
// Accounts (Account.h): a name or address can be given the sources a lookup of it asked and
// their outcomes, as a resolver of several sources would report them; the answer stays the
// table's, and a source scripted as answering answers it. The lookup's time is that of the
// source that answered. A name or address without such a script is accounted as the system
// resolver's answer or refusal after its scripted delay (0 ms unless Delay says otherwise), so
// that accounts are the same from run to run. Facts() gives what SetFacts set.
#include "Resolver.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrane {

class ScriptedResolver : public Resolver {
public:
    // "name=10.0.0.1" lines for forward answers and "10.0.0.1>name" lines for reverse ones,
    // one per line or separated by ";" (blank lines and lines starting with "#" are skipped).
    // The sources of a name's or address's lookups, in the order given:
    //   "NAME ? SOURCE OUTCOME, SOURCE OUTCOME, ..."
    // SOURCE is system, book, netbios, llmnr or mdns, optionally with its detail in
    // parentheses ("system (192.168.1.1)", "book (Web Services)"); OUTCOME is "answered N ms"
    // (optionally followed by "from HOST"), "refused N ms", "refused", "silent", "not asked" or
    // "not asked: WHY". The run's facts: "facts: netbios N, llmnr N, mdns N, system silent"
    // (any of the parts). Throws std::invalid_argument for a sources or facts line it cannot read.
    static std::shared_ptr<ScriptedResolver> FromText(const QString &script);
    // One entry of a sources line, as above; false when it cannot be read.
    static bool ParseSource(const QString &text, SourceAccount &source);

    void SetForward(const QString &name, const QString &address);
    void SetReverse(const QString &address, const QString &name);
    // Calls for this name or address block until Release().
    void Hang(const QString &nameOrAddress);
    void Release();
    // Calls for this name or address take `ms` milliseconds.
    void Delay(const QString &nameOrAddress, int ms);
    // The sources a lookup of this name or address reports (answered ones take the answer).
    void SetSources(const QString &nameOrAddress, std::vector<SourceAccount> sources);
    void SetFacts(const RunFacts &facts);

    QString GetIPFromHostName(const QString &hostName) override;
    QString GetHostNameFromIP(const QString &ipAddress) override;
    QString AccountedIPFromHostName(const QString &hostName, LookupAccount &account) override;
    QString AccountedHostNameFromIP(const QString &ipAddress, LookupAccount &account) override;
    RunFacts Facts() const override;
    void ExpectNamesOf(const QStringList &ipAddresses) override;

    int ForwardCalls() const { return m_forwardCalls.load(); }
    int ReverseCalls() const { return m_reverseCalls.load(); }
    QStringList CallLog() const; // "fwd NAME" / "rev ADDRESS", in call order
    int MaxCallsAtOnce() const;
    QStringList Announced() const; // each ExpectNamesOf call: its addresses joined by ","

private:
    // Logs the call and waits as the key asks; then answers from `table`.
    QString Answer(const QString &logEntry, const QString &key, const QHash<QString, QString> &table,
                   const QString &tableKey);
    void WaitIfHung(const QString &key);
    // The account of a lookup of `key` that gave `answer`.
    LookupAccount AccountOf(bool reverse, const QString &key, const QString &answer) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QHash<QString, QString> m_forward; // lower-cased name -> address
    QHash<QString, QString> m_reverse;
    QSet<QString> m_hung;
    QHash<QString, int> m_delayMs;
    QHash<QString, std::vector<SourceAccount>> m_sources; // lower-cased name or address
    RunFacts m_facts;
    int m_callsNow = 0;
    int m_maxCalls = 0;
    bool m_releasedFlag = false;
    QStringList m_log;
    QStringList m_announced;
    std::atomic<int> m_forwardCalls{0};
    std::atomic<int> m_reverseCalls{0};
};

} // namespace kestrane
