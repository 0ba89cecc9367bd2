// Runs discovery rounds of the multicast DNS and NetBIOS providers, for the test network's
// scripts and the benchmark (run it only inside the test network's namespaces):
//   kestrane_lan_discover [--repeat N] [--quiet MS] [--overall MS] (mdns | netbios)
// Prints each host of the last round ("NAME ADDRESS GROUP-OR-COMMENT" as tab-separated
// fields), then "round MEDIAN_MS hosts N" with the median time of the rounds, and for NetBIOS
// "sent N of M in MS ms" (the moment the last request went out). Exit status 1 when a round
// failed.
#include "platform/lan/LanInterfaces.h"
#include "platform/lan/MdnsDiscovery.h"
#include "platform/lan/NetbiosDiscovery.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kestrane::lan;

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    int repeat = 1;
    MdnsRoundOptions mdns;
    NodeStatusRoundOptions netbios;
    while (args.size() >= 2 && args[0].startsWith(u"--")) {
        const int value = args[1].toInt();
        if (args[0] == u"--repeat")
            repeat = std::max(1, value);
        else if (args[0] == u"--quiet")
            mdns.quietMs = netbios.quietMs = value;
        else if (args[0] == u"--overall")
            mdns.overallMs = netbios.overallMs = value;
        args = args.mid(2);
    }
    if (args.size() != 1 || (args[0] != u"mdns" && args[0] != u"netbios")) {
        std::fprintf(stderr, "usage: kestrane_lan_discover [--repeat N] [--quiet MS] [--overall MS] mdns|netbios\n");
        return 2;
    }
    std::vector<double> times;
    QStringList lines;
    QString extra;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer clock;
        clock.start();
        lines.clear();
        if (args[0] == u"mdns") {
            const MdnsRoundResult round = RunMdnsRound(mdns, nullptr);
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (!round.ok)
                return 1;
            for (const MdnsHost &host : round.hosts)
                lines.append(host.name + u'\t' + DottedText(host.address) + u'\t' + host.Comment());
        } else {
            const NodeStatusRoundResult round = RunNodeStatusRound(netbios, nullptr);
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (!round.ok)
                return 1;
            for (const NetbiosHost &host : round.hosts)
                lines.append(host.computer + u'\t' + DottedText(host.address) + u'\t' + host.workgroup);
            extra = QStringLiteral("sent %1 of %2 in %3 ms").arg(round.sent).arg(round.targets).arg(round.sentMs);
        }
    }
    std::sort(times.begin(), times.end());
    for (const QString &line : lines)
        std::printf("%s\n", line.toUtf8().constData());
    std::printf("round %.1f hosts %d\n", times[times.size() / 2], int(lines.size()));
    if (!extra.isEmpty())
        std::printf("%s\n", extra.toUtf8().constData());
    return 0;
}
