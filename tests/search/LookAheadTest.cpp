// Runs that wait on the network in parallel (lookups started ahead, containers read ahead)
// against the same runs made one call at a time: the same rows, marks, counters and log.
#include "EngineRig.h"

#include "search/LookupBatch.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <thread>

using namespace kestrane;
using kestrane::testing::Rig;
using kestrane::testing::SecondsSince;

namespace {

// Slow lookups answer well inside the deadline, late ones well after it.
constexpr int DeadlineMs = 600;
constexpr int SlowMs = 60;
constexpr int LateMs = 2000;

// Only the lookup deadline is set; every other field keeps its SearchDeadlines default.
SearchDeadlines Deadlines()
{
    SearchDeadlines d;
    d.lookupMs = DeadlineMs;
    return d;
}

// One row of the search list. checked defaults to true, so the cases spell it out only for
// unchecked rows.
struct Item {
    QString text;
    int32_t tag;
    bool checked = true;
};

// One scenario, run once with look-ahead and once one call at a time. The names script holds
// forward entries (name=address) and reverse ones (address>name), separated by semicolons.
struct RunCase {
    const char *name;
    bool fullMode;
    QString network;
    QString names;                               // ScriptedResolver script
    std::vector<std::pair<QString, int>> delays; // name or address -> ms
    std::vector<Item> items;
    QString filter;
    int minLookupsAtOnce = 2; // the look-ahead run must overlap this many
};

// text and opened must match between the two runs; violations and openHandles must be empty and
// zero in both.
struct Outcome {
    QString text;
    int lookupsAtOnce = 0;
    QStringList violations;
    int openHandles = 0;
    QStringList opened; // the containers the walk opened, sorted
};

// Builds a fresh Rig for each run so nothing carries over between the two settings. The peak of
// concurrent resolver calls is read right after the run. The browser's record is read only once
// the pool is idle, since late lookups and read-ahead may still be running.
Outcome RunOnce(const RunCase &c, SearchLookAhead lookAhead)
{
    Rig<> rig(c.names, c.network, Deadlines(), lookAhead);
    for (const auto &[key, ms] : c.delays)
        rig.resolver->Delay(key, ms);
    for (const Item &item : c.items)
        rig.Add(item.text, item.tag, item.checked);
    rig.Run(c.fullMode, c.filter);
    Outcome out;
    out.text = rig.Outcome();
    out.lookupsAtOnce = rig.resolver->MaxCallsAtOnce();
    // Late lookups and read-ahead workers end on their own; then nothing stays open.
    EXPECT_TRUE(rig.workers->WaitIdle(10000));
    out.violations = rig.browser->Violations();
    out.openHandles = rig.browser->OpenHandles();
    out.opened = rig.browser->CallLog().filter(QRegularExpression(QStringLiteral("^open ")));
    // Sorting compares which containers were opened and how often, not in what order, which
    // differs once reads run in parallel.
    out.opened.sort();
    return out;
}

// SRV01 sits under OFFICE and LAB, and PC02 under OFFICE and HOME, so a full walk needs some names
// more than once.
QString Office()
{
    return QStringLiteral(R"(
Windows Network (SMB) | smb
  OFFICE | main office [slow=20]
    \\SRV01 | File Server
    \\PC01 | alice
    \\PC02 | bob
  LAB [slow=20] [replies=2]
    \\SRV01 | lab copy
    \\LABPC | test server
    \\SLOW | slow name
  CLOSED [open-fail]
  EMPTY
Web Services | wsd discovery
  HOME [replies=1]
    \\NAS | storage
    \\PC02 | home bob
)");
}

std::vector<RunCase> Cases()
{
    std::vector<RunCase> cases;

    RunCase quick{
        "quick mode: checked and unchecked, host names and addresses, slow, late and failing",
        false,
        {},
        "pc01=10.0.0.5; srv.corp=10.0.0.7; late=10.0.0.8; 10.0.0.5>pc01.corp.example;"
        "10.0.0.6>nodot; 10.0.0.8>late.corp",
        {{"pc01", SlowMs}, {"10.0.0.5", SlowMs / 2}, {"late", LateMs}, {"10.0.0.8", LateMs}, {"srv.corp", 10}},
        {{"pc01", KindHostName},
         {"10.0.0.5", KindIPAddress},
         {"ghost", KindHostName},
         {"late", KindHostName},
         {"old", KindHostName | NotFoundMark, false},
         {"10.0.0.6", KindIPAddress},
         {"10.0.0.7", KindIPAddress | NotFoundMark},
         {"odd", 2},
         {"srv.corp", KindHostName | NotFoundMark},
         {"10.0.0.8", KindIPAddress},
         {"10.0.0.9", KindIPAddress | NotFoundMark, false}},
        {}};
    // A /26 of addresses, every other one known, each answering after 20 ms.
    for (int i = 0; i < 64; ++i) {
        const QString address = QStringLiteral("10.0.1.%1").arg(i);
        if (i % 2 == 0)
            quick.names += QStringLiteral("; %1>host%2.corp").arg(address).arg(i);
        quick.delays.emplace_back(address, 20);
        quick.items.push_back({address, KindIPAddress, i % 7 != 3});
    }
    cases.push_back(quick);

    cases.push_back({"full mode: names needed several times, slow, late and failing lookups",
                     true,
                     Office(),
                     "SRV01=10.0.0.1; PC01=10.0.0.33; PC02=10.0.0.4; LABPC=10.0.1.1; NAS=10.0.2.20; SLOW=10.0.9.9;"
                     "10.0.0.3>pc01.office.example; 10.0.2.2>nas; 10.0.0.50>slow",
                     {{"SRV01", SlowMs},
                      {"PC02", SlowMs},
                      {"10.0.0.3", SlowMs},
                      {"SLOW", LateMs},
                      {"10.0.0.50", LateMs},
                      {"10.0.0.99", SlowMs}},
                     {{"*SRV*", KindHostName},
                      {"*server", KindHostName},
                      {"10.0.0.3", KindIPAddress},
                      {"pc02", KindHostName | NotFoundMark},
                      {"*storage", KindHostName},
                      {"10.0.2.2", KindIPAddress},
                      {"10.0.0.99", KindIPAddress},
                      {"10.0.0.50", KindIPAddress},
                      {"slow", KindHostName},
                      {"*REACHED!", KindHostName},
                      {"", KindHostName},
                      {"*", KindHostName | NotFoundMark, false},
                      {"pc01", KindHostName},
                      {"odd", 2}},
                     {}});

    // The filter text is passed to Run as given, and both runs must treat it alike.
    cases.push_back({"full mode with a domain filter",
                     true,
                     Office(),
                     "SRV01=10.0.0.1; NAS=10.0.2.2; 10.0.2.2>nas.home",
                     {{"SRV01", SlowMs}, {"NAS", SlowMs}, {"10.0.2.2", SlowMs}},
                     {{"*", KindHostName}, {"10.0.2.2", KindIPAddress}, {"srv01", KindHostName}},
                     "lab, home"});

    // Lowers the required overlap to one lookup; every other case keeps the default of two.
    cases.push_back({"full mode on a network whose root cannot be opened",
                     true,
                     "@root [open-fail]\nP\n  D\n    \\\\A",
                     "A=10.0.0.1; 10.0.0.1>a",
                     {{"10.0.0.1", SlowMs}},
                     {{"*", KindHostName}, {"10.0.0.1", KindIPAddress}},
                     {},
                     1});

    // One pattern that matches 150 computers of three slow workgroups.
    RunCase many{"full mode: one pattern, 150 matches",
                 true,
                 "Windows Network (SMB)\n",
                 {},
                 {},
                 {{"*desk*", KindHostName}, {"nothing", KindHostName}},
                 {}};
    for (int g = 0; g < 3; ++g) {
        many.network += QStringLiteral("  GROUP%1 [slow=30]\n").arg(g);
        for (int n = 0; n < 60; ++n) {
            const QString name = QStringLiteral("PC%1%2").arg(g).arg(n, 2, 10, QLatin1Char('0'));
            many.network += QStringLiteral("    \\\\%1 | %2\n").arg(name, n % 6 == 5 ? "printer" : "desk");
            if (n % 3 != 0)
                many.names += QStringLiteral("%1=10.%2.0.%3; ").arg(name).arg(g).arg(n);
            many.delays.emplace_back(name, 10);
        }
    }
    cases.push_back(many);
    return cases;
}

} // namespace

