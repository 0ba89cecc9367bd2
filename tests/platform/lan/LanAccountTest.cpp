// The LAN resolver's accounts of its lookups, compared whole: each source's outcome (answered,
// refused, silent, not asked and why), the address book with the provider that recorded the
// address, the run's facts, and the node status answer's unit ID handed to the hardware
// addresses. A scripted system resolver and a scripted LAN standing in for the queries, which
// say per protocol what each heard; no packet leaves the process.
#include "platform/DiscoveredAddressBook.h"
#include "platform/ScriptedResolver.h"
#include "platform/WorkerPool.h"
#include "platform/lan/LanResolver.h"
#include "tests/support/Patience.h"
#include "tests/support/Printers.h"
#include "LanWait.h"

#include <QElapsedTimer>
#include <QHash>
#include <gtest/gtest.h>

#include <future>
#include <mutex>

using namespace kestrane;

namespace {

// The LAN deadline every resolver here is built with. A silent protocol keeps a scripted lookup
// waiting up to this long.
constexpr int DeadlineMs = 300;
// This is how long the final pool check may wait for the pool to go idle. The 30000 ms is passed
// through kestrane::test::Bound.
const int PatientMs = kestrane::test::Bound(30000);

// What the scripted LAN hears for a key, per protocol: "A:10.0.0.1" an answer (from the answer
// itself), "A:10.0.0.9@10.0.0.8" one sent by another host, "R@10.0.0.5" a refusal, "S" nothing,
// "-" not asked. An answer ends the queries at once (as a machine's own answer does); without
// one, a silent protocol keeps them going until the deadline or the interrupt.
struct Heard {
    const char *netbios = "-";
    const char *llmnr = "-";
    const char *mdns = "-";
    // This is only read when NetBIOS gives the first answer for the key.
    const char *unitId = ""; // hex, for a NetBIOS answer
};

uint32_t Address(const QString &dotted)
{
    uint32_t address = 0;
    // The parse result is ignored, so text that is not an address leaves zero. Read relies on that
    // to tell a name from an address.
    lan::ParseDotted(dotted, address);
    return address;
}

// `key`: the address a reverse lookup asked about, which sends its own answer.
lan::LanHeard Read(const QString &script, const QString &key)
{
    lan::LanHeard heard;
    // The part before '@' says what was heard. The part after it, empty when there is no '@',
    // names the host that sent it.
    const QString what = script.section(u'@', 0, 0);
    const QString from = script.section(u'@', 1);
    if (what.startsWith(u"A:")) {
        heard.what = lan::LanHeard::What::Answered;
        heard.text = what.mid(2);
        heard.from = Address(!from.isEmpty() ? from : Address(heard.text) != 0 ? heard.text : key);
    } else if (what == u"R") {
        heard.what = lan::LanHeard::What::Refused;
        heard.from = Address(from);
    } else if (what == u"S") {
        heard.what = lan::LanHeard::What::Silent;
    }
    // Every heard item is stamped now, so answers and refusals count as immediate. "-" leaves the
    // default, which stands for not asked.
    heard.at = lan::Clock::now();
    return heard;
}

// Stands in for the LAN queries. The resolver receives a copy through settings.lanStandIn, but all
// copies share one script through the shared pointer.
struct ScriptedLan {
    lan::LanAnswer operator()(const QString &key, lan::Clock::time_point deadline,
                              const lan::Interrupt &interrupt) const
    {
        lan::LanAnswer answer;
        // Keys are upper-cased, so "win01" finds "WIN01" and "printer.local" finds
        // "PRINTER.LOCAL". A key with no script gets the empty answer at once.
        const auto it = script->find(key.toUpper());
        if (it == script->end())
            return answer;
        answer.netbios = Read(QString::fromLatin1(it->netbios), key);
        answer.llmnr = Read(QString::fromLatin1(it->llmnr), key);
        answer.mdns = Read(QString::fromLatin1(it->mdns), key);
        bool silent = false;
        // Protocols are checked in NetBIOS, LLMNR, mDNS order, and the first answer sets the text,
        // protocol and sender. A unit ID is only taken from a NetBIOS answer.
        for (auto protocol : {lan::LanProtocol::Netbios, lan::LanProtocol::Llmnr, lan::LanProtocol::Mdns}) {
            const lan::LanHeard &heard = *answer.Of(protocol);
            if (heard.what == lan::LanHeard::What::Answered && answer.text.isEmpty()) {
                answer.text = heard.text;
                answer.protocol = protocol;
                answer.from = heard.from;
                if (protocol == lan::LanProtocol::Netbios)
                    answer.unitId = QByteArray::fromHex(it->unitId);
            }
            silent = silent || heard.what == lan::LanHeard::What::Silent;
        }
        // An answer, or a script in which no protocol is silent, returns at once. Otherwise the
        // call waits like the real queries until the deadline or the interrupt. For example,
        // "REFUSED" has a silent mDNS and so waits the full deadline.
        if (!answer.text.isEmpty() || !silent)
            return answer;
        answer.interrupted = kestrane::test::WaitLikeTheQueries(deadline, interrupt);
        return answer;
    }

