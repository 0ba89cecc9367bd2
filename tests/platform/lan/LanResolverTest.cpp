// The LAN resolver's precedence between the system resolver and the LAN, shown with an
// address source standing for the LAN (it answers at once, as a LAN peer that knows the name)
// and a scripted system resolver that can be made slow. No packet leaves the process: the
// resolver is given no interfaces.
#include "platform/ScriptedResolver.h"
#include "platform/lan/LanResolver.h"
#include "tests/support/Patience.h"

#include <QElapsedTimer>
#include <QHash>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace kestrane;

namespace {

// The deadline where a test waits for it to pass, and one far above any sane run where an
// answer must come before it (a call that ends below it did not wait for it).
constexpr int DeadlineMs = 300;
const int PatientDeadlineMs = kestrane::test::Bound(30000);

class TableSource : public LanAddressSource {
public:
    QString AddressOf(const QString &name) override { return addresses.value(name.toUpper()); }
    QString NameOf(const QString &address) override { return names.value(address); }
    QHash<QString, QString> addresses;
    QHash<QString, QString> names;
};

struct Fixture {
    Fixture()
    {
        source->addresses.insert(QStringLiteral("WIN01"), QStringLiteral("10.0.0.1"));
        source->names.insert(QStringLiteral("10.0.0.1"), QStringLiteral("WIN01"));
        settings.lanDeadlineMs = DeadlineMs;
        settings.interfaces = [] { return std::vector<lan::LanInterface>(); };
    }
    std::shared_ptr<ScriptedResolver> system = std::make_shared<ScriptedResolver>();
    std::shared_ptr<TableSource> source = std::make_shared<TableSource>();
    LanResolverSettings settings;

    LanResolverSettings Patient() const
    {
        LanResolverSettings patient = settings;
        patient.lanDeadlineMs = PatientDeadlineMs;
        return patient;
    }
};

qint64 Timed(const std::function<void()> &f)
{
    QElapsedTimer clock;
    clock.start();
    f();
    return clock.elapsed();
}

} // namespace

TEST(LanResolver, SystemAnswerWinsWhenItComesInTime)
{
    Fixture f;
    f.system->SetForward(QStringLiteral("win01"), QStringLiteral("192.0.2.1"));
    f.system->SetReverse(QStringLiteral("10.0.0.1"), QStringLiteral("win01.corp.example"));
    LanResolver resolver(f.Patient(), f.system, f.source);
    LanResolver::Outcome forward;
    LanResolver::Outcome reverse;
    const qint64 ms = Timed([&] {
        forward = resolver.Forward(QStringLiteral("win01"));
        reverse = resolver.Reverse(QStringLiteral("10.0.0.1"));
    });
    EXPECT_EQ(forward.text, QStringLiteral("192.0.2.1"));
    EXPECT_EQ(forward.origin, LanResolver::Origin::System);
    EXPECT_EQ(reverse.text, QStringLiteral("win01.corp.example"));
    EXPECT_LT(ms, PatientDeadlineMs) << "an instant system answer needs no waiting for the deadline";
}

TEST(LanResolver, LanAnswerCountsWhenTheSystemHasNoneOrIsLate)
{
    Fixture f;
    // The system resolver knows nothing: the LAN answer at once.
    LanResolver patient(f.Patient(), f.system, f.source);
    LanResolver::Outcome outcome;
    qint64 ms = Timed([&] { outcome = patient.Forward(QStringLiteral("win01")); });
    EXPECT_EQ(outcome.text, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(outcome.origin, LanResolver::Origin::Source);
    EXPECT_LT(ms, PatientDeadlineMs);

    // The system resolver hangs: the LAN answer at the deadline, not later.
    f.system->Hang(QStringLiteral("win01"));
    f.system->Hang(QStringLiteral("10.0.0.1"));
    LanResolver resolver(f.settings, f.system, f.source);
    ms = Timed([&] { outcome = resolver.Forward(QStringLiteral("win01")); });
    EXPECT_EQ(outcome.text, QStringLiteral("10.0.0.1"));
    EXPECT_GE(ms, DeadlineMs - 20);
    EXPECT_LT(ms, DeadlineMs + kestrane::test::Slack());
    ms = Timed([&] { outcome = resolver.Reverse(QStringLiteral("10.0.0.1")); });
    EXPECT_EQ(outcome.text, QStringLiteral("WIN01"));
    EXPECT_LT(ms, DeadlineMs + kestrane::test::Slack());
    f.system->Release();
}

TEST(LanResolver, WithoutALanAnswerTheSystemResolverIsWaitedFor)
{
    Fixture f;
    f.system->SetForward(QStringLiteral("slow"), QStringLiteral("192.0.2.9"));
    f.system->Hang(QStringLiteral("slow"));
    LanResolver resolver(f.settings, f.system, f.source);
    auto pending = std::async(std::launch::async, [&] { return resolver.Forward(QStringLiteral("slow")); });
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(DeadlineMs + 300)), std::future_status::timeout);
    f.system->Release();
    const auto outcome = pending.get();
    EXPECT_EQ(outcome.text, QStringLiteral("192.0.2.9"));
    EXPECT_EQ(outcome.origin, LanResolver::Origin::System);
    // A name that fits no LAN protocol is the system resolver's alone, on the calling thread.
    EXPECT_EQ(resolver.Forward(QStringLiteral("host.example.com")).origin, LanResolver::Origin::None);
    EXPECT_EQ(f.system->ForwardCalls(), 2);
}

// A system lookup that outlives its call (and the resolver) finishes without touching what
// the call owned; the sanitizer build shows any use after free.
TEST(LanResolver, SystemLookupOutlivingTheCallIsHarmless)
{
    Fixture f;
    f.system->Hang(QStringLiteral("win01"));
    {
        LanResolver resolver(f.settings, f.system, f.source);
        std::vector<std::future<QString>> calls;
        for (int i = 0; i < 8; ++i)
            calls.push_back(std::async(std::launch::async, [&] { return resolver.GetIPFromHostName("WIN01"); }));
        for (auto &call : calls)
            EXPECT_EQ(call.get(), QStringLiteral("10.0.0.1"));
    }
    f.system->Release();
    // Let the released lookups finish before the scripted resolver's owner goes.
    kestrane::test::WaitUntil([&] { return f.system.use_count() == 1; });
    EXPECT_EQ(f.system.use_count(), 1);
}