TEST(LookAhead, RunsEqualRunsMadeOneCallAtATime)
{
    for (const RunCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        // The one-call-at-a-time run is the reference that the look-ahead run must reproduce
        // exactly.
        const Outcome one = RunOnce(c, SearchLookAhead::OneAtATime());
        const Outcome ahead = RunOnce(c, SearchLookAhead{});
        EXPECT_EQ(ahead.text, one.text);
        EXPECT_EQ(ahead.opened, one.opened) << "reading ahead opens what the walk opens, no more";
        EXPECT_GE(ahead.lookupsAtOnce, c.minLookupsAtOnce) << "the run did not look ahead";
        for (const Outcome *o : {&one, &ahead}) {
            EXPECT_EQ(o->violations, QStringList());
            EXPECT_EQ(o->openHandles, 0);
        }
    }
}

TEST(LookAhead, KeepsAtMostTheSetNumberOfLookupsInFlight)
{
    SearchLookAhead lookAhead;
    // With the cap at 8 and 48 addresses taking 40 ms each, the peak must reach the cap exactly
    // and never pass it.
    lookAhead.lookups = 8;
    Rig<> rig({}, {}, Deadlines(), lookAhead);
    for (int i = 0; i < 48; ++i) {
        const QString address = QStringLiteral("10.0.2.%1").arg(i);
        rig.resolver->SetReverse(address, QStringLiteral("h%1").arg(i));
        rig.resolver->Delay(address, 40);
        rig.Add(address, KindIPAddress);
    }
    rig.Run(false);
    EXPECT_EQ(rig.resolver->MaxCallsAtOnce(), 8);
    EXPECT_EQ(rig.Counters(), QStringLiteral("found # : 48|not found # : 0"));
    // Rows still come out in item order despite parallel answers, showing the reverse name
    // upper-cased, from H0 to H47.
    EXPECT_EQ(rig.window.RootTexts().first(), QStringLiteral("H0;10.0.2.0"));
    EXPECT_EQ(rig.window.RootTexts().last(), QStringLiteral("H47;10.0.2.47"));
}

