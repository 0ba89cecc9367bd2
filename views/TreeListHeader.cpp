#include "TreeListHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace kestrane {

namespace {

QPixmap MakeArrow(bool pointsDown)
{
    QPixmap pixmap(13, 13);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor outline(128, 128, 128);
    const QColor fill(212, 208, 200);
    const QColor lit(Qt::white);
    if (pointsDown) {
        const QPoint left(2, 4), right(10, 4), tip(6, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(QPolygon({left, right, tip}));
        p.setPen(outline);
        p.drawLine(right, tip);
        p.drawLine(left, tip);
        p.setPen(lit); // light from above: the top edge is lit
        p.drawLine(left, right);
    } else {
        const QPoint tip(6, 4), right(10, 8), left(2, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(QPolygon({tip, right, left}));
        p.setPen(outline);
        p.drawLine(tip, right);
        p.drawLine(left, right);
        p.setPen(lit); // light from the left: the left edge is lit
        p.drawLine(left, tip);
    }
    return pixmap;
}

} // namespace

TreeListHeader::TreeListHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    // The toolkit's own indicator stays hidden: paintSection draws ours, from the same state.
    setSortIndicatorShown(false);
    connect(this, &QHeaderView::sortIndicatorChanged, this, [this] { viewport()->update(); });
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QSize TreeListHeader::sizeHint() const
{
    return {QHeaderView::sizeHint().width(), 18};
}

int TreeListHeader::ImageIndexOf(int column) const
{
    if (column != sortIndicatorSection())
        return -1;
    return sortIndicatorOrder() == Qt::AscendingOrder ? 0 : 1;
}

int TreeListHeader::ColumnAtX(int x) const
{
    if (count() == 0)
        return -1;
    const int under = logicalIndexAt(x);
    if (under >= 0)
        return under;
    const int last = logicalIndex(count() - 1);
    if (x >= sectionViewportPosition(last))
        return last;
    return logicalIndex(0);
}

void TreeListHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    int x = rect.left() + 4;
    const int image = ImageIndexOf(logicalIndex);
    if (image >= 0) {
        painter->drawPixmap(x, rect.top() + (rect.height() - 13) / 2, ArrowImage(image));
        x += 13 + 3;
    }
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(palette().color(QPalette::ButtonText));
    const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const QRect textRect(x, rect.top(), std::max(0, rect.right() - x - 2), rect.height());
    const QString shown = QFontMetrics(bold).elidedText(title, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter->restore();
}

void TreeListHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int column = ColumnAtX(event->position().toPoint().x());
        if (column >= 0)
            emit ColumnPressed(column);
    }
    QHeaderView::mousePressEvent(event);
}

void TreeListHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a quick double click arrives as a double click. It counts as the
    // press it is (a header click, or the start of a divider drag) and as nothing more: the
    // header's own double click would fit a column to its contents on a divider.
    mousePressEvent(event);
}

QPixmap TreeListHeader::ArrowImage(int index)
{
    static const QPixmap down = MakeArrow(true);
    static const QPixmap up = MakeArrow(false);
    return index == 0 ? down : up;
}

} // namespace kestrane
