/*
 * Turns the arguments of kestrane-search into options, and its items into entries of a search
 * list. ParseCommandLine walks the arguments once, left to right, and returns what it has gathered
 * as soon as help, version or a usage error settles the outcome. BuildItems passes each argument,
 * or each line of standard input for "-", through ParseItem. ParseItem tries a range, then a
 * single address, then host names, and collects entries and error texts. The list is filled only
 * after every item has parsed.
 */
#include "CommandLine.h"

#include "rules/KestraneError.h"
#include "rules/TextRules.h"
#include "rules/UIPAddrUtils.h"
#include "searchlist/AddItems.h"

#include <QRegularExpression>

namespace kestrane {

namespace {

// Exact, case-sensitive match: "JSON" or "Table" is no format and leads to a usage error.
std::optional<OutputFormat> FormatNamed(const QString &name)
{
    if (name == QLatin1String("table"))
        return OutputFormat::Table;
    if (name == QLatin1String("tsv"))
        return OutputFormat::Tsv;
    if (name == QLatin1String("csv"))
        return OutputFormat::Csv;
    if (name == QLatin1String("json"))
        return OutputFormat::Json;
    return std::nullopt;
}

// What the range box tells the user, kept instead of shown.
class CollectedFeedback : public AddFeedback {
public:
    // Keeps every error text the range check reports, in order, so ParseItem can join them into
    // the item's message; beeps and the busy cursor are dropped.
    void WarningBeep() override {}
    void ErrorBox(const QString &text) override { errors.append(text); }
    void SetBusyCursor(bool) override {}

    QStringList errors;
};

const QRegularExpression &AddressShape()
{
    static const QRegularExpression shape(QStringLiteral("^[0-9.]+$"));
    return shape;
}

const QRegularExpression &RangeShape()
{
    static const QRegularExpression shape(QStringLiteral("^([0-9.]+)[\\x01-\\x20]*-[\\x01-\\x20]*([0-9.]+)$"));
    return shape;
}

// One item's entries appended to `out`; the error text when it is refused.
QString ParseItem(const QString &item, bool splitNames, ParsedList &out)
{
    // Trimmed first, so surrounding spaces neither keep the anchored patterns from matching nor
    // end up in a host name.
    const QString text = TrimControl(item);
    try {
        if (const QRegularExpressionMatch range = RangeShape().match(text); range.hasMatch()) {
            CollectedFeedback feedback;
            ParsedList addresses;
            // Each end as the address field checks its content, then the range as the range box does.
            ValidateIPAddress(range.captured(1));
            ValidateIPAddress(range.captured(2));
            // The texts ParseIPInput reports through the feedback become the item's message.
            if (!ParseIPInput(true, range.captured(1), range.captured(2), addresses, feedback)
                || !feedback.errors.isEmpty())
                return feedback.errors.join(QLatin1Char(' '));
            // Addresses go to a local list first, so a refused range adds none of them to `out`.
            out.insert(out.end(), addresses.begin(), addresses.end());
            return {};
        }
        if (AddressShape().match(text).hasMatch()) {
            ValidateIPAddress(text);
            out.push_back({text, KindIPAddress});
            return {};
        }
    } catch (const GeneralError &error) {
        // A check that throws GeneralError refuses the item with that message, and no name parsing
        // follows.
        return error.message();
    }
    // An argument is split at commas; a line of standard input is one name, commas included.
    const QStringList names = splitNames ? ParseHostNames(text) : QStringList{text};
    for (const QString &name : names)
        out.push_back({TrimControl(name), KindHostName});
    return {};
}

} // namespace

ParsedCommandLine ParseCommandLine(const QStringList &arguments)
{
    ParsedCommandLine parsed;
    CommandOptions &options = parsed.options;
    // Returns a copy of `parsed` that carries the message, so every check can return on the spot.
    auto fail = [&parsed](const QString &message) {
        parsed.usageError = message;
        return parsed;
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" stands for standard input, and after "--" every argument is an item, even
        // "-q".
        if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            options.items.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Returned at once and later arguments are not read, so "-h --bogus" shows help rather
        // than an error.
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            options.help = true;
            return parsed;
        }
        if (argument == QLatin1String("-V") || argument == QLatin1String("--version")) {
            options.version = true;
            return parsed;
        }
        if (argument == QLatin1String("--full")) {
            options.fullMode = true;
            continue;
        }
        if (argument == QLatin1String("-q") || argument == QLatin1String("--quiet")) {
            options.quiet = true;
            continue;
        }
        if (argument == QLatin1String("--explain")) {
            options.explain = true;
            continue;
        }
        // The options with a value: "--name VALUE" or "--name=VALUE".
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? argument : argument.left(equals);
        // Any other text starting with "-" is refused, "-x" and "--full=1" included, since flags
        // take no "=VALUE"; the message shows the whole argument.
        if (name != QLatin1String("--filter") && name != QLatin1String("--format"))
            return fail(QStringLiteral("unknown option '%1'").arg(argument));
        QString value;
        if (equals >= 0) {
            value = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like: "--filter --full" sets the filter
            // to "--full".
            value = arguments.at(++i);
        } else {
            return fail(QStringLiteral("option '%1' needs a value").arg(name));
        }
        if (name == QLatin1String("--filter")) {
            // A later --filter or --format replaces an earlier one.
            options.domainFilterText = value;
        } else {
            options.format = FormatNamed(value);
            if (!options.format)
                return fail(QStringLiteral("unknown format '%1' (table, tsv, csv or json)").arg(value));
        }
    }
    // Checked after the loop, so the order of --explain and --format does not matter; with no
    // --format given, ChosenFormat picks a table.
    if (options.explain && (options.format == OutputFormat::Tsv || options.format == OutputFormat::Csv))
        return fail(QStringLiteral("--explain needs the table or json format"));
    if (options.items.isEmpty())
        return fail(QStringLiteral("no item to search"));
    return parsed;
}

