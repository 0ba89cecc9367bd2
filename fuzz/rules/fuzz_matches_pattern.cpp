// Any text and pattern through MatchesPattern: no crash, and the result agrees with a plain
// character-by-character reading of the rules.
#include "fuzz/FuzzInput.h"

#include "rules/MatchesPattern.h"
#include "rules/TextRules.h"

#include <QLocale>

using namespace kestrane;
using namespace kestrane::fuzz;

namespace {

// Positions from 1, as the rules are stated.
bool Reference(const QString &text, const QString &pattern)
{
    const qsizetype t = text.size();
    const qsizetype p = pattern.size();
    auto tc = [&](qsizetype k) { return text.at(k - 1); };
    auto pc = [&](qsizetype k) { return pattern.at(k - 1); };
    const QChar star(u'*');
    // Without any '*' the pattern must equal the whole text ignoring case; in the star cases
    // below, characters are compared exactly with QChar equality, so case counts there.
    if (!pattern.contains(star))
        return SameTextIgnoreCase(text, pattern);
    const bool first = pc(1) == star;
    const bool last = pc(p) == star;
    // A leading star only: the pattern after the star must equal the last p-1 characters of the
    // text. For "*ab" against "xab", t=3 and p=3, so k=2 compares pc(2) 'a' with tc(2) and k=3
    // compares 'b' with tc(3).
    if (first && !last) {
        if (t < p - 1)
            return false;
        for (qsizetype k = 2; k <= p; ++k) {
            if (pc(k) != tc(t - p + k))
                return false;
        }
        return true;
    }
    // A trailing star only: the first p-1 characters of the text must equal the pattern before the
    // star.
    if (last && !first) {
        if (t < p - 1)
            return false;
        for (qsizetype k = 1; k <= p - 1; ++k) {
            if (tc(k) != pc(k))
                return false;
        }
        return true;
    }
    if (first && last) {
        // m counts the characters between the two outer stars, and any star among them is compared
        // literally. "*" gives m=-1 and "**" gives m=0, and both match any text.
        const qsizetype m = p - 2;
        if (t < m)
            return false;
        if (m <= 0)
            return true;
        // Each start s from 1 to t-m+1 is tried. For "*ab*" against "xaby", m=2 and s runs 1..3;
        // s=2 matches.
        for (qsizetype s = 1; s <= t - m + 1; ++s) {
            bool equal = true;
            for (qsizetype k = 0; k < m && equal; ++k)
                equal = tc(s + k) == pc(2 + k);
            if (equal)
                return true;
        }
        return false;
    }
    // Stars only inside the pattern count as plain characters, so "a*b" matches "A*B" and not
    // "axb".
    return SameTextIgnoreCase(text, pattern);
}

const QLocale &LocaleFor(uint8_t b)
{
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::Turkish, QLocale::Turkey),
                                      QLocale(QLocale::German, QLocale::Germany)};
    // Taking the byte modulo 4 reaches each of the four locales, so case comparisons run under the
    // Turkish and German rules as well as the C locale.
    return locales[b % 4];
}

void Check(const QString &text, const QString &pattern, bool compareReference)
{
    const bool result = MatchesPattern(text, pattern);
    // the naive contains search is quadratic: compare only on small inputs
    if (compareReference)
        Require(result == Reference(text, pattern), "agrees with the character-wise rules");
    const QString star(QChar(u'*'));
    // These properties hold whatever the input, so they are checked even when the quadratic
    // reference is skipped.
    Require(MatchesPattern(text, text), "a text matches itself");
    Require(MatchesPattern(text, star) && MatchesPattern(text, star + star), "* and ** match anything");
    Require(MatchesPattern(text, star + text + star), "contains itself");
    Require(MatchesPattern(text, text + star), "begins with itself");
    Require(MatchesPattern(text, star + text), "ends with itself");
}

void CheckAll(const uint8_t *data, size_t size, bool compareReference)
{
    if (size < 3)
        return;
    QLocale::setDefault(LocaleFor(data[0]));
    const size_t rest = size - 3;
    // Bytes 1 and 2 form a 16-bit number, big end first, taken modulo rest+1, so split lies in
    // 0..rest. With size 10 and bytes 0x01 0x02, rest=7 and 258 % 8 = 2, so the text comes from 2
    // bytes and the pattern from 5.
    const size_t split = (size_t(data[1]) << 8 | data[2]) % (rest + 1);
    const auto text = Decodings(data + 3, split);
    const auto pattern = Decodings(data + 3 + split, rest - split);
    // The i-th decoding of the text is paired with the i-th decoding of the pattern.
    for (size_t i = 0; i < text.size(); ++i)
        Check(text[i], pattern[i], compareReference);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Megabyte texts and patterns, which the mutator reaches only slowly.
    const QString big = Megabyte(QStringLiteral("ab*\u0131I"));
    for (const QString &pattern : {QStringLiteral("*ab*"), big, QStringLiteral("*") + big, big + QStringLiteral("*"),
                                   QStringLiteral("*") + big + QStringLiteral("*")}) {
        // The reference comparison is off here because it is quadratic on megabyte inputs; each
        // pair is also run with the roles swapped.
        Check(big, pattern, false);
        Check(pattern, big, false);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Inputs of at most 4096 bytes are also compared with the reference.
    CheckAll(data, size, size <= 4096);
    return 0;
}
