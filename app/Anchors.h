#pragma once
// Anchoring of absolutely placed controls: a control keeps its distances to the edges of its
// parent it is anchored to when the parent is resized; anchored to two opposite edges it
// stretches. Distances are taken at the parent's design size.
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace kestrane {

enum class Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

class AnchorKeeper : public QObject {
    Q_OBJECT
public:
    // `parent` is laid out for `designSize`; every control added is placed for it.
    AnchorKeeper(QWidget *parent, QSize designSize);

    // Places `control` at `rect` (design coordinates) and keeps it anchored.
    void Place(QWidget *control, QRect rect, Anchors anchors = Anchor::Left | Anchor::Top);

    // The rectangle of a control for a parent of `size`.
    static QRect Arrange(QRect design, Anchors anchors, QSize designSize, QSize size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Relayout();

    struct Entry {
        QPointer<QWidget> control;
        QRect design;
        Anchors anchors;
    };
    QWidget *m_parent;
    QSize m_designSize;
    std::vector<Entry> m_entries;
};

} // namespace kestrane
