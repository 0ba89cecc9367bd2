// The system resolver on this machine's own names (the hosts file; no traffic leaves the host).
#include "platform/SystemResolver.h"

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
