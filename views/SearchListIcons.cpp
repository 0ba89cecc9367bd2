/*
 * Builds icons drawn by code at whatever size is requested. PaintedIconEngine centres a square in
 * the requested rectangle and hands it to a painter function together with a tone function, which
 * leaves colours unchanged or, in disabled mode, turns them into a light grey. Paint draws each
 * SearchListPicture from a few shared shapes (a gradient square, a white stroke, a check box, a
 * page with a folded corner), passing every colour through the tone. Each pixmap request paints
 * afresh onto a transparent pixmap sized for the device pixel ratio.
 */
#include "SearchListIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kestrane {

namespace {

QColor Grey(QColor c)
{
    const int g = qGray(c.rgb());
    // Maps grey 0 to 255 onto 128 to 255, so disabled pictures never turn dark. Example:
    // QColor(28, 78, 170) has qGray 75, giving 128 + 37 = 165.
    const int light = 128 + g / 2; // washed out, as a disabled picture looks
    return QColor(light, light, light, c.alpha());
}

class PaintedIconEngine : public QIconEngine {
public:
    explicit PaintedIconEngine(IconPainter painter) : m_painter(std::move(painter)) {}

    // The icon state is ignored, so on and off draw the same picture.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const bool disabled = mode == QIcon::Disabled;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        const qreal side = qMin(rect.width(), rect.height());
        // Example: a 24×16 rectangle gives side 16 and a square starting 4 pixels in from the
        // left.
        const QRectF square(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side,
                            side);
        m_painter(*painter, square,
                  disabled ? std::function<QColor(QColor)>(Grey)
                           : std::function<QColor(QColor)>([](QColor c) { return c; }));
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The pixmap holds size × scale physical pixels; with the ratio set, painting in the
        // logical size fills it, e.g. 16×16 at scale 2 gives 32×32 pixels painted through a 16×16
        // rect.
        QPixmap pm(size * scale);
        pm.fill(Qt::transparent);
        pm.setDevicePixelRatio(scale);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // The copy shares nothing but a copy of the painter function.
    QIconEngine *clone() const override { return new PaintedIconEngine(m_painter); }

private:
    IconPainter m_painter;
};

void BlueSquare(QPainter &p, const QRectF &r, const std::function<QColor(QColor)> &tone)
{
    QLinearGradient g(At(r, 0, 1), At(r, 0, 15));
    g.setColorAt(0, tone(QColor(88, 140, 220)));
    g.setColorAt(1, tone(QColor(28, 78, 170)));
    p.setPen(QPen(tone(QColor(20, 50, 120)), Unit(r)));
    p.setBrush(g);
    p.drawRoundedRect(Box(r, 1.5, 1.5, 13, 13), 2 * Unit(r), 2 * Unit(r));
}

QPen WhiteStroke(const QRectF &r, const std::function<QColor(QColor)> &tone)
{
    return QPen(tone(Qt::white), 2.2 * Unit(r), Qt::SolidLine, Qt::RoundCap);
}

void CheckBoxShape(QPainter &p, const QRectF &r, const std::function<QColor(QColor)> &tone)
{
    p.setPen(QPen(tone(QColor(70, 70, 70)), Unit(r)));
    p.setBrush(tone(Qt::white));
    p.drawRect(Box(r, 2.5, 2.5, 11, 11));
}

void Page(QPainter &p, const QRectF &r, qreal x, qreal y, qreal w, qreal h, const std::function<QColor(QColor)> &tone)
{
    const qreal fold = 3;
    QPainterPath path;
    path.moveTo(At(r, x, y));
    path.lineTo(At(r, x + w - fold, y));
    path.lineTo(At(r, x + w, y + fold));
    path.lineTo(At(r, x + w, y + h));
    path.lineTo(At(r, x, y + h));
    path.closeSubpath();
    p.setPen(QPen(tone(QColor(80, 80, 90)), Unit(r)));
    p.setBrush(tone(Qt::white));
    p.drawPath(path);
    p.setPen(QPen(tone(QColor(120, 140, 180)), 0.8 * Unit(r)));
    // Ruled lines start 4 below the page top, every 2, while before its bottom minus 1: the Copy
    // pages at y 1.5 and 4.5, height 10.5, each get three lines.
    for (qreal ly = y + 4; ly < y + h - 1; ly += 2)
        p.drawLine(At(r, x + 1.5, ly), At(r, x + w - 1.5, ly));
}

void Paint(SearchListPicture picture, QPainter &p, const QRectF &r, const std::function<QColor(QColor)> &tone)
{
    switch (picture) {
    case SearchListPicture::Add:
        BlueSquare(p, r, tone);
        p.setPen(WhiteStroke(r, tone));
        p.drawLine(At(r, 8, 4.5), At(r, 8, 11.5));
        p.drawLine(At(r, 4.5, 8), At(r, 11.5, 8));
        break;
    case SearchListPicture::Sub:
        BlueSquare(p, r, tone);
        p.setPen(WhiteStroke(r, tone));
        p.drawLine(At(r, 4.5, 8), At(r, 11.5, 8));
        break;
    case SearchListPicture::ClearAll:
        BlueSquare(p, r, tone);
        p.setPen(WhiteStroke(r, tone));
        p.drawLine(At(r, 5.2, 5.2), At(r, 10.8, 10.8));
        p.drawLine(At(r, 10.8, 5.2), At(r, 5.2, 10.8));
        break;
    case SearchListPicture::CheckAll: {
        CheckBoxShape(p, r, tone);
        QPainterPath tick;
        tick.moveTo(At(r, 4.8, 8.2));
        tick.lineTo(At(r, 7.2, 10.8));
        tick.lineTo(At(r, 11.5, 5.0));
        p.setPen(QPen(tone(QColor(20, 120, 40)), 2 * Unit(r), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Without NoBrush the left-over white brush would fill the open tick path.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        break;
    }
    case SearchListPicture::UncheckAll:
        CheckBoxShape(p, r, tone);
        break;
    case SearchListPicture::Copy:
        Page(p, r, 1.5, 1.5, 9, 10.5, tone);
        // The second page is drawn after the first, so it covers the first page's lower right.
        Page(p, r, 5.5, 4.5, 9, 10.5, tone);
        break;
    case SearchListPicture::Paste:
        p.setPen(QPen(tone(QColor(90, 60, 30)), Unit(r)));
        p.setBrush(tone(QColor(196, 150, 90)));
        p.drawRoundedRect(Box(r, 1.5, 2.5, 10, 12.5), Unit(r), Unit(r));
        p.setBrush(tone(QColor(170, 170, 175)));
        p.setPen(QPen(tone(QColor(70, 70, 75)), Unit(r)));
        p.drawRoundedRect(Box(r, 4, 1, 5, 3), Unit(r), Unit(r));
        // Drawn last, so the page lies over the board and its clip.
        Page(p, r, 6.5, 6, 8, 9, tone);
        break;
    }
}

} // namespace

QIcon MakePaintedIcon(IconPainter painter)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new PaintedIconEngine(std::move(painter)));
}

QIcon SearchListIcon(SearchListPicture picture)
{
    // The picture is captured by value, so the icon keeps drawing it after this call returns.
    return MakePaintedIcon([picture](QPainter &p, const QRectF &r, const std::function<QColor(QColor)> &tone) {
        Paint(picture, p, r, tone);
    });
}

} // namespace kestrane
