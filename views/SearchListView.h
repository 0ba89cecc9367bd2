#pragma once
// The check-list box of the search list (clbItems): owner-drawn rows in the colours of their
// kind, check boxes, extended selection. It reads the SearchList through SearchListModel and
// writes the user's selection and current row back into it. An item with details (kept by the
// model) shows them as its hint; anywhere else the list's own hint shows.
#include "SearchListModel.h"

#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

class QPainter;

namespace kestrane {

// The colours of a row by its tag: the text colour on the list's background, and the
// background and text colours of a selected row.
struct SearchListRowColors {
    QColor text;
    QColor selectedBackground;
    QColor selectedText;
};
SearchListRowColors RowColorsForTag(int32_t kindTag);

// Fills `rect` and draws `text` at its top left corner, without margin, in the row's colours.
void DrawSearchListRow(QPainter &painter, const QRect &rect, const QString &text, int32_t kindTag, bool selected,
                       const QColor &listBackground);

// The fixed row height at 96 dpi; a larger font makes the rows as high as its lines.
constexpr int SearchListRowHeight = 13;

class SearchListView;

class SearchListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SearchListDelegate(SearchListView *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The rectangle right of the check box, where the program draws the row.
    QRect TextRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    SearchListView *m_view;
};

class SearchListView : public QListView {
    Q_OBJECT
public:
    explicit SearchListView(SearchList &list, QWidget *parent = nullptr);

    SearchList &List() { return m_model->List(); }
    SearchListModel *ListModel() const { return m_model; }

    // Puts the list's selection and current item into the widget.
    void ApplyListSelection();
    // True while the view writes the user's selection into the list.
    bool WritingToList() const { return m_writing; }
    // False when the list's selection or current item may differ from the widget's. Cheap: a
    // search changes tags of many items one by one and must not cost a walk each time.
    bool SelectionInStep() const;

    // Draws row `row` into `rect`, the room right of its check box, in the colours of its tag
    // (DrawSearchListRow).
    void DrawRow(QPainter &painter, const QRect &rect, int row, bool selected) const;

    // A key went down, before the list's own handling; true consumes the key. The list never
    // copies by itself: Ctrl+C that the handler leaves goes nowhere.
    std::function<bool(QKeyEvent *)> keyDownHandler;

    // How long an item's details show as its hint, in milliseconds (negative: the toolkit's
    // own time, which grows with the text). The list's own hint keeps the application's timing.
    void SetHintShowTime(int ms) { m_hintShowMs = ms; }

signals:
    // The user toggled a row's check box.
    void CheckToggled(int row);
    // The user changed the selection, with the mouse or the keyboard.
    void SelectionChangedByUser();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void OnSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void OnCurrentChanged(const QModelIndex &current);

    SearchListModel *m_model;
    bool m_applying = false;
    bool m_writing = false;
    int m_selectedInWidget = 0; // the list's selected count when the widget last matched it
    int m_hintShowMs = -1;
};

} // namespace kestrane
