#pragma once
// The fields of a result row text ("name;ip;comment", or one field alone) and the order in
// which rows sort.
#include <QCollator>
#include <QLocale>
#include <QString>
#include <array>
#include <vector>

namespace kestrane {

// The text before the first ";"; the whole text when it holds none.
QString NameField(const QString &row);
// The text after the first ";" up to the next ";" or the end; the whole text when it holds none.
QString IpField(const QString &row);
// The text after the last ";"; the whole text when it holds none.
QString LastField(const QString &row);

// The field a sort by `column` compares: 0 name, 1 IP, 2 last, any other value the whole text.
QString SortField(const QString &row, int column);

// The three cells shown for a row: the name field, the IP field, and the rest after the second
// ";" (text beyond a third ";" stays in the last cell).
std::array<QString, 3> SplitCells(const QString &row);

// The order of the fields rows sort by: a word sort under the user's locale, case-sensitive.
// Blanks and punctuation (hyphens, apostrophes and the like) count only where everything else
// ties, as in the platform's usual locales, so "WSA" comes before "WS-B", "PC1" before "PC-10"
// and "printer" before "print server"; then the same collation with them counted decides
// ("co-op" before "coop"), and last the character codes, so that only equal texts tie. The C
// locale, which has no collation of its own, sorts as the root collation does.
class FieldOrder {
public:
    FieldOrder(); // for the user's locale as it is now
    const QLocale &Locale() const { return m_locale; }

    int Compare(const QString &a, const QString &b) const;

    // For sorting many texts: a key per text that orders as the first step does (blanks and
    // punctuation ignored), and the comparison of the later steps for texts whose keys tie.
    QCollatorSortKey WordsKey(const QString &text) const { return m_words.sortKey(text); }
    int CompareTied(const QString &a, const QString &b) const;

private:
    QLocale m_locale;
    QCollator m_words; // blanks and punctuation ignored
    QCollator m_whole; // everything counted
};

// Negative, zero or positive as row `a` sorts before, with or after row `b` by `column`
// (`order` on the fields); negated when `ascending` is false.
int CompareRows(const FieldOrder &order, const QString &a, const QString &b, int column, bool ascending);

// The rank of each of `texts` in `order`: 0 for the texts that come first, one more for each
// distinct text after them; equal texts, and only they, share a rank. Sorting by rank with a
// stable sort sorts as a stable sort with FieldOrder::Compare does, each text's collation key
// made once.
std::vector<int> SortRanks(const std::vector<QString> &texts, const FieldOrder &order);

} // namespace kestrane
