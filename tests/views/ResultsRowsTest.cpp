// The order rows sort in, without any widget: the ranks the results tree sorts by.
#include "tests/support/LocaleScope.h"
#include "tests/support/Printers.h"
#include "views/ResultsRows.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <vector>

namespace kestrane {
namespace {

using testing::LocaleScope;

TEST(SortRanks, EqualTextsShareARankAndTheRestFollowTheFieldOrder)
{
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::vector<QString> texts = {"PC-10", "pc", "WS-B", "", "PC1", "PC", "WSA", "pc", "PC2", "co-op", "coop"};
    // "" < co-op < coop (the hyphen only breaks ties) < pc < PC (lower case first) < PC1 < PC-10 < PC2.
    const std::vector<int> expected = {6, 3, 9, 0, 5, 4, 8, 3, 7, 1, 2};
    const std::vector<int> ranks = SortRanks(texts, FieldOrder());
    ASSERT_EQ(ranks.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(ranks[i], expected[i]) << texts[i].toStdString();
    EXPECT_TRUE(SortRanks({}, FieldOrder()).empty());
}

// Whatever the texts, a rank is lower exactly when the pairwise comparison puts the text first.
TEST(SortRanks, AgreeWithThePairwiseComparison)
{
    QRandomGenerator rng(77);
    const QStringList pieces = {"srv", "SRV", "Srv", "äpfel", "apfel", "Zeta", "",  "10.0.0.9", "10.0.0.10",
                                "b-c", "bc",  "b c", "b'c",   "PC-1",  "PC1",  "É", "e"};
    for (const QLocale &locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        const LocaleScope scope(locale);
        std::vector<QString> texts;
        for (int i = 0; i < 120; ++i)
            texts.push_back(pieces.at(rng.bounded(pieces.size())) + pieces.at(rng.bounded(pieces.size())));
        const FieldOrder order;
        const std::vector<int> ranks = SortRanks(texts, order);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            for (std::size_t j = 0; j < texts.size(); ++j) {
                const int byRank = ranks[i] < ranks[j] ? -1 : (ranks[i] > ranks[j] ? 1 : 0);
                ASSERT_EQ(byRank, order.Compare(texts[i], texts[j]))
                    << texts[i].toStdString() << " / " << texts[j].toStdString();
            }
        }
    }
}

} // namespace
} // namespace kestrane
