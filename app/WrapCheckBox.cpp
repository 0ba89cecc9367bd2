/*
 * Paints a check box in two passes. First the style draws the box with its caption removed. Then
 * the caption is wrapped by WrapWords into the area right of the indicator and drawn line by line,
 * centred vertically. When the box has focus, the focus frame goes around the drawn lines.
 */
#include "WrapCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace kestrane {

namespace {

// Breaks `text` at blanks into lines no wider than `width` (a word longer than that stays whole).
QStringList WrapWords(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The first word of a line is never measured, so a word wider than width still gets its
        // own line. Example: if "a bb" fits and "a bb ccc" does not, the result is ["a bb",
        // "ccc"]. Empty or all-blank text gives an empty list.
        if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

void WrapCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // With the text cleared, the style draws no single-line caption under the wrapped one.
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);

    option.text = caption;
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QRect textRect = rect();
    textRect.setLeft(indicator.right() + 4);
    textRect.setTop(0);
    textRect.setBottom(rect().bottom());
    QString plain = caption;
    // Every '&' is removed, because drawText would otherwise show the mnemonic marker.
    plain.remove(QLatin1Char('&'));
    const QFontMetrics metrics = fontMetrics();
    const QStringList lines = WrapWords(plain, metrics, textRect.width());
    if (lines.isEmpty())
        return;
    // Lines step closer together when the box is lower than their natural spacing.
    const int step = qMin(metrics.lineSpacing(), textRect.height() / int(lines.size()));
    // The block spans the steps between the first and last baselines plus one full line height.
    // The next line centres it by moving the first baseline down by half the leftover space.
    const int blockHeight = step * (int(lines.size()) - 1) + metrics.height();
    int baseline = textRect.top() + (textRect.height() - blockHeight) / 2 + metrics.ascent();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    QRect bounds;
    for (const QString &line : lines) {
        painter.drawText(QPoint(textRect.left(), baseline), line);
        bounds |=
            QRect(textRect.left(), baseline - metrics.ascent(), metrics.horizontalAdvance(line), metrics.height());
        baseline += step;
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The frame surrounds only the drawn lines, widened by one pixel on each side and clipped
        // to the widget.
        focus.rect = bounds.adjusted(-1, 0, 1, 0) & rect();
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace kestrane
