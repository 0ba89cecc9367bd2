#pragma once
// A thin item model over the SearchList: rows, texts, check marks and tags are read straight
// from the list, which stays the only owner of the items. Beside them the model keeps the
// items' details (Details.h), by index, which the list knows nothing of: whoever removes items
// tells the model which (ItemsRemoved), and an item whose text is not the one its details were
// given for has none, so that no item ever shows another's.
#include "Details.h"
#include "searchlist/SearchList.h"

#include <QAbstractListModel>
#include <memory>
#include <vector>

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

    // ---- details of items ----
    // Item `row`'s details, for the item as its text is now.
    void SetItemDetails(int row, std::unique_ptr<const Details> details);
    void ClearItemDetails();
    // The items that were at `rows` (indexes before the removal, each once, in any order) were
    // removed: their details go, those of the items after them move up with them.
    void ItemsRemoved(std::vector<int> rows);
    // Item `row`'s details' lines; none when it has no details.
    QStringList ItemDetailLines(int row) const;

signals:
    // The user toggled a row's check box (mouse or Space).
    void CheckToggled(int row);

private:
    struct ItemDetails {
        QString text; // the item's text when the details were given
        std::unique_ptr<const Details> details;
    };

    SearchList &m_list;
    int m_rows = 0;                     // the row count the attached views know of
    std::vector<ItemDetails> m_details; // by index; may be shorter than the list
};

} // namespace kestrane
