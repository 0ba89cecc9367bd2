// The accounts whole runs give the window: each computer row's and each item's, for runs on
// the in-memory network with a scripted resolver whose lookups report each source's outcome.
#include "EngineRig.h"

#include "search/AccountText.h"

#include <gtest/gtest.h>

#include <QHash>
#include <functional>

using namespace kestrane;
using kestrane::testing::ResolverCalls;
using kestrane::testing::Rig;

namespace {

// Hardware addresses known in advance, as a neighbour table would answer them.
class TableHardware : public HardwareAddresses {
public:
    // Clear only counts its calls and Record drops what it is given, so the table holds just the
    // entries filled in below for the whole run; the run test expects the count to be 1 after each
    // run.
    void Clear() override { ++clears; }
    void Record(uint32_t, const QByteArray &, const QString &) override {}
    HardwareAccount Of(const QString &address) override { return table.value(address); }

    // Keyed by address text, as Of receives it.
    QHash<QString, HardwareAccount> table;
    // Raised by each Clear call; it starts at 0 because each case builds a fresh table.
    int clears = 0;
};

std::shared_ptr<TableHardware> Hardware()
{
    auto hardware = std::make_shared<TableHardware>();
    // The maker, the third field, is left empty here, so the expected line names the kind instead:
    // "02:00:00:00:00:01 (locally administered)".
    hardware->table.insert(QStringLiteral("10.0.0.1"),
                           {QStringLiteral("02:00:00:00:00:01"),
                            HardwareAccount::Kind::LocallyAdministered,
                            {},
                            QStringLiteral("neighbour table")});
    // A universal address with a maker prints the maker in the parentheses, "(Maker Ltd)", rather
    // than its kind.
    hardware->table.insert(QStringLiteral("10.0.0.3"),
                           {QStringLiteral("00:11:22:33:44:55"), HardwareAccount::Kind::Universal,
                            QStringLiteral("Maker Ltd"), QStringLiteral("NetBIOS node status")});
    return hardware;
}

// Every account the window holds, as the lines the window shows: the rows in tree order
// (a computer row without one is named), then the items by index, each with its facts when
// it has any.
QStringList Accounts(const Rig<> &rig)
{
    // Lines are appended in a fixed order, rows first and then items, so a case's expected list
    // must follow the same order for EXPECT_EQ to pass.
    QStringList out;
    // Held in a std::function so the lambda can call itself through the reference it captures; a
    // plain lambda cannot name itself.
    std::function<void(RowHandle)> visit = [&](RowHandle row) {
        const QString text = rig.window.RowText(row);
        if (const RowAccount *account = rig.window.RowAccountOf(row)) {
            out << QStringLiteral("[row]") << RowAccountLines(text, *account);
        } else if (text.contains(QLatin1Char(';'))) {
            // Rows without an account are listed only when their text holds a semicolon, as
            // computer rows such as "NAS;;storage" do; other rows add nothing, but their children
            // are still visited.
            out << QStringLiteral("[row without account] ") + text;
        }
        // Children are visited after their parent, in index order, so the lines follow the tree
        // depth first.
        for (int i = 0; i < rig.window.ChildCount(row); ++i)
            visit(rig.window.Child(row, i));
    };
    for (int i = 0; i < rig.window.RootCount(); ++i)
        visit(rig.window.Root(i));
    // Only items that got an account appear, so indexes can skip: an unchecked item leaves its
    // index out, as the missing item 2 in the cancel test shows.
    for (const auto &[index, account] : rig.window.ItemAccounts()) {
        out << QStringLiteral("[item %1]").arg(index) << ItemAccountLines(rig.list.ItemText(index), account);
        const RunFacts &f = account.facts;
        if (f != RunFacts{}) {
            // All three counts are printed once any fact is set: the script line "facts: netbios
            // 1" comes out as "netbios 1, llmnr 0, mdns 0".
            out << QStringLiteral("facts: netbios %1, llmnr %2, mdns %3%4")
                       .arg(f.netbiosAnswers)
                       .arg(f.llmnrAnswers)
                       .arg(f.mdnsAnswers)
                       .arg(f.systemSilent ? QStringLiteral(", system silent") : QString());
        }
    }
    return out;
}

const QString Office = QStringLiteral(R"(
Windows Network (SMB)
  OFFICE | main office
    \\SRV01 | File Server [at=10.0.0.1]
    \\PC01 | alice
  LAB
    \\LABPC | test bench
Web Services
  WORKGROUP
    \\NAS | storage
)");

// One whole run: its items are added in order, the run is made in quick or full mode, and Accounts
// must then return exactly the accounts list.
struct RunCase {
    const char *name;
    bool fullMode;
    QString script; // the resolver's, lines of ScriptedResolver::FromText
    QStringList items;
    // Compared whole, so every line and its order count.
    QStringList accounts;
    QString hang; // a name whose lookups hang past the deadline
};

} // namespace