    std::shared_ptr<QHash<QString, Heard>> script = std::make_shared<QHash<QString, Heard>>();
};

// The account as text, every field: ms as "t" when known (timings are asserted apart).
QString Text(const LookupAccount &account)
{
    // The names are indexed by the enums' integer values, so their order must follow the enums.
    static const char *const sources[] = {"system", "book", "netbios", "llmnr", "mdns"};
    static const char *const outcomes[] = {"answered", "refused", "silent", "not asked"};
    // Every known time prints as "t", so the text comparisons do not depend on timing. A negative
    // time prints "-".
    const auto ms = [](int value) { return value >= 0 ? QStringLiteral("t") : QStringLiteral("-"); };
    // With an empty answer the line reads "fwd nobody ->  -", with two spaces.
    QString text = QStringLiteral("%1 %2 -> %3 %4%5\n")
                       .arg(account.reverse ? u"rev" : u"fwd", account.key, account.answer, ms(account.ms),
                            account.givenUp ? QStringLiteral(" given up") : QString());
    for (const SourceAccount &source : account.sources) {
        text += QStringLiteral("  %1: %2")
                    .arg(QLatin1String(sources[int(source.source)]), QLatin1String(outcomes[int(source.outcome)]));
        if (!source.answer.isEmpty())
            text += u' ' + source.answer;
        if (source.ms >= 0)
            text += QStringLiteral(" t");
        if (!source.from.isEmpty())
            text += QStringLiteral(" from ") + source.from;
        if (!source.detail.isEmpty())
            text += QStringLiteral(" (") + source.detail + u')';
        text += u'\n';
    }
    return text;
}

// A HardwareAddresses that only logs each Record call as "address unitId source". Of answers
// nothing and Clear keeps everything.
class RecordedHardware : public HardwareAddresses {
public:
    void Clear() override {}
    void Record(uint32_t address, const QByteArray &unitId, const QString &source) override
    {
        // The resolver may record from worker threads, so the log is guarded both when written and
        // when read.
        std::lock_guard lock(m_mutex);
        records.append(
            QStringLiteral("%1 %2 %3").arg(lan::DottedText(address), QString::fromLatin1(unitId.toHex(':')), source));
    }
    HardwareAccount Of(const QString &) override { return {}; }

