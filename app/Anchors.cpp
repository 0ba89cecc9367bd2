/*
 * Keeps absolutely placed child widgets anchored while their parent is resized. Place records each
 * control with its design rectangle and anchors, and sets its geometry at once. An event filter on
 * the parent then recomputes every recorded control on each Resize. Arrange does the computation
 * without side effects: it shifts or stretches the rectangle by the difference between the current
 * size and the design size.
 */
#include "Anchors.h"

#include <QEvent>
#include <QWidget>

namespace kestrane {

AnchorKeeper::AnchorKeeper(QWidget *parent, QSize designSize)
    : QObject(parent), m_parent(parent), m_designSize(designSize)
{
    // The keeper is a child of the parent, so the filter lasts exactly as long as the parent does.
    parent->installEventFilter(this);
}

void AnchorKeeper::Place(QWidget *control, QRect rect, Anchors anchors)
{
    m_entries.push_back({control, rect, anchors});
    control->setGeometry(Arrange(rect, anchors, m_designSize, m_parent->size()));
}

QRect AnchorKeeper::Arrange(QRect design, Anchors anchors, QSize designSize, QSize size)
{
    const int dw = size.width() - designSize.width();
    const int dh = size.height() - designSize.height();
    int left = design.x();
    int width = design.width();
    // Right alone moves the control by the width change; Left and Right together stretch it.
    // Example: design width 400, parent 500, control at x 300 width 80: Right gives x 400,
    // Left|Right keeps x 300 and grows the width to 180.
    if (anchors.testFlag(Anchor::Right)) {
        if (anchors.testFlag(Anchor::Left))
            width += dw;
        else
            left += dw;
    }
    int top = design.y();
    int height = design.height();
    if (anchors.testFlag(Anchor::Bottom)) {
        if (anchors.testFlag(Anchor::Top))
            height += dh;
        else
            top += dh;
    }
    // A shrinking parent can drive a stretched size negative, so it is clamped at zero. Example:
    // width 80, parent 100 narrower, gives -20, which becomes 0.
    return {left, top, qMax(0, width), qMax(0, height)};
}

bool AnchorKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_parent && event->type() == QEvent::Resize)
        Relayout();
    return QObject::eventFilter(watched, event);
}

void AnchorKeeper::Relayout()
{
    const QSize size = m_parent->size();
    for (const Entry &e : m_entries) {
        // QPointer becomes null when a control is destroyed, so a destroyed control's entry is
        // skipped.
        if (e.control)
            e.control->setGeometry(Arrange(e.design, e.anchors, m_designSize, size));
    }
}

} // namespace kestrane
