#include "TextRules.h"

#include <QLocale>

namespace kestrane {

namespace {

bool IsControlOrBlank(QChar c)
{
    return c.unicode() <= 32;
}

bool IsAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Languages whose case rules differ from the common ones even for ASCII letters (dotted and
// dotless i). For every other language ASCII text maps letter for letter.
bool HasSpecialAsciiCasing(const QLocale &locale)
{
    const QLocale::Language lang = locale.language();
    return lang == QLocale::Turkish || lang == QLocale::Azerbaijani;
}

} // namespace

QString TrimControl(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsControlOrBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsControlOrBlank(text.at(end - 1)))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

QString LocaleUpper(const QString &text)
{
    const QLocale locale;
    if (IsAscii(text) && !HasSpecialAsciiCasing(locale))
        return text.toUpper();
    return locale.toUpper(text);
}

// The key is the text upper-cased and then lower-cased under the locale. Upper-casing first
// folds the letters that have several lower forms or expand (final sigma, sharp s), and the
// locale's own rules apply throughout (Turkish I and dotless i differ from i and dotted I).
QString CaseKey(const QString &text)
{
    const QLocale locale;
    if (IsAscii(text) && !HasSpecialAsciiCasing(locale))
        return text.toLower();
    return locale.toLower(locale.toUpper(text));
}

bool SameTextIgnoreCase(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    return CaseKey(a) == CaseKey(b);
}

} // namespace kestrane
