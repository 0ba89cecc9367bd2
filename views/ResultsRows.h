#pragma once
// The fields of a result row text ("name;ip;comment", or one field alone) and the order in
// which rows sort.
#include <QCollator>
#include <QString>
#include <array>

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

// The user's locale collation, case-sensitive.
QCollator RowCollator();

// Negative, zero or positive as row `a` sorts before, with or after row `b` by `column`;
// negated when `ascending` is false.
int CompareRows(const QString &a, const QString &b, int column, bool ascending);

} // namespace kestrane
