// Whole search runs against a network that takes its time: every name lookup answers after
// 50 ms, as a LAN's DNS server or a NetBIOS answer does. The run's window is a real Qt event
// loop, and a 10 ms timer on it measures how long the window's thread went without handling
// events (counter longest_gap_ms).
// - quick mode: 1,001 IP address items (a /22 range);
// - full mode: one pattern that matches 400 of 1,000 computers, each match resolved forward;
// - the walk alone: 16 workgroups whose opens and reads take 50 ms each, read 8 at once
//   (argument 8) or one at a time (argument 1).
#include "platform/MemoryBrowser.h"
#include "platform/Resolver.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/EventLoopSearchWindow.h"
#include "searchlist/SearchList.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

using namespace kestrane;

namespace {

constexpr int LatencyMs = 50;

// Answers every lookup after LatencyMs: a name "host-C-D" is 10.1.C.D, an address A.B.C.D is
// "host-C-D.corp.example".
class SlowResolver : public Resolver {
public:
    QString GetIPFromHostName(const QString &hostName) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(LatencyMs));
        const QStringList parts = hostName.section(QLatin1Char('.'), 0, 0).split(QLatin1Char('-'));
        if (parts.size() != 3)
            return {};
        return QStringLiteral("10.1.%1.%2").arg(parts[1], parts[2]);
    }
    QString GetHostNameFromIP(const QString &ipAddress) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(LatencyMs));
        return QStringLiteral("host-%1-%2.corp.example")
            .arg(ipAddress.section(QLatin1Char('.'), 2, 2), ipAddress.section(QLatin1Char('.'), 3, 3));
    }
};

// A 10 ms timer on this thread; the longest time between two of its firings while it ran.
class GapMeter {
public:
    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_clock.restart()); });
    }
    void Start()
    {
        m_clock.start();
        m_timer.start();
    }
    qint64 Stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

struct RunFigures {
    double seconds = 0;
    qint64 longestGapMs = 0;
};

RunFigures TimedRun(SearchEngine &engine, bool fullMode)
{
    GapMeter gaps;
    SearchRequest request;
    request.fullMode = fullMode;
    const auto start = std::chrono::steady_clock::now();
    gaps.Start();
    engine.Search(request);
    RunFigures f;
    f.longestGapMs = gaps.Stop();
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return f;
}

void Report(benchmark::State &state, const RunFigures &f, qint64 longestGap)
{
    state.SetIterationTime(f.seconds);
    state.counters["longest_gap_ms"] = double(longestGap);
}

void BM_QuickSearch1001IPsAt50ms(benchmark::State &state)
{
    auto resolver = std::make_shared<SlowResolver>();
    qint64 longestGap = 0;
    int rows = 0;
    for (auto _ : state) {
        SearchList list;
        for (int i = 0; i <= 1000; ++i)
            list.AddItem(QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256), KindIPAddress, true);
        EventLoopSearchWindow window;
        SearchEngine engine(list, window, resolver, nullptr, {}, {}, WorkerPool::Create());
        const RunFigures f = TimedRun(engine, false);
        longestGap = std::max(longestGap, f.longestGapMs);
        rows = window.RootCount();
        Report(state, f, longestGap);
        if (rows != 1001)
            state.SkipWithError("not every item was found");
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_QuickSearch1001IPsAt50ms)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// 1 provider, 10 workgroups of 100 computers; the 4 servers of every 10 computers are
// "host-G-N" with the comment "server", the others "pc-G-N".
QString ThousandComputers()
{
    QString text = QStringLiteral("Windows Network (SMB)\n");
    for (int g = 0; g < 10; ++g) {
        text += QStringLiteral("  GROUP%1\n").arg(g);
        for (int n = 0; n < 100; ++n) {
            if (n % 10 < 4)
                text += QStringLiteral("    \\\\host-%1-%2 | server\n").arg(g).arg(n);
            else
                text += QStringLiteral("    \\\\pc-%1-%2 | desk\n").arg(g).arg(n);
        }
    }
    return text;
}

void BM_FullSearch400MatchesAt50ms(benchmark::State &state)
{
    auto resolver = std::make_shared<SlowResolver>();
    auto browser = std::make_shared<MemoryBrowser>(ThousandComputers());
    qint64 longestGap = 0;
    QString found;
    for (auto _ : state) {
        SearchList list;
        list.AddItem(QStringLiteral("*SERVER*"), KindHostName, true);
        EventLoopSearchWindow window;
        SearchEngine engine(list, window, resolver, browser, {}, {}, WorkerPool::Create());
        const RunFigures f = TimedRun(engine, true);
        longestGap = std::max(longestGap, f.longestGapMs);
        found = window.StatusPanel(3);
        Report(state, f, longestGap);
        if (found != QLatin1String("found # : 400")
            || !window.Dump().contains(QLatin1String("host-9-93;10.1.9.93;server")))
            state.SkipWithError("the run did not find the 400 servers with their addresses");
    }
}
BENCHMARK(BM_FullSearch400MatchesAt50ms)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// 1 provider with 16 workgroups of 10 computers; every workgroup's open and read take 50 ms.
QString SlowWorkgroups()
{
    QString text = QStringLiteral("Windows Network (SMB)\n");
    for (int g = 0; g < 16; ++g) {
        text += QStringLiteral("  GROUP%1 [slow=%2]\n").arg(g).arg(LatencyMs);
        for (int n = 0; n < 10; ++n)
            text += QStringLiteral("    \\\\pc-%1-%2\n").arg(g).arg(n);
    }
    return text;
}

void BM_WalkSlowWorkgroups(benchmark::State &state)
{
    auto browser = std::make_shared<MemoryBrowser>(SlowWorkgroups());
    qint64 longestGap = 0;
    for (auto _ : state) {
        SearchList list;
        EventLoopSearchWindow window;
        SearchLookAhead lookAhead;
        lookAhead.domains = int(state.range(0));
        SearchEngine engine(list, window, std::make_shared<SlowResolver>(), browser, {}, lookAhead,
                            WorkerPool::Create());
        const RunFigures f = TimedRun(engine, true);
        longestGap = std::max(longestGap, f.longestGapMs);
        Report(state, f, longestGap);
        if (window.Dump().count(QLatin1Char('\n')) != 17)
            state.SkipWithError("the walk did not see every workgroup");
    }
}
BENCHMARK(BM_WalkSlowWorkgroups)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
