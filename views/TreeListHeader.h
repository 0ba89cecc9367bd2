#pragma once
// The header of the results tree: flat, 18 pixels high, bold titles, our own sort arrow, and a
// press signal that reports a column for every press of the left button, the second press of
// a double click included. A double click on a divider does nothing more. The header's sort
// indicator (which our arrow shows) is the results' sort state.
#include <QHeaderView>
#include <QPixmap>

namespace kestrane {

class TreeListHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TreeListHeader(QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // Index of the picture shown on `column` (0 down for ascending, 1 up for descending), or -1
    // for none.
    int ImageIndexOf(int column) const;
    // The two 13 x 13 arrows: 0 points down, 1 points up.
    static QPixmap ArrowImage(int index);

    // The column a press at viewport x reports: the column under it, the last one right of
    // the last column, the first one left of the first.
    int ColumnAtX(int x) const;

signals:
    void ColumnPressed(int column);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace kestrane
