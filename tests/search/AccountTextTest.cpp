/*
 * Checks the functions that turn accounts into the lines the window shows: LookupAccountLines for
 * one lookup and its sources, RowAccountLines for a computer row, ItemAccountLines for a searched
 * item, and Conclusion for why an item was not found. Small builders set each account's fields by
 * name, with AllSilent and NotFound giving the common not-found shapes, and each test walks a
 * table of named cases under SCOPED_TRACE. Source lines come out in the order the sources were
 * given. One test feeds line breaks and control characters into every text field to check that
 * each line stays a single line.
 */
#include "search/AccountText.h"

#include <gtest/gtest.h>

using namespace kestrane;

namespace {

// A time of -1 means none: a refused source then prints "refused" with no "in N ms", and a silent
// one prints "no answer by the deadline".
SourceAccount Source(AccountSource source, AccountOutcome outcome, const QString &answer = {}, int ms = -1,
                     const QString &detail = {}, const QString &from = {})
{
    SourceAccount s;
    s.source = source;
    s.outcome = outcome;
    s.answer = answer;
    s.ms = ms;
    s.detail = detail;
    s.from = from;
    return s;
}

// An empty answer with -1 ms prints "no answer" after the key; givenUp replaces that with "given
// up before an answer", and the source lines still follow. reverse marks a key that is an address,
// which a row shows as "its name from a lookup".
LookupAccount Lookup(const QString &key, const QString &answer, int ms, std::vector<SourceAccount> sources,
                     bool reverse = false, bool givenUp = false)
{
    LookupAccount l;
    l.key = key;
    l.answer = answer;
    l.ms = ms;
    l.sources = std::move(sources);
    l.reverse = reverse;
    l.givenUp = givenUp;
    return l;
}

// Fields in the order address, kind, maker, source, the last printed after "from".
HardwareAccount Hardware(const QString &address, HardwareAccount::Kind kind, const QString &maker,
                         const QString &source)
{
    return HardwareAccount{address, kind, maker, source};
}

// Detail text for a NetBIOS source that was not asked, printed after "not asked: ".
const QString NotOnLink = QStringLiteral("the address is not on a directly connected subnet");
const QString Dotted = QStringLiteral("a name with dots goes to the system resolver only");

// Every LAN protocol asked and silent; the system resolver as given.
LookupAccount AllSilent(const QString &key, AccountOutcome system)
{
    // Sources sit at indexes 0 to 4 as system, address book, NetBIOS, LLMNR and mDNS, which the
    // conclusion cases rely on when they overwrite indexes 3 and 4. A refused system resolver gets
    // 2 ms, any other outcome no time.
    return Lookup(key, {}, -1,
                  {Source(AccountSource::System, system, {}, system == AccountOutcome::Refused ? 2 : -1,
                          QStringLiteral("192.168.1.1")),
                   Source(AccountSource::AddressBook, AccountOutcome::Refused, {}, 0),
                   Source(AccountSource::Netbios, AccountOutcome::Silent),
                   Source(AccountSource::Llmnr, AccountOutcome::Silent),
                   Source(AccountSource::Mdns, AccountOutcome::Silent)});
}

ItemAccount NotFound(LookupAccount lookup, RunFacts facts)
{
    // visited is set and found is left at its default, so the item reads "not found" and
    // Conclusion has a lookup to judge.
    ItemAccount item;
    item.visited = true;
    item.lookup = std::move(lookup);
    item.facts = facts;
    return item;
}

} // namespace

