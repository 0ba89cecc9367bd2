/*
 * A three-column results tree whose rows are TreeListItems, each holding the unsplit row text,
 * optional details and a sort rank. selectionCommand returns NoUpdate for mouse events, so
 * mousePressEvent routes presses to ClickRow, and ClickRow selects through SetSelectionInOrder so
 * that m_selection records the order rows joined. Selections the view makes itself, such as
 * keyboard moves, reach OnSelectionChanged; m_ownChange masks it while the tree selects rows
 * itself. SortRows ranks all rows by SortField and SortRanks, then has the model sort, which
 * compares those ranks. The popup's copy actions are created here, and Ctrl+C triggers the first
 * one.
 */
#include "TreeList.h"

#include "ResultsRows.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStyledItemDelegate>
#include <algorithm>
#include <map>
#include <vector>

namespace kestrane {

namespace {

const char *const HintLines[] = {
    "-> you can use \"shift+click\" or \"ctrl+click\" to select/deselect lines",
    "    press \"ctrl+a\" to select all lines",
    "    press \"esc\" to deselect all lines",
    "-> double-click to open network folder(s)",
    "-> right-click for popup menu",
};

// The same lines are joined with different separators: newlines for the widget's tooltip, CR-LF
// for HintText.
QString JoinHint(const QString &separator)
{
    QStringList lines;
    for (const char *line : HintLines)
        lines << QString::fromLatin1(line);
    return lines.join(separator);
}

// Rows of a fixed height.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width comes from the base delegate; the height is fixed at TreeList::RowHeight
        // whatever the font.
        return {QStyledItemDelegate::sizeHint(option, index).width(), TreeList::RowHeight};
    }
};

// Whether the point is on the branch indicator (the open/close arrow) left of the row.
bool OnBranchIndicator(const QTreeView &view, const QModelIndex &index, QPoint pos)
{
    // Only a row with children has an indicator. Its zone is one indentation wide, just left of
    // column 0's cell: with the cell's left edge at 40 and an indentation of 20, x from 20 to 39
    // hits it.
    if (!index.isValid() || !view.model()->hasChildren(index.siblingAtColumn(0)))
        return false;
    const QRect first = view.visualRect(index.siblingAtColumn(0));
    return pos.x() < first.left() && pos.x() >= first.left() - view.indentation();
}

} // namespace

// ---------------------------------------------------------------- TreeListItem

TreeListItem::TreeListItem(const QString &text) : QTreeWidgetItem(Type)
{
    // The setter splits the text into the three cells and keeps the whole text.
    SetRowText(text);
}

void TreeListItem::SetRowText(const QString &text)
{
    m_text = text;
    const auto cells = SplitCells(text);
    // Cells 0 to 2 fill the three columns, while m_text keeps the unsplit text for RowText and for
    // the details' lines.
    for (int c = 0; c < 3; ++c)
        setText(c, cells[static_cast<std::size_t>(c)]);
}

bool TreeListItem::operator<(const QTreeWidgetItem &other) const
{
    // Two TreeListItems compare only by the m_rank SortRows gave them, not by cell text; against
    // any other item type the base text comparison applies.
    if (other.type() == Type)
        return m_rank < static_cast<const TreeListItem &>(other).m_rank;
    return QTreeWidgetItem::operator<(other);
}

QVariant TreeListItem::data(int column, int role) const
{
    if (role == Qt::ToolTipRole) {
        // The details' lines are built from the full row text, not from one cell.
        if (m_details)
            return HintOfLines(m_details->Lines(m_text));
        // A row without details returns the tree's own tooltip, the joined hint lines.
        return treeWidget() ? QVariant(treeWidget()->toolTip()) : QVariant();
    }
    return QTreeWidgetItem::data(column, role);
}

// ---------------------------------------------------------------- TreeList

