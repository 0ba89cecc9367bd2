#pragma once
// A thin item model over the SearchList: rows, texts, check marks and tags are read straight
// from the list, which stays the only owner of the items.
#include "searchlist/SearchList.h"

#include <QAbstractListModel>

namespace kestrane {

class SearchListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindTagRole = Qt::UserRole + 1 };

    explicit SearchListModel(SearchList &list, QObject *parent = nullptr);

    SearchList &List() { return m_list; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The list's items changed. `firstNew` >= 0: only items were appended, from that index on.
    void ContentChanged(int firstNew);
    // Check marks, tags or selection flags changed without items moving.
    void FlagsChanged();

signals:
    // The user toggled a row's check box (mouse or Space).
    void CheckToggled(int row);

private:
    SearchList &m_list;
    int m_rows = 0; // the row count the attached views know of
};

} // namespace kestrane
