/*
 * Sorts the pattern once by where its "*"s stand and keeps only what that kind's test needs: the
 * case key for the exact kind, the text between the stars for the wildcard kinds. Each Matches
 * call then makes a single comparison.
 */
#include "CompiledPattern.h"

#include "TextRules.h"

namespace kestrane {

CompiledPattern::CompiledPattern(const QString &pattern) : m_pattern(pattern)
{
    const qsizetype p = pattern.size();
    const bool starFirst = p > 0 && pattern.front() == u'*';
    const bool starLast = p > 0 && pattern.back() == u'*';
    if (starFirst && starLast) {
        m_kind = Kind::Contains;
        // "*" and "**" both leave an empty fixed part, which Matches treats as matching every
        // text.
        m_fixed = p > 2 ? pattern.mid(1, p - 2) : QString();
    } else if (starFirst) {
        m_kind = Kind::EndsWith;
        m_fixed = pattern.mid(1);
    } else if (starLast) {
        m_kind = Kind::BeginsWith;
        m_fixed = pattern.left(p - 1);
    } else {
        m_kind = Kind::Exact;
        m_key = CaseKey(pattern);
    }
}

bool CompiledPattern::Matches(const QString &text, const QString &textKey) const
{
    switch (m_kind) {
    case Kind::Exact:
        // Identical texts match without comparing keys; otherwise the caller's textKey must be
        // CaseKey(text).
        return text == m_pattern || textKey == m_key;
    case Kind::EndsWith:
        return text.size() >= m_fixed.size() && QStringView(text).endsWith(m_fixed, Qt::CaseSensitive);
    case Kind::BeginsWith:
        return text.size() >= m_fixed.size() && QStringView(text).startsWith(m_fixed, Qt::CaseSensitive);
    case Kind::Contains:
        if (m_fixed.isEmpty())
            return true;
        return text.size() >= m_fixed.size() && QStringView(text).indexOf(m_fixed, 0, Qt::CaseSensitive) >= 0;
    }
    return false;
}

} // namespace kestrane
