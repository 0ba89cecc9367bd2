// The LAN resolver against real NetBIOS (nmbd), LLMNR (llmnrd) and multicast DNS
// (avahi-daemon) hosts and a hostile responder, inside the namespaces that
// tests/net/lan/lan-testnet.sh makes (run through its run-tests command; see CMakeLists.txt).
// Refuses to run anywhere else: no query may reach the machine's own network.
#include "platform/ScriptedResolver.h"
#include "platform/SystemResolver.h"
#include "platform/lan/LanQueries.h"
#include "platform/lan/LanResolver.h"
#include "platform/lan/ReverseSweep.h"
#include "LanTestNet.h"
#include "tests/support/Patience.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace kestrane;
using Origin = LanResolver::Origin;

namespace {

// The deadline where a test waits for it to pass, and one far above any sane run where an
// answer must come before it (a lookup that ends below it did not wait for it).
constexpr int DeadlineMs = 1000;
const int PatientDeadlineMs = kestrane::test::Bound(30000);
const int SlackMs = kestrane::test::Slack(); // scheduling on a busy machine

class LanNet : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_LAN(test::LanTestNet(), "main"); }

    static LanResolver Resolver(std::shared_ptr<kestrane::Resolver> system = std::make_shared<SystemResolver>(),
                                int deadlineMs = DeadlineMs)
    {
        LanResolverSettings settings;
        settings.lanDeadlineMs = deadlineMs;
        return LanResolver(settings, std::move(system));
    }
};

struct Timed {
    LanResolver::Outcome outcome;
    qint64 ms = 0;
};

template<class F>
Timed Time(F f)
{
    QElapsedTimer clock;
    clock.start();
    Timed t;
    t.outcome = f();
    t.ms = clock.elapsed();
    return t;
}

// Runs every lookup at once (each on its own thread), as the search's worker pool does.
std::vector<Timed> AllAtOnce(LanResolver &resolver, const QStringList &keys, bool reverse)
{
    std::vector<std::future<Timed>> pending;
    for (const QString &key : keys) {
        pending.push_back(std::async(std::launch::async, [&resolver, key, reverse] {
            return Time([&] { return reverse ? resolver.Reverse(key) : resolver.Forward(key); });
        }));
    }
    std::vector<Timed> out;
    for (auto &p : pending)
        out.push_back(p.get());
    return out;
}

// The hostile responder's log: "DEST SRC PORT" per packet it received.
QStringList FakeLog()
{
    QFile file(qEnvironmentVariable("KLAN_STATE") + QStringLiteral("/fake-packets.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Each name through its own protocol, in any letter case, many lookups at once.
TEST_F(LanNet, NamesResolveForwardThroughTheirProtocol)
{
    LanResolver resolver = Resolver(std::make_shared<SystemResolver>(), PatientDeadlineMs);
    struct Case {
        const char *name;
        const char *address;
        Origin origin;
    } cases[] = {
        {"NBONE", "10.213.11.11", Origin::Netbios},      {"nbone", "10.213.11.11", Origin::Netbios},
        {"NbTwo", "10.213.11.12", Origin::Netbios},      {"LLHOST", "10.213.11.21", Origin::Llmnr},
        {"llhost", "10.213.11.21", Origin::Llmnr},       {"avahost", "10.213.11.31", Origin::Mdns},
        {"AvaHost.Local", "10.213.11.31", Origin::Mdns}, {"kclient", "10.213.11.2", Origin::System},
    };
    QStringList names;
    for (const Case &c : cases)
        names.append(QString::fromLatin1(c.name));
    const std::vector<Timed> results = AllAtOnce(resolver, names, false);
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].outcome.text, QLatin1String(cases[i].address)) << cases[i].name;
        EXPECT_EQ(results[i].outcome.origin, cases[i].origin) << cases[i].name;
        EXPECT_LT(results[i].ms, PatientDeadlineMs) << cases[i].name << ": answered before the deadline";
    }
}

