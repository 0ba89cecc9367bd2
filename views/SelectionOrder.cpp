/*
 * Keeps a view's selected rows as persistent indexes, most recently joined first. Join puts rows
 * at the front, Leave removes them, and Rows drops invalid or deselected rows before returning the
 * list.
 */
#include "SelectionOrder.h"

#include <QItemSelectionModel>

namespace kestrane {

const QList<QPersistentModelIndex> &SelectionOrder::Rows(const QItemSelectionModel &selection) const
{
    // Pruning inside a const method is why m_rows is mutable.
    m_rows.removeIf(
        [&selection](const QPersistentModelIndex &index) { return !index.isValid() || !selection.isSelected(index); });
    return m_rows;
}

void SelectionOrder::Join(const QList<QPersistentModelIndex> &rows)
{
    QSet<QPersistentModelIndex> joining(rows.begin(), rows.end());
    QList<QPersistentModelIndex> next;
    next.reserve(m_rows.size() + rows.size());
    // Rows are walked backward, so [a,b,a] gives [a,b]: the later copy of a is the last to join.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (joining.remove(*it)) // a row listed twice joins at its last place
            next.append(*it);
    }
    // The set is refilled because the first loop emptied it; it is used to drop the joining rows'
    // earlier places.
    joining = QSet<QPersistentModelIndex>(rows.begin(), rows.end());
    for (const QPersistentModelIndex &index : std::as_const(m_rows)) {
        if (!joining.contains(index))
            next.append(index);
    }
    m_rows = std::move(next);
}

void SelectionOrder::Leave(const QSet<QPersistentModelIndex> &rows)
{
    m_rows.removeIf([&rows](const QPersistentModelIndex &index) { return rows.contains(index); });
}

} // namespace kestrane