TreeList::TreeList(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeList"));
    // The custom header's ColumnPressed signal is connected to HeaderClicked below.
    m_header = new TreeListHeader(this);
    setHeader(m_header);
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("Hostname"), QStringLiteral("IP"), QStringLiteral("Comment")});
    m_header->resizeSection(ColumnHostname, 180);
    m_header->resizeSection(ColumnIP, 90);
    m_header->resizeSection(ColumnComment, 800);
    // This only sets the indicator; no sort runs until SortRows.
    m_header->setSortIndicator(ColumnHostname, Qt::AscendingOrder);

    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With SelectRows each row is selected across all columns. Code reading selections keeps
    // column 0 alone, so each row counts once.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    setIndentation(Indent);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setItemDelegate(new RowDelegate(this));
    // This tooltip is what rows without details and empty space show.
    setToolTip(JoinHint(QStringLiteral("\n")));

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("pmTreeList"));
    const std::pair<const char *, const char *> items[] = {
        {"miCopyAll", "&1- copy all selected (2,3,4)"}, {"miCopyCompNames", "&2- copy selected comp name(s)"},
        {"miCopyIPs", "&3- copy selected ip(s)"},       {"miCopyComments", "&4- copy selected comment(s)"},
        {"miCopyDetails", "&5- copy details"},
    };
    // The loop's count comes from m_copyItems, so `items` needs at least that many entries; there
    // are five here.
    for (std::size_t i = 0; i < m_copyItems.size(); ++i) {
        m_copyItems[i] = m_popup->addAction(QString::fromLatin1(items[i].second));
        m_copyItems[i]->setObjectName(QLatin1String(items[i].first));
    }

    connect(m_header, &TreeListHeader::ColumnPressed, this, &TreeList::HeaderClicked);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TreeList::OnSelectionChanged);
    // After a reset the stored persistent indexes point at nothing, so the order and the
    // shift-click anchor are emptied.
    connect(model(), &QAbstractItemModel::modelReset, this, [this] {
        m_selection.Clear();
        m_anchor = QPersistentModelIndex();
    });
}

TreeList::~TreeList()
{
    // The model and the selection model go when the widget's children are deleted, after our
    // members; they must not call back into us then.
    disconnect(model(), nullptr, this, nullptr);
    disconnect(selectionModel(), nullptr, this, nullptr);
}

QString TreeList::HintText()
{
    return JoinHint(QStringLiteral("\r\n"));
}

QString TreeList::RowText(const QTreeWidgetItem *item)
{
    if (!item)
        return {};
    // A plain QTreeWidgetItem keeps no row text of its own, so its first column's text is
    // returned.
    if (item->type() == TreeListItem::Type)
        return static_cast<const TreeListItem *>(item)->RowText();
    return item->text(0);
}

void TreeList::SetRowText(QTreeWidgetItem *item, const QString &text)
{
    if (!item)
        return;
    if (item->type() == TreeListItem::Type)
        static_cast<TreeListItem *>(item)->SetRowText(text);
    else
        item->setText(0, text);
}

void TreeList::SetRowDetails(QTreeWidgetItem *item, std::unique_ptr<const Details> details)
{
    // Other item types cannot hold details, and for them the call does nothing.
    if (item && item->type() == TreeListItem::Type)
        static_cast<TreeListItem *>(item)->SetRowDetails(std::move(details));
}

QStringList TreeList::DetailLines(const QTreeWidgetItem *item)
{
    if (!item || item->type() != TreeListItem::Type)
        return {};
    const auto *row = static_cast<const TreeListItem *>(item);
    // No details gives an empty list; otherwise the lines are built from the full row text.
    return row->RowDetails() ? row->RowDetails()->Lines(row->RowText()) : QStringList();
}

TreeListItem *TreeList::AddRootRow(const QString &text)
{
    auto *item = new TreeListItem(text);
    addTopLevelItem(item);
    return item;
}