// Each case runs twice, with the default look-ahead and with one lookup at a time, on a fresh rig
// and hardware table each time, and both passes must produce the same accounts.
TEST(AccountRun, AccountsOfWholeRuns)
{
    const std::vector<RunCase> cases = {
        {"quick mode: answered by each source, and a name with dots that only the system resolver is asked",
         false,
         "PC01=10.0.0.1; PC02=10.0.0.2; PC03=10.0.0.3; PC04=10.0.0.4; PC05=10.0.0.5; srv.example.org=10.9.9.9\n"
         "PC01 ? system (192.168.1.1) answered 4 ms\n"
         "PC02 ? system (192.168.1.1) refused 2 ms, book (Web Services) answered 0 ms\n"
         "PC03 ? system refused 2 ms, book refused 0 ms, netbios answered 12 ms\n"
         "PC04 ? system silent, book refused 0 ms, netbios silent, llmnr answered 30 ms\n"
         "PC05 ? system refused 1 ms, netbios refused 5 ms, llmnr refused 6 ms, mdns answered 40 ms from 10.0.0.50\n"
         "srv.example.org ? system (hosts file) answered 0 ms,"
         " netbios not asked: a name with dots goes to the system resolver only",
         {"PC01", "PC02", "PC03", "PC04", "PC05", "srv.example.org"},
         {"[row]",
          "PC01;10.0.0.1",
          "address: 10.0.0.1, from a lookup",
          "lookup of PC01: 10.0.0.1 in 4 ms",
          "system resolver (192.168.1.1): answered 10.0.0.1 in 4 ms",
          "hardware address: 02:00:00:00:00:01 (locally administered), from neighbour table",
          "[row]",
          "PC02;10.0.0.2",
          "address: 10.0.0.2, from a lookup",
          "lookup of PC02: 10.0.0.2 in 0 ms",
          "system resolver (192.168.1.1): refused in 2 ms",
          "address book (Web Services): answered 10.0.0.2 in 0 ms",
          "[row]",
          "PC03;10.0.0.3",
          "address: 10.0.0.3, from a lookup",
          "lookup of PC03: 10.0.0.3 in 12 ms",
          "system resolver: refused in 2 ms",
          "address book: refused in 0 ms",
          "NetBIOS: answered 10.0.0.3 in 12 ms",
          "hardware address: 00:11:22:33:44:55 (Maker Ltd), from NetBIOS node status",
          "[row]",
          "PC04;10.0.0.4",
          "address: 10.0.0.4, from a lookup",
          "lookup of PC04: 10.0.0.4 in 30 ms",
          "system resolver: no answer by the deadline",
          "address book: refused in 0 ms",
          "NetBIOS: no answer by the deadline",
          "LLMNR: answered 10.0.0.4 in 30 ms",
          "[row]",
          "PC05;10.0.0.5",
          "address: 10.0.0.5, from a lookup",
          "lookup of PC05: 10.0.0.5 in 40 ms",
          "system resolver: refused in 1 ms",
          "NetBIOS: refused in 5 ms",
          "LLMNR: refused in 6 ms",
          "multicast DNS: answered 10.0.0.5 in 40 ms, from 10.0.0.50",
          "[row]",
          "SRV.EXAMPLE.ORG;10.9.9.9",
          "address: 10.9.9.9, from a lookup",
          "lookup of srv.example.org: 10.9.9.9 in 0 ms",
          "system resolver (hosts file): answered 10.9.9.9 in 0 ms",
          "NetBIOS: not asked: a name with dots goes to the system resolver only",
          "[item 0]",
          "PC01",
          "found",
          "lookup of PC01: 10.0.0.1 in 4 ms",
          "system resolver (192.168.1.1): answered 10.0.0.1 in 4 ms",
          "hardware address: 02:00:00:00:00:01 (locally administered), from neighbour table",
          "[item 1]",
          "PC02",
          "found",
          "lookup of PC02: 10.0.0.2 in 0 ms",
          "system resolver (192.168.1.1): refused in 2 ms",
          "address book (Web Services): answered 10.0.0.2 in 0 ms",
          "[item 2]",
          "PC03",
          "found",
          "lookup of PC03: 10.0.0.3 in 12 ms",
          "system resolver: refused in 2 ms",
          "address book: refused in 0 ms",
          "NetBIOS: answered 10.0.0.3 in 12 ms",
          "hardware address: 00:11:22:33:44:55 (Maker Ltd), from NetBIOS node status",
          "[item 3]",
          "PC04",
          "found",
          "lookup of PC04: 10.0.0.4 in 30 ms",
          "system resolver: no answer by the deadline",
          "address book: refused in 0 ms",
          "NetBIOS: no answer by the deadline",
          "LLMNR: answered 10.0.0.4 in 30 ms",
          "[item 4]",
          "PC05",
          "found",
          "lookup of PC05: 10.0.0.5 in 40 ms",
          "system resolver: refused in 1 ms",
          "NetBIOS: refused in 5 ms",
          "LLMNR: refused in 6 ms",
          "multicast DNS: answered 10.0.0.5 in 40 ms, from 10.0.0.50",
          "[item 5]",
          "srv.example.org",
          "found",
          "lookup of srv.example.org: 10.9.9.9 in 0 ms",
          "system resolver (hosts file): answered 10.9.9.9 in 0 ms",
          "NetBIOS: not asked: a name with dots goes to the system resolver only"},
         {}},
        {"quick mode, other hosts answered the LAN protocols: silent, refused, off the link, given up",
         false,
         "10.0.0.3>pc03.office.example\n"
         "facts: netbios 3, llmnr 2, mdns 5\n"
         "PC07 ? system (192.168.1.1) refused 3 ms, book refused 0 ms, netbios silent, llmnr silent, mdns silent\n"
         "PC08 ? system (192.168.1.1) silent, book refused 0 ms, netbios refused 4 ms, llmnr silent, mdns silent\n"
         "10.0.0.66 ? system refused 2 ms, netbios silent, llmnr silent, mdns not asked\n"
         "203.0.113.7 ? system refused 2 ms, netbios not asked: the address is not on a directly connected subnet\n"
         "10.0.0.3 ? system refused 1 ms, netbios answered 9 ms",
         {"PC07", "PC08", "10.0.0.66", "203.0.113.7", "SLOW", "10.0.0.3"},
         {"[row]",
          "PC03;10.0.0.3",
          "address: 10.0.0.3, its name from a lookup",
          "lookup of 10.0.0.3: pc03.office.example in 9 ms",
          "system resolver: refused in 1 ms",
          "NetBIOS: answered pc03.office.example in 9 ms",
          "hardware address: 00:11:22:33:44:55 (Maker Ltd), from NetBIOS node status",
          "[item 0]",
          "PC07",
          "not found",
          "lookup of PC07: no answer",
          "system resolver (192.168.1.1): refused in 3 ms",
          "address book: refused in 0 ms",
          "NetBIOS: no answer by the deadline",
          "LLMNR: no answer by the deadline",
          "multicast DNS: no answer by the deadline",
          "the computer does not answer LAN name queries: turned off, or its firewall",
          "facts: netbios 3, llmnr 2, mdns 5",
          "[item 1]",
          "PC08",
          "not found",
          "lookup of PC08: no answer",
          "system resolver (192.168.1.1): no answer by the deadline",
          "address book: refused in 0 ms",
          "NetBIOS: refused in 4 ms",
          "LLMNR: no answer by the deadline",
          "multicast DNS: no answer by the deadline",
          "the DNS server did not answer",
          "facts: netbios 3, llmnr 2, mdns 5",
          "[item 2]",
          "10.0.0.66",
          "not found",
          "lookup of 10.0.0.66: no answer",
          "system resolver: refused in 2 ms",
          "NetBIOS: no answer by the deadline",
          "LLMNR: no answer by the deadline",
          "multicast DNS: not asked",
          "the computer does not answer LAN name queries: turned off, or its firewall",
          "facts: netbios 3, llmnr 2, mdns 5",
          "[item 3]",
          "203.0.113.7",
          "not found",
          "lookup of 203.0.113.7: no answer",
          "system resolver: refused in 2 ms",
          "NetBIOS: not asked: the address is not on a directly connected subnet",
          "facts: netbios 3, llmnr 2, mdns 5",
          "[item 4]",
          "SLOW",
          "not found",
          "lookup of SLOW: given up before an answer",
          "system resolver: no answer by the deadline",
          "the DNS server did not answer",
          "facts: netbios 3, llmnr 2, mdns 5",
          "[item 5]",
          "10.0.0.3",
          "found",
          "lookup of 10.0.0.3: pc03.office.example in 9 ms",
          "system resolver: refused in 1 ms",
          "NetBIOS: answered pc03.office.example in 9 ms",
          "hardware address: 00:11:22:33:44:55 (Maker Ltd), from NetBIOS node status"},
         "SLOW"},
        {"quick mode, no LAN answers in the whole run and the system resolver taken for silent",
         false,
         "facts: netbios 0, llmnr 0, mdns 0, system silent\n"
         "PC09 ? system (192.168.1.1) silent, book refused 0 ms, netbios silent, llmnr silent, mdns silent\n"
         "PC10 ? system not asked: silent earlier in this run, netbios silent",
         {"PC09", "PC10", "SLOW"},
         {"[item 0]",
          "PC09",
          "not found",
          "lookup of PC09: no answer",
          "system resolver (192.168.1.1): no answer by the deadline",
          "address book: refused in 0 ms",
          "NetBIOS: no answer by the deadline",
          "LLMNR: no answer by the deadline",
          "multicast DNS: no answer by the deadline",
          "the DNS server did not answer",
          "no LAN answers reached this machine: check its firewall for UDP 5353, 5355 and 137 replies",
          "facts: netbios 0, llmnr 0, mdns 0, system silent",
          "[item 1]",
          "PC10",
          "not found",
          "lookup of PC10: no answer",
          "system resolver: not asked: silent earlier in this run",
          "NetBIOS: no answer by the deadline",
          "the DNS server did not answer",
          "no LAN answers reached this machine: check its firewall for UDP 5353, 5355 and 137 replies",
          "facts: netbios 0, llmnr 0, mdns 0, system silent",
          "[item 2]",
          "SLOW",
          "not found",
          "lookup of SLOW: given up before an answer",
          "system resolver: no answer by the deadline",
          "the DNS server did not answer",
          "facts: netbios 0, llmnr 0, mdns 0, system silent"},
         "SLOW"},
        {"full mode: an address its provider saw, addresses from lookups, an IP item, an item not found",
         true,
         "PC01=10.0.0.3\n"
         "10.0.5.5>labpc.lab.example\n"
         "facts: netbios 1\n"
         "PC01 ? system (192.168.1.1) silent, netbios answered 7 ms\n"
         "10.0.5.5 ? system answered 2 ms\n"
         "NAS ? system refused 1 ms, netbios refused 2 ms",
         {"SRV01", "PC01", "10.0.5.5", "NAS", "NOPE*", "S*"},
         {"[row]",
          "SRV01;10.0.0.1;File Server",
          "provider: Windows Network (SMB)",
          "domain: OFFICE",
          "address: 10.0.0.1, seen by the provider",
          "hardware address: 02:00:00:00:00:01 (locally administered), from neighbour table",
          "[row]",
          "PC01;10.0.0.3;alice",
          "provider: Windows Network (SMB)",
          "domain: OFFICE",
          "address: 10.0.0.3, from a lookup",
          "lookup of PC01: 10.0.0.3 in 7 ms",
          "system resolver (192.168.1.1): no answer by the deadline",
          "NetBIOS: answered 10.0.0.3 in 7 ms",
          "hardware address: 00:11:22:33:44:55 (Maker Ltd), from NetBIOS node status",
          "[row]",
          "LABPC;10.0.5.5;test bench",
          "provider: Windows Network (SMB)",
          "domain: LAB",
          "address: 10.0.5.5, its name from a lookup",
          "lookup of 10.0.5.5: labpc.lab.example in 2 ms",
          "system resolver: answered labpc.lab.example in 2 ms",
          "[row]",
          "NAS;;storage",
          "provider: Web Services",
          "domain: WORKGROUP",
          "address: none, the lookup found none",
          "lookup of NAS: no answer",
          "system resolver: refused in 1 ms",
          "NetBIOS: refused in 2 ms",
          "[item 0]",
          "SRV01",
          "found: matched 1 row",
          "[item 1]",
          "PC01",
          "found: matched 1 row",
          "[item 2]",
          "10.0.5.5",
          "found: matched 1 row",
          "lookup of 10.0.5.5: labpc.lab.example in 2 ms",
          "system resolver: answered labpc.lab.example in 2 ms",
          "[item 3]",
          "NAS",
          "found: matched 1 row",
          "[item 4]",
          "NOPE*",
          "not found",
          "facts: netbios 1, llmnr 0, mdns 0",
          "[item 5]",
          "S*",
          "found: matched 2 rows"},
         {}},
    };
    // The same deadlines serve every case; only the lookup deadline is set.
    SearchDeadlines deadlines;
    deadlines.lookupMs = 300; // SLOW's lookup is given up at it
    // SearchLookAhead{} and OneAtATime are told apart in the trace by whether lookups is above
    // zero.
    for (const SearchLookAhead &lookAhead : {SearchLookAhead{}, SearchLookAhead::OneAtATime()}) {
        for (const RunCase &c : cases) {
            // The trace names both the case and the look-ahead, so a failure shows which of the
            // two passes went wrong.
            SCOPED_TRACE(std::string(c.name) + (lookAhead.lookups > 0 ? ", looking ahead" : ", one at a time"));
            // A new table per case, so the clears check below counts this run's Clear calls alone.
            auto hardware = Hardware();
            // The rig gets the case's script, the Office tree, the shared deadlines, the
            // look-ahead, ResolverCalls::Direct and this case's hardware table.
            Rig<> rig(c.script, Office, deadlines, lookAhead, ResolverCalls::Direct, hardware);
            // The hang is set before any item is added, so every lookup of that name, SLOW in two
            // cases, stays pending and is given up at the 300 ms deadline, which the expected
            // lines show as "given up before an answer".
            if (!c.hang.isEmpty())
                rig.resolver->Hang(c.hang);
            for (const QString &item : c.items)
                rig.Add(item, item.front().isDigit() ? KindIPAddress : KindHostName);
            rig.Run(c.fullMode);
            // Release comes only after Run returns, so the hung lookups stay unanswered for the
            // whole run.
            rig.resolver->Release();
            EXPECT_EQ(Accounts(rig), c.accounts);
            // One Clear of the hardware table and one of the item accounts per run, whichever
            // look-ahead is used.
            EXPECT_EQ(hardware->clears, 1);
            EXPECT_EQ(rig.window.ItemAccountClears(), 1);
        }
    }
}