    QStringList Records() const
    {
        std::lock_guard lock(m_mutex);
        return records;
    }

private:
    mutable std::mutex m_mutex;
    QStringList records;
};

// Builds a resolver from the scripted LAN, a scripted system resolver, an address book with one
// entry and the recording hardware. The flags turn each protocol on or off.
struct Rig {
    explicit Rig(bool netbios = true, bool llmnr = true, bool mdns = true)
    {
        // clang-format off
        lan.script->insert("WIN01", {"A:10.0.0.1", "S", "R@10.0.0.7"});
        lan.script->insert("WIN02", {"S", "S", "S"});
        lan.script->insert("WIN04", {"S", "A:10.0.0.4", "S"});
        lan.script->insert("NOBODY", {"S", "S", "S"});
        lan.script->insert("REFUSED", {"R@10.0.0.5", "R@10.0.0.6", "S"});
        // NetBIOS is "-" because a name of more than 15 characters is not asked over it.
        lan.script->insert("AVERYVERYLONGNAME", {"-", "S", "S"});
        lan.script->insert("PRINTER.LOCAL", {"-", "-", "A:10.0.0.9@10.0.0.8"});
        // The reverse key's NetBIOS answer carries a unit ID, which the last test expects to see
        // recorded. LLMNR is "-" because an address's name is not asked over LLMNR.
        lan.script->insert("10.0.0.1", {"A:WIN01", "-", "S", "0011223344ab"});
        lan.script->insert("10.0.0.2", {"S", "-", "S"});
        // clang-format on
        system->SetForward(QStringLiteral("win02"), QStringLiteral("192.0.2.2"));
        system->SetForward(QStringLiteral("host.example.com"), QStringLiteral("192.0.2.10"));
        system->SetReverse(QStringLiteral("192.0.2.10"), QStringLiteral("host.example.com"));
        // A lookup of "win04" never returns until Release, so the account shows the system source
        // as silent.
        system->Hang(QStringLiteral("win04"));
        section->Record(QStringLiteral("WIN03"), 0x0a000003);
        LanResolverSettings settings;
        settings.lanDeadlineMs = DeadlineMs;
        settings.interfaces = [] { return std::vector<lan::LanInterface>(); };
        settings.lanStandIn = lan;
        settings.netbios = netbios;
        settings.llmnr = llmnr;
        settings.mdns = mdns;
        // The fourth argument is left null, while the last test's resolver is given its own pool
        // there.
        resolver = std::make_shared<LanResolver>(settings, system, book, nullptr, hardware);
    }
    // Release lets the hung "win04" lookups return so that their threads can finish.
    ~Rig() { system->Release(); }

