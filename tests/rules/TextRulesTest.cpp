/*
 * Exercises the TextRules helpers. TrimControl strips codes 0..32 from both ends.
 * SameTextIgnoreCase and CaseKey compare text without regard to case under the default QLocale,
 * and LocaleUpper upper-cases with that locale. Each case sets its locale through LocaleScope just
 * before the call, so these functions must read the default locale every time they are called. The
 * tests also require that equal CaseKeys mean SameTextIgnoreCase is true, in both argument orders.
 * Case mapping must keep every string at its original length, so a character with a multi-letter
 * capital stays as it is.
 */
#include "rules/TextRules.h"

#include <QLocale>
#include "tests/support/LocaleScope.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

using namespace kestrane;

using kestrane::testing::LocaleScope;

TEST(TextRules, TrimControlRemovesCodesUpTo32AtBothEndsOnly)
{
    struct Case {
        QString text;
        QString trimmed;
    };
    // In the fourth case, fromLatin1 reads 10 bytes, and the 10th is the literal's terminating
    // NUL. Tab, CR, LF and \x01 go from the front and the NUL from the back. The inner \x1f stays,
    // and so does the final \x7f (127, above 32), which leaves 5 characters.
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {" a b ", "a b"},
        {QString::fromLatin1("\t\r\n\x01x\x1f y\x7f", 10), QString::fromLatin1("x\x1f y\x7f", 5)},
        {QString(QChar(u'\0')) + "a" + QChar(u'\0'), "a"},
        {QStringLiteral("\u00a0a\u00a0"), QStringLiteral("\u00a0a\u00a0")}, // above 32: kept
        {"!a!", "!a!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TrimControl(c.text), c.trimmed);
    }
}

TEST(TextRules, CaseRulesFollowTheUserLocale)
{
    struct Case {
        QLocale locale;
        QString a;
        QString b;
        bool same;
    };
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        {en, "PC-01", "pc-01", true},
        {en, "PC01", "PC-01", false},
        {en, "PC01", "PC01 ", false}, // the whole length of both
        {en, "", "", true},
        {en, "i", "I", true},
        {tr, "i", "I", false},
        {tr, QStringLiteral("\u0131"), "I", true},
        {tr, "i", QStringLiteral("\u0130"), true},
        {tr, "HOST-I", QStringLiteral("host-\u0131"), true},
        {de, QStringLiteral("\u00c4RGER"), QStringLiteral("\u00e4rger"), true},
        {de, QStringLiteral("\u00c4RGER"), QStringLiteral("arger"), false},
        {en, QStringLiteral("\u03a3\u039f\u03a3"), QStringLiteral("\u03c3\u03bf\u03c2"), true}, // final sigma
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.locale.name() + " " + c.a + " / " + c.b).toStdString());
        LocaleScope scope(c.locale);
        EXPECT_EQ(SameTextIgnoreCase(c.a, c.b), c.same);
        EXPECT_EQ(SameTextIgnoreCase(c.b, c.a), c.same);
        // CaseKey must agree with the direct comparison for every pair, so callers can compare
        // stored keys instead of calling SameTextIgnoreCase.
        EXPECT_EQ(CaseKey(c.a) == CaseKey(c.b), c.same);
    }

    // This scope lasts until the end of the test, after the loop's own scopes have each restored
    // the locale.
    LocaleScope scope(tr);
    EXPECT_EQ(LocaleUpper("istanbul"), QStringLiteral("\u0130STANBUL"));
}

// ASCII text takes a shortcut; it must give the same key as the locale's own case mapping.
TEST(TextRules, AsciiShortcutAgreesWithTheLocaleMapping)
{
    // Holds all 128 ASCII codes in order, including NUL and the control codes, so the shortcut is
    // checked on every code it can take.
    QString ascii;
    for (char16_t c = 0; c < 128; ++c)
        ascii.append(QChar(c));
    for (const QLocale &locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Turkish, QLocale::Turkey),
          QLocale(QLocale::Azerbaijani, QLocale::Azerbaijan), QLocale(QLocale::Lithuanian, QLocale::Lithuania),
          QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        LocaleScope scope(locale);
        EXPECT_EQ(CaseKey(ascii), locale.toLower(locale.toUpper(ascii)));
        EXPECT_EQ(LocaleUpper(ascii), locale.toUpper(ascii));
    }
}

