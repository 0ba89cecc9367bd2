#pragma once
// Text helpers shared by every area: trimming and the user's locale rules for case.
#include <QString>

namespace kestrane {

// Removes every leading and trailing character with a code from 0 to 32; inner blanks stay.
QString TrimControl(const QString &text);

// Upper-cases under the user's locale.
QString LocaleUpper(const QString &text);

// The key under which two texts are equal exactly when they differ at most in letter case
// under the user's locale. Used for duplicate tests and filter membership.
QString CaseKey(const QString &text);

// True when the two texts differ at most in letter case under the user's locale.
bool SameTextIgnoreCase(const QString &a, const QString &b);

} // namespace kestrane
