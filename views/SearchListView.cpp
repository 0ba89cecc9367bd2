/*
 * Draws the search list with a check box on each row and text coloured by the item's kind, and
 * keeps the widget's selection and current row in step with the SearchList in both directions.
 * SearchListDelegate lets the style paint the check box and focus frame, then hands the text area
 * to SearchListView::DrawRow, which reads the row through SearchListModel. ApplyListSelection
 * pushes the list's state into the selection model while m_applying is set, so the selection slots
 * ignore the echo. The user's changes reach the list through OnSelectionChanged and
 * OnCurrentChanged while m_writing is set. A tooltip event over an item with details shows them;
 * otherwise the event is passed on unanswered.
 */
#include "SearchListView.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>

namespace kestrane {

SearchListRowColors RowColorsForTag(int32_t kindTag)
{
    // The NotFoundMark bit wins over the kind: an IP-address item carrying it is still red. The
    // kind is compared in the tag's low byte, and every kind other than KindIPAddress gets the
    // teal default.
    if ((kindTag & NotFoundMark) != 0)
        return {QColor(255, 0, 0), QColor(255, 0, 0), QColor(255, 200, 200)};
    if ((kindTag & 0xFF) == KindIPAddress)
        return {QColor(128, 0, 128), QColor(128, 0, 128), QColor(255, 0, 255)};
    return {QColor(0, 128, 128), QColor(0, 128, 128), QColor(0, 255, 255)};
}

void DrawSearchListRow(QPainter &painter, const QRect &rect, const QString &text, int32_t kindTag, bool selected,
                       const QColor &listBackground)
{
    const SearchListRowColors colors = RowColorsForTag(kindTag);
    const QColor background = selected ? colors.selectedBackground : listBackground;
    const QColor foreground = selected ? colors.selectedText : colors.text;
    painter.fillRect(rect, background);
    painter.setPen(foreground);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

SearchListDelegate::SearchListDelegate(SearchListView *view) : QStyledItemDelegate(view), m_view(view) {}

QRect SearchListDelegate::TextRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    QRect text = option.rect;
    // The text area starts 3 pixels right of the check indicator's right edge and runs to the
    // row's right end.
    text.setLeft(check.right() + 3);
    return text;
}

void SearchListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QColor base = opt.palette.color(QPalette::Base);

    painter->save();
    // The whole row, check box area included, gets the base colour first. The tag's selection
    // colour covers only the text rect drawn later.
    painter->fillRect(opt.rect, base);

    // The check box at the left, as the style draws it.
    QStyleOptionViewItem check = opt;
    check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    // The focus flag is removed so the style draws no focus frame around the indicator; the frame
    // goes around the text rect further down.
    check.state &= ~QStyle::State_HasFocus;
    // The indicator's look comes from the model's check state through State_On or State_Off.
    check.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);

    // TextRect gets the original option because it runs initStyleOption itself.
    const QRect textRect = TextRect(option, index);
    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    painter->setFont(opt.font);
    // The style option's font is used, so DrawRow's text matches the font that sizeHint measures.
    m_view->DrawRow(*painter, textRect, index.row(), selected);

    // The focus mark on the current item.
    if ((opt.state & QStyle::State_HasFocus) != 0) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = textRect;
        // This flag asks styles that draw focus frames only after keyboard navigation to draw it
        // for mouse focus as well.
        focus.state |= QStyle::State_KeyboardFocusChange;
        // The style learns what the frame lies on: the tag's selection background on a selected
        // row, the base colour otherwise.
        focus.backgroundColor =
            selected ? RowColorsForTag(index.data(SearchListModel::KindTagRole).toInt()).selectedBackground : base;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

QSize SearchListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Rows are at least SearchListRowHeight high, so a font 16 pixels high gives 16-pixel rows.
    // The width is the text's advance plus 24 pixels for the check box and gaps.
    const int height = qMax(SearchListRowHeight, opt.fontMetrics.height());
    return {opt.fontMetrics.horizontalAdvance(opt.text) + 24, height};
}

