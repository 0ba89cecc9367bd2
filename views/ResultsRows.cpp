#include "ResultsRows.h"

#include <QLocale>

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
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(ignorePunctuation);
    return collator;
}

int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

FieldOrder::FieldOrder() : m_words(MakeCollator(m_locale, true)), m_whole(MakeCollator(m_locale, false)) {}

int FieldOrder::Compare(const QString &a, const QString &b) const
{
    if (const int words = m_words.compare(a, b))
        return Sign(words);
    return CompareTied(a, b);
}

int FieldOrder::CompareTied(const QString &a, const QString &b) const
{
    if (const int whole = m_whole.compare(a, b))
        return Sign(whole);
    return Sign(a.compare(b));
}

int CompareRows(const QString &a, const QString &b, int column, bool ascending)
{
    static FieldOrder order;
    if (order.Locale() != QLocale())
        order = FieldOrder();
    const int sign = order.Compare(SortField(a, column), SortField(b, column));
    return ascending ? sign : -sign;
}

} // namespace kestrane
