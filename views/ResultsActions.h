#pragma once
// What the results tree does for the window: opening the selected computers' network folders,
// the popup menu's state, the four copy commands, its keys, focus and sorting. The window's
// handlers hand over to these functions.
#include <QString>
#include <QStringList>
#include <Qt>

class QWidget;

namespace kestrane {

class FolderOpener;
class TreeList;

// The beeps and message boxes of the results tree. Tests put a recording one in place.
class ResultsFeedback {
public:
    virtual ~ResultsFeedback() = default;
    virtual void WarningBeep() = 0;
    virtual void ErrorBeep() = 0;
    // The question before opening many folders (error icon, "Error", Yes default, No on Esc).
    // False only when the answer is No.
    virtual bool ConfirmOpenMany(QWidget *parent, const QString &text) = 0;
    // The box listing the folders that could not be opened ("Error", one OK button).
    virtual void ShowOpenFailures(QWidget *parent, const QString &text) = 0;
};

// Real beeps and modal message boxes.
class QtResultsFeedback : public ResultsFeedback {
public:
    void WarningBeep() override;
    void ErrorBeep() override;
    bool ConfirmOpenMany(QWidget *parent, const QString &text) override;
    void ShowOpenFailures(QWidget *parent, const QString &text) override;
};

// The feedback the window uses; nullptr restores the real one.
ResultsFeedback &DefaultResultsFeedback();
void SetDefaultResultsFeedback(ResultsFeedback *feedback);

enum class CopyPart { WholeRow, NameField, IpField, LastField };

namespace results {

// The question asked before opening `count` folders.
QString ConfirmOpenText(int count);

// TreeListDblClick: opens the folders of the selected computer rows, the row that joined the
// selection last first; asks first when more than 10 rows with ";" are selected; skips rows
// without ";" or with "reached"; reports every failed row in one box at the end.
void OpenSelectedFolders(TreeList &tree, FolderOpener &opener, ResultsFeedback &feedback);
void OpenSelectedFolders(TreeList &tree);

// pmTreeListPopup: the four items are enabled exactly when the tree holds a row.
void UpdatePopupItems(TreeList &tree);

// The clipboard text of a copy command for the given selection list (first entry: the row that
// joined last). Lines come in the order the rows joined, joined by CR LF.
QString CopyText(const QStringList &selectionList, CopyPart part);
// The copy commands: put CopyText on the clipboard (also when empty, after a warning beep).
void CopySelected(TreeList &tree, CopyPart part, ResultsFeedback &feedback);
void CopySelected(TreeList &tree, CopyPart part);

// TreeListKeyDown: Esc (any modifiers) deselects every row; Ctrl+A without Shift and Alt
// selects every row, top to bottom.
void KeyDown(TreeList &tree, int key, Qt::KeyboardModifiers modifiers);

// TreeListEnter: redraws the whole tree.
void Entered(TreeList &tree);

// TreeListHeaderClick: updates the sort state and the arrows and sorts every level. Ignored
// while the search group is disabled; without a sender the sort is ascending.
void HeaderClick(TreeList &tree, int &sortColumn, bool &sortAscending, bool searchGroupEnabled,
                 bool hasSender, int column);

// TreeListCompare: negative, zero or positive.
int Compare(const QString &first, const QString &second, int sortColumn, bool sortAscending);

} // namespace results
} // namespace kestrane
