#include "CommandResult.h"

#include "CommandWindow.h"

#include "views/ResultsRows.h"

#include <algorithm>

namespace kestrane {

namespace {

// The status bar panels that the run writes its counters to.
constexpr int FoundPanel = 3;
constexpr int NotFoundPanel = 4;

const QString FoundStatus = QStringLiteral("found");
const QString NotFoundStatus = QStringLiteral("not-found");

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
    return text.toUcs4().size();
}

QString Table(const std::vector<QStringList> &lines)
{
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
    for (const QStringList &cells : shown) {
        QString line;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                line += QLatin1String("  ");
            line += cells.at(i);
            if (i + 1 < cells.size())
                line += QString(widths[static_cast<std::size_t>(i)] - Width(cells.at(i)), QLatin1Char(' '));
        }
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out += line + QLatin1Char('\n');
    }
    return out;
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

QString JsonObject(const std::vector<std::pair<const char *, QString>> &members)
{
    QStringList parts;
    for (const auto &[key, value] : members)
        parts.append(JsonString(QLatin1String(key)) + QLatin1String(": ") + JsonString(value));
    return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
}

QString JsonArray(const QStringList &objects)
{
    if (objects.isEmpty())
        return QStringLiteral("[]");
    return QLatin1String("[\n    ") + objects.join(QLatin1String(",\n    ")) + QLatin1String("\n  ]");
}

QString Json(const CommandResult &result)
{
    QStringList found;
    for (const FoundRow &row : result.found) {
        if (result.fullMode)
            found.append(JsonObject({{"provider", row.provider},
                                     {"domain", row.domain},
                                     {"name", row.name},
                                     {"address", row.address},
                                     {"comment", row.comment}}));
        else
            found.append(JsonObject({{"name", row.name}, {"address", row.address}}));
    }
    QStringList notFound;
    for (const NotFoundItem &item : result.notFound)
        notFound.append(JsonObject(
            {{"item", item.item}, {"kind", item.address ? QStringLiteral("address") : QStringLiteral("name")}}));
    return QStringLiteral("{\n  \"mode\": \"%1\",\n  \"cancelled\": %2,\n  \"found_count\": %3,\n"
                          "  \"not_found_count\": %4,\n  \"found\": %5,\n  \"not_found\": %6\n}\n")
        .arg(result.fullMode ? QStringLiteral("full") : QStringLiteral("quick"),
             result.cancelled ? QStringLiteral("true") : QStringLiteral("false"), QString::number(result.foundCount),
             QString::number(result.notFoundCount), JsonArray(found), JsonArray(notFound));
}

} // namespace

CommandResult CollectResult(const CommandWindow &window, const SearchList &list, bool fullMode)
{
    CommandResult result;
    result.fullMode = fullMode;
    result.foundCount = std::max(0, window.PanelNumber(FoundPanel));
    result.notFoundCount = std::max(0, window.PanelNumber(NotFoundPanel));
    for (const auto &root : window.Roots()) {
        if (!fullMode) {
            // NAME;IP: the address holds no ";", a name from the network might.
            const qsizetype semi = root->text.lastIndexOf(QLatin1Char(';'));
            result.found.push_back({{}, {}, root->text.left(semi), root->text.mid(semi + 1), {}});
            continue;
        }
        for (const auto &domain : root->children) {
            for (const auto &computer : domain->children) {
                // The columns the window shows: a comment keeps every ";" it holds.
                const std::array<QString, 3> cells = SplitCells(computer->text);
                result.found.push_back({root->added, domain->added, cells[0], cells[1], cells[2]});
            }
        }
    }
    for (int i = 0; i < list.ItemCount(); ++i) {
        const SearchItem &item = list.Item(i);
        if (item.Checked && item.NotFound())
            result.notFound.push_back({item.ItemText, item.Kind() == KindIPAddress});
    }
    return result;
}

QByteArray FormatResult(const CommandResult &result, OutputFormat format)
{
    const std::vector<QStringList> lines = Lines(result);
    QString out;
    switch (format) {
    case OutputFormat::Table:
        out = Table(lines);
        break;
    case OutputFormat::Tsv:
        out = Joined(lines, TsvField, QStringLiteral("\t"), QStringLiteral("\n"));
        break;
    case OutputFormat::Csv:
        out = Joined(lines, CsvField, QStringLiteral(","), QStringLiteral("\r\n"));
        break;
    case OutputFormat::Json:
        out = Json(result);
        break;
    }
    return out.toUtf8();
}

} // namespace kestrane
