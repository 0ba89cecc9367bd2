#pragma once
// The order in which rows joined a view's selection: the row that joined last comes first. The
// results tree keeps its selection list with it (copying puts rows out in the order they were
// selected, opening folders in the reverse order).
#include <QList>
#include <QPersistentModelIndex>
#include <QSet>

class QItemSelectionModel;

namespace kestrane {

class SelectionOrder {
public:
    // The rows, the one that joined last first; rows no longer selected in `selection` (or gone
    // from the model) are dropped first.
    const QList<QPersistentModelIndex> &Rows(const QItemSelectionModel &selection) const;

    void Clear() { m_rows.clear(); }
    // `rows` join one after another, each at the front: the last of them ends up first. A row
    // already in the order, or listed twice, takes its last place.
    void Join(const QList<QPersistentModelIndex> &rows);
    // `rows` leave the order.
    void Leave(const QSet<QPersistentModelIndex> &rows);

private:
    mutable QList<QPersistentModelIndex> m_rows; // front: joined last
};

} // namespace kestrane