    ScriptedLan lan;
    std::shared_ptr<ScriptedResolver> system = std::make_shared<ScriptedResolver>();
    std::shared_ptr<DiscoveredAddressBook> book = std::make_shared<DiscoveredAddressBook>();
    std::shared_ptr<DiscoveredAddresses> section = book->Section(QStringLiteral("NetBIOS over TCP/IP"));
    std::shared_ptr<RecordedHardware> hardware = std::make_shared<RecordedHardware>();
    std::shared_ptr<LanResolver> resolver;
};

struct AccountCase {
    const char *name;
    bool reverse;
    const char *key;
    const char *account;
    // When false, LLMNR is turned off for that case, which the account reports as "not asked
    // (turned off)".
    bool llmnr = true;
};

// clang-format off
const AccountCase AccountCases[] = {
    {"NetBIOS answers, multicast DNS refuses, the system resolver knows nothing", false, "win01",
     "fwd win01 -> 10.0.0.1 t\n"
     "  system: refused t\n"
     "  book: refused t\n"
     "  netbios: answered 10.0.0.1 t\n"
     "  llmnr: silent\n"
     "  mdns: refused t from 10.0.0.7\n"},
    {"the system resolver answers while the LAN is silent", false, "WIN02",
     "fwd WIN02 -> 192.0.2.2 t\n"
     "  system: answered 192.0.2.2 t\n"
     "  book: refused t\n"
     "  netbios: silent\n"
     "  llmnr: silent\n"
     "  mdns: silent\n"},
    {"the address book knows the name", false, "win03",
     "fwd win03 -> 10.0.0.3 t\n"
     "  system: refused t\n"
     "  book: answered 10.0.0.3 t (NetBIOS over TCP/IP)\n"
     "  netbios: not asked (the address book had the answer)\n"
     "  llmnr: not asked (the address book had the answer)\n"
     "  mdns: not asked (the address book had the answer)\n"},
    {"the system resolver never returns, LLMNR answers", false, "win04",
     "fwd win04 -> 10.0.0.4 t\n"
     "  system: silent\n"
     "  book: refused t\n"
     "  netbios: silent\n"
     "  llmnr: answered 10.0.0.4 t\n"
     "  mdns: silent\n"},
    {"nobody knows the name", false, "nobody",
     "fwd nobody ->  -\n"
     "  system: refused t\n"
     "  book: refused t\n"
     "  netbios: silent\n"
     "  llmnr: silent\n"
     "  mdns: silent\n"},
    {"NetBIOS and LLMNR refuse", false, "refused",
     "fwd refused ->  -\n"
     "  system: refused t\n"
     "  book: refused t\n"
     "  netbios: refused t from 10.0.0.5\n"
     "  llmnr: refused t from 10.0.0.6\n"
     "  mdns: silent\n"},
    {"a name with dots", false, "host.example.com",
     "fwd host.example.com -> 192.0.2.10 t\n"
     "  system: answered 192.0.2.10 t\n"
     "  book: refused t\n"
     "  netbios: not asked (a name with dots goes to the system resolver only)\n"
     "  llmnr: not asked (a name with dots goes to the system resolver only)\n"
     "  mdns: not asked (a name with dots goes to the system resolver only)\n"},
    {"a name too long for NetBIOS", false, "averyverylongname",
     "fwd averyverylongname ->  -\n"
     "  system: refused t\n"
     "  book: refused t\n"
     "  netbios: not asked (a name longer than 15 characters)\n"
     "  llmnr: silent\n"
     "  mdns: silent\n"},
    {"a .local name, answered by another host", false, "printer.local",
     "fwd printer.local -> 10.0.0.9 t\n"
     "  system: refused t\n"
     "  book: refused t\n"
     "  netbios: not asked (a name ending in .local goes to multicast DNS only)\n"
     "  llmnr: not asked (a name ending in .local goes to multicast DNS only)\n"
     "  mdns: answered 10.0.0.9 t from 10.0.0.8\n"},
    {"LLMNR turned off", false, "nobody",
     "fwd nobody ->  -\n"
     "  system: refused t\n"
     "  book: refused t\n"
     "  netbios: silent\n"
     "  llmnr: not asked (turned off)\n"
     "  mdns: silent\n", false},
    {"an address answered by node status", true, "10.0.0.1",
     "rev 10.0.0.1 -> WIN01 t\n"
     "  system: refused t\n"
     "  book: refused t\n"
     "  netbios: answered WIN01 t\n"
     "  llmnr: not asked (the name of an address is not asked over LLMNR)\n"
     "  mdns: silent\n"},
    {"an address the book knows", true, "10.0.0.3",
     "rev 10.0.0.3 -> WIN03 t\n"
     "  system: refused t\n"
     "  book: answered WIN03 t (NetBIOS over TCP/IP)\n"
     "  netbios: not asked (the address book had the answer)\n"
     "  llmnr: not asked (the name of an address is not asked over LLMNR)\n"
     "  mdns: not asked (the address book had the answer)\n"},
    {"a silent address", true, "10.0.0.2",
     "rev 10.0.0.2 ->  -\n"
     "  system: refused t\n"
     "  book: refused t\n"
     "  netbios: silent\n"
     "  llmnr: not asked (the name of an address is not asked over LLMNR)\n"
     "  mdns: silent\n"},
    {"an address the system resolver names", true, "192.0.2.10",
     "rev 192.0.2.10 -> host.example.com t\n"
     "  system: answered host.example.com t\n"
     "  book: refused t\n"
     "  netbios: silent\n"
     "  llmnr: not asked (the name of an address is not asked over LLMNR)\n"
     "  mdns: silent\n"},
    {"not an address", true, "nonsense",
     "rev nonsense ->  -\n"
     "  system: refused t\n"
     "  book: not asked (not an IPv4 address)\n"
     "  netbios: not asked (not an IPv4 address)\n"
     "  llmnr: not asked (not an IPv4 address)\n"
     "  mdns: not asked (not an IPv4 address)\n"},
};
// clang-format on

} // namespace

