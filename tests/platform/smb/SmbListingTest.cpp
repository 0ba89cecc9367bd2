// The helper's stream format, request URLs, errno mapping, and the provider driving a
// stand-in helper (tests/platform/smb/fake-browse-helper.sh): no network and no libsmbclient involved.
#include "platform/smb/SmbListing.h"
#include "platform/smb/SmbProvider.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Copies the bytes with their stated size, so NULs and bytes above 0x7f survive; a plain char
// pointer would stop at the first NUL.
QByteArray Bytes(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

TEST(SmbStream, RoundTripKeepsEveryByteOfNamesAndComments)
{
    smb::StreamWriter w;
    // Built with an explicit length of 5, so the name keeps a field separator, a control byte and
    // a 0xff byte that a text reading could drop or split on.
    const std::string odd("a;b\x01\xff", 5);
    w.Entry(smb::TypeWorkgroup, "TESTGRP", 7, "KFILE", 5);
    // A zero-length comment must come back as an empty field, not as a missing one.
    w.Entry(smb::TypeServer, odd.data(), odd.size(), "", 0);
    w.End(0);
    const smb::RawListing l = smb::ParseStream(Bytes(w.Bytes()));
    ASSERT_TRUE(l.complete);
    EXPECT_EQ(l.error, 0);
    ASSERT_EQ(l.entries.size(), 2u);
    EXPECT_EQ(l.entries[0].type, smb::TypeWorkgroup);
    EXPECT_EQ(l.entries[0].name, "TESTGRP");
    EXPECT_EQ(l.entries[0].comment, "KFILE");
    EXPECT_EQ(l.entries[1].name, QByteArray(odd.data(), 5));
    EXPECT_TRUE(l.entries[1].comment.isEmpty());
}

// Only the whole stream, ended by its end record, counts as complete; anything shorter, longer or
// altered must not.
TEST(SmbStream, EveryCutShortOrDamagedStreamIsIncomplete)
{
    smb::StreamWriter w;
    w.Entry(smb::TypeServer, "KFILE", 5, "file server", 11);
    w.End(ENOENT);
    const QByteArray whole = Bytes(w.Bytes());
    ASSERT_TRUE(smb::ParseStream(whole).complete);
    // The end record carries the helper's error, here ENOENT, and a complete stream still reports
    // it.
    EXPECT_EQ(smb::ParseStream(whole).error, ENOENT);
    // Every strict prefix, from 0 bytes up to one byte short, is tried, so no cut point is taken
    // for a finished listing.
    for (qsizetype n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(smb::ParseStream(whole.left(n)).complete) << "cut at " << n;

    QByteArray trailing = whole + "x";
    QByteArray badMagic = whole;
    badMagic[0] = 'X';
    QByteArray badTag = whole;
    // Byte 4 is where the hand-built stream below puts its first record tag ('R'), after the four
    // magic bytes.
    badTag[4] = 'Q';
    const std::string longName(smb::MaxFieldBytes + 1, 'N');
    // A field longer than the limit, written by hand (the writer itself cuts fields).
    QByteArray tooLong = QByteArrayLiteral("KSB1R");
    // Appends v as four little-endian bytes, the layout the hand-built stream uses for its
    // numbers.
    auto u32 = [](QByteArray &b, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(char(v >> (8 * i) & 0xff));
    };
    // Layout: magic and tag, a type word, the name's length and bytes, a zero comment length, the
    // end tag 'E' and a zero error.
    u32(tooLong, 2);
    u32(tooLong, uint32_t(longName.size()));
    tooLong.append(longName.data(), qsizetype(longName.size()));
    u32(tooLong, 0);
    tooLong.append('E');
    u32(tooLong, 0);
    // The first 12 bytes in hex show which damaged stream failed.
    for (const QByteArray &b : {trailing, badMagic, badTag, tooLong})
        EXPECT_FALSE(smb::ParseStream(b).complete) << b.left(12).toHex().constData();
}

TEST(SmbStream, WriterCutsOverlongFieldsToTheLimit)
{
    smb::StreamWriter w;
    // 100 bytes over the limit, so a cut leaves exactly MaxFieldBytes.
    const std::string comment(smb::MaxFieldBytes + 100, 'c');
    w.Entry(smb::TypeServer, "KFILE", 5, comment.data(), comment.size());
    w.End(0);
    const smb::RawListing l = smb::ParseStream(Bytes(w.Bytes()));
    ASSERT_TRUE(l.complete);
    EXPECT_EQ(l.entries.at(0).comment.size(), smb::MaxFieldBytes);
}

TEST(SmbText, ReadsUpToTheNulWhateverLengthIsStated)
{
    // Two NUL-terminated runs; reading must stop at the first NUL and never reach "def".
    const char buf[] = {'a', 'b', 'c', '\0', 'd', 'e', 'f', '\0'};
    EXPECT_EQ(smb::TextToNul(buf), "abc");
    // A stated length of 2, shorter than the distance to the NUL, cuts the text at 2 bytes.
    EXPECT_EQ(smb::TextToNul(buf, 2), "ab");
    EXPECT_EQ(smb::TextToNul(nullptr), "");
}

TEST(SmbUrl, NetworkNamesCannotChangeTheRequest)
{
    const struct {
        QString name;
        QByteArray url;
    } cases[] = {
        {QStringLiteral("TESTGRP"), "smb://TESTGRP"},
        {QStringLiteral("My-Group_1.x~"), "smb://My-Group_1.x~"},
        {QStringLiteral("HOME NET"), "smb://HOME%20NET"},
        {QStringLiteral("guest@OTHERGRP"), "smb://guest%40OTHERGRP"},
        {QStringLiteral("A/B\\C"), "smb://A%2FB%5CC"},
        {QStringLiteral("A:445;B?x=1#y"), "smb://A%3A445%3BB%3Fx%3D1%23y"},
        {QStringLiteral("50%"), "smb://50%25"},
        {QStringLiteral("GRÜN"), "smb://GR%C3%9CN"},
    };
    // Every character that could change the URL's user, host, port, path, query or fragment is
    // percent-encoded, as are space and '%' itself; non-ASCII goes out as UTF-8 bytes, e.g. Ü as
    // %C3%9C.
    for (const auto &c : cases)
        EXPECT_EQ(smb::ServerListUrl(c.name), c.url) << c.name.toStdString();
    // The workgroup list is the bare scheme, which is why an empty workgroup name must never be
    // turned into a server-list request.
    EXPECT_EQ(smb::WorkgroupListUrl(), "smb://");
}

TEST(SmbErrno, FailuresMapToWhatTheWalkUnderstands)
{
    using smb::Level;
    using smb::Outcome;
    const struct {
        int error;
        Level level;
        Outcome outcome;
    } cases[] = {
        {0, Level::Workgroups, Outcome::Listed},
        {0, Level::Servers, Outcome::Listed},
        {ENOENT, Level::Workgroups, Outcome::Empty},    // no master browser on this network
        {ENOENT, Level::Servers, Outcome::Unreachable}, // the workgroup's master is not found
        {ECONNREFUSED, Level::Servers, Outcome::Unreachable},
        {ETIMEDOUT, Level::Workgroups, Outcome::Unreachable},
        {EACCES, Level::Servers, Outcome::Unreachable},
        {EPERM, Level::Workgroups, Outcome::Unreachable},
    };
    // ENOENT is the only error here whose outcome depends on the level: Empty for the workgroup
    // list, Unreachable for one workgroup's servers.
    for (const auto &c : cases)
        EXPECT_EQ(smb::MapBrowseError(c.error, c.level), c.outcome) << c.error;
}

// The provider with the stand-in helper; the scenario travels as the config file name.
std::shared_ptr<NetworkProvider> Fake(const char *scenario, int hardLimitMs = 120000)
{
    SmbOptions o;
    o.helperPath = QStringLiteral(KESTRANE_FAKE_HELPER);
    o.configFile = QString::fromLatin1(scenario);
    o.hardLimitMs = hardLimitMs;
    return MakeSmbProvider(o);
}

// A workgroup resource as ListComputers takes it: only the name and level 1 are set.
NetResource Domain(const QString &name)
{
    NetResource r;
    r.remoteName = name;
    r.level = 1;
    return r;
}

TEST(SmbProviderProcess, KeepsTheEntriesOfTheRequestedLevel)
{
    auto p = Fake("list");
    EXPECT_EQ(p->Name(), QStringLiteral("Windows Network (SMB)"));
    EXPECT_TRUE(p->Comment().isEmpty());
    const ProviderListing d = p->ListDomains(nullptr);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.records.size(), 2u);
    EXPECT_EQ(d.records[0].remoteName, "TESTGRP");
    // A workgroup's comment carries the name of its master.
    EXPECT_EQ(d.records[0].comment, "KFILE");
    EXPECT_EQ(d.records[1].remoteName, "OTHERGRP");

    const ProviderListing c = p->ListComputers(Domain("TESTGRP"), nullptr);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.records.size(), 1u);
    // Server names come back with two leading backslashes; comments are kept as they were.
    EXPECT_EQ(c.records[0].remoteName, "\\\\KFILE");
    EXPECT_EQ(c.records[0].comment, "file server");
}