TEST(LookAhead, ANameNeededSeveralTimesIsResolvedOncePerRun)
{
    for (const SearchLookAhead &lookAhead : {SearchLookAhead::OneAtATime(), SearchLookAhead{}}) {
        // SRV01 appears twice in Office(): *srv* finds both entries and *file server finds
        // OFFICE's again, three matches in all.
        Rig<> rig(QStringLiteral("SRV01=10.0.0.1"), Office(), Deadlines(), lookAhead);
        rig.Add(QStringLiteral("*srv*"), KindHostName);        // both SRV01
        rig.Add(QStringLiteral("*file server"), KindHostName); // OFFICE's SRV01 again
        rig.Run(true);
        EXPECT_EQ(rig.Counters(), QStringLiteral("found # : 3|not found # : 0"));
        // The expectation turns on lookups: a positive value expects one forward lookup shared by
        // the three matches, otherwise one lookup per match.
        EXPECT_EQ(rig.resolver->CallLog().count(QStringLiteral("fwd SRV01")), lookAhead.lookups > 0 ? 1 : 3);
    }
}

TEST(LookAhead, CancelInTheWalkCutsWhereTheSequentialWalkCuts)
{
    const QString network = QStringLiteral(R"(
@root [replies=1]
P1 | first
  D1 [slow=40]
    \\A1
    \\A2
  D2 [slow=10] [replies=1]
    \\B1 | b one
    \\B2
    \\B3
  D3 [slow=60]
    \\C1
  D4
P2 [slow=30]
  E1 [slow=20]
    \\X1
)");
    // Yields: 1 frame, 2 walk start, then one per record, in walk order.
    for (const int cancelAt : {3, 4, 6, 8, 10, 12, 14, 15}) {
        SCOPED_TRACE(cancelAt);
        // Index 0 holds the one-at-a-time run and index 1 the look-ahead run, in the order of the
        // loop below.
        QString outcomes[2];
        int callsAtOnce[2] = {0, 0};
        int i = 0;
        for (const SearchLookAhead &lookAhead : {SearchLookAhead::OneAtATime(), SearchLookAhead{}}) {
            Rig<> rig(QStringLiteral("A1=10.0.0.1; B2=10.0.0.2; X1=10.0.0.3"), network, Deadlines(), lookAhead);
            rig.Add(QStringLiteral("*"), KindHostName);
            rig.Add(QStringLiteral("*one"), KindHostName | NotFoundMark);
            rig.Add(QStringLiteral("x1"), KindHostName);
            // The hook receives the running yield count, so Cancel at cancelAt cuts both runs at
            // the same point of the walk.
            rig.window.onYield = [&](int n) {
                if (n == cancelAt)
                    rig.engine.Cancel();
            };
            rig.Run(true);
            EXPECT_TRUE(rig.workers->WaitIdle(5000));
            EXPECT_EQ(rig.browser->Violations(), QStringList());
            EXPECT_EQ(rig.browser->OpenHandles(), 0);
            outcomes[i] = rig.Outcome();
            callsAtOnce[i] = rig.browser->MaxCallsAtOnce();
            ++i;
        }
        EXPECT_EQ(outcomes[1], outcomes[0]);
        // Only the look-ahead run may have overlapping browse calls.
        EXPECT_EQ(callsAtOnce[0], 1);
    }
}

