// How long the metadata fetch takes to refuse each reply of the fetch test's table that gives
// nothing (a failed status, a reply cut short, one too large, one that never ends, headers that
// never end), against a peer on loopback in this process (and, for a reply the table paces, from
// a peer that never pauses). Per reply: the time from the POST to the call back (the benchmark's
// time) and to the peer seeing its connection closed (closed_ms), and the bytes the peer wrote
// until then (peer_bytes).
#include "platform/wsd/WsdFetch.h"
#include "tests/support/MetadataReplies.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using namespace kestrane;

namespace {

// Far above any refusal: a fetch that reaches it was not refused by its reply.
constexpr int TimeoutMs = 30000;

// Runs this thread's event loop until `done()` holds (at most `boundMs`).
template<typename Done>
void SpinUntil(Done done, int boundMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < boundMs) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void BM_Refuse(benchmark::State &state, const test::Script &script)
{
    test::Peer peer(script);
    if (!peer.Listening()) {
        state.SkipWithError("the peer does not listen");
        return;
    }
    wsd::MetadataFetcher fetcher(test::ReplyLimit, TimeoutMs);
    double closedMs = 0;
    double bytes = 0;
    for (auto _ : state) {
        const qint64 writtenBefore = peer.Written();
        bool called = false;
        bool gave = false;
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        qint64 calledNs = 0;
        fetcher.Post(peer.Url(), "<Get/>", [&](std::optional<QByteArray> body) {
            calledNs = clock.nsecsElapsed();
            called = true;
            gave = body.has_value();
            loop.quit();
        });
        QTimer::singleShot(2 * TimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (!called || gave || calledNs >= qint64(TimeoutMs) * 1000000) {
            state.SkipWithError(!called ? "no call back" : gave ? "the reply gave a body" : "ended by the timeout");
            return;
        }
        state.SetIterationTime(double(calledNs) / 1e9);
        SpinUntil([&] { return peer.Open() == 0; }, TimeoutMs);
        closedMs += double(clock.nsecsElapsed()) / 1e6;
        bytes += double(peer.Written() - writtenBefore);
    }
    state.counters["closed_ms"] = benchmark::Counter(closedMs / double(state.iterations()));
    state.counters["peer_bytes"] = benchmark::Counter(bytes / double(state.iterations()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const test::ReplyCase &c : test::ReplyCases()) {
        if (c.body)
            continue;
        benchmark::RegisterBenchmark(("BM_Refuse/" + std::string(c.what)).c_str(), BM_Refuse, c.script)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        // The same reply from a peer that never pauses (a paced one in the table is not).
        if (!c.script.more.isEmpty() && c.script.everyMs > 0) {
            test::Script flood = c.script;
            flood.everyMs = 0;
            benchmark::RegisterBenchmark(("BM_Refuse/" + std::string(c.what) + ", never pausing").c_str(), BM_Refuse,
                                         flood)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(3);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
