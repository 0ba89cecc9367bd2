// Adding to the search list in bulk: a large paste and the longest range added whole.
#include "searchlist/AddItems.h"

#include <benchmark/benchmark.h>

using namespace kestrane;

namespace {

// Counts the beeps and error boxes instead of showing them, so that a benchmark can check
// afterwards that no error box came up; the busy cursor is ignored.
struct SilentFeedback : AddFeedback {
    int beeps = 0;
    int boxes = 0;
    void WarningBeep() override { ++beeps; }
    void ErrorBox(const QString &) override { ++boxes; }
    void SetBusyCursor(bool) override {}
};

// Builds count lines of the form host-NNNNNN.lan, each ended by CRLF; e.g. i = 42 gives
// "host-000042.lan\r\n", 17 characters.
QString HostLines(int count)
{
    QString text;
    text.reserve(count * 16);
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("host-%1.lan").arg(i, 6, 10, QChar(u'0'));
        text += QStringLiteral("\r\n");
    }
    return text;
}

void BM_Paste100000HostNames(benchmark::State &state)
{
    // The line count comes from the benchmark's argument, 100000 as registered below.
    const int count = static_cast<int>(state.range(0));
    const QString text = HostLines(count);
    int notices = 0;
    for (auto _ : state) {
        SearchList list;
        SearchList::Listener listener;
        // The counter runs across every iteration; as a kAvgIterations counter it is divided by
        // the iteration count, giving the content notices of one paste.
        listener.contentChanged = [&notices](int) { ++notices; };
        list.SetListener(listener);
        SilentFeedback feedback;
        PasteItems(list, text, feedback);
        // The paste must have made one item per line, with the last one a host name; otherwise the
        // run is marked as failed and the loop stops.
        if (list.ItemCount() != count || list.Item(count - 1).KindTag != KindHostName) {
            state.SkipWithError("the paste did not add every line");
            break;
        }
        benchmark::DoNotOptimize(list);
    }
    state.counters["lines"] = count;
    state.counters["contentNotices/iter"] = benchmark::Counter(notices, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Paste100000HostNames)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AddRange1001Addresses(benchmark::State &state)
{
    AddInput input;
    // The input is an address range whose two ends are given by callbacks.
    input.nameMode = false;
    input.rangeFlag = true;
    input.firstAddress = [] { return QStringLiteral("10.0.0.0"); };
    input.secondAddress = [] { return QStringLiteral("10.0.3.232"); };
    for (auto _ : state) {
        SearchList list;
        SilentFeedback feedback;
        AddFromInput(list, input, feedback);
        if (list.ItemCount() != 1001 || feedback.boxes != 0 || list.ItemText(1000) != QStringLiteral("10.0.3.232")) {
            state.SkipWithError("the range was not added whole");
            break;
        }
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_AddRange1001Addresses)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
