// A quick search over a range of addresses with the program's own services (MakeRealNetwork):
// every address an IP item, each looked up in reverse through the system resolver and the LAN.
// Run inside the LAN test network's client namespace (bench/lan/quick-vs-nbtscan.sh does):
//     bench_quick_range FIRST LAST [RUNS]     e.g. 10.213.11.1 10.213.11.254 5
// Makes RUNS runs with the run's accounts (as the program does) and RUNS without (SearchEngine::
// SetAccounts), taking turns. Prints one line per run, "run MILLISECONDS accounts" or "run
// MILLISECONDS without-accounts", then the results rows of the last run, then "median
// MILLISECONDS" (the runs with accounts), "without-accounts median MILLISECONDS" and
// "accounts-cost PERCENT" (the medians compared), then "threads PEAK before BEFORE pool-cap CAP
// pool-peak POOLPEAK": the most threads the process held during the runs (sampled every few
// milliseconds on the main thread, and at the end of each run), those it held before the first
// run (the fixed ones), the worker pool's cap and the most threads the pool held.
#include "app/RealNetwork.h"
#include "platform/WorkerPool.h"
#include "search/SearchEngine.h"
#include "search/testing/EventLoopSearchWindow.h"
#include "searchlist/SearchList.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kestrane;

namespace {

// The threads of this process now: one folder each under /proc/self/task.
int Threads()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_quick_range FIRST LAST [RUNS]\n");
        return 2;
    }
    const quint32 first = QHostAddress(args[0]).toIPv4Address();
    const quint32 last = QHostAddress(args[1]).toIPv4Address();
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;
    if (first == 0 || last < first || last - first > 4096) {
        std::fprintf(stderr, "bench_quick_range: FIRST..LAST must be a range of at most 4,097 addresses\n");
        return 2;
    }

    RealNetwork net = MakeRealNetwork();
    const int threadsBefore = Threads();
    int threadsPeak = threadsBefore;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&threadsPeak] { threadsPeak = std::max(threadsPeak, Threads()); });
    sampler.start(5);
    std::vector<qint64> times;
    std::vector<qint64> timesWithout;
    QStringList named;
    for (int turn = 0; turn < 2 * runs; ++turn) {
        const bool accounts = turn % 2 == 0;
        SearchList list;
        for (quint32 a = first; a <= last; ++a)
            list.AddItem(QHostAddress(a).toString(), KindIPAddress, true);
        EventLoopSearchWindow window;
        SearchEngine engine(list, window, net.resolver, net.browser, {}, net.lookAhead, net.workers, net.discovered);
        engine.SetAccounts(accounts);
        SearchRequest request;
        request.fullMode = false;
        QElapsedTimer clock;
        clock.start();
        engine.Search(request);
        const qint64 ms = clock.elapsed();
        (accounts ? times : timesWithout).push_back(ms);
        threadsPeak = std::max(threadsPeak, Threads());
        std::printf("run %lld %s\n", static_cast<long long>(ms), accounts ? "accounts" : "without-accounts");
        if (accounts)
            named = window.Dump().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    for (const QString &line : named)
        std::printf("%s\n", qPrintable(line));
    std::sort(times.begin(), times.end());
    std::sort(timesWithout.begin(), timesWithout.end());
    const qint64 median = times[times.size() / 2];
    const qint64 medianWithout = timesWithout[timesWithout.size() / 2];
    std::printf("median %lld\n", static_cast<long long>(median));
    std::printf("without-accounts median %lld\n", static_cast<long long>(medianWithout));
    std::printf("accounts-cost %.1f\n",
                medianWithout > 0 ? 100.0 * double(median - medianWithout) / double(medianWithout) : 0.0);
    std::printf("threads %d before %d pool-cap %d pool-peak %d\n", threadsPeak, threadsBefore, net.workers->Cap(),
                net.workers->PeakThreads());
    std::fflush(stdout);
    return 0;
}
