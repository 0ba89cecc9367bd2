/*
 * Draws the window's button pictures and the program icon in code. WindowIcon hands
 * MakePaintedIcon a lambda that switches on the picture and calls one painter for each value. Each
 * painter builds its shapes from points given through At and Box and scales pen widths and radii
 * by Unit(r). Every colour passes through tone before it is used, so whatever tone changes applies
 * to the whole picture. Within a painter, later shapes cover earlier ones, so the order of the
 * drawing calls matters.
 */
#include "WindowIcons.h"

#include "views/SearchListIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrane {

namespace {

using Tone = std::function<QColor(QColor)>;

// Draws a magnifying glass centred on (cx, cy). The handle comes first, from 0.7 to 1.9 radii
// along the down-right diagonal, and the lens is drawn over it, so the lens's partly transparent
// fill covers the handle's inner end. With PaintSearch's 9.0, 8.5 and 3.2, the handle runs from
// (11.24, 10.74) to (15.08, 14.58).
void Magnifier(QPainter &p, const QRectF &r, const Tone &tone, qreal cx, qreal cy, qreal radius)
{
    p.setPen(QPen(tone(QColor(90, 60, 30)), 2.4 * Unit(r), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(At(r, cx + radius * 0.7, cy + radius * 0.7), At(r, cx + radius * 1.9, cy + radius * 1.9));
    p.setPen(QPen(tone(QColor(40, 40, 50)), 1.3 * Unit(r)));
    p.setBrush(tone(QColor(190, 225, 255, 220)));
    p.drawEllipse(At(r, cx, cy), radius * Unit(r), radius * Unit(r));
}

void PaintSearch(QPainter &p, const QRectF &r, const Tone &tone)
{
    QPainterPath page;
    // The outline cuts straight from (8.5, 0.5) to (11.5, 3.5) instead of turning a square corner,
    // which gives the page a folded corner.
    page.moveTo(At(r, 1.5, 0.5));
    page.lineTo(At(r, 8.5, 0.5));
    page.lineTo(At(r, 11.5, 3.5));
    page.lineTo(At(r, 11.5, 14.5));
    page.lineTo(At(r, 1.5, 14.5));
    page.closeSubpath();
    p.setPen(QPen(tone(QColor(80, 80, 90)), Unit(r)));
    p.setBrush(tone(Qt::white));
    p.drawPath(page);
    p.setPen(QPen(tone(QColor(130, 150, 190)), 0.8 * Unit(r)));
    // y takes 4, 6, 8, 10 and 12, which gives five lines; 14 fails y < 13, so the last line stays
    // above the page's bottom edge at 14.5.
    for (qreal y = 4; y < 13; y += 2)
        p.drawLine(At(r, 3, y), At(r, 9.5, y));
    // The glass is drawn last so that it lies over the page and its lines.
    Magnifier(p, r, tone, 9.0, 8.5, 3.2);
}

void PaintCancel(QPainter &p, const QRectF &r, const Tone &tone)
{
    // The cross is stroked twice along the same two lines: wide dark strokes first, then narrow
    // light strokes on top. This leaves a dark rim around a lighter core.
    p.setPen(QPen(tone(QColor(20, 60, 170)), 3.2 * Unit(r), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(At(r, 3.5, 3.5), At(r, 12.5, 12.5));
    p.drawLine(At(r, 12.5, 3.5), At(r, 3.5, 12.5));
    p.setPen(QPen(tone(QColor(90, 140, 240)), 1.2 * Unit(r), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(At(r, 3.5, 3.5), At(r, 12.5, 12.5));
    p.drawLine(At(r, 12.5, 3.5), At(r, 3.5, 12.5));
}

void PaintAbout(QPainter &p, const QRectF &r, const Tone &tone)
{
    QPainterPath bubble;
    bubble.addRoundedRect(Box(r, 1, 1, 14, 10.5), 3 * Unit(r), 3 * Unit(r));
    QPainterPath tail;
    tail.moveTo(At(r, 4, 10));
    tail.lineTo(At(r, 3, 15));
    tail.lineTo(At(r, 8.5, 10));
    tail.closeSubpath();
    // Uniting the tail with the rounded box gives one outline, so the border goes around the
    // combined shape and not across the join.
    bubble = bubble.united(tail);
    p.setPen(QPen(tone(QColor(160, 130, 20)), Unit(r)));
    p.setBrush(tone(QColor(255, 240, 150)));
    p.drawPath(bubble);
    // With no pen, the dot and the stem are filled shapes without an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(tone(QColor(20, 70, 170)));
    p.drawEllipse(At(r, 8, 3.4), 1.1 * Unit(r), 1.1 * Unit(r));
    p.drawRoundedRect(Box(r, 7, 5.3, 2, 4.7), 0.6 * Unit(r), 0.6 * Unit(r));
}

void PaintExit(QPainter &p, const QRectF &r, const Tone &tone)
{
    // The door frame, the open door, and an arrow pointing out.
    p.setPen(QPen(tone(QColor(70, 50, 30)), Unit(r)));
    p.setBrush(tone(QColor(60, 60, 60)));
    // The dark frame is filled first; the door drawn next covers its left part, and the door's
    // bottom at 15.5 reaches one unit below the frame's bottom at 14.5.
    p.drawRect(Box(r, 1.5, 1.5, 8, 13));
    QPainterPath door;
    door.moveTo(At(r, 1.5, 1.5));
    door.lineTo(At(r, 6.5, 3));
    door.lineTo(At(r, 6.5, 15.5));
    door.lineTo(At(r, 1.5, 14.5));
    door.closeSubpath();
    p.setBrush(tone(QColor(190, 130, 60)));
    p.drawPath(door);
    QPainterPath arrow;
    // In seven points: a shaft from x 8 to 11.5 between y 7 and 9, then a head that widens to y
    // 4.5 and 11.5 and comes to its tip at (15.5, 8).
    arrow.moveTo(At(r, 8, 7));
    arrow.lineTo(At(r, 11.5, 7));
    arrow.lineTo(At(r, 11.5, 4.5));
    arrow.lineTo(At(r, 15.5, 8));
    arrow.lineTo(At(r, 11.5, 11.5));
    arrow.lineTo(At(r, 11.5, 9));
    arrow.lineTo(At(r, 8, 9));
    arrow.closeSubpath();
    p.setPen(QPen(tone(QColor(20, 100, 30)), 0.8 * Unit(r)));
    p.setBrush(tone(QColor(60, 180, 70)));
    p.drawPath(arrow);
}

void PaintProgram(QPainter &p, const QRectF &r, const Tone &tone)
{
    // Three connected computers under a magnifying glass.
    p.setPen(Qt::NoPen);
    // The gradient runs along y only, from 0 to 16 at x 0, so the colour changes from top to
    // bottom and not across.
    QLinearGradient g(At(r, 0, 0), At(r, 0, 16));
    g.setColorAt(0, tone(QColor(60, 130, 200)));
    g.setColorAt(1, tone(QColor(20, 70, 140)));
    p.setBrush(g);
    p.drawRoundedRect(Box(r, 0.5, 0.5, 15, 15), 3 * Unit(r), 3 * Unit(r));
    p.setPen(QPen(tone(QColor(200, 230, 255)), 0.9 * Unit(r)));
    p.drawLine(At(r, 4, 4.5), At(r, 4, 11.5));
    p.drawLine(At(r, 4, 11.5), At(r, 10, 11.5));
    p.drawLine(At(r, 4, 4.5), At(r, 10, 4.5));
    p.setBrush(tone(QColor(235, 245, 255)));
    // Each box is 3.2 by 2.6 units and centred on an end of the connecting lines. The boxes are
    // drawn after the lines, so they hide the line ends.
    for (QPointF c : {At(r, 4, 4.5), At(r, 4, 11.5), At(r, 10, 11.5)})
        p.drawRect(QRectF(c - QPointF(1.6 * Unit(r), 1.3 * Unit(r)), QSizeF(3.2 * Unit(r), 2.6 * Unit(r))));
    p.setPen(QPen(tone(QColor(255, 200, 60)), 2 * Unit(r), Qt::SolidLine, Qt::RoundCap));
    // The handle is drawn before the lens, which then covers its inner end with a faint white
    // fill.
    p.drawLine(At(r, 11.6, 7.6), At(r, 14.2, 10.2));
    p.setPen(QPen(tone(Qt::white), 1.2 * Unit(r)));
    p.setBrush(tone(QColor(255, 255, 255, 60)));
    p.drawEllipse(At(r, 10, 5.8), 2.6 * Unit(r), 2.6 * Unit(r));
}

} // namespace

// The lambda captures picture by value, so it stays valid after WindowIcon returns. The switch has
// no default: a value outside the five cases draws nothing.
QIcon WindowIcon(WindowPicture picture)
{
    return MakePaintedIcon([picture](QPainter &p, const QRectF &r, const Tone &tone) {
        switch (picture) {
        case WindowPicture::Search:
            PaintSearch(p, r, tone);
            break;
        case WindowPicture::Cancel:
            PaintCancel(p, r, tone);
            break;
        case WindowPicture::About:
            PaintAbout(p, r, tone);
            break;
        case WindowPicture::Exit:
            PaintExit(p, r, tone);
            break;
        case WindowPicture::Program:
            PaintProgram(p, r, tone);
            break;
        }
    });
}

} // namespace kestrane
