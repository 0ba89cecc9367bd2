/*
 * Presents the SearchList to item views as a flat, one-column model, and reads each row's text,
 * check mark and tag from the list on every request. m_rows is the row count the views were last
 * told of, so views only see rows added or removed after ContentChanged runs. Details given with
 * SetItemDetails sit in a side vector by index and are moved along by ItemsRemoved. They become
 * the tooltip only while the item's text still matches the text stored with them.
 */
#include "SearchListModel.h"

#include <algorithm>

namespace kestrane {

SearchListModel::SearchListModel(SearchList &list, QObject *parent)
    : QAbstractListModel(parent), m_list(list), m_rows(list.ItemCount())
{
}

int SearchListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : m_rows;
}

QVariant SearchListModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // Between a change of the list and its notification the list may already be shorter.
    if (!index.isValid() || row < 0 || row >= m_rows || row >= m_list.ItemCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_list.ItemText(row);
    case Qt::CheckStateRole:
        return m_list.Checked(row) ? Qt::Checked : Qt::Unchecked;
    case KindTagRole:
        return m_list.KindTag(row);
    case Qt::ToolTipRole: {
        const QStringList lines = ItemDetailLines(row);
        // With no details an empty variant comes back, so the view lets the tooltip event go on to
        // the list's own hint.
        return lines.isEmpty() ? QVariant() : QVariant(HintOfLines(lines));
    }
    default:
        return {};
    }
}

bool SearchListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    if (role != Qt::CheckStateRole || !index.isValid() || row >= m_list.ItemCount())
        return false;
    // Any state other than Qt::Checked, PartiallyChecked included, counts as unchecked.
    const bool checked = value.toInt() == Qt::Checked;
    // Returning false when nothing changes means CheckToggled fires only for a real toggle.
    if (checked == m_list.Checked(row))
        return false;
    m_list.SetChecked(row, checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit CheckToggled(row);
    return true;
}

Qt::ItemFlags SearchListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

void SearchListModel::ContentChanged(int firstNew)
{
    const int count = m_list.ItemCount();
    // Append case, for example m_rows 5, list now 8, firstNew 5: rows 5 to 7 are inserted. Every
    // other case resets the model, including removals and a firstNew that differs from m_rows.
    if (firstNew >= 0 && firstNew == m_rows && count > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    } else if (firstNew >= 0 && firstNew == m_rows && count == m_rows) {
        // nothing appended
    } else {
        beginResetModel();
        m_rows = count;
        endResetModel();
    }
}

void SearchListModel::SetItemDetails(int row, std::unique_ptr<const Details> details)
{
    if (row < 0 || row >= m_list.ItemCount())
        return;
    const auto index = static_cast<std::size_t>(row);
    // The vector grows just far enough to reach the row; the entries in between stay empty and
    // yield no lines.
    if (m_details.size() <= index)
        m_details.resize(index + 1);
    // The current text is stored with the details so ItemDetailLines can tell when the row holds a
    // different item.
    m_details[index] = {m_list.ItemText(row), std::move(details)};
}

void SearchListModel::ClearItemDetails()
{
    m_details.clear();
}

void SearchListModel::ItemsRemoved(std::vector<int> rows)
{
    // Sorting lets one forward pass compact the vector. Example: 5 entries, rows {3,1}: entries 0,
    // 2 and 4 move to 0, 1 and 2, and the size becomes 3. Negative indexes are passed over by the
    // inner loop.
    std::sort(rows.begin(), rows.end());
    std::size_t kept = 0;
    auto gone = rows.cbegin();
    for (std::size_t i = 0; i < m_details.size(); ++i) {
        while (gone != rows.cend() && (*gone < 0 || static_cast<std::size_t>(*gone) < i))
            ++gone;
        if (gone != rows.cend() && static_cast<std::size_t>(*gone) == i)
            continue;
        if (kept != i)
            m_details[kept] = std::move(m_details[i]);
        ++kept;
    }
    m_details.resize(kept);
}

QStringList SearchListModel::ItemDetailLines(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_details.size() || row >= m_list.ItemCount())
        return {};
    const ItemDetails &entry = m_details[static_cast<std::size_t>(row)];
    // A different text means another item now sits at this row, so it gets no lines.
    if (!entry.details || entry.text != m_list.ItemText(row))
        return {};
    return entry.details->Lines(entry.text);
}

void SearchListModel::FlagsChanged()
{
    // No roles are named, so every role of every row may have changed and all rows repaint.
    if (m_rows > 0)
        emit dataChanged(index(0), index(m_rows - 1));
}

} // namespace kestrane
