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

// Simple (one character to one character) case mappings. The full mappings of the toolkit's
// string functions can make a text longer ("\u00df" upper-cases to "SS"); these never do.
char32_t UpperOf(char32_t c, bool turkic)
{
    if (turkic && c == U'i')
        return U'\u0130';
    return QChar::toUpper(c);
}

char32_t LowerOf(char32_t c, bool turkic)
{
    if (turkic && c == U'I')
        return U'\u0131';
    if (turkic && c == U'\u0130')
        return U'i';
    return QChar::toLower(c);
}

// Maps every character of the text on its own; a text keeps its length. A character whose
// mapping would need a different number of UTF-16 units (none in today's tables) and half of a
// surrogate pair stay as they are.
template<typename Map>
QString MapEachCharacter(const QString &text, Map map)
{
    QString out = text;
    QChar *data = out.data();
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t unit = data[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(data[i + 1].unicode())) {
            const char32_t mapped = map(QChar::surrogateToUcs4(unit, data[i + 1].unicode()));
            if (QChar::requiresSurrogates(mapped)) {
                data[i] = QChar(QChar::highSurrogate(mapped));
                data[i + 1] = QChar(QChar::lowSurrogate(mapped));
            }
            i += 2;
            continue;
        }
        if (!QChar::isSurrogate(unit)) {
            const char32_t mapped = map(unit);
            if (!QChar::requiresSurrogates(mapped))
                data[i] = QChar(static_cast<char16_t>(mapped));
        }
        ++i;
    }
    return out;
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
    const bool turkic = HasSpecialAsciiCasing(QLocale());
    if (IsAscii(text) && !turkic)
        return text.toUpper();
    return MapEachCharacter(text, [turkic](char32_t c) { return UpperOf(c, turkic); });
}

// The key is the text upper-cased and then lower-cased, character by character. Upper-casing
// first folds the letters that have several lower forms (final sigma, the capital sharp s),
// and the Turkic rules apply throughout (I and dotless i differ from i and dotted I).
QString CaseKey(const QString &text)
{
    const bool turkic = HasSpecialAsciiCasing(QLocale());
    if (IsAscii(text) && !turkic)
        return text.toLower();
    return MapEachCharacter(text, [turkic](char32_t c) { return LowerOf(UpperOf(c, turkic), turkic); });
}

bool SameTextIgnoreCase(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    if (a.size() != b.size())
        return false;
    return CaseKey(a) == CaseKey(b);
}

} // namespace kestrane