TreeListItem *TreeList::AddChildRow(QTreeWidgetItem *parent, const QString &text)
{
    auto *item = new TreeListItem(text);
    // A null parent makes the row a top-level one.
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

void TreeList::ClearRows()
{
    clear();
    // The selection order and the anchor refer to removed rows, so they are emptied here too.
    m_selection.Clear();
    m_anchor = QPersistentModelIndex();
}

QList<QTreeWidgetItem *> TreeList::RowsInTreeOrder() const
{
    QList<QTreeWidgetItem *> rows;
    std::vector<QTreeWidgetItem *> stack;
    QTreeWidgetItem *root = invisibleRootItem();
    // Children are pushed in reverse so the first child pops first. The result is pre-order over
    // every row, collapsed ones included: A(A1,A2),B gives A, A1, A2, B.
    for (int i = root->childCount() - 1; i >= 0; --i)
        stack.push_back(root->child(i));
    while (!stack.empty()) {
        QTreeWidgetItem *item = stack.back();
        stack.pop_back();
        rows.append(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    return rows;
}

int TreeList::RowCount() const
{
    int count = 0;
    // Each node adds its child count, and only nodes that have children are visited. A(A1,A2),B
    // gives 2 from the root plus 2 from A, so 4.
    std::vector<const QTreeWidgetItem *> stack{invisibleRootItem()};
    while (!stack.empty()) {
        const QTreeWidgetItem *item = stack.back();
        stack.pop_back();
        count += item->childCount();
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->childCount() > 0)
                stack.push_back(item->child(i));
    }
    return count;
}

// ---- selection list

QList<QTreeWidgetItem *> TreeList::SelectionList() const
{
    // Rows() prunes deselected and vanished rows first, so the list matches the current selection.
    const QList<QPersistentModelIndex> &rows = m_selection.Rows(*selectionModel());
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const QPersistentModelIndex &index : rows) {
        if (QTreeWidgetItem *item = itemFromIndex(index))
            items.append(item);
    }
    return items;
}

QStringList TreeList::SelectionTexts() const
{
    QStringList texts;
    for (const QTreeWidgetItem *item : SelectionList())
        texts.append(RowText(item));
    return texts;
}

void TreeList::OnSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // m_ownChange is set while the tree selects rows itself, and that code updates m_selection
    // directly.
    if (m_ownChange)
        return;
    // A change made by the view itself (keyboard navigation, for instance): rows that left the
    // selection leave the list, rows that joined go to the front in top-to-bottom order.
    if (!deselected.isEmpty()) {
        QSet<QPersistentModelIndex> gone;
        for (const QModelIndex &index : deselected.indexes())
            if (index.column() == 0)
                gone.insert(QPersistentModelIndex(index));
        m_selection.Leave(gone);
    }
    if (!selected.isEmpty()) {
        QModelIndexList added;
        for (const QModelIndex &index : selected.indexes())
            if (index.column() == 0)
                added.append(index);
        // Rows are ordered by their position on screen, top to bottom. Joined in that order, the
        // bottom row ends up first.
        std::sort(added.begin(), added.end(), [this](const QModelIndex &a, const QModelIndex &b) {
            return visualRect(a).top() < visualRect(b).top();
        });
        m_selection.Join(QList<QPersistentModelIndex>(added.begin(), added.end()));
    }
}

