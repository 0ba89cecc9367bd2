/*
 * Chooses the test from the pattern's first and last characters. With no "*" at either end, the
 * whole text is compared case-blind; otherwise the part between the stars must appear code for
 * code at the start, at the end or anywhere in the text.
 */
#include "MatchesPattern.h"

#include "TextRules.h"

namespace kestrane {

bool MatchesPattern(const QString &text, const QString &pattern)
{
    const qsizetype p = pattern.size();
    const qsizetype t = text.size();
    const QChar star(u'*');
    const bool starFirst = p > 0 && pattern.front() == star;
    const bool starLast = p > 0 && pattern.back() == star;

    if (!starFirst && !starLast) // no wildcard, the empty pattern, or only inner "*"
        return SameTextIgnoreCase(text, pattern);

    const QStringView textView(text);
    const QStringView patternView(pattern);
    if (starFirst && starLast) { // contains; a lone "*" counts as this kind
        // For "*ab*", p is 4 and m is 2, so the part is "ab"; a lone "*" gives an m of -1 and
        // matches every text.
        const qsizetype m = p - 2;
        if (m <= 0)
            return true;
        if (t < m)
            return false;
        return textView.indexOf(patternView.mid(1, m), 0, Qt::CaseSensitive) >= 0;
    }
    if (t < p - 1)
        return false;
    if (starFirst) // ends-with
        return textView.endsWith(patternView.mid(1), Qt::CaseSensitive);
    return textView.startsWith(patternView.first(p - 1), Qt::CaseSensitive); // begins-with
}

} // namespace kestrane
