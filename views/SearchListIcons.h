#pragma once
// Button pictures drawn in code, sharp at every scale, each with a grey look when disabled.
#include <QIcon>
#include <functional>

class QPainter;
class QRectF;

namespace kestrane {

// Paints a picture into `r` (a square); `tone` maps every colour it uses, and turns them grey
// for the disabled look.
using IconPainter = std::function<void(QPainter &p, const QRectF &r, const std::function<QColor(QColor)> &tone)>;

QIcon MakePaintedIcon(IconPainter painter);

enum class SearchListPicture { Add, Sub, ClearAll, CheckAll, UncheckAll, Copy, Paste };

QIcon SearchListIcon(SearchListPicture picture);

} // namespace kestrane
