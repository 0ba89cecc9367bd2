// The command line: options, items and what the command refuses, as a table; the list that the
// items make.
#include "CommandRig.h"
#include "tests/support/Printers.h"

#include "searchlist/AddItems.h"

namespace kestrane {
namespace {

// What the command line asked for, in one line; "error: ..." for a refused one.
QString Described(const ParsedCommandLine &parsed)
{
    // A usage error is checked first, so a refused line reads only as its error even when help or
    // version was also set.
    if (!parsed.usageError.isEmpty())
        return QStringLiteral("error: ") + parsed.usageError;
    const CommandOptions &o = parsed.options;
    // Help is tested before version, so a line holding both reads as "help".
    if (o.help)
        return QStringLiteral("help");
    if (o.version)
        return QStringLiteral("version");
    // The format is turned into its name by indexing this array with the enum's integer value, so
    // these names must stay in the enum's declaration order; for example, csv must map to index 2
    // for "format[csv]" to appear.
    static const char *const formats[] = {"table", "tsv", "csv", "json"};
    // A worked case: {"--full", "--filter", "DOM1, DOM2", "*"} gives "full filter[DOM1, DOM2]
    // format[default] items[*]". Quiet and explain carry their own leading space, so when they are
    // absent no double blank is left, and items are joined with '|'.
    return QStringLiteral("%1 filter[%2] format[%3]%4%5 items[%6]")
        .arg(o.fullMode ? QStringLiteral("full") : QStringLiteral("quick"), o.domainFilterText,
             o.format ? QLatin1String(formats[static_cast<int>(*o.format)]) : QLatin1String("default"),
             o.quiet ? QStringLiteral(" quiet") : QString(), o.explain ? QStringLiteral(" explain") : QString(),
             o.items.join(QLatin1Char('|')));
}

// One table row. The name only labels failures, and expected is the text that Described must
// return for the parsed arguments.
struct OptionCase {
    const char *name;
    QStringList arguments;
    QString expected;
};

// The table shows that arguments are read left to right. An unknown option before --help is
// refused, one after it does not stop help, a later --format replaces an earlier one, and "--"
// turns every following argument into an item.
TEST(CommandLineTest, ReadsOptionsAndItemsOrRefusesThem)
{
    // clang-format off
    const std::vector<OptionCase> cases = {
        {"items alone", {"pc01", "10.0.0.1"}, "quick filter[] format[default] items[pc01|10.0.0.1]"},
        {"full with a filter", {"--full", "--filter", "DOM1, DOM2", "*"}, "full filter[DOM1, DOM2] format[default] items[*]"},
        {"values after =", {"--filter=A,B", "--format=csv", "x"}, "quick filter[A,B] format[csv] items[x]"},
        {"the last format counts", {"--format", "json", "--format", "table", "x"}, "quick filter[] format[table] items[x]"},
        {"tsv", {"--format", "tsv", "x"}, "quick filter[] format[tsv] items[x]"},
        {"quiet", {"-q", "x", "--quiet"}, "quick filter[] format[default] quiet items[x]"},
        {"standard input", {"-", "x"}, "quick filter[] format[default] items[-|x]"},
        {"options end at --", {"--", "--full", "-q"}, "quick filter[] format[default] items[--full|-q]"},
        {"explain", {"--explain", "x"}, "quick filter[] format[default] explain items[x]"},
        {"explain as json", {"x", "--format=json", "--explain"}, "quick filter[] format[json] explain items[x]"},
        {"explain as a table", {"--explain", "--format", "table", "x"}, "quick filter[] format[table] explain items[x]"},
        {"explain as tsv", {"--explain", "--format", "tsv", "x"}, "error: --explain needs the table or json format"},
        {"explain as csv, the format first", {"--format=csv", "--explain", "x"}, "error: --explain needs the table or json format"},
        {"help", {"--help", "--bogus"}, "help"},
        {"short help", {"x", "-h"}, "help"},
        {"version", {"-V"}, "version"},
        {"an unknown option before help", {"--bogus", "--help"}, "error: unknown option '--bogus'"},
        {"unknown option", {"--fast", "x"}, "error: unknown option '--fast'"},
        {"unknown short option", {"-x", "x"}, "error: unknown option '-x'"},
        {"unknown format", {"--format", "xml", "x"}, "error: unknown format 'xml' (table, tsv, csv or json)"},
        {"value missing", {"x", "--filter"}, "error: option '--filter' needs a value"},
        {"no item", {"--full"}, "error: no item to search"},
        {"nothing at all", {}, "error: no item to search"},
    };
    // clang-format on
    for (const OptionCase &c : cases) {
        // Tags any failure below with the case's name, because all cases share this one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Described(ParseCommandLine(c.arguments)), c.expected);
    }
}

// When errors is empty, the case expects the list to hold exactly texts with the matching kinds;
// otherwise the list must stay empty.
struct ItemCase {
    const char *name;
    QStringList items;
    QString input;
    QStringList errors; // empty: the list below
    QStringList texts;
    std::vector<int32_t> kinds;
};

// Each case builds a fresh list from the items. "-" stands for the input text, which is read only
// once even when "-" appears twice and stops at a NUL. Duplicates are dropped without regard to
// case, and each error text is the window's own.
TEST(CommandLineTest, ItemsFillTheListAsTheWindowDoesOrAreRefusedWithTheWindowsTexts)
{
    // Short aliases keep the kinds column of the table narrow.
    const int32_t N = KindHostName;
    const int32_t A = KindIPAddress;
    // clang-format off
    const std::vector<ItemCase> cases = {
        {"names split at commas, trimmed", {"pc01, *SRV*,lab"}, {}, {}, {"pc01", "*SRV*", "lab"}, {N, N, N}},
        {"an address", {"10.0.0.5"}, {}, {}, {"10.0.0.5"}, {A}},
        {"a range", {"10.0.0.254-10.0.1.1"}, {}, {}, {"10.0.0.254", "10.0.0.255", "10.0.1.0", "10.0.1.1"}, {A, A, A, A}},
        {"a range with blanks", {"10.0.0.1 - 10.0.0.2"}, {}, {}, {"10.0.0.1", "10.0.0.2"}, {A, A}},
        {"a range of one", {"10.0.0.3-10.0.0.3"}, {}, {}, {"10.0.0.3"}, {A}},
        {"duplicates in any case once", {"PC01", "pc01,Pc01", "10.0.0.1", "10.0.0.1-10.0.0.2"}, {}, {},
         {"PC01", "10.0.0.1", "10.0.0.2"}, {N, A, A}},
        {"the empty name", {""}, {}, {}, {""}, {N}},
        {"standard input as pasted lines", {"-", "last"}, "pc01\r\nlab, two\r10.0.0.7\n\n  \n10.0.0.8-10.0.0.9\npc01\n", {},
         {"pc01", "lab, two", "10.0.0.7", "10.0.0.8", "10.0.0.9", "last"}, {N, N, A, A, A, N}},
        {"standard input read once", {"-", "-"}, "a\nb", {}, {"a", "b"}, {N, N}},
        {"input ends at NUL", {"-"}, QStringLiteral("a\nb") + QChar(0) + QStringLiteral("\nc"), {}, {"a", "b"}, {N, N}},
        {"bad octet", {"pc01", "10.0.0.256"}, {}, {"10.0.0.256: Triplets must be of range 0..255  IPAddressString[10.0.0.256]"}, {}, {}},
        {"leading zero", {"10.0.0.07"}, {}, {"10.0.0.07: Leading zero not allowed. IPAddressString[10.0.0.07]"}, {}, {}},
        {"dots", {"10.0.0"}, {}, {"10.0.0: Must include exactly 3 dots! [10.0.0] (UIPAddrUtils, line 85)"}, {}, {}},
        {"bad range end", {"10.0.0.1-10.0.0.300"}, {}, {"10.0.0.1-10.0.0.300: Triplets must be of range 0..255  IPAddressString[10.0.0.300]"}, {}, {}},
        {"range backwards", {"10.0.0.9-10.0.0.1"}, {}, {"10.0.0.9-10.0.0.1: start ip can not be greater than end ip!"}, {}, {}},
        {"too many items", {"10.0.0.0-10.0.4.0"}, {}, {"10.0.0.0-10.0.4.0: item count in the list exceeds 1000, quiting!"}, {}, {}},
        {"every error, from input too", {"10.0.0.1-10.0.0.0", "-"}, "ok\n1.2.3.4.5\n", {
            "10.0.0.1-10.0.0.0: start ip can not be greater than end ip!",
            "1.2.3.4.5: Must include exactly 3 dots! [1.2.3.4.5] (UIPAddrUtils, line 85)"}, {}, {}},
        {"empty input", {"-"}, "\n \r\n", {"no item to search"}, {}, {}},
    };
    // clang-format on
    for (const ItemCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new list per case, so no item from an earlier case can count as a duplicate.
        SearchList list;
        // The lambda hands over the case's input as the text read for "-".
        const QStringList errors = BuildItems(
            c.items, [&c] { return c.input; }, list);
        EXPECT_EQ(errors, c.errors);
        QStringList texts;
        std::vector<int32_t> kinds;
        for (int i = 0; i < list.ItemCount(); ++i) {
            texts << list.ItemText(i);
            kinds.push_back(list.KindTag(i));
            // Every item the command line adds must start checked.
            EXPECT_TRUE(list.Checked(i));
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST(CommandLineTest, TheRangeLimitIsTheWindows)
{
    // As many addresses as the window's range box takes at most, and one more.
    SearchList list;
    // No item here is "-", so no input reader is given.
    EXPECT_TRUE(BuildItems({"10.0.0.0-10.0.3.232"}, {}, list).isEmpty());
    EXPECT_EQ(list.ItemCount(), RangeLimit + 1);
    SearchList longer;
    // The over-long range gives exactly one error and adds nothing at all, not even a partial
    // range.
    EXPECT_EQ(BuildItems({"10.0.0.0-10.0.3.233"}, {}, longer).size(), 1);
    EXPECT_EQ(longer.ItemCount(), 0);
}

} // namespace
} // namespace kestrane