void TreeList::SetSelectionInOrder(const QList<QTreeWidgetItem *> &joinOrder, bool clearFirst)
{
    // One selection command for all rows, made of runs of neighbouring siblings.
    std::map<QTreeWidgetItem *, std::vector<int>> rowsByParent;
    // Rows are grouped by parent because one selection range can only span siblings under the same
    // parent.
    for (QTreeWidgetItem *item : joinOrder) {
        QTreeWidgetItem *parent = item->parent() ? item->parent() : invisibleRootItem();
        rowsByParent[parent].push_back(parent->indexOfChild(item));
    }
    QItemSelection selection;
    for (auto &[parent, rows] : rowsByParent) {
        std::sort(rows.begin(), rows.end());
        // Duplicates are removed so runs stay correct. Example: {4,2,3,3,7} becomes {2,3,4,7},
        // which gives ranges 2–4 and 7–7, each across all columns.
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        std::size_t start = 0;
        for (std::size_t i = 1; i <= rows.size(); ++i) {
            // A run closes at the end of the rows or where the next index is not one more than the
            // last.
            if (i == rows.size() || rows[i] != rows[i - 1] + 1) {
                const QModelIndex first = indexFromItem(parent->child(rows[start]), 0);
                const QModelIndex last = indexFromItem(parent->child(rows[i - 1]), columnCount() - 1);
                selection.select(first, last);
                start = i;
            }
        }
    }
    // OnSelectionChanged is masked, because m_selection is updated below with the caller's order
    // rather than screen order.
    m_ownChange = true;
    selectionModel()->select(selection,
                             (clearFirst ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
                                 | QItemSelectionModel::Rows);
    m_ownChange = false;

    // With clearFirst the old order goes, so only joinOrder remains.
    if (clearFirst)
        m_selection.Clear();
    QList<QPersistentModelIndex> rows;
    rows.reserve(joinOrder.size());
    for (QTreeWidgetItem *item : joinOrder)
        rows.append(QPersistentModelIndex(indexFromItem(item, 0)));
    // The join uses joinOrder as given, not the sorted runs: its last item ends up first.
    m_selection.Join(rows);
}

void TreeList::ClickRow(QTreeWidgetItem *item, Qt::KeyboardModifiers modifiers)
{
    if (!item)
        return;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const QPersistentModelIndex index(indexFromItem(item, 0));
    // An anchor whose row has gone gives a null item, and then Shift acts like the other branches.
    QTreeWidgetItem *anchor = m_anchor.isValid() ? itemFromIndex(m_anchor) : nullptr;

    if (shift && anchor) {
        // The rows from the anchor to the clicked one, as shown, each joining at the front.
        const QList<QTreeWidgetItem *> all = RowsInTreeOrder();
        const qsizetype from = all.indexOf(anchor);
        const qsizetype to = all.indexOf(item);
        QList<QTreeWidgetItem *> range;
        // With the anchor at 5 and the click at 2, the step is -1 and the range is 5, 4, 3, 2. The
        // clicked row joins last and comes first in the order.
        const qsizetype step = from <= to ? 1 : -1;
        for (qsizetype i = from;; i += step) {
            QTreeWidgetItem *row = all.at(i);
            bool shown = true;
            // A row under a collapsed ancestor is not shown between the two rows, so it is
            // skipped; the anchor and the clicked row are kept regardless.
            for (QTreeWidgetItem *p = row->parent(); p && shown; p = p->parent())
                shown = p->isExpanded();
            if (shown || row == anchor || row == item)
                range.append(row);
            if (i == to)
                break;
        }
        // Shift+Ctrl adds the range to the selection, Shift alone replaces it, and neither moves
        // the anchor.
        SetSelectionInOrder(range, !ctrl);
    } else if (ctrl) {
        if (item->isSelected()) {
            m_ownChange = true;
            // The row is deselected directly and then removed from the order by hand, since
            // SetSelectionInOrder only adds.
            selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            m_ownChange = false;
            m_selection.Leave({index});
        } else {
            SetSelectionInOrder({item}, false);
        }
        // A Ctrl-click moves the anchor whether it selected or deselected the row.
        m_anchor = index;
    } else {
        SetSelectionInOrder({item}, true);
        m_anchor = index;
    }
    // NoUpdate moves the current row to the clicked one without changing the selection just made.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void TreeList::SelectAllRows()
{
    // Every row joins, including rows under collapsed parents, in tree order, so the tree's last
    // row comes first.
    SetSelectionInOrder(RowsInTreeOrder(), false);
}

void TreeList::DeselectAllRows()
{
    m_ownChange = true;
    // The selection is cleared under m_ownChange, and the order is emptied by hand.
    selectionModel()->clearSelection();
    m_ownChange = false;
    m_selection.Clear();
}

// ---- sorting

void TreeList::SortRows(int column, bool ascending)
{
    const Qt::SortOrder sortOrder = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    // The indicator is updated even when the tree is empty and no sort runs.
    m_header->setSortIndicator(column, sortOrder);
    const QList<QTreeWidgetItem *> rows = RowsInTreeOrder();
    if (rows.isEmpty())
        return;
    std::vector<QString> fields;
    fields.reserve(static_cast<std::size_t>(rows.size()));
    for (const QTreeWidgetItem *row : rows)
        fields.push_back(SortField(RowText(row), column));
    const std::vector<int> ranks = SortRanks(fields, FieldOrder());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Only TreeListItems keep a rank, and ranks[i] belongs to rows[i]. Plain items still
        // compare by text in the model's sort.
        if (rows.at(i)->type() == TreeListItem::Type)
            static_cast<TreeListItem *>(rows.at(i))->m_rank = ranks[static_cast<std::size_t>(i)];
    }
    // The column passed to sort matters only for plain items. TreeListItems order by the ranks
    // computed across the whole tree.
    model()->sort(0, sortOrder);
}

int TreeList::SortColumn() const
{
    return m_header->sortIndicatorSection();
}

bool TreeList::SortAscending() const
{
    return m_header->sortIndicatorOrder() == Qt::AscendingOrder;
}

// ---- events

void TreeList::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QTreeWidget::drawRow(painter, option, index);
    painter->save();
    // Grid lines use the palette's Midlight colour, darkened through darker(110).
    painter->setPen(palette().color(QPalette::Midlight).darker(110));
    for (int c = 0; c < m_header->count(); ++c) {
        // The line falls on each column's last pixel: a column at 0 that is 180 wide gives x =
        // 179.
        const int x = columnViewportPosition(c) + columnWidth(c) - 1;
        painter->drawLine(x, option.rect.top(), x, option.rect.bottom());
    }
    painter->restore();
}

