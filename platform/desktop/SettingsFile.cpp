/*
 * Keeps the settings file in memory as a list of sections, each a list of name/value pairs. Load
 * reads the file and hands the bytes to Parse, which unescapes them and merges repeated sections
 * and names; Format escapes them back into text. SaveSection calls Load first, merges into that
 * state, then writes the whole file through QSaveFile. Section and Value read only what the last
 * Load or SaveSection left in m_sections.
 */
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace kestrane {

namespace {

constexpr qint64 MaxFileSize = 1024 * 1024; // a settings file is a few hundred bytes

// Escapes text to fit on one line. Backslash, newline, CR and tab get letter escapes, and other
// control characters and DEL become \xHH. With `isName`, '=', '[', ';' and '#' are hex-escaped
// too, because Parse would read them as the name's end, a header or a comment: the name "a=b" is
// written as "a\x3db". Values keep these characters, since Parse splits a line at its first '='
// only.
QString Escape(const QString &text, bool isName)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\')
            out += QStringLiteral("\\\\");
        else if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if (u == '\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7f || (isName && (u == '=' || u == '[' || u == ';' || u == '#')))
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

// Reverses Escape. A backslash at the very end, an unknown escape such as "\q", or "\x" without
// two hex digits is kept as it stands.
QString Unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += ch;
            continue;
        }
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case '\\':
            out += QLatin1Char('\\');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'x': {
            bool ok = false;
            const QString hex = text.mid(i + 1, 2);
            const int code = hex.toInt(&ok, 16);
            if (ok && hex.size() == 2) {
                // Two hex digits give at most 0xff, so the code fits one QChar.
                out += QChar(code);
                i += 2;
            } else {
                out += QLatin1Char('\\');
                out += next;
            }
            break;
        }
        default:
            out += QLatin1Char('\\');
            out += next;
            break;
        }
    }
    return out;
}

// Keeps the last value of every name, at the place of its first appearance.
SettingsFile::Values Dedupe(const SettingsFile::Values &values)
{
    SettingsFile::Values out;
    // Maps each name to its slot in `out`: [(a,1),(b,2),(a,3)] gives [(a,3),(b,2)].
    QHash<QString, qsizetype> at;
    for (const auto &pair : values) {
        auto it = at.find(pair.first);
        if (it == at.end()) {
            at.insert(pair.first, out.size());
            out.append(pair);
        } else {
            out[it.value()].second = pair.second;
        }
    }
    return out;
}

} // namespace

QString SettingsFile::PathIn(const QString &configHome)
{
    return configHome + QStringLiteral("/Ravelin Software/Kestrane.conf");
}

QString SettingsFile::DefaultPath()
{
    // A relative value is ignored like an empty one, so the path never depends on the working
    // folder.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return PathIn(base);
}

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

bool SettingsFile::Load(QString *error)
{
    // Cleared first, so after any failure below the object holds no values.
    m_sections.clear();
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Failed to read settings from '%1': %2").arg(m_path, reason);
        return false;
    };
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Only a file that does not exist counts as an empty store; any other failed open is
        // reported.
        if (!QFileInfo::exists(m_path))
            return true; // nothing stored yet
        return fail(file.errorString());
    }
    // Reading one byte past the limit tells an oversized file from one of exactly MaxFileSize
    // bytes, without reading all of it.
    const QByteArray data = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (data.size() > MaxFileSize)
        return fail(QStringLiteral("the file is larger than %1 bytes").arg(MaxFileSize));
    m_sections = Parse(data);
    return true;
}

QList<QPair<QString, SettingsFile::Values>> SettingsFile::Parse(const QByteArray &data)
{
    QList<QPair<QString, Values>> sections;
    const QString text = QString::fromUtf8(data);
    // Index of the section the latest header named, -1 before the first header, so lines above any
    // header are skipped.
    qsizetype current = -1;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // A header that repeats an earlier one continues that section, so no two sections share a
        // name.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = Unescape(trimmed.mid(1, trimmed.size() - 2).trimmed().toString());
            current = -1;
            for (qsizetype i = 0; i < sections.size(); ++i)
                if (sections[i].first == name)
                    current = i;
            if (current < 0) {
                sections.append({name, {}});
                current = sections.size() - 1;
            }
            continue;
        }
        // Splits at the first '=' of the untrimmed line: the name is trimmed, but the value keeps
        // its spaces. A line such as " =x" passes this check, then gives an empty name and is
        // skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (current < 0 || eq <= 0)
            continue; // outside a section, or no name: not ours
        const QString name = Unescape(line.left(eq).trimmed().toString());
        if (name.isEmpty())
            continue;
        sections[current].second.append({name, Unescape(line.mid(eq + 1).toString())});
    }
    for (auto &section : sections)
        section.second = Dedupe(section.second);
    return sections;
}

QByteArray SettingsFile::Format(const QList<QPair<QString, Values>> &sections)
{
    QString text;
    bool first = true;
    for (const auto &section : sections) {
        if (!first)
            text += QLatin1Char('\n');
        first = false;
        text += QLatin1Char('[') + Escape(section.first, true) + QStringLiteral("]\n");
        for (const auto &pair : section.second)
            text += Escape(pair.first, true) + QLatin1Char('=') + Escape(pair.second, false) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

SettingsFile::Values SettingsFile::Section(const QString &section) const
{
    for (const auto &s : m_sections)
        if (s.first == section)
            return s.second;
    return {};
}

std::optional<QString> SettingsFile::Value(const QString &section, const QString &name) const
{
    for (const auto &pair : Section(section))
        if (pair.first == name)
            return pair.second;
    return std::nullopt;
}

bool SettingsFile::SaveSection(const QString &section, const Values &values, QString *error)
{
    // Start from what is on disk now, so values another run stored (other screen sizes)
    // survive; a file that cannot be read is left as it is.
    if (!Load(error))
        return false;
    // Example: stored a=1, b=2 and `values` b=3, c=4 give b=3, c=4, a=1, with the new values first
    // and then stored names they leave out.
    Values merged = Dedupe(values);
    QSet<QString> written;
    for (const auto &pair : merged)
        written.insert(pair.first);
    bool found = false;
    for (auto &s : m_sections) {
        if (s.first != section)
            continue;
        for (const auto &pair : std::as_const(s.second))
            if (!written.contains(pair.first))
                merged.append(pair);
        s.second = merged;
        found = true;
    }
    if (!found)
        m_sections.append({section, merged});

    const QString dir = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("Failed to save settings to '%1': cannot create the folder '%2'").arg(m_path, dir);
        return false;
    }
    // QSaveFile writes to a temporary file that only commit() puts in place, so a failed write or
    // commit leaves the old file as it was.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Failed to save settings to '%1': %2").arg(m_path, file.errorString());
        return false;
    }
    const QByteArray data = Format(m_sections);
    if (file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Failed to save settings to '%1': %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}

} // namespace kestrane
