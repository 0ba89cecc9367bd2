#pragma once
// A wildcard pattern prepared once and tested against many texts without allocating: the same
// answers as MatchesPattern (MatchesPattern.h), given each text together with its
// comparison key CaseKey(text) (TextRules.h), which the caller makes once per text.
#include <QString>

namespace kestrane {

class CompiledPattern {
public:
    enum class Kind { Exact, EndsWith, BeginsWith, Contains };

    explicit CompiledPattern(const QString &pattern);

    Kind kind() const { return m_kind; }
    // Only the exact kind reads `textKey`.
    bool Matches(const QString &text, const QString &textKey) const;

private:
    Kind m_kind = Kind::Exact;
    QString m_pattern;
    QString m_key;   // exact kind: CaseKey(pattern)
    QString m_fixed; // wildcard kinds: the pattern without its "*"s
};

} // namespace kestrane