QItemSelectionModel::SelectionFlags TreeList::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // Mouse presses are handled by ClickRow, so that the selection list learns their order.
    if (event) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // Other events, keyboard ones among them, keep the view's default commands and reach
            // OnSelectionChanged.
            return QItemSelectionModel::NoUpdate;
        default:
            break;
        }
    }
    return QTreeWidget::selectionCommand(index, event);
}

void TreeList::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const QRect first = visualRect(index.siblingAtColumn(0));
        // A press on the branch indicator selects nothing; the base handler below opens or closes
        // the branch.
        const bool onBranch = model()->hasChildren(index.siblingAtColumn(0)) && pos.x() < first.left()
            && pos.x() >= first.left() - indentation();
        if (!onBranch)
            ClickRow(itemFromIndex(index), event->modifiers());
    } else if (event->button() == Qt::RightButton && index.isValid()) {
        // The popup menu acts on the selection: a right press on a row outside it makes that
        // row the only selected one first; on a selected row the selection stays as it is.
        QTreeWidgetItem *item = itemFromIndex(index);
        if (!item->isSelected())
            ClickRow(item);
    }
    // The base handler runs for every press and sets focus and the current index; the selection
    // stays as ClickRow left it, since selectionCommand returns NoUpdate.
    QTreeWidget::mousePressEvent(event);
}

void TreeList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives as a double click. On a row it selects as
    // any press does, so a Ctrl+double-click toggles the row a second time and leaves it
    // selected, first in the selection list; the press also tells the view which row it is
    // on, so that the view's own double click below does not take it for a new press. (On a
    // branch indicator the first press alone opens or closes the branch.)
    const QPoint pos = event->position().toPoint();
    if (!OnBranchIndicator(*this, indexAt(pos), pos))
        mousePressEvent(event);
    QTreeWidget::mouseDoubleClickEvent(event);
    // RowsDoubleClicked fires only for the left button, after the base handler.
    if (event->button() == Qt::LeftButton)
        emit RowsDoubleClicked();
}

void TreeList::keyPressEvent(QKeyEvent *event)
{
    // KeyDown is emitted before any handling, for every key, so its listeners act before the view
    // does.
    emit KeyDown(event->key(), event->modifiers());
    // Ctrl+A was handled above (every row, hidden ones included); the view's own select-all
    // would drop the rows under collapsed parents again.
    if (event->matches(QKeySequence::SelectAll)) {
        event->accept();
        return;
    }
    // The view's own copy would put the current cell alone on the clipboard. Ctrl+C copies the
    // selected rows as the popup menu's first item does, while the tree holds rows.
    if (event->matches(QKeySequence::Copy)) {
        // With an empty tree Ctrl+C does nothing, but the key is still consumed.
        if (RowCount() > 0) {
            // The action is enabled before it is triggered, so Ctrl+C runs it whatever state it
            // was left in.
            m_copyItems[0]->setEnabled(true);
            m_copyItems[0]->trigger();
        }
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TreeList::focusInEvent(QFocusEvent *event)
{
    QTreeWidget::focusInEvent(event);
    // Entered is emitted after the base focus handling.
    emit Entered();
}

bool TreeList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // A row with details shows them while the pointer stays on the row. Anywhere else the
        // event goes on, unanswered, to the tree, whose own hint the application shows.
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const QTreeWidgetItem *item = index.isValid() ? itemFromIndex(index) : nullptr;
        // Only a TreeListItem with details gets the custom hint; every other row falls through to
        // the tree's own hint.
        if (item && item->type() == TreeListItem::Type && static_cast<const TreeListItem *>(item)->RowDetails()) {
            const QRect cell = visualRect(index);
            // The area spans the viewport's width at the row's height, so moving between columns
            // keeps the hint.
            const QRect row(0, cell.top(), viewport()->width(), cell.height());
            ShowPlainHint(help->globalPos(), item->data(0, Qt::ToolTipRole).toString(), viewport(), row, m_hintShowMs);
            event->accept();
            return true;
        }
        event->ignore();
        return false;
    }
    return QTreeWidget::viewportEvent(event);
}

void TreeList::contextMenuEvent(QContextMenuEvent *event)
{
    // exec blocks until the menu closes.
    m_popup->exec(event->globalPos());
    event->accept();
}

} // namespace kestrane
