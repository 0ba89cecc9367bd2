// The LAN resolver's precedence between the system resolver and the LAN, shown with an
// address source standing for the LAN (it answers at once, as a LAN peer that knows the name)
// and a scripted system resolver that can be made slow, silent or refusing; alone, at the cap
// of the system resolver's calls, and through whole quick searches on the program's pool. No
// packet leaves the process: the resolver is given no interfaces.
#include "platform/ScriptedResolver.h"
#include "platform/WorkerPool.h"
#include "platform/lan/LanResolver.h"
#include "search/SearchEngine.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"
#include "tests/support/Patience.h"
#include "LanWait.h"
#include "ProcessThreads.h"

#include <QElapsedTimer>
#include <QHash>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace kestrane;

namespace {

// The deadline where a test waits for it to pass, and one far above any sane run where an
// answer must come before it (a call that ends below it did not wait for it).
constexpr int DeadlineMs = 300;
const int PatientDeadlineMs = kestrane::test::Bound(30000);

class TableSource : public LanAddressSource {
public:
    QString AddressOf(const QString &name) override { return addresses.value(name.toUpper()); }
    QString NameOf(const QString &address) override { return names.value(address); }
    QHash<QString, QString> addresses;
    QHash<QString, QString> names;
};

struct Fixture {
    Fixture()
    {
        source->addresses.insert(QStringLiteral("WIN01"), QStringLiteral("10.0.0.1"));
        source->names.insert(QStringLiteral("10.0.0.1"), QStringLiteral("WIN01"));
        settings.lanDeadlineMs = DeadlineMs;
        settings.interfaces = [] { return std::vector<lan::LanInterface>(); };
    }
    std::shared_ptr<ScriptedResolver> system = std::make_shared<ScriptedResolver>();
    std::shared_ptr<TableSource> source = std::make_shared<TableSource>();
    LanResolverSettings settings;

    LanResolverSettings Patient() const
    {
        LanResolverSettings patient = settings;
        patient.lanDeadlineMs = PatientDeadlineMs;
        return patient;
    }
};

qint64 Timed(const std::function<void()> &f)
{
    QElapsedTimer clock;
    clock.start();
    f();
    return clock.elapsed();
}

} // namespace

TEST(LanResolver, SystemAnswerWinsWhenItComesInTime)
{
    Fixture f;
    f.system->SetForward(QStringLiteral("win01"), QStringLiteral("192.0.2.1"));
    f.system->SetReverse(QStringLiteral("10.0.0.1"), QStringLiteral("win01.corp.example"));
    LanResolver resolver(f.Patient(), f.system, f.source);
    LanResolver::Outcome forward;
    LanResolver::Outcome reverse;
    const qint64 ms = Timed([&] {
        forward = resolver.Forward(QStringLiteral("win01"));
        reverse = resolver.Reverse(QStringLiteral("10.0.0.1"));
    });
    EXPECT_EQ(forward.text, QStringLiteral("192.0.2.1"));
    EXPECT_EQ(forward.origin, LanResolver::Origin::System);
    EXPECT_EQ(reverse.text, QStringLiteral("win01.corp.example"));
    EXPECT_LT(ms, PatientDeadlineMs) << "an instant system answer needs no waiting for the deadline";
}

