#pragma once
// The results tree: rows of "field;field;field" text shown in the columns Hostname, IP and
// Comment, with a selection list that remembers the order in which rows were selected.
// A right press on a row outside the selection selects that row alone before the popup menu
// opens; Ctrl+C runs the menu's "copy all selected".
// A row may carry details (Details.h), kept and freed with it: its hint shows them, and the
// menu's "copy details" copies them. Where no row is, or the row has none, the tree's own hint
// shows.
#include "Details.h"
#include "SelectionOrder.h"
#include "TreeListHeader.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <array>
#include <memory>

class QAction;
class QMenu;

namespace kestrane {

// One row of the results tree. Keeps the row's whole text; the cells show its fields.
class TreeListItem : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 17;

    explicit TreeListItem(const QString &text = QString());

    QString RowText() const { return m_text; }
    void SetRowText(const QString &text);

    // The row's details; nullptr when it has none.
    const Details *RowDetails() const { return m_details.get(); }
    void SetRowDetails(std::unique_ptr<const Details> details) { m_details = std::move(details); }

    // Ordering used by the sorting service: the rank set by the last TreeList::SortRows.
    bool operator<(const QTreeWidgetItem &other) const override;
    // A row with details shows them as its tool tip (HintOfLines), any other the tree's hint.
    QVariant data(int column, int role) const override;

private:
    friend class TreeList;
    QString m_text;
    int m_rank = 0;
    std::unique_ptr<const Details> m_details;
};

class TreeList : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { ColumnHostname = 0, ColumnIP = 1, ColumnComment = 2 };
    static constexpr int RowHeight = 16;
    static constexpr int Indent = 16;

    explicit TreeList(QWidget *parent = nullptr);
    ~TreeList() override;

    // The hint, lines joined by CR LF.
    static QString HintText();

    // ---- rows ----
    static QString RowText(const QTreeWidgetItem *item);
    static void SetRowText(QTreeWidgetItem *item, const QString &text);
    // A row's details (kept with the row, freed with it), and their lines for the row's text as
    // it is now (none for a row without details).
    static void SetRowDetails(QTreeWidgetItem *item, std::unique_ptr<const Details> details);
    static QStringList DetailLines(const QTreeWidgetItem *item);
    TreeListItem *AddRootRow(const QString &text);
    TreeListItem *AddChildRow(QTreeWidgetItem *parent, const QString &text);
    void ClearRows();
    // Every row of the tree, top to bottom, children after their parent.
    QList<QTreeWidgetItem *> RowsInTreeOrder() const;
    // Number of rows at any depth.
    int RowCount() const;

    // ---- selection list: the row that joined the selection last comes first ----
    QList<QTreeWidgetItem *> SelectionList() const;
    QStringList SelectionTexts() const;
    // A plain click on a row: it becomes the only selected row and the anchor.
    void ClickRow(QTreeWidgetItem *item, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Every row, in tree order, set selected (each joins at the front).
    void SelectAllRows();
    // Every row set not selected.
    void DeselectAllRows();

    // ---- sorting ----
    // Sorts every level with a stable sort by the field of `column` (0 name, 1 IP, 2 last,
    // anything else the whole text) in the order of FieldOrder (ResultsRows.h), and makes that
    // the sort state the header's arrow shows.
    void SortRows(int column, bool ascending);
    // The sort state: the column the rows were last sorted by and the direction (at start:
    // Hostname, ascending).
    int SortColumn() const;
    bool SortAscending() const;

    TreeListHeader *Header() const { return m_header; }

    // ---- popup menu ("pmTreeList") ----
    QMenu *PopupMenu() const { return m_popup; }
    // Its five items, in their order: copy all ("miCopyAll"), the names ("miCopyCompNames"), the
    // addresses ("miCopyIPs"), the comments ("miCopyComments"), the rows' details
    // ("miCopyDetails").
    const std::array<QAction *, 5> &CopyItems() const { return m_copyItems; }

    // ---- hints ----
    // How long a row's details show as its hint, in milliseconds (negative: the toolkit's own
    // time, which grows with the text). The tree's own hint keeps the application's timing.
    void SetHintShowTime(int ms) { m_hintShowMs = ms; }

signals:
    // Left press on the header: the column 0, 1 or 2.
    void HeaderClicked(int column);
    // Double click anywhere in the rows area.
    void RowsDoubleClicked();
    // A key goes down while the tree has the focus, before the tree's own handling.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The tree received the focus.
    void Entered();

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event) const override;

private:
    void OnSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void SetSelectionInOrder(const QList<QTreeWidgetItem *> &joinOrder, bool clearFirst);

    TreeListHeader *m_header = nullptr;
    QMenu *m_popup = nullptr;
    std::array<QAction *, 5> m_copyItems{};
    int m_hintShowMs = -1;
    SelectionOrder m_selection;
    QPersistentModelIndex m_anchor;
    bool m_ownChange = false;
};

} // namespace kestrane
