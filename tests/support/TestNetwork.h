#pragma once
// Where a test or benchmark that sends on a LAN may run: only inside a network namespace that
// one of the test networks' scripts (tests/net) made and named in an environment variable,
// with every interface on that network's subnets; never in the machine's own network
// namespace. REQUIRE_LAN skips a test that is not there (it needs GoogleTest).
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>

namespace kestrane::test {

struct TestNetwork {
    const char *variable; // set by the script to the LAN it runs the program in
    const char *script;   // the script, for the skip message
    QStringList lans;     // the LANs the script knows
    // Empty when every interface lies on the test network's subnets; otherwise one that does
    // not, described. Asked only in the network's namespaces.
    std::function<QString()> outside;

    // The LAN the script runs this process in ("main", "quiet", ...), empty outside it.
    QString Lan() const { return qEnvironmentVariable(variable); }

    // Empty when this process may send here; otherwise why not.
    QString WhyNotHere() const
    {
        const QString self = QFileInfo(QStringLiteral("/proc/self/ns/net")).symLinkTarget();
        const QString init = QFileInfo(QStringLiteral("/proc/1/ns/net")).symLinkTarget();
        if (self.isEmpty() || self == init)
            return QStringLiteral("in the machine's own network namespace");
        if (!lans.contains(Lan()))
            return QStringLiteral("%1 is not set: run through %2").arg(QLatin1String(variable), QLatin1String(script));
        return outside ? outside() : QString();
    }

    // Empty when a test meant for the LAN `lan` of this network runs here; otherwise why not.
    QString WhyNotOn(const char *lan) const
    {
        const QString why = WhyNotHere();
        if (!why.isEmpty())
            return why;
        if (Lan() != QLatin1String(lan))
            return QStringLiteral("runs in the %1 LAN").arg(QLatin1String(lan));
        return {};
    }
};

} // namespace kestrane::test

// Skips the test (from its body or its fixture's SetUp) unless it runs in the LAN `lan` of the
// test network `network` (a kestrane::test::TestNetwork).
#define REQUIRE_LAN(network, lan)                                                                                      \
    do {                                                                                                               \
        const QString whyNot_ = (network).WhyNotOn(lan);                                                               \
        if (!whyNot_.isEmpty())                                                                                        \
            GTEST_SKIP() << whyNot_.toStdString();                                                                     \
    } while (0)
