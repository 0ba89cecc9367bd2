// A quick search over a range of addresses with the program's own services (MakeRealNetwork):
// every address an IP item, each looked up in reverse through the system resolver and the LAN.
// Run inside the LAN test network's client namespace (bench/lan/quick-vs-nbtscan.sh does):
//     bench_quick_range FIRST LAST [RUNS]     e.g. 10.213.11.1 10.213.11.254 5
// Prints one line per run, "run MILLISECONDS", then the results rows of the last run, then
// "median MILLISECONDS".
#include "app/RealNetwork.h"
#include "search/SearchEngine.h"
#include "search/testing/EventLoopSearchWindow.h"
#include "searchlist/SearchList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kestrane;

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
    std::vector<qint64> times;
    QStringList named;
    for (int run = 0; run < runs; ++run) {
        SearchList list;
        for (quint32 a = first; a <= last; ++a)
            list.AddItem(QHostAddress(a).toString(), KindIPAddress, true);
        EventLoopSearchWindow window;
        SearchEngine engine(list, window, net.resolver, net.browser, {}, net.lookAhead, net.workers, net.discovered);
        SearchRequest request;
        request.fullMode = false;
        QElapsedTimer clock;
        clock.start();
        engine.Search(request);
        times.push_back(clock.elapsed());
        std::printf("run %lld\n", static_cast<long long>(times.back()));
        named = window.Dump().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    for (const QString &line : named)
        std::printf("%s\n", qPrintable(line));
    std::sort(times.begin(), times.end());
    std::printf("median %lld\n", static_cast<long long>(times[times.size() / 2]));
    std::fflush(stdout);
    return 0;
}
