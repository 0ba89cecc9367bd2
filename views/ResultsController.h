#pragma once
// What the results tree does: opening the selected computers' network folders, the popup
// menu's items, the four copy commands, its keys, its focus and its sorting. The controller
// connects the tree's own signals; the window's handlers of the tree hand over to it.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <Qt>

class QWidget;

namespace kestrane {

class FolderOpener;
class TreeList;
class UserFeedback;

enum class CopyPart { WholeRow, NameField, IpField, LastField };

namespace results {

// The question asked before opening `count` folders.
QString ConfirmOpenText(int count);

// The clipboard text of a copy command for the given selection list (first entry: the row that
// joined last). Lines come in the order the rows joined, joined by CR LF.
QString CopyText(const QStringList &selectionList, CopyPart part);

// A selected row as "copy details" takes it: its text and its details' lines (none when it has
// no details).
struct RowDetailsText {
    QString text;
    QStringList lines;
};
// The clipboard text of "copy details" for the given selection list (first entry: the row that
// joined last): each row's lines, which begin with the row's text, or the text alone for a row
// without details, in the order the rows joined; lines joined by CR LF, the rows apart by an
// empty line.
QString DetailsText(const QList<RowDetailsText> &selectionList);

} // namespace results

class ResultsController : public QObject {
    Q_OBJECT
public:
    // Header clicks are ignored while `searchGroup` is disabled (a search runs); without one
    // they always count.
    ResultsController(TreeList &tree, UserFeedback &feedback, FolderOpener &opener, QWidget *searchGroup = nullptr,
                      QObject *parent = nullptr);

    // A double click: opens the folders of the selected computer rows, the row that joined the
    // selection last first; asks first when more than 10 rows with ";" are selected; skips
    // rows without ";" or with "reached"; reports every failed row in one box at the end.
    void OpenSelectedFolders();
    // The popup menu is about to open: its five items are enabled exactly when the tree holds
    // a row.
    void UpdatePopupItems();
    // A copy command: CopyText of the selection goes to the clipboard, also when it is empty
    // (after a warning beep).
    void CopySelected(CopyPart part);
    // "copy details": DetailsText of the selection goes to the clipboard, also when it is empty
    // (after a warning beep).
    void CopyDetails();
    // A key went down: Esc (any modifiers) deselects every row; Ctrl+A without Shift and Alt
    // selects every row, top to bottom.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The tree received the focus: it redraws itself whole.
    void Entered();
    // A header click on `column` (0, 1 or 2), or the search run's final sort (`fromHeader`
    // false): the same column again reverses the direction, another column sorts ascending,
    // and the final sort always ascending; then the tree sorts every level. Ignored while a
    // search runs.
    void HeaderClick(bool fromHeader, int column);

private:
    TreeList &m_tree;
    UserFeedback &m_feedback;
    FolderOpener &m_opener;
    QWidget *m_searchGroup;
};

} // namespace kestrane