// Each lookup's account, whole; its answer is the plain call's; its times within the lookup.
TEST(LanAccounts, EachSourceSaysWhatItDidOrWhyItWasNotAsked)
{
    for (const AccountCase &c : AccountCases) {
        SCOPED_TRACE(c.name);
        // Each call gets a fresh rig so that neither lookup sees what the other left behind.
        Rig rig(true, c.llmnr);
        Rig plain(true, c.llmnr);
        const QString key = QString::fromLatin1(c.key);
        LookupAccount account;
        QElapsedTimer clock;
        clock.start();
        const QString answer = c.reverse ? rig.resolver->AccountedHostNameFromIP(key, account)
                                         : rig.resolver->AccountedIPFromHostName(key, account);
        const qint64 tookMs = clock.elapsed();
        EXPECT_EQ(Text(account), QString::fromLatin1(c.account));
        EXPECT_EQ(answer, account.answer);
        // The accounted call must return what the plain call returns for the same key.
        EXPECT_EQ(answer, c.reverse ? plain.resolver->GetHostNameFromIP(key) : plain.resolver->GetIPFromHostName(key));
        // No source's time may exceed the whole call's time.
        for (const SourceAccount &source : account.sources)
            EXPECT_LE(source.ms, tookMs) << int(source.source);
        // An answered lookup takes its time from the source that gave the answer.
        if (!account.answer.isEmpty()) {
            ASSERT_NE(account.AnsweredBy(), nullptr);
            EXPECT_EQ(account.ms, account.AnsweredBy()->ms);
        }
    }
}

// A lookup that waits for the LAN deadline says so in its times: a silent source has none, an
// answer at the deadline comes after it.
TEST(LanAccounts, AnAnswerAtTheDeadlineIsTimedAfterIt)
{
    Rig rig;
    LookupAccount account;
    EXPECT_EQ(rig.resolver->AccountedIPFromHostName(QStringLiteral("win04"), account), QStringLiteral("10.0.0.4"));
    // Sources are ordered system, book, netbios, llmnr, mdns, so index 0 is the hung system
    // resolver and index 3 is LLMNR.
    ASSERT_EQ(account.sources.size(), 5u);
    EXPECT_EQ(account.sources[0].outcome, AccountOutcome::Silent);
    EXPECT_EQ(account.sources[0].ms, -1);
    // LLMNR answered at once, but the lookup waited for the system resolver until the deadline.
    EXPECT_GE(account.sources[3].ms, 0);
    EXPECT_LT(account.sources[3].ms, DeadlineMs);
    EXPECT_EQ(account.ms, account.sources[3].ms);
}

// The run's facts: the lookups whose queries heard a reply (answer or refusal), per protocol,
// and the silent verdict; a new run starts from nothing.
TEST(LanAccounts, FactsCountTheRunsRepliesPerProtocol)
{
    Rig rig;
    // A fresh resolver reports empty facts before any lookup.
    EXPECT_EQ(rig.resolver->Facts(), RunFacts{});
    for (const char *name : {"win01", "win04", "refused", "nobody", "win03"})
        rig.resolver->GetIPFromHostName(QString::fromLatin1(name));
    LookupAccount account;
    rig.resolver->AccountedHostNameFromIP(QStringLiteral("10.0.0.1"), account);
    RunFacts expected;
    expected.netbiosAnswers = 3; // win01, refused, 10.0.0.1
    expected.llmnrAnswers = 2;   // win04, refused
    expected.mdnsAnswers = 1;    // win01's refusal
    EXPECT_EQ(rig.resolver->Facts(), expected);

    // BeginRun starts a new run and clears the facts.
    rig.resolver->BeginRun();
    EXPECT_EQ(rig.resolver->Facts(), RunFacts{});
}