TEST(LanResolver, LanAnswerCountsWhenTheSystemHasNoneOrIsLate)
{
    Fixture f;
    // The system resolver knows nothing: the LAN answer at once.
    LanResolver patient(f.Patient(), f.system, f.source);
    LanResolver::Outcome outcome;
    qint64 ms = Timed([&] { outcome = patient.Forward(QStringLiteral("win01")); });
    EXPECT_EQ(outcome.text, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(outcome.origin, LanResolver::Origin::Source);
    EXPECT_LT(ms, PatientDeadlineMs);

    // The system resolver hangs: the LAN answer at the deadline, not later.
    f.system->Hang(QStringLiteral("win01"));
    f.system->Hang(QStringLiteral("10.0.0.1"));
    LanResolver resolver(f.settings, f.system, f.source);
    ms = Timed([&] { outcome = resolver.Forward(QStringLiteral("win01")); });
    EXPECT_EQ(outcome.text, QStringLiteral("10.0.0.1"));
    EXPECT_GE(ms, DeadlineMs - 20);
    EXPECT_LT(ms, DeadlineMs + kestrane::test::Slack());
    ms = Timed([&] { outcome = resolver.Reverse(QStringLiteral("10.0.0.1")); });
    EXPECT_EQ(outcome.text, QStringLiteral("WIN01"));
    EXPECT_LT(ms, DeadlineMs + kestrane::test::Slack());
    f.system->Release();
}

TEST(LanResolver, WithoutALanAnswerTheSystemResolverIsWaitedFor)
{
    Fixture f;
    f.system->SetForward(QStringLiteral("slow"), QStringLiteral("192.0.2.9"));
    f.system->Hang(QStringLiteral("slow"));
    LanResolver resolver(f.settings, f.system, f.source);
    auto pending = std::async(std::launch::async, [&] { return resolver.Forward(QStringLiteral("slow")); });
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(DeadlineMs + 300)), std::future_status::timeout);
    f.system->Release();
    const auto outcome = pending.get();
    EXPECT_EQ(outcome.text, QStringLiteral("192.0.2.9"));
    EXPECT_EQ(outcome.origin, LanResolver::Origin::System);
    // A name that fits no LAN protocol is the system resolver's alone, on the calling thread.
    EXPECT_EQ(resolver.Forward(QStringLiteral("host.example.com")).origin, LanResolver::Origin::None);
    EXPECT_EQ(f.system->ForwardCalls(), 2);
}

// A system lookup that outlives its call (and the resolver) finishes without touching what
// the call owned; the sanitizer build shows any use after free.
TEST(LanResolver, SystemLookupOutlivingTheCallIsHarmless)
{
    Fixture f;
    f.system->Hang(QStringLiteral("win01"));
    {
        LanResolver resolver(f.settings, f.system, f.source);
        std::vector<std::future<QString>> calls;
        for (int i = 0; i < 8; ++i)
            calls.push_back(std::async(std::launch::async, [&] { return resolver.GetIPFromHostName("WIN01"); }));
        for (auto &call : calls)
            EXPECT_EQ(call.get(), QStringLiteral("10.0.0.1"));
    }
    f.system->Release();
    // Let the released lookups finish before the scripted resolver's owner goes.
    kestrane::test::WaitUntil([&] { return f.system.use_count() == 1; });
    EXPECT_EQ(f.system.use_count(), 1);
}

// ---- At the cap of the system resolver's calls, and a run that learns the resolver is silent

namespace {

// The LAN, standing in for the queries: it answers from its table at once (upper-case names,
// dotted addresses) and otherwise hears nothing until the deadline, unless the system
// resolver's answer interrupts it, as the queries do.
struct ScriptedLan {
    lan::LanAnswer operator()(const QString &key, lan::Clock::time_point deadline,
                              const lan::Interrupt &interrupt) const
    {
        lan::LanAnswer answer;
        answer.text = answers->value(key.toUpper());
        if (!answer.text.isEmpty()) {
            answer.protocol = lan::LanProtocol::Netbios;
            return answer;
        }
        answer.interrupted = kestrane::test::WaitLikeTheQueries(deadline, interrupt);
        return answer;
    }

    std::shared_ptr<QHash<QString, QString>> answers = std::make_shared<QHash<QString, QString>>();
};

struct CapFixture {
    CapFixture()
    {
        lan.answers->insert(QStringLiteral("WIN01"), QStringLiteral("10.0.0.1"));
        lan.answers->insert(QStringLiteral("10.0.0.1"), QStringLiteral("WIN01"));
        settings.lanDeadlineMs = DeadlineMs;
        settings.interfaces = [] { return std::vector<lan::LanInterface>(); };
        settings.lanStandIn = lan;
        system->SetForward(QStringLiteral("known"), QStringLiteral("192.0.2.7"));
        system->Hang(QStringLiteral("stuck"));
    }
    ScriptedLan lan;
    LanResolverSettings settings;
    std::shared_ptr<ScriptedResolver> system = std::make_shared<ScriptedResolver>();
    // One thread for the system resolver's calls.
    std::shared_ptr<WorkerPool> pool = WorkerPool::Create({1, std::chrono::milliseconds(20000), 1});
};

} // namespace