TEST(LookAhead, TheWalkReadsSeveralSlowDomainsAtOnce)
{
    QString network = QStringLiteral("Windows Network (SMB)\n");
    // Twelve slow groups of three computers give the walk enough domains to read several at once.
    for (int g = 0; g < 12; ++g) {
        network += QStringLiteral("  GROUP%1 [slow=60]\n").arg(g);
        for (int n = 0; n < 3; ++n)
            network += QStringLiteral("    \\\\PC%1-%2\n").arg(g).arg(n);
    }
    struct Case {
        const char *name;
        QString root;
        int domains;
        int expectAtOnce; // most browse calls at one time
    };
    const std::vector<Case> cases = {
        {"eight at once", {}, 8, 8},
        {"three at once", {}, 3, 3},
        {"one at a time", {}, 1, 1},
        {"a browser that takes one call at a time", QStringLiteral("@root [serial]\n"), 8, 1},
    };
    QString sequential;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchLookAhead lookAhead;
        lookAhead.domains = c.domains;
        // c.root is put in front of the network text; it is empty in every case but the last.
        Rig<> rig({}, c.root + network, Deadlines(), lookAhead);
        rig.Add(QStringLiteral("*1-1"), KindHostName);
        rig.Run(true);
        EXPECT_TRUE(rig.workers->WaitIdle(5000));
        EXPECT_EQ(rig.browser->Violations(), QStringList()) << "two calls at once on one handle";
        EXPECT_EQ(rig.browser->OpenHandles(), 0);
        // The provider's last read may still run as the first groups are opened.
        EXPECT_GE(rig.browser->MaxCallsAtOnce(), c.expectAtOnce);
        // A setting of one must stay at exactly one call. Otherwise one extra call is allowed for
        // the provider's read that may still be running.
        EXPECT_LE(rig.browser->MaxCallsAtOnce(), c.expectAtOnce == 1 ? 1 : c.expectAtOnce + 1);
        // sequential holds the first case's outcome, and every later setting must reproduce it.
        if (sequential.isEmpty())
            sequential = rig.Outcome();
        EXPECT_EQ(rig.Outcome(), sequential);
    }
    // GROUP1 shows its one match and is followed by GROUP2, which has none.
    EXPECT_TRUE(sequential.contains(QLatin1String("GROUP1 (#1)\n    PC1-1;;\n  GROUP2\n")));
}

