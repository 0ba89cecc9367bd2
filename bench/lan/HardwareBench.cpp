// The hardware addresses of a run's rows: reading the IEEE registry as Debian ships it (once per
// process, on the first maker looked up), and one account from a neighbour table of a full /24
// with the registry loaded: with the table read for each Of() (argument 0), and with one read
// reused as the program does (its reuse time, in milliseconds). Without the ieee-data package the
// registry benchmark reads nothing and says so.
#include "platform/lan/HardwareAddressBook.h"
#include "platform/lan/IeeeRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kestrane;
using namespace kestrane::lan;

namespace {

void BM_RegistryLoad(benchmark::State &state)
{
    const QDir dir(QString::fromLatin1(IeeeRegistryDirectory));
    QByteArray files[4];
    int i = 0;
    for (const char *name : {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly))
            files[i] = file.readAll();
        ++i;
    }
    if (files[0].isEmpty()) {
        state.SkipWithError("the ieee-data package is not installed");
        return;
    }
    size_t entries = 0;
    for (auto _ : state) {
        IeeeRegistry registry;
        for (const QByteArray &text : files)
            registry.AddCsv(text);
        entries = registry.Size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_RegistryLoad)->Unit(benchmark::kMillisecond);

void BM_AccountOfANeighbour(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("arp"));
    QFile table(path);
    if (!table.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no temporary file");
        return;
    }
    table.write("IP address       HW type     Flags       HW address            Mask     Device\n");
    for (int host = 1; host < 255; ++host)
        table.write(QStringLiteral("10.0.0.%1 0x1 0x2 00:1b:21:00:00:%2 * eth0\n")
                        .arg(host)
                        .arg(host, 2, 16, QLatin1Char('0'))
                        .toLatin1());
    table.close();
    HardwareAddressBook book({QString(), path, int(state.range(0))});
    book.Of(QStringLiteral("10.0.0.1")); // the registry, once
    int host = 0;
    for (auto _ : state) {
        const HardwareAccount account = book.Of(QStringLiteral("10.0.0.%1").arg(1 + host++ % 254));
        benchmark::DoNotOptimize(account);
    }
}
BENCHMARK(BM_AccountOfANeighbour)
    ->Arg(0)
    ->Arg(HardwareAddressBookSettings{}.neighbourTableReuseMs)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
