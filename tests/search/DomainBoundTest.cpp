// The bound on the domains or workgroups the walk takes of one provider: the first
// MaxDomainsPerProvider that pass the filter are walked (and read ahead), the rest are left out
// without an entry or a request, each provider counted on its own.
#include "platform/MemoryBrowser.h"
#include "search/DomainFilter.h"
#include "search/EnumNetwork.h"
#include "tests/support/CaughtLog.h"

#include "tests/support/Printers.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace kestrane;

namespace {

QString Domain(int i)
{
    return QStringLiteral("D%1").arg(i, 3, 10, QLatin1Char('0'));
}

// Provider BIG with `count` domains, each with one computer, read 30 at a time; provider SMALL
// with three.
QString Network(int count)
{
    QString text = QStringLiteral("BIG [replies=30]\n");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("  %1\n    \\\\PC%1\n").arg(Domain(i));
    text += QStringLiteral("SMALL\n  S1\n  S2\n  S3\n");
    return text;
}

struct Walked {
    QStringList domains; // "PROVIDER/DOMAIN" in walk order
    QSet<QString> opened;
    QSet<QString> announced;
};

Walked Walk(int count, const QString &filter, int readAheadCount)
{
    MemoryBrowser browser(Network(count));
    TNetTreeArr inventory;
    Walked w;
    WalkHooks hooks;
    hooks.readAhead = [&](const NetResource &container) { w.announced.insert(container.remoteName); };
    hooks.readAheadCount = readAheadCount;
    EnumNetwork(browser, BuildDomainFilter(filter), inventory, hooks);
    QString provider;
    for (const TNetTree &e : inventory) {
        if (e.Level == 0)
            provider = e.Name;
        else if (e.Level == 1)
            w.domains << provider + u'/' + e.Name;
    }
    for (const QString &call : browser.CallLog()) {
        if (call.startsWith(QStringLiteral("open ")))
            w.opened.insert(call.mid(5));
    }
    return w;
}

QStringList Domains(const QString &provider, int from, int to)
{
    QStringList out;
    for (int i = from; i < to; ++i)
        out << provider + u'/' + Domain(i);
    return out;
}

} // namespace

TEST(DomainBound, TheWalkTakesTheFirstDomainsOfEachProviderThatPassTheFilter)
{
    static_assert(MaxDomainsPerProvider == 64);
    const QStringList small{"SMALL/S1", "SMALL/S2", "SMALL/S3"};
    const struct {
        const char *what;
        int count;
        QString filter;
        QStringList domains;
    } cases[] = {
        {"as many as the bound", 64, {}, Domains("BIG", 0, 64) + small},
        {"more than the bound", 100, {}, Domains("BIG", 0, 64) + small},
        {"a filter first, then the bound", 200, QStringLiteral("D150, D005, S2"),
         QStringList{"BIG/D005", "BIG/D150", "SMALL/S2"}},
    };
    for (const auto &c : cases) {
        for (const int readAhead : {0, 8}) {
            SCOPED_TRACE(std::string(c.what) + (readAhead ? ", read ahead" : ""));
            const Walked w = Walk(c.count, c.filter, readAhead);
            EXPECT_EQ(w.domains, c.domains);
            // Nothing beyond the bound is opened or announced for reading ahead.
            for (int i = 0; i < c.count; ++i) {
                const bool taken = c.domains.contains("BIG/" + Domain(i));
                EXPECT_EQ(w.opened.contains(Domain(i)), taken) << Domain(i).toStdString();
                if (!taken) {
                    EXPECT_FALSE(w.announced.contains(Domain(i))) << Domain(i).toStdString();
                }
            }
        }
    }
}

// One log line per provider that the bound cut, with how many it left out.
TEST(DomainBound, OneLogLinePerProviderCut)
{
    test::CaughtLog log("kestrane.walk");
    Walk(100, {}, 0);
    EXPECT_EQ(log.Lines(), QStringList{"took the first 64 domains or workgroups of BIG, left out 36"});
}