// A run cancelled part way must still give each checked item it never reached an account saying
// so, and no account to an unchecked one.
TEST(AccountRun, ItemsACancelLeftSaySo)
{
    // The rig gets only a script; its other arguments are left to their defaults.
    Rig<> rig(QStringLiteral("PC01=10.0.0.1; PC02=10.0.0.2; PC03=10.0.0.3"));
    // The third argument is false only for "unchecked", so that item is skipped and has no "[item
    // 2]" in the expected lines, while PC02 and PC03 are reported as not searched.
    for (const char *item : {"PC01", "PC02", "unchecked", "PC03"})
        rig.Add(QString::fromLatin1(item), KindHostName, QByteArray(item) != "unchecked");
    // Yield 1 is the frame's, 2 the first item's: the run stops at the second item.
    rig.window.onYield = [&](int n) {
        // Cancelling on the third yield leaves PC01 fully searched, with both its row and item
        // accounts, and stops before PC02.
        if (n == 3)
            rig.engine.Cancel();
    };
    rig.Run(false);
    // Indexes 1 and 3 say "not searched"; index 2 is missing because that item was unchecked.
    EXPECT_EQ(
        Accounts(rig),
        (QStringList{"[row]", "PC01;10.0.0.1", "address: 10.0.0.1, from a lookup", "lookup of PC01: 10.0.0.1 in 0 ms",
                     "system resolver: answered 10.0.0.1 in 0 ms", "[item 0]", "PC01", "found",
                     "lookup of PC01: 10.0.0.1 in 0 ms", "system resolver: answered 10.0.0.1 in 0 ms", "[item 1]",
                     "PC02", "not searched: the run ended before this item", "[item 3]", "PC03",
                     "not searched: the run ended before this item"}));
}