SearchListView::SearchListView(SearchList &list, QWidget *parent)
    : QListView(parent), m_model(new SearchListModel(list, this))
{
    setModel(m_model);
    setItemDelegate(new SearchListDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With uniform sizes the view can take one row's size hint for all rows.
    setUniformItemSizes(true);
    // Rows are not edited in place. Check marks still toggle through setData, because flags marks
    // every item user-checkable.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_model, &SearchListModel::CheckToggled, this, &SearchListView::CheckToggled);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SearchListView::OnSelectionChanged);
    // The previous index that currentChanged also delivers is not needed.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) { OnCurrentChanged(current); });
}

void SearchListView::DrawRow(QPainter &painter, const QRect &rect, int row, bool selected) const
{
    // The index is invalid when `row` is outside the model's row count, and then nothing is drawn.
    const QModelIndex index = m_model->index(row);
    if (!index.isValid())
        return;
    DrawSearchListRow(painter, rect, index.data(Qt::DisplayRole).toString(),
                      index.data(SearchListModel::KindTagRole).toInt(), selected, palette().color(QPalette::Base));
}

void SearchListView::ApplyListSelection()
{
    // m_applying stays true for the whole call, so the selection and current-change signals raised
    // here are not written back into the list.
    QScopedValueRollback<bool> guard(m_applying, true);
    SearchList &list = List();
    // The smaller count is used, so rows the views have not yet been told of are not selected.
    const int count = qMin(list.ItemCount(), m_model->rowCount());
    QItemSelection selection;
    int runStart = -1;
    // The loop runs one step past the end so that a run reaching the last row is closed. Example:
    // with rows 1, 2 and 5 of 6 selected, it makes ranges 1–2 and 5–5.
    for (int i = 0; i <= count; ++i) {
        const bool selected = i < count && list.Selected(i);
        if (selected && runStart < 0)
            runStart = i;
        if (!selected && runStart >= 0) {
            selection.select(m_model->index(runStart), m_model->index(i - 1));
            runStart = -1;
        }
    }
    // ClearAndSelect replaces whatever the widget held with the list's selection in one command.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The count recorded here is what SelectionInStep compares against later.
    m_selectedInWidget = list.SelectedCount();
    const int current = list.CurrentIndex();
    if (current >= 0 && current < count) {
        // NoUpdate moves the current row without touching the selection just applied.
        selectionModel()->setCurrentIndex(m_model->index(current), QItemSelectionModel::NoUpdate);
        scrollTo(m_model->index(current));
    } else {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    viewport()->update();
}

bool SearchListView::SelectionInStep() const
{
    SearchList &list = m_model->List();
    const QModelIndex current = currentIndex();
    // Only the selected count and the current row are compared, so the check costs no walk over
    // the rows.
    return list.SelectedCount() == m_selectedInWidget
        && (current.isValid() ? current.row() : -1) == list.CurrentIndex();
}

void SearchListView::OnSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (m_applying)
        return;
    {
        // While m_writing is set, WritingToList lets other code tell these list changes apart from
        // changes made elsewhere.
        QScopedValueRollback<bool> guard(m_writing, true);
        SearchList &list = List();
        const int count = list.ItemCount();
        for (const QItemSelectionRange &range : deselected) {
            // Rows at or past the list's count are skipped, since the widget may still show rows
            // the list has already lost.
            for (int row = range.top(); row <= range.bottom() && row < count; ++row)
                list.SetSelected(row, false);
        }
        for (const QItemSelectionRange &range : selected) {
            for (int row = range.top(); row <= range.bottom() && row < count; ++row)
                list.SetSelected(row, true);
        }
        m_selectedInWidget = list.SelectedCount();
    }
    // This is emitted after the guard has ended, so listeners see WritingToList return false.
    emit SelectionChangedByUser();
}

void SearchListView::OnCurrentChanged(const QModelIndex &current)
{
    if (m_applying)
        return;
    QScopedValueRollback<bool> guard(m_writing, true);
    List().SetCurrentIndex(current.isValid() ? current.row() : -1);
}

void SearchListView::keyPressEvent(QKeyEvent *event)
{
    // A handler returning true consumes the key before both the copy suppression and the list
    // view's own handling.
    if (keyDownHandler && keyDownHandler(event)) {
        event->accept();
        return;
    }
    // The item view's own copy would put the current row alone on the clipboard, unasked.
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

bool SearchListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // An item with details shows them while the pointer stays on the item. Anywhere else
        // the event goes on, unanswered, to the list, whose own hint the application shows.
        const auto *help = static_cast<QHelpEvent *>(event);
        // Empty space below the last row gives an invalid index and so no item hint.
        const QModelIndex index = indexAt(help->pos());
        const QString hint = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
        if (!hint.isEmpty()) {
            const QRect item = visualRect(index);
            // The hint's area spans the viewport's full width at the item's height, not just the
            // item's own rect.
            ShowPlainHint(help->globalPos(), hint, viewport(), QRect(0, item.top(), viewport()->width(), item.height()),
                          m_hintShowMs);
            event->accept();
            return true;
        }
        event->ignore();
        return false;
    }
    return QListView::viewportEvent(event);
}

} // namespace kestrane
