// Looks names and addresses up with the LAN resolver, for the test network's scripts and the
// benchmark: kestrane_lan_probe [--deadline MS] [--repeat N] (fwd NAME | rev ADDRESS | status ADDRESS)...
// Prints one line per lookup: "ANSWER ORIGIN MILLISECONDS" ("-" for an empty answer). With
// --repeat each lookup runs N times and the line gives the median time.
#include "platform/SystemResolver.h"
#include "platform/lan/LanQueries.h"
#include "platform/lan/LanResolver.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kestrane;

namespace {

const char *OriginName(LanResolver::Origin origin)
{
    switch (origin) {
    case LanResolver::Origin::System:
        return "system";
    case LanResolver::Origin::Netbios:
        return "netbios";
    case LanResolver::Origin::Llmnr:
        return "llmnr";
    case LanResolver::Origin::Mdns:
        return "mdns";
    case LanResolver::Origin::Source:
        return "source";
    case LanResolver::Origin::None:
        break;
    }
    return "none";
}

} // namespace

int main(int argc, char **argv)
{
    // No QCoreApplication: the resolver needs no event loop, and the probe starts faster.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    LanResolverSettings settings;
    int repeat = 1;
    while (args.size() >= 2 && args[0].startsWith(u"--")) {
        if (args[0] == u"--deadline")
            settings.lanDeadlineMs = args[1].toInt();
        else if (args[0] == u"--repeat")
            repeat = std::max(1, args[1].toInt());
        else
            break;
        args = args.mid(2);
    }
    LanResolver resolver(settings, std::make_shared<SystemResolver>());
    int status = 0;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        const QString &kind = args[i];
        const QString &key = args[i + 1];
        std::vector<double> times;
        QString text;
        QString origin = QStringLiteral("none");
        for (int r = 0; r < repeat; ++r) {
            QElapsedTimer clock;
            clock.start();
            if (kind == u"status") {
                uint32_t address = 0;
                if (lan::ParseDotted(key, address)) {
                    lan::LanQueryOptions options;
                    options.interfaces = lan::ConnectedInterfaces();
                    const auto reply = lan::QueryNodeStatus(
                        address, options, lan::Clock::now() + std::chrono::milliseconds(settings.lanDeadlineMs));
                    text = reply ? reply->computer + u'/' + reply->workgroup : QString();
                    origin = QStringLiteral("netbios");
                }
            } else {
                const auto outcome = kind == u"rev" ? resolver.Reverse(key) : resolver.Forward(key);
                text = outcome.text;
                origin = QString::fromLatin1(OriginName(outcome.origin));
            }
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf("%s %s %.3f\n", text.isEmpty() ? "-" : text.toUtf8().constData(), origin.toUtf8().constData(),
                    times[times.size() / 2]);
        if (text.isEmpty())
            status = 1;
    }
    std::fflush(stdout);
    return status;
}
