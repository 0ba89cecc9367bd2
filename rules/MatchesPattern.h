#pragma once
// Wildcard name patterns: "*" first, last or both; exact kind compares case-blind under
// the user's locale, the wildcard kinds compare code for code.
#include <QString>

namespace kestrane {

bool MatchesPattern(const QString &text, const QString &pattern);

} // namespace kestrane
