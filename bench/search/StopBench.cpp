// How soon a search stops when its lookups never return (a DNS server that stays silent, the
// system resolver's calls held on the worker pool for good):
// - Cancel to idle window: a quick search of 1,001 IP items, each lookup's call made as a job
//   of the pool and hung there, with the program's limits on the real network (256 lookups in
//   flight, a pool of 512 threads). Cancel is pressed from the window's event loop 300 ms into
//   the run; the figure is the time from the press until the run has returned, the window idle
//   again (Cancel disabled, Search enabled).
// - SIGTERM to process end: the program itself on a made-up network whose 1,001 addresses'
//   lookups hang for good, searching them in quick mode. Once the search runs with its lookups
//   stuck, it gets SIGTERM; the figure is the time from the signal until the process has ended
//   (through its close, which saves the settings).
#include "platform/ScriptedResolver.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/EventLoopSearchWindow.h"
#include "search/testing/PoolCallResolver.h"
#include "searchlist/SearchList.h"
#include "tests/support/ProgramProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/types.h>

using namespace kestrane;

namespace {

constexpr int Items = 1001;

QString Address(int i)
{
    return QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256);
}

void BM_CancelToIdleWindowQuick1001Stuck(benchmark::State &state)
{
    double longest = 0;
    for (auto _ : state) {
        auto scripted = std::make_shared<ScriptedResolver>();
        SearchList list;
        for (int i = 0; i < Items; ++i) {
            scripted->Hang(Address(i));
            list.AddItem(Address(i), KindIPAddress, true);
        }
        WorkerPoolLimits limits;
        limits.maxThreads = 512;
        auto pool = WorkerPool::Create(limits);
        EventLoopSearchWindow window;
        SearchLookAhead lookAhead;
        lookAhead.lookups = 256;
        SearchEngine engine(list, window, std::make_shared<PoolCallResolver>(scripted, pool), nullptr, {}, lookAhead,
                            pool);
        std::chrono::steady_clock::time_point pressed;
        bool wasPressed = false;
        QTimer::singleShot(300, [&] {
            pressed = std::chrono::steady_clock::now();
            wasPressed = true;
            engine.Cancel();
        });
        engine.Search({});
        const auto idle = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(idle - pressed).count();
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds);
        state.counters["longest_ms"] = longest * 1000;
        state.counters["stuck_threads"] = pool->Busy();
        if (!wasPressed || window.CancelButtonEnabled() || !window.SearchButtonEnabled()
            || window.StatusPanel(4) != QLatin1String("not found # : 1"))
            state.SkipWithError("the run did not end at the Cancel with one lookup given up");
        scripted->Release();
        pool->WaitIdle(30000);
    }
}
BENCHMARK(BM_CancelToIdleWindowQuick1001Stuck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_SigtermToProcessEndQuick1001Stuck(benchmark::State &state)
{
    QString network = QStringLiteral("[resolver]\n");
    QString items = QStringLiteral("[search]\n");
    for (int i = 0; i < Items; ++i) {
        network += QStringLiteral("hang %1\n").arg(Address(i));
        items += Address(i) + QLatin1Char('\n');
    }
    double longest = 0;
    for (auto _ : state) {
        QTemporaryDir config;
        QDir(config.path()).mkpath(QStringLiteral("Ravelin Software"));
        const QString settings = config.path() + QStringLiteral("/Ravelin Software/Kestrane.conf");
        {
            QFile file(settings);
            if (!file.open(QIODevice::WriteOnly))
                state.SkipWithError("cannot write the settings");
            file.write("[TfrmKestrane]\ncbResolveIpAddr_Checked=False\n");
        }
        const QString networkFile = config.filePath(QStringLiteral("network.txt"));
        {
            QFile file(networkFile);
            if (!file.open(QIODevice::WriteOnly))
                state.SkipWithError("cannot write the network");
            file.write((network + items).toUtf8());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("KESTRANE_FAKE_NETWORK"), networkFile);
        env.remove(QStringLiteral("KESTRANE_SCREENSHOT"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(KESTRANE_BIN), {});
        program.waitForStarted(10000);
        // The search's first lookups are stuck on the pool.
        QByteArray output;
        const int stuck = test::AwaitStuckSearch(program, 60, 30000, output);
        const auto signalled = std::chrono::steady_clock::now();
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        const bool ended = program.waitForFinished(30000);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - signalled).count();
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds);
        state.counters["longest_ms"] = longest * 1000;
        state.counters["stuck_threads"] = stuck;
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QFile saved(settings);
        const bool savedOk = saved.open(QIODevice::ReadOnly) && saved.readAll().contains("Visible=0");
        if (stuck < 60 || !ended || program.exitCode() != 0 || !savedOk)
            state.SkipWithError("the program did not end through its close while its lookups were stuck");
    }
}
BENCHMARK(BM_SigtermToProcessEndQuick1001Stuck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
