// Whole search runs over an in-memory network with a resolver that answers at once:
// - full mode: 2 providers, 50 domains, 20,000 computers with comments, 200 host-name
//   patterns of the four kinds (walk, matching, tree), with the run's accounts and without;
// - quick mode: 1,001 IP address items;
// - the matching alone (MatchInventory with a direct resolver, no worker threads).
#include "platform/MemoryBrowser.h"
#include "search/DomainFilter.h"
#include "search/EnumNetwork.h"
#include "search/MatchInventory.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <algorithm>
#include <ctime>

using namespace kestrane;

namespace {

// The CPU time of the whole process (every thread), in milliseconds: on a busy machine a
// steadier measure of the work a run does than the time it takes.
double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

class InstantResolver : public Resolver {
public:
    QString GetIPFromHostName(const QString &hostName) override
    {
        return hostName.isEmpty() ? QString() : QStringLiteral("10.20.30.40");
    }
    QString GetHostNameFromIP(const QString &ipAddress) override
    {
        return QStringLiteral("host-") + ipAddress.section(QLatin1Char('.'), 2, 3) + QStringLiteral(".corp.example");
    }
};

const char *const Roles[] = {"file server", "print server", "workstation", "accounting desk",
                             "build agent", "backup store", "reception",   "lab machine"};

// 2 providers x 25 domains x 400 computers.
QString SyntheticNetwork()
{
    QString text;
    int computer = 0;
    for (int p = 0; p < 2; ++p) {
        text += QStringLiteral("Provider %1 | provider comment\n").arg(p);
        for (int d = 0; d < 25; ++d) {
            text += QStringLiteral("  DOMAIN%1 | domain %1\n").arg(p * 25 + d, 2, 10, QLatin1Char('0'));
            for (int c = 0; c < 400; ++c, ++computer) {
                const char *prefix = computer % 10 == 0 ? "SRV" : "PC";
                text += QStringLiteral("    \\\\%1%2 | %3 %4\n")
                            .arg(QLatin1String(prefix))
                            .arg(computer, 5, 10, QLatin1Char('0'))
                            .arg(QLatin1String(Roles[computer % 8]))
                            .arg(computer % 97);
            }
        }
    }
    return text;
}

// 50 of each kind: exact, begins-with, ends-with, contains.
QStringList SyntheticPatterns()
{
    QStringList patterns;
    for (int i = 0; i < 50; ++i) {
        patterns << QStringLiteral("pc%1").arg(i * 397 + 1, 5, 10, QLatin1Char('0'));
        patterns << QStringLiteral("SRV%1*").arg(i * 41, 4, 10, QLatin1Char('0'));
        patterns << QStringLiteral("*desk %1").arg(i + 40);
        patterns << QStringLiteral("*%1%2*").arg(QLatin1String(i % 2 ? "lab machine " : "backup store ")).arg(i + 10);
    }
    return patterns;
}

struct Network {
    QString description = SyntheticNetwork();
    QStringList patterns = SyntheticPatterns();
};

const Network &TheNetwork()
{
    static const Network network;
    return network;
}

void BM_FullSearch(benchmark::State &state)
{
    const Network &net = TheNetwork();
    auto browser = std::make_shared<MemoryBrowser>(net.description);
    auto resolver = std::make_shared<InstantResolver>();
    qint64 rows = 0;
    QString found;
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SearchList list;
        if (state.range(0) != 0) {
            for (const QString &p : net.patterns)
                list.AddItem(p, KindHostName, true);
        }
        InMemorySearchWindow window;
        window.LogYields = false;
        SearchEngine engine(list, window, resolver, browser, {}, {}, WorkerPool::Create());
        engine.SetAccounts(state.range(1) != 0);
        SearchRequest request;
        request.fullMode = true;
        const double cpuBefore = ProcessCpuMs();
        state.ResumeTiming();

        engine.Search(request);

        state.PauseTiming();
        cpuMs += ProcessCpuMs() - cpuBefore;
        rows = 0;
        for (int i = 0; i < window.RootCount(); ++i) {
            RowHandle provider = window.Root(i);
            for (int j = 0; j < window.ChildCount(provider); ++j)
                rows += window.ChildCount(window.Child(provider, j));
        }
        found = window.StatusPanel(3);
        state.ResumeTiming();
    }
    state.counters["computer_rows"] = double(rows);
    state.counters["found"] = found.section(QLatin1Char(' '), -1).toDouble();
    state.counters["patterns"] = state.range(0) != 0 ? double(net.patterns.size()) : 0.0;
    state.counters["accounts"] = double(state.range(1));
    state.counters["process_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}

double Least(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}
// First argument 1: the 200 patterns; 0: no item, the walk and the tree alone. Second argument
// 1: the run makes its accounts (the default); 0: none (SearchEngine::SetAccounts). Compare the
// two in one run, e.g. --benchmark_filter=BM_FullSearch/1 --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true.
BENCHMARK(BM_FullSearch)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->ComputeStatistics("min", Least)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

void BM_MatchOnly(benchmark::State &state)
{
    const Network &net = TheNetwork();
    MemoryBrowser browser(net.description);
    TNetTreeArr walked;
    std::atomic<bool> cancelled{false};
    WalkHooks hooks;
    hooks.yield = [] {};
    hooks.cancelled = &cancelled;
    EnumNetwork(browser, {}, walked, hooks);
    InstantResolver resolver;
    qint64 found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TNetTreeArr inventory = walked; // fresh marks and caches, as in a new run
        state.ResumeTiming();
        found = 0;
        for (const QString &p : net.patterns)
            found += MatchInventory(p, KindHostName, inventory, resolver);
        benchmark::DoNotOptimize(found);
    }
    state.counters["entries"] = double(walked.size());
    state.counters["found"] = double(found);
}
BENCHMARK(BM_MatchOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuickSearch1001IPs(benchmark::State &state)
{
    auto resolver = std::make_shared<InstantResolver>();
    std::shared_ptr<NetworkBrowser> noBrowser;
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SearchList list;
        for (int i = 0; i <= 1000; ++i)
            list.AddItem(QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256), KindIPAddress, true);
        InMemorySearchWindow window;
        window.LogYields = false;
        SearchEngine engine(list, window, resolver, noBrowser, {}, {}, WorkerPool::Create());
        state.ResumeTiming();

        engine.Search(SearchRequest{});

        state.PauseTiming();
        rows = window.RootCount();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_QuickSearch1001IPs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