// Below the silent verdict, a lookup whose system call finds every thread busy waits for it in
// the queue and gets its answer once the call ahead returns; a queued call whose lookup ended
// meanwhile (with a LAN answer) is dropped unasked.
TEST(LanResolver, AtTheCapALookupWaitsForItsQueuedSystemCall)
{
    CapFixture f;
    LanResolver resolver(f.settings, f.system, nullptr, f.pool);
    auto stuck = std::async(std::launch::async, [&] { return resolver.Forward(QStringLiteral("stuck")); });
    ASSERT_TRUE(kestrane::test::WaitUntil([&] { return f.system->ForwardCalls() == 1; }));

    EXPECT_EQ(resolver.Forward(QStringLiteral("win01")).text, QStringLiteral("10.0.0.1"));
    auto known = std::async(std::launch::async, [&] { return resolver.Forward(QStringLiteral("known")); });
    EXPECT_EQ(known.wait_for(std::chrono::milliseconds(2 * DeadlineMs)), std::future_status::timeout)
        << "a lookup without a LAN answer waits for its queued system call";
    EXPECT_FALSE(resolver.SystemSilent());

    f.system->Release();
    const auto outcome = known.get();
    EXPECT_EQ(outcome.text, QStringLiteral("192.0.2.7"));
    EXPECT_EQ(outcome.origin, LanResolver::Origin::System);
    EXPECT_EQ(stuck.get().origin, LanResolver::Origin::None);
    EXPECT_TRUE(f.pool->WaitIdle(PatientDeadlineMs));
    EXPECT_EQ(f.system->CallLog(), (QStringList{"fwd stuck", "fwd known"}));
    EXPECT_EQ(f.pool->PeakNestedRunning(), 1);
    EXPECT_LE(f.pool->PeakThreads(), f.pool->Cap());
}

