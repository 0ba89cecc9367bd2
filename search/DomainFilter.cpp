#include "DomainFilter.h"

#include "rules/TextRules.h"

namespace kestrane {

namespace {

constexpr QChar Quote(u'"');
constexpr QChar Delimiter(u',');

bool IsBlankOrControl(QChar c) // codes 1 to 32; the text never holds a NUL here
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

QStringList SplitFilterText(const QString &fieldText)
{
    // A NUL ends the text, as it ends the field's zero-terminated text; reading on past it
    // would also never advance, since no rule below consumes a NUL.
    const qsizetype nul = fieldText.indexOf(QChar(u'\0'));
    const QString text = nul < 0 ? fieldText : fieldText.left(nul);
    const qsizetype n = text.size();

    QStringList entries;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlankOrControl(text[i]))
            ++i;
    };

    skipBlanks();
    while (i < n) {
        QString entry;
        if (text[i] == Quote) {
            const qsizetype start = i + 1;
            qsizetype j = start;
            bool closed = false;
            while (j < n) {
                if (text[j] == Quote) {
                    if (j + 1 < n && text[j + 1] == Quote) {
                        entry += Quote;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                entry += text[j];
                ++j;
            }
            if (closed) {
                i = j;
            } else {
                // No closing quote: the rest without its last character, a character outside
                // the BMP (a surrogate pair) dropped whole.
                entry = text.mid(start);
                const qsizetype size = entry.size();
                const bool pair =
                    size >= 2 && entry.at(size - 1).isLowSurrogate() && entry.at(size - 2).isHighSurrogate();
                entry.chop(pair ? 2 : 1);
                i = n;
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != Delimiter && text[i].unicode() > 32)
                ++i;
            entry = text.mid(start, i - start);
        }
        entries.append(entry);

        skipBlanks();
        if (i < n && text[i] == Delimiter) {
            if (i == n - 1)
                entries.append(QString());
            ++i;
            skipBlanks();
        }
    }
    return entries;
}

QStringList BuildDomainFilter(const QString &text)
{
    QStringList filter;
    for (const QString &entry : SplitFilterText(text)) {
        if (!entry.isEmpty())
            filter.append(TrimControl(entry));
    }
    return filter;
}

bool DomainFilterContains(const QStringList &filter, const QString &name)
{
    for (const QString &entry : filter) {
        if (SameTextIgnoreCase(entry, name))
            return true;
    }
    return false;
}

} // namespace kestrane
