#pragma once
// What a row of the results tree or an item of the search list can tell about itself beyond its
// text: lines of plain text, made when they are asked for (a hint, "copy details"). The views
// keep a row's details with the row and an item's with the item; what the lines say is the
// business of whoever gives them (the search run's accounts).
//
// The lines may hold text from other machines (names, comments, answers). They are shown as
// plain text: never taken for markup, and with no control character shown raw.
#include <QRect>
#include <QString>
#include <QStringList>

class QPoint;
class QWidget;

namespace kestrane {

class Details {
public:
    virtual ~Details() = default;
    // The lines for the row or item whose text is `text` (as the view holds it now); the
    // first names the row or item (its text).
    virtual QStringList Lines(const QString &text) const = 0;
};

// The lines as one hint text: joined by LF, every other control character (C0, DEL, C1) made
// U+FFFD.
QString HintOfLines(const QStringList &lines);

// Shows `hint` (plain text, lines joined by LF) at `globalPos` over `widget` for `showMs`
// milliseconds (the toolkit's own time when negative), as long as the pointer stays in
// `rect` (the widget's coordinates; anywhere over it when empty). Text that the toolkit would
// take for markup is shown as the plain text it is.
void ShowPlainHint(const QPoint &globalPos, const QString &hint, QWidget *widget, const QRect &rect, int showMs);

} // namespace kestrane
