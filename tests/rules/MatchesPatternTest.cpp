/*
 * Pins down how MatchesPattern(text, pattern) treats each kind of pattern. A pattern with no star
 * at either end is compared with the whole text, ignoring case. A star at the start, the end or
 * both turns the rest into a suffix, prefix or substring test that compares case exactly. The
 * second test swaps the default QLocale through LocaleScope to show that the case-blind comparison
 * follows that locale.
 */
#include "rules/MatchesPattern.h"

#include <QLocale>
#include "tests/support/LocaleScope.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

using namespace kestrane;
using kestrane::testing::LocaleScope;

TEST(MatchesPattern, KindsAndTheirCaseRules)
{
    struct Case {
        const char *pattern;
        const char *text;
        bool result;
    };
    // "**" and "*" match even the empty text, while "*A" and "A*" still need the letter. The empty
    // pattern matches "" but not "x". A star away from the ends is matched literally, so "*A*B*"
    // finds the substring "A*B" in "XA*BX" but not "AYB".
    const Case cases[] = {
        {"SERVER", "server", true}, // exact kind ignores case
        {"SERVER", "SERVER01", false},
        {"SERVER*", "SERVER01", true},
        {"SERVER*", "SERVER", true},
        {"SERVER*", "MYSERVER", false},
        {"server*", "SERVER01", false}, // wildcard kinds compare exactly
        {"*01", "SERVER01", true},
        {"*01", "01", true},
        {"*01", "1", false},
        {"*server", "MYSERVER", false},
        {"*ERV*", "SERVER", true},
        {"*SERVER*", "SERVER01", true},
        {"*SERVER*", "MYSERVER", true},
        {"*SERVER*", "SERVER", true},
        {"*SERVER*", "SERV", false},
        {"*erv*", "SERVER", false},
        {"*", "", true},
        {"*", "anything", true},
        {"**", "", true},
        {"**", "x", true},
        {"*A", "", false},
        {"A*", "", false},
        {"*AB*", "A", false},
        {"", "", true},
        {"", "x", false},
        {"A*B", "A*B", true}, // an inner "*" is an ordinary character
        {"A*B", "a*b", true},
        {"A*B", "AXB", false},
        {"*A*B*", "XA*BX", true},
        {"*A*B*", "XAYBX", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_EQ(MatchesPattern(QString::fromLatin1(c.text), QString::fromLatin1(c.pattern)), c.result);
    }
}

TEST(MatchesPattern, ExactKindFollowsTheUserLocale)
{
    bool dotlessMatchesI = false;
    bool iMatchesI = false;
    bool iMatchesIEnglish = false;
    {
        const LocaleScope turkish(QLocale(QLocale::Turkish, QLocale::Turkey));
        dotlessMatchesI = MatchesPattern(QStringLiteral("\u0131"), QStringLiteral("I"));
        iMatchesI = MatchesPattern(QStringLiteral("i"), QStringLiteral("I"));
    }
    {
        const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
        iMatchesIEnglish = MatchesPattern(QStringLiteral("i"), QStringLiteral("I"));
    }

    EXPECT_TRUE(dotlessMatchesI);
    EXPECT_FALSE(iMatchesI);
    EXPECT_TRUE(iMatchesIEnglish);
    EXPECT_TRUE(MatchesPattern(QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u00c9T\u00c9")));
}
