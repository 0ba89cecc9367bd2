/*
 * Splits a result row text into its ";"-separated fields and decides the order rows sort in. The
 * field getters and SplitCells locate separators with indexOf and lastIndexOf. FieldOrder compares
 * in three steps: collation with blanks and punctuation ignored, then collation with them counted,
 * then raw UTF-16 code units. CompareRows applies that order to one column's field in either
 * direction, and SortRanks turns many texts into integer ranks so each collation key is built
 * once. FieldOrder's collators are built from its m_locale, which is declared before them and so
 * is initialised first.
 */
#include "ResultsRows.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace kestrane {

QString NameField(const QString &row)
{
    const qsizetype semi = row.indexOf(QLatin1Char(';'));
    return semi < 0 ? row : row.left(semi);
}

QString IpField(const QString &row)
{
    const qsizetype first = row.indexOf(QLatin1Char(';'));
    if (first < 0)
        return row;
    const qsizetype next = row.indexOf(QLatin1Char(';'), first + 1);
    return next < 0 ? row.mid(first + 1) : row.mid(first + 1, next - first - 1);
}

QString LastField(const QString &row)
{
    const qsizetype last = row.lastIndexOf(QLatin1Char(';'));
    return last < 0 ? row : row.mid(last + 1);
}

QString SortField(const QString &row, int column)
{
    switch (column) {
    case 0:
        return NameField(row);
    case 1:
        return IpField(row);
    case 2:
        return LastField(row);
    default:
        return row;
    }
}

std::array<QString, 3> SplitCells(const QString &row)
{
    const qsizetype first = row.indexOf(QLatin1Char(';'));
    if (first < 0)
        return {row, QString(), QString()};
    const qsizetype second = row.indexOf(QLatin1Char(';'), first + 1);
    if (second < 0)
        return {row.left(first), row.mid(first + 1), QString()};
    return {row.left(first), row.mid(first + 1, second - first - 1), row.mid(second + 1)};
}

namespace {

QCollator MakeCollator(const QLocale &locale, bool ignorePunctuation)
{
    // The toolkit compares plain character codes under the C locale, whatever the options.
    QCollator collator{locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale};
    // Numeric mode is off, so digits compare as characters: "PC10" sorts before "PC9" because "1"
    // comes before "9".
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(ignorePunctuation);
    return collator;
}

int Sign(int value)
{
    // Collators may return any magnitude; this reduces results to -1, 0 or 1, so CompareRows'
    // negation and callers see only those three values.
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

FieldOrder::FieldOrder() : m_words(MakeCollator(m_locale, true)), m_whole(MakeCollator(m_locale, false)) {}

int FieldOrder::Compare(const QString &a, const QString &b) const
{
    // Only a tie in the punctuation-blind step falls through to the stricter steps.
    if (const int words = m_words.compare(a, b))
        return Sign(words);
    return CompareTied(a, b);
}

int FieldOrder::CompareTied(const QString &a, const QString &b) const
{
    if (const int whole = m_whole.compare(a, b))
        return Sign(whole);
    // The code-unit comparison returns 0 only for identical strings, so distinct texts never
    // compare equal.
    return Sign(a.compare(b));
}

int CompareRows(const FieldOrder &order, const QString &a, const QString &b, int column, bool ascending)
{
    const int sign = order.Compare(SortField(a, column), SortField(b, column));
    // Ties stay 0 after negation, so a stable sort keeps tied rows in their order in both
    // directions.
    return ascending ? sign : -sign;
}

std::vector<int> SortRanks(const std::vector<QString> &texts, const FieldOrder &order)
{
    // Each distinct text gets one collation key; the keys are ranked once.
    QHash<QString, int> slotOf;
    std::vector<QString> distinct;
    std::vector<int> slotOfText(texts.size());
    // Deduplicates through the hash: slotOfText[i] is the index in `distinct` of texts[i], so a
    // repeated text shares one slot and one key.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto it = slotOf.find(texts[i]);
        if (it == slotOf.end()) {
            it = slotOf.insert(texts[i], static_cast<int>(distinct.size()));
            distinct.push_back(texts[i]);
        }
        slotOfText[i] = it.value();
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(distinct.size());
    for (const QString &text : distinct)
        keys.push_back(order.WordsKey(text));
    // Mirrors FieldOrder::Compare, but the first step uses the precomputed keys instead of
    // collating the strings again.
    auto compare = [&](int a, int b) {
        const auto i = static_cast<std::size_t>(a);
        const auto j = static_cast<std::size_t>(b);
        const int words = keys[i].compare(keys[j]);
        return words != 0 ? words : order.CompareTied(distinct[i], distinct[j]);
    };
    std::vector<int> sorted(distinct.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(), [&compare](int a, int b) { return compare(a, b) < 0; });
    std::vector<int> rankOfSlot(distinct.size());
    int rank = 0;
    // Adjacent sorted slots that compare unequal start a new rank. Example: texts {"b","a","b"}
    // give distinct {"b","a"}, sorted {1,0}, rankOfSlot {1,0}, ranks {1,0,1}.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && compare(sorted[i - 1], sorted[i]) != 0)
            ++rank;
        rankOfSlot[static_cast<std::size_t>(sorted[i])] = rank;
    }
    std::vector<int> ranks(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        ranks[i] = rankOfSlot[static_cast<std::size_t>(slotOfText[i])];
    return ranks;
}

} // namespace kestrane