// Once the run takes the system resolver for silent, a lookup that finds no free thread does
// not ask it, and its account says so; the facts carry the verdict.
TEST(LanAccounts, ASilentRunSaysItSkippedTheSystemResolver)
{
    ScriptedLan lan;
    lan.script->insert("WIN01", {"A:10.0.0.1", "S", "S"});
    lan.script->insert("NOBODY", {"S", "S", "S"});
    auto system = std::make_shared<ScriptedResolver>();
    // Both keys hang in the system resolver, so the single pool thread stays taken by the first
    // lookup.
    system->Hang(QStringLiteral("nobody"));
    system->Hang(QStringLiteral("win01"));
    LanResolverSettings settings;
    settings.lanDeadlineMs = DeadlineMs;
    settings.interfaces = [] { return std::vector<lan::LanInterface>(); };
    settings.lanStandIn = lan;
    // One miss is enough for the run to take the system resolver as silent.
    settings.silentAfterMisses = 1;
    auto pool = WorkerPool::Create({1, std::chrono::milliseconds(20000), 1});
    {
        // No address book is given, so the book source reports "no address book". The pool is
        // given in the fourth argument.
        LanResolver resolver(settings, system, nullptr, pool);
        LookupAccount first;
        EXPECT_EQ(resolver.AccountedIPFromHostName(QStringLiteral("nobody"), first), QString());
        EXPECT_EQ(Text(first),
                  QStringLiteral("fwd nobody ->  -\n"
                                 "  system: silent\n"
                                 "  book: not asked (no address book)\n"
                                 "  netbios: silent\n"
                                 "  llmnr: silent\n"
                                 "  mdns: silent\n"));
        EXPECT_TRUE(resolver.Facts().systemSilent);
        // The pool's only thread is still held by the hung "nobody" lookup. This lookup finds no
        // free thread and skips the system resolver, as its account states.
        LookupAccount second;
        EXPECT_EQ(resolver.AccountedIPFromHostName(QStringLiteral("win01"), second), QStringLiteral("10.0.0.1"));
        EXPECT_EQ(Text(second),
                  QStringLiteral("fwd win01 -> 10.0.0.1 t\n"
                                 "  system: silent (skipped: the run takes it for silent)\n"
                                 "  book: not asked (no address book)\n"
                                 "  netbios: answered 10.0.0.1 t\n"
                                 "  llmnr: silent\n"
                                 "  mdns: silent\n"));
    }
    // The resolver's scope has already ended. Release lets the hung calls return so that the pool
    // can go idle within PatientMs.
    system->Release();
    EXPECT_TRUE(pool->WaitIdle(PatientMs));
}

// A reverse lookup's node status answer hands its unit ID to the hardware addresses, with the
// address asked about; plain and accounted lookups alike, other answers not.
TEST(LanAccounts, ANodeStatusAnswersUnitIdIsRecorded)
{
    Rig rig;
    // A plain reverse lookup answered by node status records the unit ID once.
    EXPECT_EQ(rig.resolver->GetHostNameFromIP(QStringLiteral("10.0.0.1")), QStringLiteral("WIN01"));
    LookupAccount account;
    // The accounted lookup records it a second time.
    rig.resolver->AccountedHostNameFromIP(QStringLiteral("10.0.0.1"), account);
    rig.resolver->GetHostNameFromIP(QStringLiteral("10.0.0.2"));
    rig.resolver->GetIPFromHostName(QStringLiteral("win01"));
    EXPECT_EQ(rig.hardware->Records(),
              QStringList(2, QStringLiteral("10.0.0.1 00:11:22:33:44:ab NetBIOS node status")));
}