TEST(SmbProviderProcess, SendsTheWorkgroupPercentEncoded)
{
    const ProviderListing c = Fake("echo-url")->ListComputers(Domain("x@OTHERGRP/share"), nullptr);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.records.size(), 1u);
    // The echo-url scenario returns the URL it received as the server's name, so the encoding is
    // checked as the helper saw it.
    EXPECT_EQ(c.records[0].remoteName, "\\\\smb://x%40OTHERGRP%2Fshare");
    // An empty name would ask for smb://, the workgroup list: no request at all.
    EXPECT_FALSE(Fake("echo-url")->ListComputers(Domain(QString()), nullptr).ok);
}

TEST(SmbProviderProcess, ServerListsUseTheHelpersStartedAheadWhileTheyLast)
{
    auto p = Fake("echo-url");
    const auto via = [&](const char *group) {
        const ProviderListing l = p->ListComputers(Domain(QString::fromLatin1(group)), nullptr);
        EXPECT_TRUE(l.ok) << group;
        return l.records.size() == 1 ? l.records[0].remoteName + QLatin1Char(' ') + l.records[0].comment : QString();
    };
    // The URL reached the helper on its command line, since nothing had been started ahead.
    EXPECT_EQ(via("BEFORE"), "\\\\smb://BEFORE argument") << "no helper is started ahead before the workgroups";
    // Listing the workgroups starts the helpers ahead that the next two server lists use.
    EXPECT_TRUE(p->ListDomains(nullptr).ok);
    // Two started ahead; the URL reaches each on its input, percent-encoded as on the command line.
    EXPECT_EQ(via("x@ONE"), "\\\\smb://x%40ONE stdin");
    EXPECT_EQ(via("TWO"), "\\\\smb://TWO stdin");
    // Both helpers started ahead are used up, so the third request goes back to the command line.
    EXPECT_EQ(via("THREE"), "\\\\smb://THREE argument");
    // A new walk ends the helpers the last one did not use.
    EXPECT_TRUE(p->ListDomains(nullptr).ok);
    p->BeginWalk();
    // FOUR goes by argument although ListDomains ran just before, because BeginWalk came after it.
    EXPECT_EQ(via("FOUR"), "\\\\smb://FOUR argument");
}

