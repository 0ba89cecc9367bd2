#include "search/DomainFilter.h"

#include "NetworkFixtures.h"

#include <gtest/gtest.h>

using namespace kestrane;

namespace {

struct SplitCase {
    QString text;
    QStringList entries; // after splitting
    QStringList filter;  // after removing empty entries and trimming
};

QString Show(const QStringList &list)
{
    QStringList quoted;
    for (const QString &s : list)
        quoted.append(QLatin1Char('<') + s + QLatin1Char('>'));
    return quoted.join(QLatin1Char(' '));
}

} // namespace

TEST(DomainFilter, SplitsLikeTheFilterField)
{
    const QString e; // an empty entry
    const std::vector<SplitCase> cases = {
        {QStringLiteral("DOM1,DOM2"), {"DOM1", "DOM2"}, {"DOM1", "DOM2"}},
        {QStringLiteral("DOM1, DOM2"), {"DOM1", "DOM2"}, {"DOM1", "DOM2"}},
        {QStringLiteral("DOM1 DOM2"), {"DOM1", "DOM2"}, {"DOM1", "DOM2"}},
        {QStringLiteral("DOM1,,DOM2"), {"DOM1", e, "DOM2"}, {"DOM1", "DOM2"}},
        {QStringLiteral(",DOM1,"), {e, "DOM1", e}, {"DOM1"}},
        {QString(), {}, {}},
        {QStringLiteral("   \t "), {}, {}},
        {QStringLiteral("\tDOM1\r\n"), {"DOM1"}, {"DOM1"}},
        {QStringLiteral("DOM1 ,"), {"DOM1", e}, {"DOM1"}},
        // Quoted entries keep commas and blanks; a doubled quote stands for one.
        {QStringLiteral("\"MY DOM,1\",DOM2"), {"MY DOM,1", "DOM2"}, {"MY DOM,1", "DOM2"}},
        {QStringLiteral("\"say \"\"hi\"\"\""), {"say \"hi\""}, {"say \"hi\""}},
        {QStringLiteral("\" padded \""), {" padded "}, {"padded"}},
        // A quoted entry of blanks only is not empty when empties are removed: it stays as
        // one empty entry.
        {QStringLiteral("\"  \""), {"  "}, {e}},
        {QStringLiteral("\"\",DOM1"), {e, "DOM1"}, {"DOM1"}},
        // No closing quote: the rest of the text without its last character.
        {QStringLiteral("DOM1,\"OPEN END"), {"DOM1", "OPEN EN"}, {"DOM1", "OPEN EN"}},
        // ... a character outside the BMP is one character: dropped whole, never half of it.
        {QStringLiteral("\"LAB\U0001F5A7"), {"LAB"}, {"LAB"}},
        {QStringLiteral("\"\U0001F5A7\U0001F5A8"), {QStringLiteral("\U0001F5A7")}, {QStringLiteral("\U0001F5A7")}},
        {QStringLiteral("\"\U0001F5A7"), {e}, {}},
        // Text right after a closing quote starts a new entry.
        {QStringLiteral("\"A\"B"), {"A", "B"}, {"A", "B"}},
        // A NUL ends the text.
        {QStringLiteral("DOM1") + QChar(u'\0') + QStringLiteral(",DOM2"), {"DOM1"}, {"DOM1"}},
        {QChar(u'\0') + QStringLiteral("DOM1"), {}, {}},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Show(SplitFilterText(c.text)), Show(c.entries));
        EXPECT_EQ(Show(BuildDomainFilter(c.text)), Show(c.filter));
    }
}

TEST(DomainFilter, MembershipIgnoresCase)
{
    const QStringList filter = BuildDomainFilter(QStringLiteral("dom1, Workgroup"));
    EXPECT_TRUE(DomainFilterContains(filter, QStringLiteral("DOM1")));
    EXPECT_TRUE(DomainFilterContains(filter, QStringLiteral("WORKGROUP")));
    EXPECT_FALSE(DomainFilterContains(filter, QStringLiteral("DOM2")));
    EXPECT_FALSE(DomainFilterContains(filter, QStringLiteral("DOM")));
    EXPECT_FALSE(DomainFilterContains(filter, QString()));

    // Only a domain with an empty name passes a filter that holds one empty entry.
    const QStringList blanks = BuildDomainFilter(QStringLiteral("\"  \""));
    EXPECT_TRUE(DomainFilterContains(blanks, QString()));
    EXPECT_FALSE(DomainFilterContains(blanks, QStringLiteral("DOM1")));
}
