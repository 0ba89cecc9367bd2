// The address book of discovered computers and the resolver that falls back on it.
#include "platform/ScriptedResolver.h"
#include "platform/wsd/WsdAddresses.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kestrane;

TEST(WsdAddresses, ResolverFallsBackOnDiscoveredAddresses)
{
    const auto book = std::make_shared<WsdAddressBook>();
    book->Record(QStringLiteral("WIN01"), QHostAddress(QStringLiteral("10.0.0.11")));
    book->Record(QStringLiteral("win02"), QHostAddress(QStringLiteral("::ffff:10.0.0.12")));
    book->Record(QStringLiteral("SIX"), QHostAddress(QStringLiteral("fe80::1")));   // not IPv4: ignored
    book->Record(QStringLiteral("MOVED"), QHostAddress(QStringLiteral("10.0.0.20")));
    book->Record(QStringLiteral("moved"), QHostAddress(QStringLiteral("10.0.0.21")));

    const auto primary = ScriptedResolver::FromText(QStringLiteral("WIN01=192.168.1.1; 10.0.0.12>dns-name"));
    const auto resolver = MakeResolverWithWsdAddresses(primary, book);
    const struct {
        const char *query;
        bool forward;
        const char *expected;
    } cases[] = {
        {"WIN01", true, "192.168.1.1"},   // what the system knows wins
        {"WIN02", true, "10.0.0.12"},     // any case
        {"SIX", true, ""},
        {"moved", true, "10.0.0.21"},     // the latest round counts
        {"NOBODY", true, ""},
        {"10.0.0.11", false, "WIN01"},
        {"10.0.0.12", false, "dns-name"},
        {"10.0.0.20", false, ""},         // no longer that computer's address
        {"10.0.0.21", false, "moved"},
    };
    for (const auto &c : cases) {
        const QString query = QString::fromLatin1(c.query);
        const QString answer = c.forward ? resolver->GetIPFromHostName(query) : resolver->GetHostNameFromIP(query);
        EXPECT_EQ(answer, QString::fromLatin1(c.expected)) << c.query;
    }

    // A resolver reads the book it was given and no other.
    const auto other = std::make_shared<WsdAddressBook>();
    other->Record(QStringLiteral("ELSEWHERE"), QHostAddress(QStringLiteral("10.0.0.30")));
    EXPECT_EQ(resolver->GetIPFromHostName(QStringLiteral("ELSEWHERE")), QString());
    EXPECT_EQ(MakeResolverWithWsdAddresses(primary, other)->GetIPFromHostName(QStringLiteral("WIN02")), QString());
}