TEST_F(LanNet, AddressesResolveBackByNodeStatusAndMulticastDns)
{
    LanResolver resolver = Resolver(std::make_shared<SystemResolver>(), PatientDeadlineMs);
    const std::vector<Timed> results = AllAtOnce(
        resolver, {QStringLiteral("10.213.11.11"), QStringLiteral("10.213.11.12"), QStringLiteral("10.213.11.31")},
        true);
    EXPECT_EQ(results[0].outcome.text, QStringLiteral("NBONE"));
    EXPECT_EQ(results[0].outcome.origin, Origin::Netbios);
    EXPECT_EQ(results[1].outcome.text, QStringLiteral("NBTWO"));
    EXPECT_EQ(results[2].outcome.text, QStringLiteral("avahost.local"));
    EXPECT_EQ(results[2].outcome.origin, Origin::Mdns);
    for (const Timed &t : results)
        EXPECT_LT(t.ms, PatientDeadlineMs) << "answered before the deadline";

    // The node status reader hands out the workgroup and the whole listing.
    lan::LanQueryOptions options;
    options.interfaces = lan::ConnectedInterfaces();
    const auto status =
        lan::QueryNodeStatus(0x0ad50b0c, options, lan::Clock::now() + std::chrono::milliseconds(DeadlineMs));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->computer, QStringLiteral("NBTWO"));
    EXPECT_EQ(status->workgroup, QStringLiteral("LANGRP"));
    bool server = false;
    for (const lan::NodeName &name : status->names)
        server = server || (name.suffix == lan::nbsuffix::Server && !name.IsGroup());
    EXPECT_TRUE(server);
    // nmbd's unit ID is zeros; the hostile responder's good host gives one of its own. A reverse
    // lookup answered by node status hands it on.
    EXPECT_EQ(status->mac, QByteArray(6, '\0'));
    const lan::LanAnswer reverse =
        lan::ReverseOnLan(0x0ad50b28, options, lan::Clock::now() + std::chrono::milliseconds(PatientDeadlineMs));
    EXPECT_EQ(reverse.text, QStringLiteral("FAKEGOOD"));
    EXPECT_EQ(reverse.protocol, lan::LanProtocol::Netbios);
    EXPECT_EQ(reverse.unitId, QByteArray::fromHex("001b213a4b5c"));
}

// A run's addresses asked of the LAN at once (a sweep) give each address what a lookup of its
// own gives it: the name and its protocol, the unit ID, and what each protocol heard; the
// hostile responder's faulty answers are refused alike. The resolver's lookups of the addresses
// a run announced take the sweep's outcome.
TEST_F(LanNet, ASweepGivesEachAddressWhatItsOwnLookupGives)
{
    lan::LanQueryOptions options;
    options.interfaces = lan::ConnectedInterfaces();
    const struct {
        int octet;
        const char *name;
    } cases[] = {
        {11, "NBONE"},
        {12, "NBTWO"},
        {31, "avahost.local"},
        {32, "studio.local"},
        {40, "FAKEGOOD"},
        // Nobody there, nothing on the ports, and the hostile answers of .41 to .46 (see
        // HostileAnswersAreRefused): each waits for the deadline.
        {66, ""},
        {21, ""},
        {41, ""},
        {42, ""},
        {43, ""},
        {44, ""},
        {45, ""},
        {46, ""},
    };
    const auto addressOf = [](int octet) { return 0x0ad50b00u + uint32_t(octet); };
    std::vector<uint32_t> answering;
    std::vector<uint32_t> silent;
    for (const auto &c : cases)
        (*c.name != 0 ? answering : silent).push_back(addressOf(c.octet));
    // The answering ones end their sweep as soon as each has answered.
    lan::ReverseSweep answers(answering, options, PatientDeadlineMs);
    lan::ReverseSweep silence(silent, options, DeadlineMs);
    std::thread answersRun([&] { answers.Run(); });
    std::thread silenceRun([&] { silence.Run(); });
    std::vector<std::future<lan::LanAnswer>> ownLookups;
    for (const auto &c : cases) {
        const auto deadline = std::chrono::milliseconds(*c.name != 0 ? PatientDeadlineMs : DeadlineMs);
        ownLookups.push_back(std::async(std::launch::async, [&options, address = addressOf(c.octet), deadline] {
            return lan::ReverseOnLan(address, options, lan::Clock::now() + deadline);
        }));
    }
    const auto far = lan::Clock::now() + std::chrono::milliseconds(PatientDeadlineMs);
    size_t at = 0;
    for (const auto &c : cases) {
        const uint32_t address = addressOf(c.octet);
        SCOPED_TRACE(c.octet);
        lan::ReverseSweep &sweep = *c.name != 0 ? answers : silence;
        EXPECT_TRUE(sweep.Covers(address));
        const lan::LanAnswer got = sweep.Await(address, far);
        const lan::LanAnswer own = ownLookups[at++].get();
        EXPECT_EQ(got.text, QLatin1String(c.name));
        EXPECT_EQ(got.text, own.text);
        EXPECT_EQ(got.protocol, own.protocol);
        EXPECT_EQ(got.from, own.from);
        EXPECT_EQ(got.unitId, own.unitId);
        EXPECT_EQ(got.netbios.what, own.netbios.what);
        EXPECT_EQ(got.mdns.what, own.mdns.what);
        EXPECT_EQ(got.llmnr.what, lan::LanHeard::What::NotAsked);
        // Answers count their time from when the sweep asked.
        EXPECT_NE(got.askedAt, lan::Clock::time_point{});
        if (got.protocol != lan::LanProtocol::None) {
            EXPECT_LE(got.askedAt, got.Of(got.protocol)->at);
        }
    }
    answersRun.join();
    silenceRun.join();
    EXPECT_FALSE(answers.Covers(addressOf(99)));
    EXPECT_TRUE(answers.Await(addressOf(99), far).text.isEmpty());

    LanResolver resolver = Resolver(std::make_shared<SystemResolver>(), PatientDeadlineMs);
    QStringList announced;
    for (const auto &c : cases) {
        if (*c.name != 0)
            announced.append(QStringLiteral("10.213.11.%1").arg(c.octet));
    }
    resolver.ExpectNamesOf(announced);
    const std::vector<Timed> results = AllAtOnce(resolver, announced, true);
    size_t i = 0;
    for (const auto &c : cases) {
        if (*c.name != 0) {
            EXPECT_EQ(results[i].outcome.text, QLatin1String(c.name)) << c.octet;
            ++i;
        }
    }
}

