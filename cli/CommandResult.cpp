/*
 * Turns the finished search shown in a CommandWindow into a CommandResult, then prints it in one
 * of four formats. CollectResult reads the found and not-found counters from the status bar, the
 * found rows from the window's result tree, and the unfound checked items, with their accounts,
 * from the search list. For table, TSV and CSV, FormatResult builds one header-plus-rows grid
 * through Lines, and each of these formats escapes its fields its own way. JSON is written from
 * the result itself and always carries the accounts. Every format ends as UTF-8 bytes.
 */
#include "CommandResult.h"

#include "CommandWindow.h"

#include "search/AccountText.h"
#include "views/ResultsRows.h"

#include <algorithm>

namespace kestrane {

namespace {

// The status bar panels that the run writes its counters to.
constexpr int FoundPanel = 3;
constexpr int NotFoundPanel = 4;

const QString FoundStatus = QStringLiteral("found");
const QString NotFoundStatus = QStringLiteral("not-found");

// Quick mode has three columns and full mode six; Lines gives every row the same count, so the
// grid lines up.
QStringList Header(bool fullMode)
{
    if (fullMode)
        return {QStringLiteral("status"), QStringLiteral("provider"), QStringLiteral("domain"),
                QStringLiteral("name"),   QStringLiteral("address"),  QStringLiteral("comment")};
    return {QStringLiteral("status"), QStringLiteral("name"), QStringLiteral("address")};
}

// The header, then the rows, each as its fields.
std::vector<QStringList> Lines(const CommandResult &result)
{
    // The header is always the first line: Table relies on this to capitalise it, and AccountNotes
    // to pair it with an empty note.
    std::vector<QStringList> lines{Header(result.fullMode)};
    for (const FoundRow &row : result.found) {
        if (result.fullMode)
            lines.push_back({FoundStatus, row.provider, row.domain, row.name, row.address, row.comment});
        else
            lines.push_back({FoundStatus, row.name, row.address});
    }
    for (const NotFoundItem &item : result.notFound) {
        const QString name = item.address ? QString() : item.item;
        const QString address = item.address ? item.item : QString();
        if (result.fullMode)
            lines.push_back({NotFoundStatus, QString(), QString(), name, address, QString()});
        else
            lines.push_back({NotFoundStatus, name, address});
    }
    return lines;
}

// Escapes tabs, line ends and backslashes, so each record stays on one line with a fixed field
// count; doubling the backslash keeps a typed backslash-t apart from an escaped tab, so text a\tb
// becomes a\\tb.
QString TsvField(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        switch (c.unicode()) {
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Quotes a field that holds a comma, semicolon, quote or line break, or that starts or ends with a
// space, and doubles its inner quotes: say "hi" becomes "say ""hi"""; other fields pass unchanged.
QString CsvField(const QString &field)
{
    static const QString special = QStringLiteral(",;\"\r\n");
    const bool quote = std::any_of(field.begin(), field.end(), [](QChar c) { return special.contains(c); })
        || field.startsWith(QLatin1Char(' ')) || field.endsWith(QLatin1Char(' '));
    if (!quote)
        return field;
    QString out = field;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Control characters, DEL included, become spaces, so no cell can break or shift the table's
// lines.
QString TableField(const QString &field)
{
    QString out = field;
    for (QChar &c : out) {
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    }
    return out;
}

// Each line's fields written by `field`, joined by `separator`, each line ended by `end`.
QString Joined(const std::vector<QStringList> &lines, QString (*field)(const QString &), const QString &separator,
               const QString &end)
{
    QString out;
    for (const QStringList &line : lines) {
        QStringList fields;
        for (const QString &text : line)
            fields.append(field(text));
        out += fields.join(separator) + end;
    }
    return out;
}

// The width of a text in a terminal's columns, counting each character as one.
qsizetype Width(const QString &text)
{
    // toUcs4 counts a character outside the basic plane, stored as two QChars, only once.
    return text.toUcs4().size();
}

QString TrimmedEnd(QString line)
{
    // Drops the padding of a short cell and any empty trailing cell, so no printed line ends in
    // spaces.
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

// `notes[i]`: the lines shown under line i, indented (the header has none).
QString Table(const std::vector<QStringList> &lines, const std::vector<QStringList> &notes = {})
{
    // Each column's width is its widest cell over all lines, header included, measured after
    // control characters are blanked.
    std::vector<qsizetype> widths;
    std::vector<QStringList> shown;
    for (const QStringList &line : lines) {
        QStringList cells;
        for (qsizetype i = 0; i < line.size(); ++i) {
            cells.append(TableField(line.at(i)));
            if (widths.size() <= static_cast<std::size_t>(i))
                widths.resize(static_cast<std::size_t>(i) + 1, 0);
            widths[static_cast<std::size_t>(i)] = std::max(widths[static_cast<std::size_t>(i)], Width(cells.last()));
        }
        shown.push_back(cells);
    }
    // The header in capitals, as terminal tables usually have it.
    for (QString &cell : shown.front())
        cell = cell.toUpper();
    QString out;
    for (std::size_t n = 0; n < shown.size(); ++n) {
        const QStringList &cells = shown[n];
        QString line;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                line += QLatin1String("  ");
            line += cells.at(i);
            if (i + 1 < cells.size())
                line += QString(widths[static_cast<std::size_t>(i)] - Width(cells.at(i)), QLatin1Char(' '));
        }
        out += TrimmedEnd(line) + QLatin1Char('\n');
        // A line beyond the end of `notes` gets no note lines.
        if (n < notes.size()) {
            for (const QString &note : notes[n])
                out += TrimmedEnd(QLatin1String("    ") + TableField(note)) + QLatin1Char('\n');
        }
    }
    return out;
}

// The account lines shown under each line of Lines(result): those of the hint, without its first
// line, which repeats the row's or item's text that the table's line shows.
std::vector<QStringList> AccountNotes(const CommandResult &result)
{
    // The leading empty list belongs to the header; the rest follow the order of Lines, found rows
    // then not-found items, or notes would sit under the wrong lines.
    std::vector<QStringList> notes{QStringList()};
    for (const FoundRow &row : result.found)
        notes.push_back(row.account ? RowAccountLines(row.text, *row.account).mid(1) : QStringList());
    for (const NotFoundItem &item : result.notFound)
        notes.push_back(item.account ? ItemAccountLines(item.item, *item.account).mid(1) : QStringList());
    return notes;
}

QString JsonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'"' || code == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (code == u'\n') {
            out += QLatin1String("\\n");
        } else if (code == u'\r') {
            out += QLatin1String("\\r");
        } else if (code == u'\t') {
            out += QLatin1String("\\t");
        } else if (code < 0x20) {
            out += QStringLiteral("\\u%1").arg(static_cast<int>(code), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out + QLatin1Char('"');
}

using JsonMembers = std::vector<std::pair<const char *, QString>>; // keys and values written as JSON

// Members whose values are strings.
JsonMembers JsonTexts(const std::vector<std::pair<const char *, QString>> &members)
{
    // Values are quoted here because JsonObject inserts its values raw; any member added directly
    // must already be JSON text.
    JsonMembers out;
    for (const auto &[key, value] : members)
        out.emplace_back(key, JsonString(value));
    return out;
}

QString JsonObject(const JsonMembers &members)
{
    QStringList parts;
    for (const auto &[key, value] : members)
        parts.append(JsonString(QLatin1String(key)) + QLatin1String(": ") + value);
    return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
}

QString JsonBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A count of milliseconds; null when unknown (negative).
QString JsonMs(int ms)
{
    return ms < 0 ? QStringLiteral("null") : QString::number(ms);
}

QString JsonList(const QStringList &values)
{
    return QLatin1Char('[') + values.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString SourceKey(AccountSource source)
{
    switch (source) {
    case AccountSource::System:
        return QStringLiteral("system");
    case AccountSource::AddressBook:
        return QStringLiteral("address-book");
    case AccountSource::Netbios:
        return QStringLiteral("netbios");
    case AccountSource::Llmnr:
        return QStringLiteral("llmnr");
    case AccountSource::Mdns:
        return QStringLiteral("mdns");
    }
    // Reached only for a value that none of the cases names; it prints as an empty string.
    return {};
}

QString OutcomeKey(AccountOutcome outcome)
{
    switch (outcome) {
    case AccountOutcome::Answered:
        return QStringLiteral("answered");
    case AccountOutcome::Refused:
        return QStringLiteral("refused");
    case AccountOutcome::Silent:
        return QStringLiteral("silent");
    case AccountOutcome::NotAsked:
        return QStringLiteral("not-asked");
    }
    return {};
}

QString KindKey(HardwareAccount::Kind kind)
{
    switch (kind) {
    case HardwareAccount::Kind::Unknown:
        return QStringLiteral("unknown");
    case HardwareAccount::Kind::Universal:
        return QStringLiteral("universal");
    case HardwareAccount::Kind::LocallyAdministered:
        return QStringLiteral("locally-administered");
    case HardwareAccount::Kind::AllZero:
        return QStringLiteral("all-zero");
    }
    return {};
}

// A lookup that was never made has no key and no source.
bool Made(const LookupAccount &lookup)
{
    return !lookup.key.isEmpty() || !lookup.sources.empty();
}

QString JsonLookup(const LookupAccount &lookup)
{
    // A lookup never made is written as null rather than as an empty object.
    if (!Made(lookup))
        return QStringLiteral("null");
    QStringList sources;
    for (const SourceAccount &source : lookup.sources)
        sources.append(JsonObject({{"source", JsonString(SourceKey(source.source))},
                                   {"outcome", JsonString(OutcomeKey(source.outcome))},
                                   {"answer", JsonString(source.answer)},
                                   {"ms", JsonMs(source.ms)},
                                   {"detail", JsonString(source.detail)},
                                   {"from", JsonString(source.from)}}));
    return JsonObject({{"reverse", JsonBool(lookup.reverse)},
                       {"key", JsonString(lookup.key)},
                       {"answer", JsonString(lookup.answer)},
                       {"ms", JsonMs(lookup.ms)},
                       {"given_up", JsonBool(lookup.givenUp)},
                       {"sources", JsonList(sources)}});
}

QString JsonHardware(const HardwareAccount &hardware)
{
    return JsonObject(JsonTexts({{"address", hardware.address},
                                 {"kind", KindKey(hardware.kind)},
                                 {"maker", hardware.maker},
                                 {"source", hardware.source}}));
}

QString JsonRowAccount(const std::optional<RowAccount> &account)
{
    if (!account)
        return QStringLiteral("null");
    QString origin;
    // address_origin is "provider" when the provider gave the address, "lookup" when there is an
    // address and a lookup was made, and empty otherwise.
    if (account->fromProvider)
        origin = QStringLiteral("provider");
    else if (!account->address.isEmpty() && Made(account->lookup))
        origin = QStringLiteral("lookup");
    return JsonObject({{"provider", JsonString(account->provider)},
                       {"domain", JsonString(account->domain)},
                       {"address", JsonString(account->address)},
                       {"address_origin", JsonString(origin)},
                       {"lookup", JsonLookup(account->lookup)},
                       {"hardware", JsonHardware(account->hardware)}});
}

// The conclusions for an item not found, one text each.
QStringList Conclusions(const ItemAccount &account)
{
    // Conclusion's text holds one conclusion per line; empty lines are dropped.
    return Conclusion(account).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString JsonItemAccount(const std::optional<ItemAccount> &account)
{
    if (!account)
        return QStringLiteral("null");
    const RunFacts &facts = account->facts;
    QStringList conclusions;
    for (const QString &text : Conclusions(*account))
        conclusions.append(JsonString(text));
    return JsonObject({{"visited", JsonBool(account->visited)},
                       {"rows", QString::number(account->rows)},
                       {"lookup", JsonLookup(account->lookup)},
                       {"hardware", JsonHardware(account->hardware)},
                       {"facts",
                        JsonObject({{"netbios_answers", QString::number(facts.netbiosAnswers)},
                                    {"llmnr_answers", QString::number(facts.llmnrAnswers)},
                                    {"mdns_answers", QString::number(facts.mdnsAnswers)},
                                    {"system_silent", JsonBool(facts.systemSilent)}})},
                       {"conclusions", JsonList(conclusions)}});
}

QString JsonArray(const QStringList &objects)
{
    // Each object of a non-empty array goes on its own line, indented four spaces, with the
    // closing bracket indented two, to match the top-level layout.
    if (objects.isEmpty())
        return QStringLiteral("[]");
    return QLatin1String("[\n    ") + objects.join(QLatin1String(",\n    ")) + QLatin1String("\n  ]");
}

QString Json(const CommandResult &result)
{
    QStringList found;
    for (const FoundRow &row : result.found) {
        JsonMembers members;
        if (result.fullMode)
            members = JsonTexts({{"provider", row.provider},
                                 {"domain", row.domain},
                                 {"name", row.name},
                                 {"address", row.address},
                                 {"comment", row.comment}});
        else
            members = JsonTexts({{"name", row.name}, {"address", row.address}});
        // Added after the text members, so "account" is the last key; it is null when the row has
        // no account.
        members.emplace_back("account", JsonRowAccount(row.account));
        found.append(JsonObject(members));
    }
    QStringList notFound;
    for (const NotFoundItem &item : result.notFound) {
        JsonMembers members = JsonTexts(
            {{"item", item.item}, {"kind", item.address ? QStringLiteral("address") : QStringLiteral("name")}});
        members.emplace_back("account", JsonItemAccount(item.account));
        notFound.append(JsonObject(members));
    }
    // The counts come from the status bar panels, not from the sizes of the found and not_found
    // arrays.
    return QStringLiteral("{\n  \"mode\": \"%1\",\n  \"cancelled\": %2,\n  \"found_count\": %3,\n"
                          "  \"not_found_count\": %4,\n  \"found\": %5,\n  \"not_found\": %6\n}\n")
        .arg(result.fullMode ? QStringLiteral("full") : QStringLiteral("quick"), JsonBool(result.cancelled),
             QString::number(result.foundCount), QString::number(result.notFoundCount), JsonArray(found),
             JsonArray(notFound));
}

std::optional<RowAccount> AccountOf(const CommandWindow::Row &row)
{
    // Only rows marked accounted carry an account; the others give null in JSON and no note in the
    // table.
    return row.accounted ? std::optional<RowAccount>(row.account) : std::nullopt;
}

} // namespace

CommandResult CollectResult(const CommandWindow &window, const SearchList &list, bool fullMode)
{
    CommandResult result;
    result.fullMode = fullMode;
    // A negative panel reading becomes 0.
    result.foundCount = std::max(0, window.PanelNumber(FoundPanel));
    result.notFoundCount = std::max(0, window.PanelNumber(NotFoundPanel));
    for (const auto &root : window.Roots()) {
        if (!fullMode) {
            // NAME;IP: the address holds no ";", a name from the network might.
            const qsizetype semi = root->text.lastIndexOf(QLatin1Char(';'));
            result.found.push_back(
                {{}, {}, root->text.left(semi), root->text.mid(semi + 1), {}, root->text, AccountOf(*root)});
            continue;
        }
        // In full mode the tree runs root, domain, computer; each row takes its first two fields
        // from the `added` of its root and of its domain node.
        for (const auto &domain : root->children) {
            for (const auto &computer : domain->children) {
                // The columns the window shows: a comment keeps every ";" it holds.
                const std::array<QString, 3> cells = SplitCells(computer->text);
                result.found.push_back(
                    {root->added, domain->added, cells[0], cells[1], cells[2], computer->text, AccountOf(*computer)});
            }
        }
    }
    for (int i = 0; i < list.ItemCount(); ++i) {
        const SearchItem &item = list.Item(i);
        // Only checked items marked not found are reported; the list index also finds the item's
        // account in the window.
        if (item.Checked && item.NotFound()) {
            const ItemAccount *account = window.ItemAccountOf(i);
            result.notFound.push_back({item.ItemText, item.Kind() == KindIPAddress,
                                       account ? std::optional<ItemAccount>(*account) : std::nullopt});
        }
    }
    return result;
}

QByteArray FormatResult(const CommandResult &result, OutputFormat format, bool explain)
{
    const std::vector<QStringList> lines = Lines(result);
    QString out;
    switch (format) {
    case OutputFormat::Table:
        // --explain changes only the table: JSON always includes the accounts, and TSV and CSV
        // never do.
        out = explain ? Table(lines, AccountNotes(result)) : Table(lines);
        break;
    case OutputFormat::Tsv:
        out = Joined(lines, TsvField, QStringLiteral("\t"), QStringLiteral("\n"));
        break;
    case OutputFormat::Csv:
        // CSV lines end in CR LF, TSV lines in LF.
        out = Joined(lines, CsvField, QStringLiteral(","), QStringLiteral("\r\n"));
        break;
    case OutputFormat::Json:
        out = Json(result);
        break;
    }
    return out.toUtf8();
}

} // namespace kestrane
