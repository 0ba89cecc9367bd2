/*
 * Tests the TextRules helpers under several default locales. TrimControl strips codes 0..32 from
 * both ends. SameTextIgnoreCase and CaseKey must agree on case-blind equality. The ASCII results
 * of CaseKey and LocaleUpper must equal QLocale's own case mapping. A local LocaleScope changes
 * QLocale's process-wide default for as long as it lives and puts back the earlier default when
 * destroyed.
 */
#include "rules/TextRules.h"

#include <QLocale>
#include "PrintQString.h"

#include <gtest/gtest.h>

using namespace kestrane;

namespace {

// m_saved is built from QLocale(), which copies the current default. Members are initialised
// before the constructor body runs setDefault, so m_saved holds the locale in force before this
// scope. A scope made inside a loop restores that locale at the end of each iteration.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace

TEST(TextRules, TrimControlRemovesCodesUpTo32AtBothEndsOnly)
{
    struct Case {
        QString text;
        QString trimmed;
    };
    // The 10-byte input includes the literal's terminating NUL, which is trimmed from the end,
    // while the inner \x1f and the final \x7f (code 127) are kept.
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {" a b ", "a b"},
        {QString::fromLatin1("\t\r\n\x01x\x1f y\x7f", 10), QString::fromLatin1("x\x1f y\x7f", 5)},
        {QString(QChar(u'\0')) + "a" + QChar(u'\0'), "a"},
        {QStringLiteral("\u00a0a\u00a0"), QStringLiteral("\u00a0a\u00a0")},   // above 32: kept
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
        {en, "PC01", "PC01 ", false},   // the whole length of both
        {en, "", "", true},
        {en, "i", "I", true},
        {tr, "i", "I", false},
        {tr, QStringLiteral("\u0131"), "I", true},
        {tr, "i", QStringLiteral("\u0130"), true},
        {tr, "HOST-I", QStringLiteral("host-\u0131"), true},
        {de, QStringLiteral("\u00c4RGER"), QStringLiteral("\u00e4rger"), true},
        {de, QStringLiteral("\u00c4RGER"), QStringLiteral("arger"), false},
        {en, QStringLiteral("\u03a3\u039f\u03a3"), QStringLiteral("\u03c3\u03bf\u03c2"), true},   // final sigma
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.locale.name() + " " + c.a + " / " + c.b).toStdString());
        LocaleScope scope(c.locale);
        EXPECT_EQ(SameTextIgnoreCase(c.a, c.b), c.same);
        EXPECT_EQ(SameTextIgnoreCase(c.b, c.a), c.same);
        // Each pair is checked in both argument orders and through CaseKey, so the comparison must
        // be symmetric and the key must agree with it.
        EXPECT_EQ(CaseKey(c.a) == CaseKey(c.b), c.same);
    }

    // Declared after the loop, this scope keeps Turkish in force until the test ends, when the
    // saved default comes back.
    LocaleScope scope(tr);
    EXPECT_EQ(LocaleUpper("istanbul"), QStringLiteral("\u0130STANBUL"));
}

// ASCII text takes a shortcut; it must give the same key as the locale's own case mapping.
TEST(TextRules, AsciiShortcutAgreesWithTheLocaleMapping)
{
    // Holds every code from 0 to 127, control codes included.
    QString ascii;
    for (char16_t c = 0; c < 128; ++c)
        ascii.append(QChar(c));
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::Turkish, QLocale::Turkey),
                                  QLocale(QLocale::Azerbaijani, QLocale::Azerbaijan),
                                  QLocale(QLocale::Lithuanian, QLocale::Lithuania), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        LocaleScope scope(locale);
        EXPECT_EQ(CaseKey(ascii), locale.toLower(locale.toUpper(ascii)));
        EXPECT_EQ(LocaleUpper(ascii), locale.toUpper(ascii));
    }
}