OutputFormat ChosenFormat(const CommandOptions &options, bool terminal)
{
    if (options.format)
        return *options.format;
    // A terminal gets a table; a pipe gets TSV, unless --explain asks for notes, which only the
    // table of these two shows.
    return terminal || options.explain ? OutputFormat::Table : OutputFormat::Tsv;
}

QString HelpText()
{
    return QStringLiteral(
        "Usage: kestrane-search [OPTION]... ITEM...\n"
        "Find computers on a Windows-style local network: resolve each item (quick search), or\n"
        "walk the network neighbourhood and match the items against it (--full).\n"
        "\n"
        "Items: host names, with * at the start, the end or both as a wildcard (several at once\n"
        "separated by commas); IPv4 addresses; ranges FIRST-LAST; - for the lines of standard input.\n"
        "\n"
        "Options:\n"
        "  --full             full network search: providers, domains or workgroups, computers\n"
        "  --filter LIST      walk only these domains or workgroups (comma-separated)\n"
        "  --format FORMAT    table, tsv, csv or json (default: table on a terminal, else tsv)\n"
        "  --explain          under each row and each item not found, where its answer came\n"
        "                     from or why there was none (table, the default then, or json;\n"
        "                     the json output always holds it)\n"
        "  -q, --quiet        print nothing; only the exit status tells\n"
        "  -h, --help         show this help and exit\n"
        "  -V, --version      show the version and exit\n"
        "\n"
        "Exit status: 0 every item found, 1 some not found, 2 bad input or usage,\n"
        "130 stopped by Ctrl+C (what was found is still printed).\n"
        "See kestrane-search(1) for the output formats.\n");
}

QStringList BuildItems(const QStringList &items, const InputReader &readInput, SearchList &list)
{
    ParsedList entries;
    QStringList errors;
    bool inputRead = false;
    for (const QString &item : items) {
        if (item != QLatin1String("-")) {
            const QString error = ParseItem(item, true, entries);
            if (!error.isEmpty())
                errors.append(item + QLatin1String(": ") + error);
            continue;
        }
        // Standard input is read at most once; a second "-" adds nothing.
        if (inputRead)
            continue;
        inputRead = true;
        // A reader that is not set counts as empty input.
        const QStringList lines = SplitPasteLines(readInput ? readInput() : QString());
        for (const QString &line : lines) {
            // Lines of only spaces or control characters are skipped rather than refused.
            if (TrimControl(line).isEmpty())
                continue;
            const QString error = ParseItem(line, false, entries);
            if (!error.isEmpty())
                errors.append(TrimControl(line) + QLatin1String(": ") + error);
        }
    }
    // For example, a lone "-" with empty standard input parses cleanly yet gives no entry, so it
    // fails here.
    if (errors.isEmpty() && entries.empty())
        errors.append(QStringLiteral("no item to search"));
    // All or nothing: one refused item leaves the list untouched, and the list state is updated
    // only after the entries are added.
    if (errors.isEmpty()) {
        AddParsedItems(list, entries);
        list.UpdateSearchListState();
    }
    return errors;
}

} // namespace kestrane