TEST(SmbProviderProcess, OutcomesOfFailedAndBrokenRequests)
{
    const struct {
        const char *scenario;
        bool domains; // ListDomains, else ListComputers
        bool ok;
        size_t records;
    } cases[] = {
        {"enoent", true, true, 0},   // nobody to ask: an empty neighbourhood
        {"enoent", false, false, 0}, // a workgroup whose master is not found
        {"refused", true, false, 0},
        {"refused", false, false, 0},
        {"partial", false, true, 1}, // what was read before a failed read stays
        {"junk", false, false, 0},
        {"cut", false, false, 0},
        {"crash", true, false, 0}, // a complete stream does not count when the helper died
        {"unknown-scenario", true, false, 0},
    };
    // Each case gets a fresh provider; domains picks which of the two calls is made.
    for (const auto &c : cases) {
        auto p = Fake(c.scenario);
        const ProviderListing l = c.domains ? p->ListDomains(nullptr) : p->ListComputers(Domain("TESTGRP"), nullptr);
        EXPECT_EQ(l.ok, c.ok) << c.scenario;
        EXPECT_EQ(l.records.size(), c.records) << c.scenario;
    }
}

TEST(SmbProviderProcess, MissingHelperFails)
{
    SmbOptions o;
    o.helperPath = QStringLiteral("/nonexistent/kestrane-smb-browse");
    // A helper that cannot be started gives a failed listing, not an empty successful one.
    EXPECT_FALSE(MakeSmbProvider(o)->ListDomains(nullptr).ok);
}

TEST(SmbProviderProcess, CancelAndTheHardLimitEndTheRequestInFlight)
{
    std::atomic<bool> cancel{false};
    auto p = Fake("slow");
    const auto start = Clock::now();
    // The cancel flag is passed by pointer and read while the helper runs.
    auto result = std::async(std::launch::async, [&] { return p->ListDomains(&cancel); });
    std::this_thread::sleep_for(200ms);
    // After 200 ms the request must still be running, so the later check times the cancel and not
    // an early end.
    EXPECT_EQ(result.wait_for(0ms), std::future_status::timeout);
    // Either ends the request long before the helper's own end (30 s).
    cancel = true;
    ASSERT_EQ(result.wait_for(25s), std::future_status::ready);
    EXPECT_FALSE(result.get().ok);
    EXPECT_LT(Clock::now() - start, 25s);

    const auto start2 = Clock::now();
    // No cancel flag; only the 300 ms hard limit can end this request before the helper does.
    EXPECT_FALSE(Fake("slow", 300)->ListComputers(Domain("TESTGRP"), nullptr).ok);
    EXPECT_LT(Clock::now() - start2, 25s);
}

TEST(SmbProviderProcess, ConcurrentRequestsDoNotWaitForEachOther)
{
    // A request abandoned by a deadline keeps running while the walk goes on: the next
    // request must not wait for it.
    auto slow = std::async(std::launch::async, [] { return Fake("late")->ListComputers(Domain("X"), nullptr); });
    std::this_thread::sleep_for(100ms);
    const auto start = Clock::now();
    const ProviderListing quick = Fake("list")->ListDomains(nullptr);
    // The quick listing must finish while the late one still runs.
    EXPECT_LT(Clock::now() - start, 8s) << "waited for the late request (10 s)";
    EXPECT_TRUE(quick.ok);
    const ProviderListing late = slow.get();
    ASSERT_TRUE(late.ok);
    ASSERT_EQ(late.records.size(), 1u);
    // The abandoned request still delivers its full result once the helper answers.
    EXPECT_EQ(late.records[0].remoteName, "\\\\LATE");
}

} // namespace
} // namespace kestrane
