#pragma once
// Button pictures drawn in code, sharp at every scale, each with a grey look when disabled.
#include <QIcon>
#include <QRectF>
#include <functional>

class QPainter;

namespace kestrane {

// Paints a picture into `r` (a square); `tone` maps every colour it uses, and turns them grey
// for the disabled look.
using IconPainter = std::function<void(QPainter &p, const QRectF &r, const std::function<QColor(QColor)> &tone)>;

QIcon MakePaintedIcon(IconPainter painter);

// Pictures are drawn on a grid of 16 units across the square `r`.
inline QPointF At(const QRectF &r, qreal x, qreal y)
{
    return {r.x() + r.width() * x / 16.0, r.y() + r.height() * y / 16.0};
}

inline QRectF Box(const QRectF &r, qreal x, qreal y, qreal w, qreal h)
{
    return {At(r, x, y), At(r, x + w, y + h)};
}

inline qreal Unit(const QRectF &r)
{
    return r.width() / 16.0;
}

enum class SearchListPicture { Add, Sub, ClearAll, CheckAll, UncheckAll, Copy, Paste };

QIcon SearchListIcon(SearchListPicture picture);

} // namespace kestrane
