/*
 * Runs EnumNetwork over a MemoryBrowser built from an indented text tree and checks the flattened
 * inventory, how often the walk yields, the browser's call log and its handle accounting. Walk is
 * the shared driver: it wires a cancel flag and a yield callback into WalkHooks, builds the domain
 * filter from text, turns the inventory into level|name|comment lines and checks that every opened
 * enumeration was closed. The cases cover filtering, failures at the root, provider and domain
 * levels, replies split over several reads, runs of empty replies, and cancelling mid-walk.
 */
#include "NetworkFixtures.h"

#include "platform/MemoryBrowser.h"
#include "search/DomainFilter.h"
#include "search/EnumNetwork.h"

#include <gtest/gtest.h>

using namespace kestrane;
using kestrane::testing::Lines;

namespace {

// Indentation gives the level and "|" splits name from comment. As the expected lines show, the
// walk drops the leading backslashes of computer names, a lone "|" gives an empty name and
// comment, and DOM2, whose open fails, is still listed.
const QString Office = QStringLiteral(R"(
Windows Network (SMB) | the provider
  DOM1 | first
    \\PC01 | file server
    \\PC02
  DOM2 | second [open-fail]
  DOM3
    PLAIN | no backslash
    |
    \\ | two backslashes only
)");

// The outcome of one walk: the inventory as lines, the number of yield calls, and the browser's
// log of open, read and close calls.
struct Walked {
    QStringList lines;
    int yields = 0;
    QStringList calls;
};

// onYield gets the inventory gathered so far and the cancel flag, so a test can cancel once a
// given entry has been read.
Walked Walk(MemoryBrowser &browser, const QString &filterText = {},
            std::function<void(const TNetTreeArr &, std::atomic<bool> &)> onYield = {})
{
    TNetTreeArr inventory;
    std::atomic<bool> cancelled{false};
    Walked w;
    WalkHooks hooks;
    hooks.cancelled = &cancelled;
    // Captures inventory by reference, the same object EnumNetwork fills, so onYield sees each
    // record as soon as it is appended.
    hooks.yield = [&] {
        ++w.yields;
        if (onYield)
            onYield(inventory, cancelled);
    };
    EnumNetwork(browser, BuildDomainFilter(filterText), inventory, hooks);
    w.lines = Lines(inventory);
    w.calls = browser.CallLog();
    // These checks run for every walk: nothing left open, at most three levels open at once (root,
    // provider, domain, as the close order in the cancel test shows), and no misuse reported by
    // the browser.
    EXPECT_EQ(browser.OpenHandles(), 0) << "an enumeration stayed open";
    EXPECT_LE(browser.MaxOpenHandles(), 3);
    EXPECT_EQ(browser.Violations(), QStringList());
    return w;
}

} // namespace