// Nobody knows it, nobody is there, or nobody listens: the empty text within the deadline.
TEST_F(LanNet, UnknownNamesAndSilentAddressesGiveTheEmptyTextInTime)
{
    LanResolver resolver = Resolver();
    const std::vector<Timed> forward =
        AllAtOnce(resolver, {QStringLiteral("NOSUCHPC"), QStringLiteral("nosuch.local")}, false);
    // .66 is on nobody; .21 is a live host with nothing on port 137 or 5353.
    const std::vector<Timed> reverse =
        AllAtOnce(resolver, {QStringLiteral("10.213.11.66"), QStringLiteral("10.213.11.21")}, true);
    for (const Timed &t : forward) {
        EXPECT_TRUE(t.outcome.text.isEmpty());
        EXPECT_LT(t.ms, DeadlineMs + SlackMs);
    }
    for (const Timed &t : reverse) {
        EXPECT_TRUE(t.outcome.text.isEmpty());
        EXPECT_LT(t.ms, DeadlineMs + SlackMs);
    }
}

// The system resolver's answer wins over the LAN's; a system resolver that hangs costs no more
// than the deadline for a name the LAN knows.
TEST_F(LanNet, SystemAnswerWinsAndASlowOneIsNotWaitedFor)
{
    auto system = ScriptedResolver::FromText(QStringLiteral("NBONE=10.213.11.98;10.213.11.31>avahost.corp.example"));
    LanResolver resolver = Resolver(system);
    EXPECT_EQ(resolver.Forward(QStringLiteral("nbone")).text, QStringLiteral("10.213.11.98"));
    EXPECT_EQ(resolver.Reverse(QStringLiteral("10.213.11.31")).text, QStringLiteral("avahost.corp.example"));

    system->Hang(QStringLiteral("llhost"));
    system->Hang(QStringLiteral("10.213.11.11"));
    const Timed forward = Time([&] { return resolver.Forward(QStringLiteral("LLHOST")); });
    const Timed reverse = Time([&] { return resolver.Reverse(QStringLiteral("10.213.11.11")); });
    system->Release();
    EXPECT_EQ(forward.outcome.text, QStringLiteral("10.213.11.21"));
    EXPECT_EQ(forward.outcome.origin, Origin::Llmnr);
    EXPECT_EQ(reverse.outcome.text, QStringLiteral("NBONE"));
    for (const Timed &t : {forward, reverse}) {
        EXPECT_GE(t.ms, DeadlineMs - 50) << "the system resolver had the deadline to answer";
        EXPECT_LT(t.ms, DeadlineMs + SlackMs);
    }
}

