#pragma once
// Text helpers shared by every area: trimming and the user's locale rules for case.
#include <QString>

namespace kestrane {

// Removes every leading and trailing character with a code from 0 to 32; inner blanks stay.
QString TrimControl(const QString &text);

// Upper-cases character by character under the user's locale (simple case mapping: the
// result has the length of the text, so "stra\u00dfe" becomes "STRA\u00dfE", not "STRASSE"; in
// Turkish and Azerbaijani "i" becomes the dotted capital I).
QString LocaleUpper(const QString &text);

// The key under which two texts are equal exactly when they differ at most in letter case,
// character for character, under the user's locale. It has the length of the text. Used for
// duplicate tests and filter membership.
QString CaseKey(const QString &text);

// True when the two texts differ at most in letter case, character for character, under the
// user's locale (so texts of different lengths never are).
bool SameTextIgnoreCase(const QString &a, const QString &b);

} // namespace kestrane