// Upper-casing and case-blind equality go character by character: no text changes its length,
// so the sharp s stays itself ("STRA\u00dfE", never "STRASSE") and matches no "SS".
TEST(TextRules, CaseMappingKeepsEveryCharacterInItsPlace)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    struct Case {
        QLocale locale;
        QString text;
        QString upper;
    };
    const Case uppers[] = {
        {de, QStringLiteral("stra\u00dfe"), QStringLiteral("STRA\u00dfE")},
        {en, QStringLiteral("\u00df"), QStringLiteral("\u00df")},
        {en, QStringLiteral("\ufb01le-srv"),
         QStringLiteral("\ufb01LE-SRV")}, // the "fi" ligature has no one-letter capital
        {en, QStringLiteral("\u0149"), QStringLiteral("\u0149")},
        {en, QStringLiteral("\u01c6a"), QStringLiteral("\u01c4A")},
        {en, QStringLiteral("\u03c3\u03bf\u03c2"), QStringLiteral("\u03a3\u039f\u03a3")},
        {en, QStringLiteral("\U00010428x"), QStringLiteral("\U00010400X")}, // outside the BMP
        {en, QString(QChar(0xd801)) + "a", QString(QChar(0xd801)) + "A"},   // a lone surrogate stays
        {tr, QStringLiteral("istanbul"), QStringLiteral("\u0130STANBUL")},
        {en, QStringLiteral("istanbul"), QStringLiteral("ISTANBUL")},
    };
    for (const Case &c : uppers) {
        SCOPED_TRACE((c.locale.name() + " " + c.text).toStdString());
        LocaleScope scope(c.locale);
        EXPECT_EQ(LocaleUpper(c.text), c.upper);
        // CaseKey has to keep the length for the same inputs, not just LocaleUpper.
        EXPECT_EQ(CaseKey(c.text).size(), c.text.size());
    }

    struct Same {
        QLocale locale;
        QString a;
        QString b;
        bool same;
    };
    const Same pairs[] = {
        {de, QStringLiteral("stra\u00dfe"), QStringLiteral("STRASSE"), false},
        {de, QStringLiteral("stra\u00dfe"), QStringLiteral("STRA\u00dfE"), true},
        {de, QStringLiteral("\u00df"), QStringLiteral("\u1e9e"), true}, // capital sharp s
        {en, QStringLiteral("\ufb01"), QStringLiteral("FI"), false},
        {en, QStringLiteral("\U00010428"), QStringLiteral("\U00010400"), true},
    };
    for (const Same &c : pairs) {
        SCOPED_TRACE((c.locale.name() + " " + c.a + " / " + c.b).toStdString());
        LocaleScope scope(c.locale);
        EXPECT_EQ(SameTextIgnoreCase(c.a, c.b), c.same);
        EXPECT_EQ(CaseKey(c.a) == CaseKey(c.b), c.same);
    }

    // Every character of the BMP, in every locale with rules of its own.
    QString all;
    // This builds 65535 code units, starting at 1 and including every surrogate value. Each locale
    // must hand back that same length from both functions.
    for (char32_t c = 1; c < 0x10000; ++c)
        all.append(QChar(static_cast<char16_t>(c)));
    for (const QLocale &locale : {en, tr, QLocale(QLocale::Lithuanian, QLocale::Lithuania), QLocale::c()}) {
        LocaleScope scope(locale);
        EXPECT_EQ(LocaleUpper(all).size(), all.size()) << locale.name().toStdString();
        EXPECT_EQ(CaseKey(all).size(), all.size()) << locale.name().toStdString();
    }
}