// Every faulty answer of the hostile responder is refused (in NetBIOS, LLMNR and multicast DNS
// alike: it answers all three), while its correct answers get through; an answer that names
// another address makes us send nothing there.
TEST_F(LanNet, HostileAnswersAreRefused)
{
    LanResolver resolver = Resolver();
    const QStringList faulty{QStringLiteral("badid"),      QStringLiteral("offnet"),      QStringLiteral("loop"),
                             QStringLiteral("trunc"),      QStringLiteral("tcbit"),       QStringLiteral("wrongq"),
                             QStringLiteral("huge"),       QStringLiteral("badid.local"), QStringLiteral("loop.local"),
                             QStringLiteral("trunc.local")};
    const std::vector<Timed> forward = AllAtOnce(resolver, faulty, false);
    for (size_t i = 0; i < forward.size(); ++i) {
        EXPECT_TRUE(forward[i].outcome.text.isEmpty())
            << faulty[int(i)].toStdString() << " gave " << forward[i].outcome.text.toStdString();
        EXPECT_LT(forward[i].ms, DeadlineMs + SlackMs);
    }
    // .41 control characters, .42 wrong id, .43 compression loop, .44 cut short, .45 path
    // characters and a '.' inside a label, .46 sent from off the subnet.
    QStringList addresses;
    for (int octet = 41; octet <= 46; ++octet)
        addresses.append(QStringLiteral("10.213.11.%1").arg(octet));
    const std::vector<Timed> reverse = AllAtOnce(resolver, addresses, true);
    for (size_t i = 0; i < reverse.size(); ++i) {
        EXPECT_TRUE(reverse[i].outcome.text.isEmpty())
            << addresses[int(i)].toStdString() << " gave " << reverse[i].outcome.text.toStdString();
        EXPECT_LT(reverse[i].ms, DeadlineMs + SlackMs);
    }

    // The responder is alive and believed when it answers well.
    EXPECT_EQ(resolver.Forward(QStringLiteral("FAKEGOOD")).text, QStringLiteral("10.213.11.40"));
    EXPECT_EQ(resolver.Reverse(QStringLiteral("10.213.11.40")).text, QStringLiteral("FAKEGOOD"));
    const qsizetype before = FakeLog().size();
    EXPECT_EQ(resolver.Forward(QStringLiteral("redirect")).text, QStringLiteral("10.213.11.77"));
    // The responder logs what it received, maybe late; then nothing may go to .77 however long
    // the retransmissions go on.
    EXPECT_TRUE(kestrane::test::WaitUntil([&] { return FakeLog().size() > before; }))
        << "the responder logs the queries it receives";
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // past every retransmission
    const QStringList packets = FakeLog().mid(before);
    for (const QString &line : packets)
        EXPECT_FALSE(line.startsWith(u"10.213.11.77 ")) << line.toStdString();
}

// Each lookup's account names the protocol whose host answered, tells a refusal ("refuse": the
// hostile responder says "no such name" in all three) from silence, and names the system
// resolver's server (the client's resolv.conf: its own loopback, which refuses) or its hosts
// file; the run's facts count the replies of each protocol.
TEST_F(LanNet, AccountsNameTheProtocolThatAnswered)
{
    LanResolver patient = Resolver(std::make_shared<SystemResolver>(), PatientDeadlineMs);
    const struct {
        const char *key;
        bool reverse;
        const char *answer;
        AccountSource by;
    } answered[] = {
        {"NBONE", false, "10.213.11.11", AccountSource::Netbios},
        {"llhost", false, "10.213.11.21", AccountSource::Llmnr},
        {"avahost", false, "10.213.11.31", AccountSource::Mdns},
        {"avahost.local", false, "10.213.11.31", AccountSource::Mdns},
        {"kclient", false, "10.213.11.2", AccountSource::System},
        {"10.213.11.11", true, "NBONE", AccountSource::Netbios},
        {"10.213.11.31", true, "avahost.local", AccountSource::Mdns},
    };
    for (const auto &c : answered) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        LookupAccount account;
        const QString answer =
            c.reverse ? patient.AccountedHostNameFromIP(key, account) : patient.AccountedIPFromHostName(key, account);
        EXPECT_EQ(answer, QLatin1String(c.answer));
        ASSERT_EQ(account.sources.size(), 5u);
        const SourceAccount *by = account.AnsweredBy();
        ASSERT_NE(by, nullptr);
        EXPECT_EQ(by->source, c.by);
        EXPECT_GE(by->ms, 0);
        EXPECT_LT(by->ms, PatientDeadlineMs);
        const SourceAccount &system = account.sources[0];
        if (c.by == AccountSource::System) {
            EXPECT_EQ(system.detail, QStringLiteral("hosts file"));
        } else {
            EXPECT_EQ(system.outcome, AccountOutcome::Refused);
            EXPECT_EQ(system.detail, QStringLiteral("127.0.0.1"));
        }
    }
    const RunFacts facts = patient.Facts();
    EXPECT_GE(facts.netbiosAnswers, 2);
    EXPECT_GE(facts.llmnrAnswers, 1);
    EXPECT_GE(facts.mdnsAnswers, 3);
    EXPECT_FALSE(facts.systemSilent);

    LanResolver resolver = Resolver();
    const auto outcomes = [&](const QString &name) {
        LookupAccount account;
        resolver.AccountedIPFromHostName(name, account);
        QStringList out;
        for (const SourceAccount &source : account.sources)
            out.append(QString::number(int(source.outcome)) + u' ' + source.from);
        return out;
    };
    const QString refused = QString::number(int(AccountOutcome::Refused)) + QStringLiteral(" 10.213.11.40");
    const QString silent = QString::number(int(AccountOutcome::Silent)) + u' ';
    const QString system = QString::number(int(AccountOutcome::Refused)) + u' ';
    const QString book = QString::number(int(AccountOutcome::NotAsked)) + u' '; // the resolver has none
    EXPECT_EQ(outcomes(QStringLiteral("refuse")), (QStringList{system, book, refused, refused, refused}));
    EXPECT_EQ(outcomes(QStringLiteral("NOSUCHPC")), (QStringList{system, book, silent, silent, silent}));
}