TEST(AccountTextTest, LookupLines)
{
    struct Case {
        const char *name;
        LookupAccount account;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"answered by NetBIOS after a silent system resolver",
         Lookup("PC01", "10.0.0.5", 12,
                {Source(AccountSource::System, AccountOutcome::Silent, {}, -1, "192.168.1.1"),
                 Source(AccountSource::AddressBook, AccountOutcome::Refused, {}, 0),
                 Source(AccountSource::Netbios, AccountOutcome::Answered, "10.0.0.5", 12),
                 Source(AccountSource::Llmnr, AccountOutcome::Refused, {}, 3),
                 Source(AccountSource::Mdns, AccountOutcome::Answered, "10.0.0.5", 40, {}, "10.0.0.9")}),
         {"lookup of PC01: 10.0.0.5 in 12 ms", "system resolver (192.168.1.1): no answer by the deadline",
          "address book: refused in 0 ms", "NetBIOS: answered 10.0.0.5 in 12 ms", "LLMNR: refused in 3 ms",
          "multicast DNS: answered 10.0.0.5 in 40 ms, from 10.0.0.9"}},
        {"a name with dots, answered from the hosts file",
         Lookup("srv.example.org", "10.1.2.3", 0,
                {Source(AccountSource::System, AccountOutcome::Answered, "10.1.2.3", 0, "hosts file"),
                 Source(AccountSource::Netbios, AccountOutcome::NotAsked, {}, -1, Dotted)}),
         {"lookup of srv.example.org: 10.1.2.3 in 0 ms", "system resolver (hosts file): answered 10.1.2.3 in 0 ms",
          "NetBIOS: not asked: a name with dots goes to the system resolver only"}},
        {"the address book, recorded by a provider",
         Lookup("LAB", "10.0.1.1", 0,
                {Source(AccountSource::AddressBook, AccountOutcome::Answered, "10.0.1.1", 0, "Web Services")}),
         {"lookup of LAB: 10.0.1.1 in 0 ms", "address book (Web Services): answered 10.0.1.1 in 0 ms"}},
        {"a reverse lookup off the link, refused without a time",
         Lookup("203.0.113.7", {}, -1,
                {Source(AccountSource::System, AccountOutcome::Refused),
                 Source(AccountSource::Netbios, AccountOutcome::NotAsked, {}, -1, NotOnLink),
                 Source(AccountSource::Llmnr, AccountOutcome::NotAsked)},
                true),
         {"lookup of 203.0.113.7: no answer", "system resolver: refused",
          "NetBIOS: not asked: the address is not on a directly connected subnet", "LLMNR: not asked"}},
        {"given up at its deadline with nothing heard",
         Lookup("SLOW", {}, -1, {}, false, true),
         {"lookup of SLOW: given up before an answer"}},
    };
    // Each case's lines must match in full and in order.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LookupAccountLines(c.account), c.lines);
    }
}

