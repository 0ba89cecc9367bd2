// One discovery round of the test network (WIN01, WIN02, WIN03) next to wsdd's discovery mode
// finding the same hosts, in the same run. Reports, per round: the whole round (until the quiet
// period after the last match has passed) and the moment the last host's metadata arrived;
// for wsdd, from starting the process to its log line for the last of the three hosts (with
// its first log line and its first host as counters).
#include "tests/support/WsdTestLan.h"
#include "platform/wsd/WsdDiscovery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace kestrane;

namespace {

// Both benchmarks compare what they found against this one set; its entries have the same "name in
// Kind:group" form that the wsdd log line yields through the expression below.
const QSet<QString> Expected = {QStringLiteral("WIN01 in Workgroup:OFFICE"),
                                QStringLiteral("win02 in Domain:CORP.EXAMPLE"),
                                QStringLiteral("WIN03 in Workgroup:OFFICE")};
// Set by any failed benchmark, so that main's exit status shows the failure.
bool g_failed = false;

void Fail(benchmark::State &state, const QString &why)
{
    g_failed = true;
    state.SkipWithError(why.toUtf8().constData());
}

// Each iteration runs one discovery round; the iteration's time is the whole round, measured in
// real time.
void BM_KestraneDiscovery(benchmark::State &state)
{
    double lastHostMs = 0;
    for (auto _ : state) {
        const wsd::RoundResult round = wsd::RunDiscoveryRound(WsdOptions{}, nullptr);
        QSet<QString> found;
        qint64 last = 0;
        for (const wsd::Host &h : round.hosts) {
            const QString kind =
                h.info.membership == wsd::Membership::Domain ? QStringLiteral("Domain") : QStringLiteral("Workgroup");
            found.insert(QStringLiteral("%1 in %2:%3").arg(h.info.name, kind, h.info.group));
            // The latest arrival among the round's hosts becomes the last-host time.
            last = std::max(last, h.receivedMs);
        }
        // A round that failed or found a different set of hosts ends the benchmark with what it
        // did find.
        if (!round.ok || found != Expected) {
            Fail(state, QStringLiteral("found: ") + QStringList(found.values()).join(u", "));
            return;
        }
        lastHostMs += double(last);
    }
    // The mean last-host time over the iterations.
    state.counters["last_host_ms"] = benchmark::Counter(lastHostMs / double(state.iterations()));
}

void BM_WsddDiscovery(benchmark::State &state)
{
    // Searched for in /usr/sbin and /usr/bin only; if it is missing, the benchmark fails at once.
    const QString wsdd = QStandardPaths::findExecutable(QStringLiteral("wsdd"),
                                                        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (wsdd.isEmpty()) {
        Fail(state, QStringLiteral("wsdd is missing"));
        return;
    }
    // Captures the text after "discovered ", e.g. "WIN01 in Workgroup:OFFICE"; neither part may
    // contain spaces.
    const QRegularExpression discovered(QStringLiteral("discovered (\\S+ in \\S+)"));
    double firstOutputMs = 0, firstHostMs = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        process.start(wsdd,
                      {QStringLiteral("--discovery"), QStringLiteral("--no-host"), QStringLiteral("-i"),
                       QStringLiteral("eth0"), QStringLiteral("-4"), QStringLiteral("-s"), QStringLiteral("-v")});
        QSet<QString> found;
        QByteArray pending;
        double firstOutput = -1, firstHost = -1;
        // Reads until all three hosts are seen or 10 s have passed; each wait is bounded at 100
        // ms, so the time limit is checked even while wsdd is silent.
        while (found != Expected && clock.elapsed() < 10000) {
            process.waitForReadyRead(100);
            const QByteArray chunk = process.readAll();
            if (!chunk.isEmpty() && firstOutput < 0)
                firstOutput = double(clock.nsecsElapsed()) / 1e6;
            pending += chunk;
            // A read may end in the middle of a line: each complete line is matched and then
            // removed with its newline, and the tail waits in pending for the next chunk.
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const auto m = discovered.match(QString::fromUtf8(pending.left(nl)));
                if (m.hasMatch()) {
                    found.insert(m.captured(1));
                    if (firstHost < 0)
                        firstHost = double(clock.nsecsElapsed()) / 1e6;
                }
                pending.remove(0, nl + 1);
            }
        }
        // Manual time: from the start of the process to the last host, or to the 10 s limit.
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        firstOutputMs += firstOutput;
        firstHostMs += firstHost;
        // wsdd keeps running in discovery mode, so it is killed once the hosts are in.
        process.kill();
        process.waitForFinished(2000);
        if (found != Expected) {
            Fail(state, QStringLiteral("wsdd found: ") + QStringList(found.values()).join(u", "));
            return;
        }
    }
    // Its first log line (the interpreter has started), and its first host.
    state.counters["first_output_ms"] = benchmark::Counter(firstOutputMs / double(state.iterations()));
    state.counters["first_host_ms"] = benchmark::Counter(firstHostMs / double(state.iterations()));
}

} // namespace

BENCHMARK(BM_KestraneDiscovery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WsddDiscovery)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-empty reason means the test network is not in the state the benchmarks need, so none
    // of them run.
    const QString why = test::WsdTestNet().WhyNotOn("main");
    if (!why.isEmpty()) {
        std::fprintf(stderr, "refusing to run: %s\n", qPrintable(why));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Exits with 1 if any benchmark called Fail.
    return g_failed ? 1 : 0;
}