// Once the run takes the system resolver for silent, a lookup that finds every thread busy
// does not ask it: the LAN's answer or nothing, at the LAN deadline.
TEST(LanResolver, AtTheCapASilentRunReliesOnTheLan)
{
    CapFixture f;
    f.settings.silentAfterMisses = 1;
    LanResolver resolver(f.settings, f.system, nullptr, f.pool);

    EXPECT_EQ(resolver.Forward(QStringLiteral("stuck")).origin, LanResolver::Origin::None);
    EXPECT_TRUE(resolver.SystemSilent());
    EXPECT_EQ(resolver.Forward(QStringLiteral("known")).origin, LanResolver::Origin::None);
    EXPECT_EQ(resolver.Forward(QStringLiteral("win01")).text, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(resolver.Reverse(QStringLiteral("10.0.0.1")).text, QStringLiteral("WIN01"));
    EXPECT_EQ(f.system->CallLog(), QStringList{"fwd stuck"}) << "the system resolver was asked at the cap";

    f.system->Release();
    EXPECT_TRUE(f.pool->WaitIdle(PatientDeadlineMs));
    EXPECT_EQ(f.system->CallLog(), QStringList{"fwd stuck"});
}

// The silent verdict lasts until a system call of the run answers, also one whose lookup ended
// before it came; a new run starts without it.
TEST(LanResolver, ALateAnswerEndsTheSilentVerdictAndEachRunStartsAfresh)
{
    CapFixture f;
    f.settings.silentAfterMisses = 2;
    f.lan.answers->insert(QStringLiteral("WIN02"), QStringLiteral("10.0.0.2"));
    f.lan.answers->insert(QStringLiteral("WIN03"), QStringLiteral("10.0.0.3"));
    f.system->Hang(QStringLiteral("win01"));
    f.system->Hang(QStringLiteral("win02"));
    f.system->Hang(QStringLiteral("win03"));
    f.system->SetForward(QStringLiteral("late"), QStringLiteral("192.0.2.8"));
    f.system->Delay(QStringLiteral("late"), 3 * DeadlineMs);
    f.system->SetForward(QStringLiteral("slow"), QStringLiteral("192.0.2.9"));
    f.system->Delay(QStringLiteral("slow"), 2 * DeadlineMs);
    LanResolver resolver(f.settings, f.system);

    // Two lookups past their LAN deadline without the system's answer: silent.
    EXPECT_EQ(resolver.Forward(QStringLiteral("win01")).text, QStringLiteral("10.0.0.1"));
    EXPECT_FALSE(resolver.SystemSilent());
    EXPECT_EQ(resolver.Forward(QStringLiteral("win02")).text, QStringLiteral("10.0.0.2"));
    EXPECT_TRUE(resolver.SystemSilent());

    // Not waited for, but its answer, when it comes, shows that the resolver answers.
    EXPECT_EQ(resolver.Forward(QStringLiteral("late")).origin, LanResolver::Origin::None);
    ASSERT_TRUE(kestrane::test::WaitUntil([&] { return !resolver.SystemSilent(); }));
    const auto slow = resolver.Forward(QStringLiteral("slow"));
    EXPECT_EQ(slow.text, QStringLiteral("192.0.2.9"));
    EXPECT_EQ(slow.origin, LanResolver::Origin::System);

    // A new run: one fresh miss is not two; the hung calls of the last run do not count.
    resolver.BeginRun();
    EXPECT_FALSE(resolver.SystemSilent());
    EXPECT_EQ(resolver.Forward(QStringLiteral("win03")).text, QStringLiteral("10.0.0.3"));
    EXPECT_FALSE(resolver.SystemSilent());
    f.system->Release();
}

// ---- Whole quick searches on the program's pool against a scripted system resolver

namespace {

// How every call goes: answers at once (or refuses: knows nothing), late, never; never but for
// the names it knows, which it answers at once, as from a hosts file.
enum class SystemKind { Answers, Late, Hangs, HangsButHostsFile };

struct RunCase {
    const char *name;
    SystemKind kind;
    int lateMs;          // how late, for SystemKind::Late
    const char *system;  // what the system resolver knows, "name=address;..."
    const char *lan;     // what the LAN knows, "NAME=address;..."
    int items;           // host-name items pc1 .. pcN
    const char *rows;    // the results, one per line
    const char *missing; // the items marked not found
    bool silent;         // the run took the system resolver for silent
};

const int RunDeadlineMs = kestrane::test::Bound(400);
// Late answers: after the LAN deadline, and well after the run is over.
const int LateMs = 2 * RunDeadlineMs;
const int VeryLateMs = kestrane::test::Bound(3000);

// clang-format off
const RunCase RunCases[] = {
    {"answers", SystemKind::Answers, 0, "pc1=192.0.2.1;pc2=192.0.2.2", "PC1=10.0.0.1", 3,
     "PC1;192.0.2.1\nPC2;192.0.2.2\n", "pc3", false},
    {"refuses, the LAN answers", SystemKind::Answers, 0, "", "PC1=10.0.0.1;PC2=10.0.0.2", 3,
     "PC1;10.0.0.1\nPC2;10.0.0.2\n", "pc3", false},
    {"refuses, many lookups", SystemKind::Answers, 0, "", "PC1=10.0.0.1", 12,
     "PC1;10.0.0.1\n", "pc2 pc3 pc4 pc5 pc6 pc7 pc8 pc9 pc10 pc11 pc12", false},
    {"answers late, seven lookups", SystemKind::Late, LateMs,
     "pc1=192.0.2.1;pc2=192.0.2.2;pc3=192.0.2.3;pc4=192.0.2.4", "PC1=10.0.0.1;PC5=10.0.0.5", 7,
     "PC1;10.0.0.1\nPC2;192.0.2.2\nPC3;192.0.2.3\nPC4;192.0.2.4\nPC5;10.0.0.5\n", "pc6 pc7", false},
    {"answers late, eight lookups at once: taken for silent", SystemKind::Late, VeryLateMs,
     "pc1=192.0.2.1;pc2=192.0.2.2", "PC1=10.0.0.1", 8,
     "PC1;10.0.0.1\n", "pc2 pc3 pc4 pc5 pc6 pc7 pc8", true},
    {"never returns, the LAN knows all", SystemKind::Hangs, 0, "pc1=192.0.2.1", "PC1=10.0.0.1;PC2=10.0.0.2;PC3=10.0.0.3", 3,
     "PC1;10.0.0.1\nPC2;10.0.0.2\nPC3;10.0.0.3\n", "", false},
    {"never returns, many lookups", SystemKind::Hangs, 0, "pc1=192.0.2.1", "PC1=10.0.0.1;PC2=10.0.0.2;PC3=10.0.0.3", 12,
     "PC1;10.0.0.1\nPC2;10.0.0.2\nPC3;10.0.0.3\n", "pc4 pc5 pc6 pc7 pc8 pc9 pc10 pc11 pc12", true},
    {"never returns, the LAN knows none", SystemKind::Hangs, 0, "", "", 12,
     "", "pc1 pc2 pc3 pc4 pc5 pc6 pc7 pc8 pc9 pc10 pc11 pc12", true},
    {"never returns but from the hosts file", SystemKind::HangsButHostsFile, 0, "pc1=192.0.2.1", "PC2=10.0.0.2", 12,
     "PC1;192.0.2.1\nPC2;10.0.0.2\n", "pc3 pc4 pc5 pc6 pc7 pc8 pc9 pc10 pc11 pc12", true},
};
// clang-format on

// main()'s services around the scripted system resolver: the LAN resolver on the engine's pool,
// the scripted LAN.
struct RunRig {
    explicit RunRig(const RunCase &c) : system(ScriptedResolver::FromText(QString::fromLatin1(c.system)))
    {
        for (const QString &pair : QString::fromLatin1(c.lan).split(u';', Qt::SkipEmptyParts))
            lan.answers->insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        LanResolverSettings settings;
        settings.lanDeadlineMs = RunDeadlineMs;
        settings.interfaces = [] { return std::vector<lan::LanInterface>(); };
        settings.lanStandIn = lan;
        resolver = std::make_shared<LanResolver>(settings, system, nullptr, pool);
        for (int i = 1; i <= c.items; ++i) {
            const QString item = QStringLiteral("pc%1").arg(i);
            list.AddItem(item, KindHostName, true);
            if (c.kind == SystemKind::Late)
                system->Delay(item, c.lateMs);
            else if (c.kind == SystemKind::Hangs
                     || (c.kind == SystemKind::HangsButHostsFile && system->GetIPFromHostName(item).isEmpty()))
                system->Hang(item);
        }
    }

    void Run()
    {
        SearchDeadlines deadlines;
        deadlines.lookupMs = PatientDeadlineMs;
        SearchEngine engine(list, window, resolver, nullptr, deadlines, {16, 1}, pool);
        engine.Search({});
    }
    QString Missing() const
    {
        QStringList out;
        for (int i = 0; i < list.ItemCount(); ++i) {
            if (list.Item(i).NotFound())
                out.append(list.ItemText(i));
        }
        return out.join(u' ');
    }

    // Room for every system call of a case at once: with fewer, the calls that never return could
    // take every slot before a hosts-file name's call, and the order in which lookups start would
    // decide a row (the cap has tests of its own).
    std::shared_ptr<WorkerPool> pool = WorkerPool::Create({16, std::chrono::milliseconds(20000), 16});
    ScriptedLan lan;
    std::shared_ptr<ScriptedResolver> system;
    std::shared_ptr<LanResolver> resolver;
    SearchList list;
    InMemorySearchWindow window;
};

} // namespace

// Rows, marks and counters of each run; the run takes the resolver for silent only when it
// never answers (or answers later than the LAN deadline for more lookups at once than the
// threshold); a run never waits for a call that does not return; and every system call runs
// on the pool, whose threads stay within its cap and are the only ones the run adds.
TEST(LanResolverRuns, RowsMarksAndThreadsAgainstEachKindOfSystemResolver)
{
    for (const RunCase &c : RunCases) {
        SCOPED_TRACE(c.name);
        const int threadsBefore = kestrane::test::ProcessThreads();
        RunRig rig(c);
        const int missing = int(QString::fromLatin1(c.missing).split(u' ', Qt::SkipEmptyParts).size());
        rig.Run();

        EXPECT_EQ(rig.window.Dump(), QString::fromLatin1(c.rows));
        EXPECT_EQ(rig.Missing(), QString::fromLatin1(c.missing));
        EXPECT_EQ(rig.window.StatusPanel(3) + u'|' + rig.window.StatusPanel(4),
                  QStringLiteral("found # : %1|not found # : %2").arg(c.items - missing).arg(missing));
        EXPECT_EQ(rig.resolver->SystemSilent(), c.silent);
        if (c.kind == SystemKind::Hangs || c.kind == SystemKind::HangsButHostsFile) {
            EXPECT_GT(rig.pool->Busy(), 0) << "the run ended while the system resolver's calls still hang";
        }
        EXPECT_LE(rig.system->MaxCallsAtOnce(), rig.pool->Limits().nestedThreads);
        EXPECT_LE(rig.pool->PeakThreads(), rig.pool->Cap());
        EXPECT_LE(kestrane::test::ProcessThreads() - threadsBefore, rig.pool->Threads()) << "a thread outside the pool";

        rig.system->Release();
        EXPECT_TRUE(rig.pool->WaitIdle(PatientDeadlineMs));
    }
}
