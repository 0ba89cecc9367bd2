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

QCollator RowCollator()
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

int CompareRows(const QString &a, const QString &b, int column, bool ascending)
{
    static QCollator collator = RowCollator();
    if (collator.locale() != QLocale())
        collator = RowCollator();
    const int result = collator.compare(SortField(a, column), SortField(b, column));
    const int sign = result < 0 ? -1 : (result > 0 ? 1 : 0);
    return ascending ? sign : -sign;
}

} // namespace kestrane
