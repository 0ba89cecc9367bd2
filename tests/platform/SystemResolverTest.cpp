// The system resolver on this machine's own names (the hosts file; no traffic leaves the host),
// and what its accounts say of it with files of the test's own.
#include "platform/SystemResolver.h"
#include "tests/support/Printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace kestrane;

TEST(SystemResolver, LocalhostBothWays)
{
    SystemResolver resolver;
    EXPECT_EQ(resolver.GetIPFromHostName(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    const QString name = resolver.GetHostNameFromIP(QStringLiteral("127.0.0.1"));
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(resolver.GetIPFromHostName(name), QStringLiteral("127.0.0.1"));
    // A dotted address is its own first address.
    EXPECT_EQ(resolver.GetIPFromHostName(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
}

TEST(SystemResolver, NamesThatAreNeverLookedUp)
{
    SystemResolver resolver;
    // Longer than the 255 bytes a name may have.
    EXPECT_EQ(resolver.GetIPFromHostName(QString(256, QLatin1Char('a'))), QString());
    // Multi-byte characters count by their UTF-8 bytes: 128 x 2 bytes.
    EXPECT_EQ(resolver.GetIPFromHostName(QString(128, QChar(u'ä'))), QString());
    // An embedded NUL would make the resolver see "localhost" alone.
    EXPECT_EQ(resolver.GetIPFromHostName(QStringLiteral("localhost") + QChar(u'\0') + QStringLiteral("x")), QString());
}

TEST(SystemResolver, ManyThreadsAtOnce)
{
    SystemResolver resolver;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (resolver.GetIPFromHostName(QStringLiteral("localhost")) != QLatin1String("127.0.0.1"))
                    ++wrong;
                if (resolver.GetHostNameFromIP(QStringLiteral("127.0.0.1")).isEmpty())
                    ++wrong;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

namespace {

// A resolv.conf and a hosts file of the test's own.
struct ConfigFiles {
    ConfigFiles(const QByteArray &resolvConf, const QByteArray &hosts)
    {
        Write(QStringLiteral("resolv.conf"), resolvConf);
        Write(QStringLiteral("hosts"), hosts);
    }
    void Write(const QString &name, const QByteArray &text)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QString ResolvConf() const { return dir.filePath(QStringLiteral("resolv.conf")); }
    QString Hosts() const { return dir.filePath(QStringLiteral("hosts")); }
    QTemporaryDir dir;
};

} // namespace

// What the account says of the system resolver: the first three valid nameservers of its
// resolv.conf, or "hosts file" for an answer its hosts file gives (a name's first line); read
// once per run.
TEST(SystemResolver, AccountsNameItsServersOrTheHostsFile)
{
    ConfigFiles files("# a comment\n"
                      "search corp.example\n"
                      "nameserver 10.1.1.1\n"
                      "nameserver   10.1.1.2 # the second\n"
                      "nameserver not-an-address\n"
                      "nameserver fd00::53\n"
                      "nameserver 10.1.1.4\n",
                      "127.0.0.1 localhost\n"
                      "10.9.9.9 FixtureHost fixture-alias # a comment\n"
                      "10.9.9.8 fixturehost\n"
                      "fd00::9 sixhost\n");
    SystemResolver resolver(files.ResolvConf(), files.Hosts());
    const QString servers = QStringLiteral("10.1.1.1, 10.1.1.2, fd00::53");
    const struct {
        bool reverse;
        const char *key;
        const char *answer;
        const char *detail;
    } cases[] = {
        {false, "fixturehost", "10.9.9.9", "hosts file"},  {false, "FIXTURE-ALIAS", "10.9.9.9", "hosts file"},
        {false, "fixturehost", "10.9.9.8", nullptr}, // not the first line's address
        {false, "sixhost", "10.9.9.7", nullptr},           {false, "elsewhere", "", nullptr},
        {true, "10.9.9.9", "fixture-alias", "hosts file"}, {true, "10.9.9.8", "FIXTUREHOST", "hosts file"},
        {true, "10.9.9.9", "someone.else", nullptr},       {true, "10.9.9.1", "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(resolver.SystemDetail(c.reverse, QString::fromLatin1(c.key), QString::fromLatin1(c.answer)),
                  c.detail ? QString::fromLatin1(c.detail) : servers);
    }

    // A lookup's account: the system resolver alone, with its detail.
    LookupAccount account;
    EXPECT_EQ(resolver.AccountedIPFromHostName(QStringLiteral("localhost"), account), QStringLiteral("127.0.0.1"));
    ASSERT_EQ(account.sources.size(), 1u);
    EXPECT_EQ(account.sources[0].outcome, AccountOutcome::Answered);
    EXPECT_EQ(account.sources[0].detail, QStringLiteral("hosts file"));

    // Read once per run: a change shows in the next run.
    files.Write(QStringLiteral("resolv.conf"), "nameserver 10.2.2.2\n");
    EXPECT_EQ(resolver.SystemDetail(false, QStringLiteral("elsewhere"), QString()), servers);
    resolver.BeginRun();
    EXPECT_EQ(resolver.SystemDetail(false, QStringLiteral("elsewhere"), QString()), QStringLiteral("10.2.2.2"));

    // No files: nothing to say.
    SystemResolver without(files.dir.filePath(QStringLiteral("none")), files.dir.filePath(QStringLiteral("none")));
    EXPECT_EQ(without.SystemDetail(false, QStringLiteral("localhost"), QStringLiteral("127.0.0.1")), QString());
}
