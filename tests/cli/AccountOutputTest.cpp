// The accounts in the output, compared whole: every key, outcome word and hardware kind of the
// JSON, null for what a run did not give, peers' texts escaped, the conclusions of items not
// found; and runs of the command on the made-up network, as JSON and with --explain.
#include "CommandRig.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/Printers.h"

#include <QRegularExpression>

namespace kestrane {
namespace {

// Builds a SourceAccount with its fields in the order the JSON writes them: source, outcome,
// answer, ms, detail, from. The default ms of -1 comes out as null. So Source(S::Netbios,
// O::Silent) writes an empty answer, "ms": null and an empty detail and from. An explicit 0, as
// for the address book, writes "ms": 0.
SourceAccount Source(AccountSource source, AccountOutcome outcome, const QString &answer = {}, int ms = -1,
                     const QString &detail = {}, const QString &from = {})
{
    return {source, outcome, answer, ms, detail, from};
}

LookupAccount Lookup(const QString &key, const QString &answer, int ms, std::vector<SourceAccount> sources,
                     bool reverse = false, bool givenUp = false)
{
    LookupAccount lookup;
    lookup.reverse = reverse;
    lookup.key = key;
    lookup.answer = answer;
    lookup.givenUp = givenUp;
    lookup.ms = ms;
    lookup.sources = std::move(sources);
    return lookup;
}

// Wraps a lookup as the account of an item that was not found: visited is set, and the hardware is
// left default, so it writes kind "unknown" with empty fields. The expected JSON shows rows as 0.
// No conclusions are set here; the expected ones come from FormatResult, out of the facts and
// sources.
ItemAccount Missed(LookupAccount lookup, RunFacts facts)
{
    ItemAccount account;
    account.visited = true;
    account.lookup = std::move(lookup);
    account.facts = facts;
    return account;
}

// The same detail for the three LAN sources of a dotted name. The expected JSON spells it out in
// full, so a change to this text must be made in both places.
const QString DotsNotAsked = QStringLiteral("a name with dots goes to the system resolver only");

// Builds one CommandResult by hand with every kind of account and compares the JSON text whole. It
// then checks that the other formats ignore the accounts.
TEST(AccountOutputTest, JsonHoldsEveryFieldOfTheAccounts)
{
    using S = AccountSource;
    using O = AccountOutcome;
    // The counts are set directly, and the JSON echoes them as found_count and not_found_count.
    // Here they agree with the three found rows and four not-found items pushed below. fullMode is
    // left unset, so mode is "quick" and the found rows carry only name, address and account.
    CommandResult result;
    result.foundCount = 3;
    result.notFoundCount = 4;

    // With no provider set and fromProvider left unset, this account writes provider and domain as
    // empty and address_origin as "lookup". Compare the full-mode test, where fromProvider gives
    // "provider" and an empty address gives an empty origin.
    RowAccount pc01;
    pc01.address = QStringLiteral("10.0.0.1");
    pc01.lookup = Lookup(QStringLiteral("pc01"), QStringLiteral("10.0.0.1"), 3,
                         {Source(S::System, O::Answered, QStringLiteral("10.0.0.1"), 3, QStringLiteral("192.168.1.1")),
                          Source(S::AddressBook, O::Refused, {}, 0), Source(S::Netbios, O::Silent),
                          Source(S::Llmnr, O::Silent), Source(S::Mdns, O::Silent)});
    // Hardware fields in order: address, kind, maker, source. Kind Universal writes "universal",
    // and the maker's quotes are escaped as \" in the JSON.
    pc01.hardware = {QStringLiteral("00:11:22:AA:BB:CC"), HardwareAccount::Kind::Universal,
                     QStringLiteral("Maker \"One\", Inc."), QStringLiteral("NetBIOS node status")};
    // A found row is provider, domain, name, address, comment, a sixth field left empty here, and
    // the account. Quick-mode JSON writes only the name, address and account of it.
    result.found.push_back({{}, {}, QStringLiteral("PC01"), QStringLiteral("10.0.0.1"), {}, {}, pc01});

    // A name from a peer, with a quote, a backslash and a control character in it.
    const QString peerName = QStringLiteral("NAS\"\\\u0001");
    RowAccount nas;
    nas.address = QStringLiteral("10.0.0.9");
    nas.lookup = Lookup(QStringLiteral("10.0.0.9"), peerName, 12,
                        {Source(S::System, O::Refused, {}, 1, QStringLiteral("hosts file")),
                         Source(S::Netbios, O::Answered, peerName, 12, {}, QStringLiteral("10.0.0.8")),
                         Source(S::Mdns, O::NotAsked, {}, -1, QStringLiteral("turned off"))},
                        true);
    // A locally administered address with no maker writes kind "locally-administered" and "maker":
    // "".
    nas.hardware = {QStringLiteral("02:00:00:00:00:09"),
                    HardwareAccount::Kind::LocallyAdministered,
                    {},
                    QStringLiteral("neighbour table")};
    result.found.push_back({{}, {}, peerName, QStringLiteral("10.0.0.9"), {}, {}, nas});
    // A row the run gave no account.
    result.found.push_back({{}, {}, QStringLiteral("PC02"), QStringLiteral("10.0.0.2"), {}, {}, std::nullopt});

    // The bool after the item picks its kind: false writes "kind": "name", true writes "address".
    // RunFacts holds the netbios, llmnr and mdns answer counts, then system_silent, as the JSON
    // shows. With RunFacts{3, 1, 2, false} and every LAN source silent for ghost, the expected
    // conclusion blames the computer, not the network.
    result.notFound.push_back(
        {QStringLiteral("ghost"), false,
         Missed(Lookup(QStringLiteral("ghost"), {}, -1,
                       {Source(S::System, O::Refused, {}, 2), Source(S::AddressBook, O::Refused, {}, 0),
                        Source(S::Netbios, O::Silent), Source(S::Llmnr, O::Silent), Source(S::Mdns, O::Silent)}),
                RunFacts{3, 1, 2, false})});
    // A dotted name that was given up: the system resolver was silent and the LAN sources were not
    // asked. With system_silent true, the expected conclusion is that the DNS server did not
    // answer.
    result.notFound.push_back({QStringLiteral("files.example.com"), false,
                               Missed(Lookup(QStringLiteral("files.example.com"), {}, -1,
                                             {Source(S::System, O::Silent, {}, -1, QStringLiteral("10.213.250.53")),
                                              Source(S::Netbios, O::NotAsked, {}, -1, DotsNotAsked),
                                              Source(S::Llmnr, O::NotAsked, {}, -1, DotsNotAsked),
                                              Source(S::Mdns, O::NotAsked, {}, -1, DotsNotAsked)},
                                             false, true),
                                      RunFacts{0, 0, 0, true})});
    // A default ItemAccount: visited stays false, lookup writes null and conclusions writes an
    // empty list. Only the all-zero hardware address is filled in.
    ItemAccount address;
    address.hardware = {
        QStringLiteral("00:00:00:00:00:00"), HardwareAccount::Kind::AllZero, {}, QStringLiteral("neighbour table")};
    result.notFound.push_back({QStringLiteral("10.0.0.77"), true, address});
    // An item with no account writes "account": null, as PC02 does among the found rows.
    result.notFound.push_back({QStringLiteral("10.0.0.78"), true, std::nullopt});

    // clang-format off
    const QString expected = QStringLiteral(
        "{\n"
        "  \"mode\": \"quick\",\n"
        "  \"cancelled\": false,\n"
        "  \"found_count\": 3,\n"
        "  \"not_found_count\": 4,\n"
        "  \"found\": [\n"
        "    {\"name\": \"PC01\", \"address\": \"10.0.0.1\", \"account\": {\"provider\": \"\", \"domain\": \"\", \"address\": \"10.0.0.1\", \"address_origin\": \"lookup\", "
        "\"lookup\": {\"reverse\": false, \"key\": \"pc01\", \"answer\": \"10.0.0.1\", \"ms\": 3, \"given_up\": false, \"sources\": ["
        "{\"source\": \"system\", \"outcome\": \"answered\", \"answer\": \"10.0.0.1\", \"ms\": 3, \"detail\": \"192.168.1.1\", \"from\": \"\"}, "
        "{\"source\": \"address-book\", \"outcome\": \"refused\", \"answer\": \"\", \"ms\": 0, \"detail\": \"\", \"from\": \"\"}, "
        "{\"source\": \"netbios\", \"outcome\": \"silent\", \"answer\": \"\", \"ms\": null, \"detail\": \"\", \"from\": \"\"}, "
        "{\"source\": \"llmnr\", \"outcome\": \"silent\", \"answer\": \"\", \"ms\": null, \"detail\": \"\", \"from\": \"\"}, "
        "{\"source\": \"mdns\", \"outcome\": \"silent\", \"answer\": \"\", \"ms\": null, \"detail\": \"\", \"from\": \"\"}]}, "
        "\"hardware\": {\"address\": \"00:11:22:AA:BB:CC\", \"kind\": \"universal\", \"maker\": \"Maker \\\"One\\\", Inc.\", \"source\": \"NetBIOS node status\"}}},\n"
        "    {\"name\": \"NAS\\\"\\\\\\u0001\", \"address\": \"10.0.0.9\", \"account\": {\"provider\": \"\", \"domain\": \"\", \"address\": \"10.0.0.9\", \"address_origin\": \"lookup\", "
        "\"lookup\": {\"reverse\": true, \"key\": \"10.0.0.9\", \"answer\": \"NAS\\\"\\\\\\u0001\", \"ms\": 12, \"given_up\": false, \"sources\": ["
        "{\"source\": \"system\", \"outcome\": \"refused\", \"answer\": \"\", \"ms\": 1, \"detail\": \"hosts file\", \"from\": \"\"}, "
        "{\"source\": \"netbios\", \"outcome\": \"answered\", \"answer\": \"NAS\\\"\\\\\\u0001\", \"ms\": 12, \"detail\": \"\", \"from\": \"10.0.0.8\"}, "
        "{\"source\": \"mdns\", \"outcome\": \"not-asked\", \"answer\": \"\", \"ms\": null, \"detail\": \"turned off\", \"from\": \"\"}]}, "
        "\"hardware\": {\"address\": \"02:00:00:00:00:09\", \"kind\": \"locally-administered\", \"maker\": \"\", \"source\": \"neighbour table\"}}},\n"
        "    {\"name\": \"PC02\", \"address\": \"10.0.0.2\", \"account\": null}\n"
        "  ],\n"
        "  \"not_found\": [\n"
        "    {\"item\": \"ghost\", \"kind\": \"name\", \"account\": {\"visited\": true, \"rows\": 0, "
        "\"lookup\": {\"reverse\": false, \"key\": \"ghost\", \"answer\": \"\", \"ms\": null, \"given_up\": false, \"sources\": ["
        "{\"source\": \"system\", \"outcome\": \"refused\", \"answer\": \"\", \"ms\": 2, \"detail\": \"\", \"from\": \"\"}, "
        "{\"source\": \"address-book\", \"outcome\": \"refused\", \"answer\": \"\", \"ms\": 0, \"detail\": \"\", \"from\": \"\"}, "
        "{\"source\": \"netbios\", \"outcome\": \"silent\", \"answer\": \"\", \"ms\": null, \"detail\": \"\", \"from\": \"\"}, "
        "{\"source\": \"llmnr\", \"outcome\": \"silent\", \"answer\": \"\", \"ms\": null, \"detail\": \"\", \"from\": \"\"}, "
        "{\"source\": \"mdns\", \"outcome\": \"silent\", \"answer\": \"\", \"ms\": null, \"detail\": \"\", \"from\": \"\"}]}, "
        "\"hardware\": {\"address\": \"\", \"kind\": \"unknown\", \"maker\": \"\", \"source\": \"\"}, "
        "\"facts\": {\"netbios_answers\": 3, \"llmnr_answers\": 1, \"mdns_answers\": 2, \"system_silent\": false}, "
        "\"conclusions\": [\"the computer does not answer LAN name queries: turned off, or its firewall\"]}},\n"
        "    {\"item\": \"files.example.com\", \"kind\": \"name\", \"account\": {\"visited\": true, \"rows\": 0, "
        "\"lookup\": {\"reverse\": false, \"key\": \"files.example.com\", \"answer\": \"\", \"ms\": null, \"given_up\": true, \"sources\": ["
        "{\"source\": \"system\", \"outcome\": \"silent\", \"answer\": \"\", \"ms\": null, \"detail\": \"10.213.250.53\", \"from\": \"\"}, "
        "{\"source\": \"netbios\", \"outcome\": \"not-asked\", \"answer\": \"\", \"ms\": null, \"detail\": \"a name with dots goes to the system resolver only\", \"from\": \"\"}, "
        "{\"source\": \"llmnr\", \"outcome\": \"not-asked\", \"answer\": \"\", \"ms\": null, \"detail\": \"a name with dots goes to the system resolver only\", \"from\": \"\"}, "
        "{\"source\": \"mdns\", \"outcome\": \"not-asked\", \"answer\": \"\", \"ms\": null, \"detail\": \"a name with dots goes to the system resolver only\", \"from\": \"\"}]}, "
        "\"hardware\": {\"address\": \"\", \"kind\": \"unknown\", \"maker\": \"\", \"source\": \"\"}, "
        "\"facts\": {\"netbios_answers\": 0, \"llmnr_answers\": 0, \"mdns_answers\": 0, \"system_silent\": true}, "
        "\"conclusions\": [\"the DNS server did not answer\"]}},\n"
        "    {\"item\": \"10.0.0.77\", \"kind\": \"address\", \"account\": {\"visited\": false, \"rows\": 0, \"lookup\": null, "
        "\"hardware\": {\"address\": \"00:00:00:00:00:00\", \"kind\": \"all-zero\", \"maker\": \"\", \"source\": \"neighbour table\"}, "
        "\"facts\": {\"netbios_answers\": 0, \"llmnr_answers\": 0, \"mdns_answers\": 0, \"system_silent\": false}, "
        "\"conclusions\": []}},\n"
        "    {\"item\": \"10.0.0.78\", \"kind\": \"address\", \"account\": null}\n"
        "  ]\n"
        "}\n");
    // clang-format on
    EXPECT_EQ(QString::fromUtf8(FormatResult(result, OutputFormat::Json)), expected);
    // The accounts change nothing in the other formats.
    CommandResult plain = result;
    // A copy with every account dropped; if a format other than JSON wrote any part of an account,
    // the two results would differ below.
    for (FoundRow &row : plain.found)
        row.account.reset();
    for (NotFoundItem &item : plain.notFound)
        item.account.reset();
    for (const OutputFormat format : {OutputFormat::Tsv, OutputFormat::Csv, OutputFormat::Table}) {
        // The format is traced as its number, so a failure says which of the three formats
        // differed.
        SCOPED_TRACE(static_cast<int>(format));
        EXPECT_EQ(FormatResult(result, format), FormatResult(plain, format));
    }
}

// In full mode each JSON row also carries provider, domain and comment, and the account says where
// its address came from.
TEST(AccountOutputTest, AFullSearchRowSaysWhereItsAddressCameFrom)
{
    CommandResult result;
    result.fullMode = true;
    result.foundCount = 2;
    // With fromProvider set and no lookup, address_origin is "provider" and lookup is null.
    RowAccount seen;
    seen.provider = QStringLiteral("Multicast DNS");
    seen.domain = QStringLiteral("local");
    seen.address = QStringLiteral("10.0.0.9");
    seen.fromProvider = true;
    result.found.push_back({QStringLiteral("Multicast DNS"),
                            QStringLiteral("local"),
                            QStringLiteral("nas"),
                            QStringLiteral("10.0.0.9"),
                            QStringLiteral("Office NAS"),
                            {},
                            seen});
    // No address at all: address and address_origin both write "", and a given-up lookup with no
    // sources writes "sources": [].
    RowAccount unresolved;
    unresolved.provider = QStringLiteral("Windows Network (SMB)");
    unresolved.domain = QStringLiteral("OFFICE");
    unresolved.lookup = Lookup(QStringLiteral("PC09"), {}, -1, {}, false, true);
    result.found.push_back({QStringLiteral("Windows Network (SMB)"),
                            QStringLiteral("OFFICE"),
                            QStringLiteral("PC09"),
                            {},
                            {},
                            {},
                            unresolved});
    // clang-format off
    const QString expected = QStringLiteral(
        "{\n"
        "  \"mode\": \"full\",\n"
        "  \"cancelled\": false,\n"
        "  \"found_count\": 2,\n"
        "  \"not_found_count\": 0,\n"
        "  \"found\": [\n"
        "    {\"provider\": \"Multicast DNS\", \"domain\": \"local\", \"name\": \"nas\", \"address\": \"10.0.0.9\", \"comment\": \"Office NAS\", "
        "\"account\": {\"provider\": \"Multicast DNS\", \"domain\": \"local\", \"address\": \"10.0.0.9\", \"address_origin\": \"provider\", \"lookup\": null, "
        "\"hardware\": {\"address\": \"\", \"kind\": \"unknown\", \"maker\": \"\", \"source\": \"\"}}},\n"
        "    {\"provider\": \"Windows Network (SMB)\", \"domain\": \"OFFICE\", \"name\": \"PC09\", \"address\": \"\", \"comment\": \"\", "
        "\"account\": {\"provider\": \"Windows Network (SMB)\", \"domain\": \"OFFICE\", \"address\": \"\", \"address_origin\": \"\", "
        "\"lookup\": {\"reverse\": false, \"key\": \"PC09\", \"answer\": \"\", \"ms\": null, \"given_up\": true, \"sources\": []}, "
        "\"hardware\": {\"address\": \"\", \"kind\": \"unknown\", \"maker\": \"\", \"source\": \"\"}}}\n"
        "  ],\n"
        "  \"not_found\": []\n"
        "}\n");
    // clang-format on
    EXPECT_EQ(QString::fromUtf8(FormatResult(result, OutputFormat::Json)), expected);
}

// With explain set, each table line is followed by its account, indented four spaces, one source
// per line. A row with no account, as PC02, gets no lines under it. Column widths here are the
// longest entry plus two: STATUS is padded to 11, not-found's 9 plus two, and NAME to 7, ghost's 5
// plus two.
TEST(AccountOutputTest, ExplainWritesEachAccountUnderItsLine)
{
    using S = AccountSource;
    using O = AccountOutcome;
    CommandResult result;
    result.foundCount = 2;
    result.notFoundCount = 2;
    RowAccount pc01;
    pc01.address = QStringLiteral("10.0.0.1");
    pc01.lookup =
        Lookup(QStringLiteral("pc01"), QStringLiteral("10.0.0.1"), 14,
               {Source(S::System, O::Refused, {}, 2), Source(S::Netbios, O::Answered, QStringLiteral("10.0.0.1"), 14)});
    pc01.hardware = {QStringLiteral("00:11:22:AA:BB:CC"), HardwareAccount::Kind::Universal, QStringLiteral("Maker"),
                     QStringLiteral("NetBIOS node status")};
    // The sixth field appears neither in the table nor under explain; the expected lines show only
    // the name and address.
    result.found.push_back(
        {{}, {}, QStringLiteral("PC01"), QStringLiteral("10.0.0.1"), {}, QStringLiteral("PC01;10.0.0.1"), pc01});
    result.found.push_back({{},
                            {},
                            QStringLiteral("PC02"),
                            QStringLiteral("10.0.0.2"),
                            {},
                            QStringLiteral("PC02;10.0.0.2"),
                            std::nullopt});
    // A peer's answer with a tab in it: the line stays one line.
    result.notFound.push_back(
        {QStringLiteral("ghost"), false,
         Missed(Lookup(QStringLiteral("ghost"), {}, -1,
                       {Source(S::System, O::Refused, {}, 1),
                        Source(S::Netbios, O::Refused, {}, 5, {}, QStringLiteral("10.0.0.5\tPC05")),
                        Source(S::Llmnr, O::Silent), Source(S::Mdns, O::Silent)}),
                RunFacts{0, 0, 0, false})});
    // lab's facts hold no LAN answers at all and the system was silent, so the expected lines give
    // two conclusions. Ghost above gets none; its facts are also zero, but its system resolver
    // refused. Silent prints "no answer by the deadline", and a source with ms -1 prints no time.
    // The tab in ghost's NetBIOS from is printed as U+FFFD.
    result.notFound.push_back(
        {QStringLiteral("lab"), false,
         Missed(Lookup(QStringLiteral("lab"), {}, -1,
                       {Source(S::System, O::Silent), Source(S::Netbios, O::Silent), Source(S::Llmnr, O::Silent),
                        Source(S::Mdns, O::NotAsked, {}, -1, QStringLiteral("turned off"))},
                       false, true),
                RunFacts{0, 0, 0, true})});
    // clang-format off
    const QString expected = QStringLiteral(
        "STATUS     NAME   ADDRESS\n"
        "found      PC01   10.0.0.1\n"
        "    address: 10.0.0.1, from a lookup\n"
        "    lookup of pc01: 10.0.0.1 in 14 ms\n"
        "    system resolver: refused in 2 ms\n"
        "    NetBIOS: answered 10.0.0.1 in 14 ms\n"
        "    hardware address: 00:11:22:AA:BB:CC (Maker), from NetBIOS node status\n"
        "found      PC02   10.0.0.2\n"
        "not-found  ghost\n"
        "    not found\n"
        "    lookup of ghost: no answer\n"
        "    system resolver: refused in 1 ms\n"
        "    NetBIOS: refused in 5 ms, from 10.0.0.5\uFFFDPC05\n"
        "    LLMNR: no answer by the deadline\n"
        "    multicast DNS: no answer by the deadline\n"
        "not-found  lab\n"
        "    not found\n"
        "    lookup of lab: given up before an answer\n"
        "    system resolver: no answer by the deadline\n"
        "    NetBIOS: no answer by the deadline\n"
        "    LLMNR: no answer by the deadline\n"
        "    multicast DNS: not asked: turned off\n"
        "    the DNS server did not answer\n"
        "    no LAN answers reached this machine: check its firewall for UDP 5353, 5355 and 137 replies\n");
    // clang-format on
    EXPECT_EQ(QString::fromUtf8(FormatResult(result, OutputFormat::Table, true)), expected);
    // Without --explain, the table alone.
    EXPECT_EQ(QString::fromUtf8(FormatResult(result, OutputFormat::Table)),
              QStringLiteral("STATUS     NAME   ADDRESS\n"
                             "found      PC01   10.0.0.1\n"
                             "found      PC02   10.0.0.2\n"
                             "not-found  ghost\n"
                             "not-found  lab\n"));
}

// The lookup times of a run as "N": the scripted ones are fixed, but a lookup's own time is
// the clock's.
QString WithoutTimes(QString text)
{
    // Both patterns need digits, so a null ms stays null. Being static, they are compiled once
    // across calls. Example: "\"ms\": 12" becomes "\"ms\": N", and " in 14 ms" becomes " in N ms".
    static const QRegularExpression jsonMs(QStringLiteral("(\"ms\": )\\d+"));
    static const QRegularExpression lineMs(QStringLiteral("( in )\\d+( ms)"));
    text.replace(jsonMs, QStringLiteral("\\1N"));
    text.replace(lineMs, QStringLiteral("\\1N\\2"));
    return text;
}

// One run of the command: a trace name, its arguments, and the output expected after WithoutTimes.
struct RunCase {
    const char *name;
    QStringList arguments;
    QString expected;
};

// Runs the command on a made-up network and a scripted resolver, and compares its whole output,
// with times blanked. In the quick run the expected found rows put NAS before PC01, though the
// arguments name PC01 first. In the full JSON run PC0* matches both PC01 and PC02, and ghost is
// visited with a null lookup and no conclusions.
TEST(AccountOutputTest, RunsOnTheMadeUpNetworkWriteTheirAccounts)
{
    const testing::LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Providers sit at the left, domains are indented under them, and hosts appear as \\name with
    // an optional | comment and [at=address]. PC02 and nas come with an address, so in full mode
    // their accounts say it was seen by the provider and hold no lookup. PC01 has none and is
    // looked up.
    const QString network = QStringLiteral("Windows Network (SMB)\n"
                                           "  OFFICE\n"
                                           "    \\\\PC01 | desk\n"
                                           "    \\\\PC02 [at=10.0.0.2]\n"
                                           "Multicast DNS\n"
                                           "  local\n"
                                           "    \\\\nas | Office NAS [at=10.0.0.9]\n");
    const QString resolver = QStringLiteral(
        "PC01=10.0.0.1\n"
        "PC01 ? system (192.168.1.1) answered 4 ms, book refused, netbios silent, llmnr silent, mdns silent\n"
        "nas=10.0.0.9\n"
        "nas ? system refused 2 ms, book refused, netbios answered 12 ms from 10.0.0.8, llmnr silent, mdns silent\n"
        "ghost ? system refused 1 ms, book refused, netbios silent, llmnr silent, mdns silent\n"
        "files.example.com ? system (192.168.1.1) silent, book refused, netbios not asked: a name with dots goes to "
        "the system resolver only\n"
        "facts: netbios 1, llmnr 1, mdns 2\n");
    // clang-format off
    const std::vector<RunCase> cases = {
        {"quick, explained", {"--explain", "PC01", "nas", "ghost", "files.example.com", "10.0.0.77"},
         "STATUS     NAME               ADDRESS\n"
         "found      NAS                10.0.0.9\n"
         "    address: 10.0.0.9, from a lookup\n"
         "    lookup of nas: 10.0.0.9 in N ms\n"
         "    system resolver: refused in N ms\n"
         "    address book: refused\n"
         "    NetBIOS: answered 10.0.0.9 in N ms, from 10.0.0.8\n"
         "    LLMNR: no answer by the deadline\n"
         "    multicast DNS: no answer by the deadline\n"
         "found      PC01               10.0.0.1\n"
         "    address: 10.0.0.1, from a lookup\n"
         "    lookup of PC01: 10.0.0.1 in N ms\n"
         "    system resolver (192.168.1.1): answered 10.0.0.1 in N ms\n"
         "    address book: refused\n"
         "    NetBIOS: no answer by the deadline\n"
         "    LLMNR: no answer by the deadline\n"
         "    multicast DNS: no answer by the deadline\n"
         "not-found  ghost\n"
         "    not found\n"
         "    lookup of ghost: no answer\n"
         "    system resolver: refused in N ms\n"
         "    address book: refused\n"
         "    NetBIOS: no answer by the deadline\n"
         "    LLMNR: no answer by the deadline\n"
         "    multicast DNS: no answer by the deadline\n"
         "    the computer does not answer LAN name queries: turned off, or its firewall\n"
         "not-found  files.example.com\n"
         "    not found\n"
         "    lookup of files.example.com: no answer\n"
         "    system resolver (192.168.1.1): no answer by the deadline\n"
         "    address book: refused\n"
         "    NetBIOS: not asked: a name with dots goes to the system resolver only\n"
         "    the DNS server did not answer\n"
         "not-found                     10.0.0.77\n"
         "    not found\n"
         "    lookup of 10.0.0.77: no answer\n"
         "    system resolver: refused in N ms\n"},
        {"full, json", {"--full", "--format", "json", "PC0*", "nas", "ghost", "10.0.0.77"},
         "{\n"
         "  \"mode\": \"full\",\n"
         "  \"cancelled\": false,\n"
         "  \"found_count\": 3,\n"
         "  \"not_found_count\": 2,\n"
         "  \"found\": [\n"
         "    {\"provider\": \"Multicast DNS\", \"domain\": \"local\", \"name\": \"nas\", \"address\": \"10.0.0.9\", \"comment\": \"Office NAS\", "
         "\"account\": {\"provider\": \"Multicast DNS\", \"domain\": \"local\", \"address\": \"10.0.0.9\", \"address_origin\": \"provider\", "
         "\"lookup\": null, "
         "\"hardware\": {\"address\": \"\", \"kind\": \"unknown\", \"maker\": \"\", \"source\": \"\"}}},\n"
         "    {\"provider\": \"Windows Network (SMB)\", \"domain\": \"OFFICE\", \"name\": \"PC01\", \"address\": \"10.0.0.1\", \"comment\": \"desk\", "
         "\"account\": {\"provider\": \"Windows Network (SMB)\", \"domain\": \"OFFICE\", \"address\": \"10.0.0.1\", \"address_origin\": \"lookup\", "
         "\"lookup\": {\"reverse\": false, \"key\": \"PC01\", \"answer\": \"10.0.0.1\", \"ms\": N, \"given_up\": false, "
         "\"sources\": [{\"source\": \"system\", \"outcome\": \"answered\", \"answer\": \"10.0.0.1\", \"ms\": N, \"detail\": \"192.168.1.1\", \"from\": \"\"}, "
         "{\"source\": \"address-book\", \"outcome\": \"refused\", \"answer\": \"\", \"ms\": null, \"detail\": \"\", \"from\": \"\"}, "
         "{\"source\": \"netbios\", \"outcome\": \"silent\", \"answer\": \"\", \"ms\": null, \"detail\": \"\", \"from\": \"\"}, "
         "{\"source\": \"llmnr\", \"outcome\": \"silent\", \"answer\": \"\", \"ms\": null, \"detail\": \"\", \"from\": \"\"}, "
         "{\"source\": \"mdns\", \"outcome\": \"silent\", \"answer\": \"\", \"ms\": null, \"detail\": \"\", \"from\": \"\"}]}, "
         "\"hardware\": {\"address\": \"\", \"kind\": \"unknown\", \"maker\": \"\", \"source\": \"\"}}},\n"
         "    {\"provider\": \"Windows Network (SMB)\", \"domain\": \"OFFICE\", \"name\": \"PC02\", \"address\": \"10.0.0.2\", \"comment\": \"\", "
         "\"account\": {\"provider\": \"Windows Network (SMB)\", \"domain\": \"OFFICE\", \"address\": \"10.0.0.2\", \"address_origin\": \"provider\", "
         "\"lookup\": null, "
         "\"hardware\": {\"address\": \"\", \"kind\": \"unknown\", \"maker\": \"\", \"source\": \"\"}}}\n"
         "  ],\n"
         "  \"not_found\": [\n"
         "    {\"item\": \"ghost\", \"kind\": \"name\", "
         "\"account\": {\"visited\": true, \"rows\": 0, "
         "\"lookup\": null, "
         "\"hardware\": {\"address\": \"\", \"kind\": \"unknown\", \"maker\": \"\", \"source\": \"\"}, "
         "\"facts\": {\"netbios_answers\": 1, \"llmnr_answers\": 1, \"mdns_answers\": 2, \"system_silent\": false}, "
         "\"conclusions\": []}},\n"
         "    {\"item\": \"10.0.0.77\", \"kind\": \"address\", "
         "\"account\": {\"visited\": true, \"rows\": 0, "
         "\"lookup\": {\"reverse\": true, \"key\": \"10.0.0.77\", \"answer\": \"\", \"ms\": null, \"given_up\": false, "
         "\"sources\": [{\"source\": \"system\", \"outcome\": \"refused\", \"answer\": \"\", \"ms\": N, \"detail\": \"\", \"from\": \"\"}]}, "
         "\"hardware\": {\"address\": \"\", \"kind\": \"unknown\", \"maker\": \"\", \"source\": \"\"}, "
         "\"facts\": {\"netbios_answers\": 1, \"llmnr_answers\": 1, \"mdns_answers\": 2, \"system_silent\": false}, "
         "\"conclusions\": []}}\n"
         "  ]\n"
         "}\n"},
        {"full, explained", {"--full", "--explain", "PC0*", "ghost"},
         "STATUS     PROVIDER               DOMAIN  NAME   ADDRESS   COMMENT\n"
         "found      Windows Network (SMB)  OFFICE  PC01   10.0.0.1  desk\n"
         "    provider: Windows Network (SMB)\n"
         "    domain: OFFICE\n"
         "    address: 10.0.0.1, from a lookup\n"
         "    lookup of PC01: 10.0.0.1 in N ms\n"
         "    system resolver (192.168.1.1): answered 10.0.0.1 in N ms\n"
         "    address book: refused\n"
         "    NetBIOS: no answer by the deadline\n"
         "    LLMNR: no answer by the deadline\n"
         "    multicast DNS: no answer by the deadline\n"
         "found      Windows Network (SMB)  OFFICE  PC02   10.0.0.2\n"
         "    provider: Windows Network (SMB)\n"
         "    domain: OFFICE\n"
         "    address: 10.0.0.2, seen by the provider\n"
         "not-found                                 ghost\n"
         "    not found\n"},
    };
    // clang-format on
    for (const RunCase &c : cases) {
        // Names the case in any failure message below.
        SCOPED_TRACE(c.name);
        // Every case runs on the same network text and resolver script.
        const testing::CommandOutcome outcome = testing::RunCommand(c.arguments, network, resolver);
        // ASSERT returns from the whole test, so an error in one case skips the cases after it.
        ASSERT_EQ(outcome.errors, QStringList());
        // Only the output is passed through WithoutTimes; the expected strings already hold N
        // where a time was.
        EXPECT_EQ(WithoutTimes(QString::fromUtf8(outcome.output)), c.expected);
    }
}

} // namespace
} // namespace kestrane