// Item accounts belong to one run: a second run clears them and keeps only the items it handled.
TEST(AccountRun, ANewRunForgetsTheItemsOfTheLast)
{
    Rig<> rig(QStringLiteral("PC01=10.0.0.1"));
    rig.Add(QStringLiteral("PC01"), KindHostName);
    rig.Add(QStringLiteral("PC02"), KindHostName);
    rig.Run(false);
    // Both items get an account in the first run, found or not.
    ASSERT_EQ(rig.window.ItemAccounts().size(), 2u);
    // Unchecking PC02 leaves only PC01 for the second run.
    rig.list.SetChecked(1, false);
    rig.Run(false);
    // Two clears in total, one per run.
    EXPECT_EQ(rig.window.ItemAccountClears(), 2);
    ASSERT_EQ(rig.window.ItemAccounts().size(), 1u);
    // The single account left is PC01's, and it was found.
    EXPECT_TRUE(rig.window.ItemAccounts().at(0).found);
}

// Turning accounts off must change nothing a run does: the same outcome and the same resolver
// calls, only without the accounts.
TEST(AccountRun, WithoutAccountsTheRunIsTheSameAndKeepsNone)
{
    for (const bool fullMode : {false, true}) {
        SCOPED_TRACE(fullMode ? "full mode" : "quick mode");
        const QString script = QStringLiteral("PC01=10.0.0.3; 10.0.5.5>labpc.lab.example; SRV01=10.0.0.9");
        Rig<> with(script, Office);
        Rig<> without(script, Office);
        // Only the second rig turns accounts off; both are otherwise built alike.
        without.engine.SetAccounts(false);
        for (Rig<> *rig : {&with, &without}) {
            for (const char *item : {"PC01", "10.0.5.5", "S*", "NOPE"})
                rig->Add(QString::fromLatin1(item), item[0] == '1' ? KindIPAddress : KindHostName);
            rig->Run(fullMode);
        }
        EXPECT_EQ(without.Outcome(), with.Outcome());
        // The call logs are sorted before comparing, so the calls must match as a collection while
        // their order may differ.
        QStringList withCalls = with.resolver->CallLog();
        QStringList withoutCalls = without.resolver->CallLog();
        withCalls.sort();
        withoutCalls.sort();
        EXPECT_EQ(withoutCalls, withCalls);
        // The rig with accounts must have some, so the comparisons above are not between two runs
        // that keep nothing.
        EXPECT_FALSE(Accounts(with).isEmpty());
        EXPECT_TRUE(without.window.ItemAccounts().empty());
        // Without accounts the rows still show, but each line must be a named row without an
        // account, and there must be at least one.
        const QStringList rowsWithout = Accounts(without);
        EXPECT_FALSE(rowsWithout.isEmpty());
        for (const QString &line : rowsWithout)
            EXPECT_TRUE(line.startsWith(QStringLiteral("[row without account] "))) << line.toStdString();
    }
}

// Each bad line breaks one rule: an unknown source name, an answer with no time, a time that is
// not a number of ms, words after the outcome, a count that is not a number, or a protocol the
// facts line does not know.
TEST(AccountRun, ScriptLinesThatCannotBeReadAreRefused)
{
    for (const char *line : {"PC01 ? dns answered 3 ms", "PC01 ? netbios answered", "PC01 ? system refused soon",
                             "PC01 ? mdns silent at once", "facts: netbios many", "facts: wins 3"}) {
        SCOPED_TRACE(line);
        EXPECT_THROW(ScriptedResolver::FromText(QString::fromLatin1(line)), std::invalid_argument);
    }
    SourceAccount source;
    // A good line parses: "book" is the address book source, the parenthesised text is kept as its
    // detail and "3 ms" as a time of 3, with no answer and no "from".
    ASSERT_TRUE(ScriptedResolver::ParseSource(QStringLiteral("book (Web Services) refused 3 ms"), source));
    EXPECT_EQ(source,
              (SourceAccount{
                  AccountSource::AddressBook, AccountOutcome::Refused, {}, 3, QStringLiteral("Web Services"), {}}));
}
