// The names the program's resolver answers for an address pass the check on peers' text, from
// whichever source they came (here the system resolver: a DNS server is a peer too).
#include "platform/ScriptedResolver.h"
#include "platform/lan/LanResolver.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

using namespace kestrane;

TEST(ReverseNames, ANameThatCouldBreakARowOrPassForAnotherIsNotFound)
{
    const struct {
        const char *address;
        QString name;
        QString answered;
    } cases[] = {
        {"10.0.0.1", QStringLiteral("KFILE"), QStringLiteral("KFILE")},
        {"10.0.0.2", QStringLiteral("kfile.corp.example"), QStringLiteral("kfile.corp.example")},
        {"10.0.0.3", QStringLiteral("ФАЙЛ"), QStringLiteral("ФАЙЛ")},
        {"10.0.0.4", QStringLiteral("FS;10.0.0.1"), QString()},
        {"10.0.0.5", QStringLiteral("KFILE\u202Eexe"), QString()},
        {"10.0.0.6", QStringLiteral("KFІLE"), QString()}, // a Cyrillic І among Latin letters
    };
    auto system = std::make_shared<ScriptedResolver>();
    for (const auto &c : cases)
        system->SetReverse(QString::fromLatin1(c.address), c.name);
    LanResolverSettings settings;
    settings.interfaces = [] { return std::vector<lan::LanInterface>(); }; // no LAN: the system resolver alone
    LanResolver resolver(settings, system);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(resolver.GetHostNameFromIP(QString::fromLatin1(c.address)), c.answered);
    }
}
