#include "SearchListModel.h"

namespace kestrane {

SearchListModel::SearchListModel(SearchList &list, QObject *parent)
    : QAbstractListModel(parent), m_list(list), m_rows(list.ItemCount())
{
}

int SearchListModel::rowCount(const QModelIndex &parent) const
{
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
    default:
        return {};
    }
}

bool SearchListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    if (role != Qt::CheckStateRole || !index.isValid() || row >= m_list.ItemCount())
        return false;
    const bool checked = value.toInt() == Qt::Checked;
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

void SearchListModel::FlagsChanged()
{
    if (m_rows > 0)
        emit dataChanged(index(0), index(m_rows - 1));
}

} // namespace kestrane