// The filter is a comma-separated list of domain names matched without regard to case; the
// provider line is kept even when no domain matches. A domain that cannot be opened is listed with
// the comment "couldn't be reached!" in place of its own.
TEST(Walk, FilterAndUnreachableContainers)
{
    struct Case {
        const char *filter;
        QStringList lines;
    };
    const QString provider = QStringLiteral("0|Windows Network (SMB)|the provider");
    const std::vector<Case> cases = {
        {"",
         {provider, "1|DOM1|first", "2|PC01|file server", "2|PC02|", "1|DOM2|couldn't be reached!", "1|DOM3|",
          "2|PLAIN|no backslash", "2||", "2||two backslashes only"}},
        {"dom1", {provider, "1|DOM1|first", "2|PC01|file server", "2|PC02|"}},
        {"DOM2, dom3",
         {provider, "1|DOM2|couldn't be reached!", "1|DOM3|", "2|PLAIN|no backslash", "2||",
          "2||two backslashes only"}},
        {"nomatch", {provider}},
        {"\" \"", {provider}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        // A fresh browser per case, so each walk starts with an empty call log and handle
        // counters.
        MemoryBrowser browser(Office);
        const Walked w = Walk(browser, QString::fromUtf8(c.filter));
        EXPECT_EQ(w.lines, c.lines);
    }
}

// 1 + 1 + 3 + 5 = 10 yields for the whole tree; with filter DOM1 the filtered-out domains still
// yield, but their computers are never read, leaving 1 + 1 + 3 + 2 = 7.
TEST(Walk, YieldsOnceAtStartAndBeforeEveryRecord)
{
    MemoryBrowser browser(Office);
    const Walked all = Walk(browser);
    // 1 at the start, 1 provider, 3 domains, 5 computers.
    EXPECT_EQ(all.yields, 1 + 1 + 3 + 5);

    MemoryBrowser filtered(Office);
    // Filtered-out domains are still yielded for: the yield comes before the filter test.
    EXPECT_EQ(Walk(filtered, QStringLiteral("DOM1")).yields, 1 + 1 + 3 + 2);
}

// A root that fails to open, fails to read or delivers nothing gives an empty inventory. A
// provider that cannot be opened is listed as unreachable and the walk moves on to Q. A failed
// read keeps the provider's own comment and drops its domains. read-fail=2 delivers A and B and
// then fails, so C is lost but E is still walked.
TEST(Walk, FailuresAtEachLevel)
{
    struct Case {
        const char *name;
        QString network;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"root cannot be opened", "@root [open-fail]\nP\n  D\n    \\\\C", {}},
        {"root read fails", "@root [read-fail]\nP\n  D", {}},
        {"root delivers nothing", "@root\n", {}},
        {"provider cannot be opened",
         "P | mine [open-fail]\n  D\nQ\n  E",
         {"0|P|couldn't be reached!", "0|Q|", "1|E|"}},
        {"provider read fails", "P | mine [read-fail]\n  D\nQ", {"0|P|mine", "0|Q|"}},
        {"domain read fails after two",
         "P\n  D [read-fail=2]\n    \\\\A\n    \\\\B\n    \\\\C\n  E",
         {"0|P|", "1|D|", "2|A|", "2|B|", "1|E|"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryBrowser browser(c.network);
        EXPECT_EQ(Walk(browser).lines, c.lines);
    }
}

// With replies=3, D2's seven computers arrive as 3, 3 and 1, followed by one read that answers
// NoMoreItems; the root's three providers arrive one per read.
TEST(Walk, ReadsEveryLevelOverSeveralReplies)
{
    // Three providers, one per reply; a provider's domains two per reply; a domain's
    // computers three per reply.
    MemoryBrowser browser(QStringLiteral(R"(
@root [replies=1]
P1 [replies=2]
  D1
  D2 [replies=3]
    \\C1
    \\C2
    \\C3
    \\C4
    \\C5
    \\C6
    \\C7
  D3
P2
P3
  D4
)"));
    const Walked w = Walk(browser);
    EXPECT_EQ(w.lines,
              (QStringList{"0|P1|", "1|D1|", "1|D2|", "2|C1|", "2|C2|", "2|C3|", "2|C4|", "2|C5|", "2|C6|", "2|C7|",
                           "1|D3|", "0|P2|", "0|P3|", "1|D4|"}));
    // Every read asks for 512 records.
    EXPECT_EQ(w.calls.filter(QStringLiteral("read D2 512 -> 3 Ok")).size(), 2);
    EXPECT_EQ(w.calls.filter(QStringLiteral("read D2 512 -> 1 Ok")).size(), 1);
    // Three root reads of one record each, one per provider.
    EXPECT_EQ(w.calls.filter(QStringLiteral("read (root) 512 -> 1 Ok")).size(), 3);
    EXPECT_TRUE(w.calls.contains(QStringLiteral("read D2 512 -> 0 NoMoreItems")));
}

// Two leading empty replies are tolerated and the records after them are kept. With endless-empty,
// each of the three levels gets one reply with records followed by MaxEmptyReplies empty ones
// before the walk gives up on it. Five empty replies on P end P's enumeration before D is
// delivered.
TEST(Walk, EmptyRepliesDoNotLoopForEver)
{
    {
        MemoryBrowser browser(QStringLiteral("P\n  D [empty=2]\n    \\\\A\n    \\\\B"));
        EXPECT_EQ(Walk(browser).lines, (QStringList{"0|P|", "1|D|", "2|A|", "2|B|"}));
    }
    {
        MemoryBrowser browser(QStringLiteral("@root [endless-empty]\nP [endless-empty]\n  D [endless-empty]\n"
                                             "    \\\\A"));
        EXPECT_EQ(Walk(browser).lines, (QStringList{"0|P|", "1|D|", "2|A|"}));
        // One reply with records and then the allowed run of empty ones, per level.
        EXPECT_EQ(browser.ReadCalls(), 3 * (1 + MaxEmptyReplies));
    }
    {
        MemoryBrowser browser(QStringLiteral("P [empty=5]\n  D"));
        EXPECT_EQ(Walk(browser).lines, (QStringList{"0|P|"}));
    }
}

// Cancelling keeps the entries read so far. DOM3, C1 and Other are never reached.
TEST(Walk, CancelInTheSecondDomainKeepsWhatWasGathered)
{
    MemoryBrowser browser(QStringLiteral(R"(
Net
  DOM1
    \\A1
    \\A2
  DOM2 [replies=2]
    \\B1
    \\B2
    \\B3
    \\B4
  DOM3
    \\C1
Other
)"));
    // Cancel is pressed while B2 is the last computer read: the yield before B3 sees it.
    const Walked w = Walk(browser, {}, [](const TNetTreeArr &inv, std::atomic<bool> &cancelled) {
        // Once B2 is the last entry, the next yield (the one before B3) sets the flag and the walk
        // stops before appending B3.
        if (!inv.empty() && inv.back().Name == QLatin1String("B2"))
            cancelled = true;
    });
    EXPECT_EQ(w.lines, (QStringList{"0|Net|", "1|DOM1|", "2|A1|", "2|A2|", "1|DOM2|", "2|B1|", "2|B2|"}));
    // Closed innermost first, and nothing read after the cancel.
    ASSERT_GE(w.calls.size(), 3);
    // The last three calls are closes, innermost first, so no read follows the cancel and every
    // open level is closed.
    EXPECT_EQ(w.calls.mid(w.calls.size() - 3), (QStringList{"close DOM2", "close Net", "close (root)"}));
}

// Cancelling at D1 stops the walk before P2, so cancellation also ends the provider level.
TEST(Walk, CancelAtAProviderOrBeforeTheFirstRecord)
{
    MemoryBrowser browser(QStringLiteral("P1\n  D1\nP2\n  D2"));
    const Walked w = Walk(browser, {}, [](const TNetTreeArr &inv, std::atomic<bool> &cancelled) {
        if (!inv.empty() && inv.back().Name == QLatin1String("D1"))
            cancelled = true;
    });
    EXPECT_EQ(w.lines, (QStringList{"0|P1|", "1|D1|"}));

    // Cancel pressed during the first yield, which is not checked: the browser sees it and
    // answers the root's open with Cancelled, which ends the walk as well.
    MemoryBrowser early(QStringLiteral("P1\n  D1"));
    // The flag is set during the very first yield; only that single yield happens, and the
    // inventory stays empty.
    const Walked e = Walk(early, {}, [](const TNetTreeArr &, std::atomic<bool> &cancelled) { cancelled = true; });
    EXPECT_EQ(e.lines, QStringList());
    EXPECT_EQ(e.yields, 1);
}