TEST(LookAhead, CancelGivesUpTheLookupsStartedAheadAndTheirLateAnswersGoNowhere)
{
    Rig<> rig(QStringLiteral("A1=10.0.0.1; 10.0.0.5>a1; 10.0.0.6>b1"),
              QStringLiteral("P\n  D [slow=50]\n    \\\\A1\n    \\\\B1\n  E [slow=50]\n    \\\\C1"));
    // The reverse lookups of both addresses hang until Release, so in this run they can only end
    // by being given up.
    rig.resolver->Hang(QStringLiteral("10.0.0.5"));
    rig.resolver->Hang(QStringLiteral("10.0.0.6"));
    rig.Add(QStringLiteral("10.0.0.5"), KindIPAddress);
    rig.Add(QStringLiteral("a1"), KindHostName);
    rig.Add(QStringLiteral("10.0.0.6"), KindIPAddress, false);
    // Yields: 1 frame, 2 walk start, 3 P, 4 D, 5 A1, 6 B1: Cancel there.
    rig.window.onYield = [&](int n) {
        if (n == 6)
            rig.engine.Cancel();
    };
    // The hung lookups never return on their own: a run that waited for one would wait for
    // its whole deadline.
    const auto start = std::chrono::steady_clock::now();
    rig.Run(true);
    // The bound is the default lookup deadline in seconds; finishing under it shows that the run
    // did not wait for the hung lookup.
    EXPECT_LT(SecondsSince(start), SearchDeadlines{}.lookupMs / 1000.0)
        << "the run waited for a lookup it had given up";
    // The reverse lookup was given up at Cancel; the forward lookup made after the walk ran.
    EXPECT_EQ(rig.window.Dump(), QStringLiteral("P (#1)\n  D (#1)\n    A1;10.0.0.1;\n"));
    EXPECT_EQ(rig.Tags(), (QStringList{"10.0.0.5=ff01", "a1=0", "10.0.0.6=1"}));
    EXPECT_EQ(rig.Counters(), QStringLiteral("found # : 1|not found # : 1"));

    // The next run asks for the other address. The first run's lookup answers during it; its
    // answer reaches no row.
    rig.list.SetChecked(0, false);
    // The second run searches only the third row, the address that was unchecked before.
    rig.list.SetChecked(1, false);
    rig.list.SetChecked(2, true);
    rig.window.onYield = nullptr;
    rig.window.onWait = [&] { rig.resolver->Release(); };
    rig.Run(true);
    EXPECT_EQ(rig.window.Dump(), QStringLiteral("P (#2)\n  D (#1)\n    B1;10.0.0.6;\n  E\n"));
    EXPECT_EQ(rig.Counters(), QStringLiteral("found # : 1|not found # : 0"));
    EXPECT_TRUE(rig.workers->WaitIdle(5000));
    EXPECT_EQ(rig.resolver->CallLog().count(QStringLiteral("rev 10.0.0.5")), 1);
}

TEST(LookAhead, ALookupsDeadlineCountsFromItsStartOnAWorker)
{
    // A pool of one thread, held for 800 ms by another job: the lookup waits in the queue
    // longer than its deadline, then answers at once.
    auto workers = WorkerPool::Create({1, std::chrono::milliseconds(20000)});
    // holding clears only when the blocking job ends, so the false value below proves that the
    // lookup ran after that job.
    std::atomic<bool> holding{true};
    workers->Submit([&holding] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        holding = false;
    });
    InMemorySearchWindow window;
    auto resolver = ScriptedResolver::FromText(QStringLiteral("pc01=10.0.0.5"));
    LookupBatch batch(window, workers, resolver, 300, 4);
    const int id = batch.Add(LookupBatch::Kind::Forward, QStringLiteral("pc01"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(batch.Await(id), QStringLiteral("10.0.0.5"));
    // At least 0.5 s pass because the only thread is held for 800 ms. The answer still arrives, so
    // the time spent in the queue did not use up the lookup's deadline.
    EXPECT_GE(SecondsSince(start), 0.5);
    EXPECT_FALSE(holding);
    EXPECT_EQ(workers->PeakThreads(), 1);
}

TEST(WorkerPool, StaysWithinItsCapAndRunsQueuedJobsInOrder)
{
    auto workers = WorkerPool::Create({3, std::chrono::milliseconds(20000)});
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    for (int i = 0; i < 12; ++i) {
        // Each job raises running, folds the new value into most, holds its slot for 30 ms, then
        // lowers running.
        workers->Submit([&] {
            const int now = ++running;
            int seen = most.load();
            // compare_exchange_weak reloads seen when it fails. The loop ends once most already
            // holds at least now or the swap succeeds, so concurrent jobs never lower the peak.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {}
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            --running;
        });
    }
    EXPECT_TRUE(workers->WaitIdle(5000));
    // Twelve jobs of 30 ms against a cap of three must fill the cap but never exceed it.
    EXPECT_EQ(workers->PeakThreads(), 3);
    EXPECT_EQ(most.load(), 3);
    EXPECT_EQ(workers->Busy(), 0);

    // One thread: the queue is worked through first in, first out.
    auto single = WorkerPool::Create({1, std::chrono::milliseconds(20000)});
    std::mutex mutex;
    std::vector<int> order;
    for (int i = 0; i < 6; ++i) {
        single->Submit([&, i] {
            // The lock guards order, which the worker thread writes and the test thread reads
            // after WaitIdle.
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
    }
    EXPECT_TRUE(single->WaitIdle(5000));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}