// The row text is the first line unchanged; provider and domain lines appear only when set, so the
// quick-mode cases have none.
TEST(AccountTextTest, RowLines)
{
    // Reused by the second case, whose address came from this lookup.
    const LookupAccount byNetbios =
        Lookup("PC01", "10.0.0.5", 12,
               {Source(AccountSource::System, AccountOutcome::Silent, {}, -1, "192.168.1.1"),
                Source(AccountSource::Netbios, AccountOutcome::Answered, "10.0.0.5", 12)});
    struct Case {
        const char *name;
        QString row;
        RowAccount account;
        QStringList lines;
    };
    // The address line's tail follows where the address came from: fromProvider gives "seen by the
    // provider", a lookup's answer "from a lookup", a reverse lookup "its name from a lookup", a
    // lookup with no answer "none, the lookup found none", and no address and no lookup a bare
    // "none". The hardware line shows the maker when known, otherwise the kind, and nothing in
    // parentheses for a universal address without a maker.
    const std::vector<Case> cases = {
        {"full mode, the address seen by the provider, with maker",
         "PC01;10.0.0.5;alice",
         {"Microsoft Windows Network",
          "WORKGROUP",
          "10.0.0.5",
          true,
          {},
          Hardware("00:11:22:33:44:55", HardwareAccount::Kind::Universal, "Maker Ltd", "NetBIOS node status")},
         {"PC01;10.0.0.5;alice", "provider: Microsoft Windows Network", "domain: WORKGROUP",
          "address: 10.0.0.5, seen by the provider",
          "hardware address: 00:11:22:33:44:55 (Maker Ltd), from NetBIOS node status"}},
        {"full mode, the address from a lookup, a locally administered hardware address",
         "PC01;10.0.0.5;",
         {"Microsoft Windows Network", "WORKGROUP", "10.0.0.5", false, byNetbios,
          Hardware("02:11:22:33:44:55", HardwareAccount::Kind::LocallyAdministered, {}, "neighbour table")},
         {"PC01;10.0.0.5;", "provider: Microsoft Windows Network", "domain: WORKGROUP",
          "address: 10.0.0.5, from a lookup", "lookup of PC01: 10.0.0.5 in 12 ms",
          "system resolver (192.168.1.1): no answer by the deadline", "NetBIOS: answered 10.0.0.5 in 12 ms",
          "hardware address: 02:11:22:33:44:55 (locally administered), from neighbour table"}},
        {"full mode, the lookup found no address",
         "GHOST;;",
         {"Web Services", "WORKGROUP", {}, false, Lookup("GHOST", {}, -1, {}), {}},
         {"GHOST;;", "provider: Web Services", "domain: WORKGROUP", "address: none, the lookup found none",
          "lookup of GHOST: no answer"}},
        {"full mode, no lookup made",
         "PC02;;",
         {"Microsoft Windows Network", "WORKGROUP", {}, false, {}, {}},
         {"PC02;;", "provider: Microsoft Windows Network", "domain: WORKGROUP", "address: none"}},
        {"quick mode, an address item named by a reverse lookup, all-zero and universal without maker",
         "pc01.office;10.0.0.5;",
         {{},
          {},
          "10.0.0.5",
          false,
          Lookup("10.0.0.5", "pc01.office", 3,
                 {Source(AccountSource::System, AccountOutcome::Answered, "pc01.office", 3)}, true),
          Hardware("00:00:00:00:00:00", HardwareAccount::Kind::AllZero, {}, "NetBIOS node status")},
         {"pc01.office;10.0.0.5;", "address: 10.0.0.5, its name from a lookup",
          "lookup of 10.0.0.5: pc01.office in 3 ms", "system resolver: answered pc01.office in 3 ms",
          "hardware address: 00:00:00:00:00:00 (all zero), from NetBIOS node status"}},
        {"a universal address whose maker is unknown",
         "PC03;10.0.0.7;",
         {{},
          {},
          "10.0.0.7",
          false,
          {},
          Hardware("AC:DE:48:00:11:22", HardwareAccount::Kind::Universal, {}, "neighbour table")},
         {"PC03;10.0.0.7;", "address: 10.0.0.7", "hardware address: AC:DE:48:00:11:22, from neighbour table"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowAccountLines(c.row, c.account), c.lines);
    }
}

TEST(AccountTextTest, PeerTextsCannotForgeLines)
{
    // A comment that made it into a row keeps what it is; a line break or a bidi control in any
    // text of an account shows as U+FFFD instead of starting a line of its own.
    const QString fffd = QString(QChar(QChar::ReplacementCharacter));
    // Each text field here carries a character that could start a new line or reorder what follows
    // it.
    RowAccount account;
    account.provider = QStringLiteral("Web\nServices");
    // \r\n is two characters and becomes two U+FFFD, so the fake address text stays inside the
    // domain line and the real address line still follows it.
    account.domain = QStringLiteral("LAB\r\naddress: 6.6.6.6, seen by the provider");
    account.address = QStringLiteral("10.0.0.5");
    account.fromProvider = true;
    // U+2028 is a line separator and U+202E a bidi override; both are replaced.
    account.hardware = Hardware("00:11:22:33:44:55", HardwareAccount::Kind::Universal,
                                QStringLiteral("Maker\u2028Ltd\u202e"), "neighbour table");
    // The DEL character at the end of the row text is replaced, while é, a plain letter, is kept.
    const QStringList lines = RowAccountLines(QStringLiteral("PC01;10.0.0.5;caf\u00e9\x7f"), account);
    EXPECT_EQ(
        lines,
        (QStringList{"PC01;10.0.0.5;caf\u00e9" + fffd, "provider: Web" + fffd + "Services",
                     "domain: LAB" + fffd + fffd + "address: 6.6.6.6, seen by the provider",
                     "address: 10.0.0.5, seen by the provider",
                     "hardware address: 00:11:22:33:44:55 (Maker" + fffd + "Ltd" + fffd + "), from neighbour table"}));
    // A tab in the key, a line break in the answer, an ESC in the "from" address and NEL (U+0085)
    // in the detail are replaced as well.
    LookupAccount lookup = Lookup("PC\tX", {}, -1,
                                  {Source(AccountSource::Mdns, AccountOutcome::Answered, "a\nb", 1, {}, "c\x1b"),
                                   Source(AccountSource::Netbios, AccountOutcome::NotAsked, {}, -1, "why\u0085")});
    EXPECT_EQ(LookupAccountLines(lookup),
              (QStringList{"lookup of PC" + fffd + "X: no answer",
                           "multicast DNS: answered a" + fffd + "b in 1 ms, from c" + fffd,
                           "NetBIOS: not asked: why" + fffd}));
    // ItemAccountLines must keep the item's own text on one line too, along with the lookup and
    // conclusion lines it adds.
    for (const QString &line : ItemAccountLines(QStringLiteral("item\nnot found"), NotFound(lookup, {})))
        EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
}

// The cases set the rules: the DNS line when the system resolver was silent, or was not asked
// after the run found it silent; a LAN line only when every LAN protocol asked was silent and at
// least one was asked. It is "does not answer" when each asked protocol heard answers in the run,
// "no LAN answers" when the run heard none at all, and nothing when the counts are mixed. With
// both, the DNS line comes first, joined by "\n".
TEST(AccountTextTest, Conclusions)
{
    const QString dns = QStringLiteral("the DNS server did not answer");
    const QString noLan =
        QStringLiteral("no LAN answers reached this machine: check its firewall for UDP 5353, 5355 and 137 replies");
    const QString ignores =
        QStringLiteral("the computer does not answer LAN name queries: turned off, or its firewall");
    // Counts in the order NetBIOS, LLMNR, mDNS, then whether the run found the system resolver
    // silent.
    const RunFacts lanHeard{4, 2, 7, false};
    const RunFacts nothingHeard{0, 0, 0, false};

    LookupAccount netbiosOnlyAsked = AllSilent("PC09", AccountOutcome::Refused);
    // Indexes 3 and 4 are LLMNR and mDNS, so only NetBIOS stays asked, and the zero counts of the
    // other two are then ignored.
    netbiosOnlyAsked.sources[3].outcome = AccountOutcome::NotAsked;
    netbiosOnlyAsked.sources[4].outcome = AccountOutcome::NotAsked;
    LookupAccount llmnrRefused = AllSilent("PC09", AccountOutcome::Refused);
    // One refusal among the LAN protocols is enough to drop the LAN line, as its case expects no
    // conclusion.
    llmnrRefused.sources[3] = Source(AccountSource::Llmnr, AccountOutcome::Refused, {}, 2);
    // No LAN protocol was asked for this dotted name, so only the DNS line can apply.
    LookupAccount dottedName = Lookup("pc09.example.org", {}, -1,
                                      {Source(AccountSource::System, AccountOutcome::Silent),
                                       Source(AccountSource::Netbios, AccountOutcome::NotAsked, {}, -1, Dotted)});
    // A system resolver that was not asked counts as silent only when the run's facts say so.
    LookupAccount systemNotAsked = AllSilent("PC09", AccountOutcome::NotAsked);
    ItemAccount found = NotFound(AllSilent("PC09", AccountOutcome::Silent), {});
    // A found item gets no conclusion, whatever its lookup holds.
    found.found = true;
    ItemAccount notVisited = NotFound(AllSilent("PC09", AccountOutcome::Silent), {});
    // Nor does an item the run never reached.
    notVisited.visited = false;

    struct Case {
        const char *name;
        ItemAccount item;
        QString conclusion;
    };
    const std::vector<Case> cases = {
        {"LAN silent for this name, others answered", NotFound(AllSilent("PC09", AccountOutcome::Refused), lanHeard),
         ignores},
        {"no LAN answers at all", NotFound(AllSilent("PC09", AccountOutcome::Refused), nothingHeard), noLan},
        {"DNS silent and no LAN answers", NotFound(AllSilent("PC09", AccountOutcome::Silent), nothingHeard),
         dns + "\n" + noLan},
        {"DNS silent, the computer ignores LAN queries", NotFound(AllSilent("PC09", AccountOutcome::Silent), lanHeard),
         dns + "\n" + ignores},
        {"the run found the system resolver silent and did not ask it again",
         NotFound(systemNotAsked, RunFacts{4, 2, 7, true}), dns + "\n" + ignores},
        {"the run found it silent, but it refused this name",
         NotFound(AllSilent("PC09", AccountOutcome::Refused), RunFacts{4, 2, 7, true}), ignores},
        {"some LAN answers, but not to every protocol asked",
         NotFound(AllSilent("PC09", AccountOutcome::Refused), RunFacts{4, 0, 7, false}),
         {}},
        {"only NetBIOS asked, and it answered others", NotFound(netbiosOnlyAsked, RunFacts{4, 0, 0, false}), ignores},
        {"a LAN protocol refused the name", NotFound(llmnrRefused, lanHeard), {}},
        {"a name with dots: no LAN protocol asked", NotFound(dottedName, nothingHeard), dns},
        {"no lookup made", NotFound({}, nothingHeard), {}},
        {"found", found, {}},
        {"not searched", notVisited, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Conclusion(c.item), c.conclusion);
    }
}

// The second line is the status: "found", "found: matched N rows" when rows is set, "not found",
// or "not searched: the run ended before this item" with nothing after it.
TEST(AccountTextTest, ItemLines)
{
    const LookupAccount answered =
        Lookup("PC01", "10.0.0.5", 12, {Source(AccountSource::Llmnr, AccountOutcome::Answered, "10.0.0.5", 12)});
    ItemAccount quickFound;
    quickFound.visited = true;
    quickFound.found = true;
    quickFound.lookup = answered;
    quickFound.hardware =
        Hardware("00:11:22:33:44:55", HardwareAccount::Kind::Universal, "Maker Ltd", "NetBIOS node status");
    ItemAccount fullFound;
    fullFound.visited = true;
    fullFound.found = true;
    // rows is set only for the full-mode items; quickFound leaves it unset and prints a bare
    // "found".
    fullFound.rows = 3;
    ItemAccount oneRow = fullFound;
    // With one row the status reads "matched 1 row", not "rows".
    oneRow.rows = 1;
    ItemAccount fullNotFound;
    fullNotFound.visited = true;
    ItemAccount notVisited;
    // Given up, but the source lines and both conclusions still follow, the conclusion split at
    // its "\n" into two lines.
    LookupAccount givenUp = AllSilent("PC09", AccountOutcome::Silent);
    givenUp.givenUp = true;

    struct Case {
        const char *name;
        QString item;
        ItemAccount account;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"quick mode, found",
         "PC01",
         quickFound,
         {"PC01", "found", "lookup of PC01: 10.0.0.5 in 12 ms", "LLMNR: answered 10.0.0.5 in 12 ms",
          "hardware address: 00:11:22:33:44:55 (Maker Ltd), from NetBIOS node status"}},
        {"full mode, found in three rows", "PC*", fullFound, {"PC*", "found: matched 3 rows"}},
        {"full mode, found in one row", "PC01", oneRow, {"PC01", "found: matched 1 row"}},
        {"full mode, not found", "NOPE*", fullNotFound, {"NOPE*", "not found"}},
        {"not searched", "PC02", notVisited, {"PC02", "not searched: the run ended before this item"}},
        {"not found, given up at the deadline, with both conclusions",
         "PC09",
         NotFound(givenUp, {}),
         {"PC09", "not found", "lookup of PC09: given up before an answer",
          "system resolver (192.168.1.1): no answer by the deadline", "address book: refused in 0 ms",
          "NetBIOS: no answer by the deadline", "LLMNR: no answer by the deadline",
          "multicast DNS: no answer by the deadline", "the DNS server did not answer",
          "no LAN answers reached this machine: check its firewall for UDP 5353, 5355 and 137 replies"}},
    };
    // Each case's lines must match in full and in order.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ItemAccountLines(c.item, c.account), c.lines);
    }
}
