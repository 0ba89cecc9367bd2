/*
 * Implements the results tree's actions as free functions, along with a Qt ResultsFeedback and a
 * default feedback that can be swapped out. OpenSelectedFolders reads the tree's selection list,
 * asks before opening many folders, opens each computer's folder through a FolderOpener, and
 * reports all failures together in one box. CopySelected puts the text built by CopyText on the
 * clipboard, and KeyDown, Entered and HeaderClick handle keys, focus and sorting. HeaderClick
 * keeps the sort state in variables owned by the caller. The overloads without a feedback argument
 * use DefaultResultsFeedback.
 */
#include "ResultsActions.h"

#include "ResultsRows.h"
#include "TreeList.h"
#include "platform/desktop/FolderOpener.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace kestrane {

// ---------------------------------------------------------------- feedback

void QtResultsFeedback::WarningBeep()
{
    QApplication::beep();
}

void QtResultsFeedback::ErrorBeep()
{
    QApplication::beep();
}

bool QtResultsFeedback::ConfirmOpenMany(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    // Only a press of No (or Esc, which presses it) stops; closing the box goes on.
    bool noPressed = false;
    QAbstractButton *no = box.button(QMessageBox::No);
    QObject::connect(&box, &QMessageBox::buttonClicked, &box,
                     [&noPressed, no](QAbstractButton *button) { noPressed = button == no; });
    box.exec();
    return !noPressed;
}

void QtResultsFeedback::ShowOpenFailures(QWidget *parent, const QString &text)
{
    // The static helper shows a modal critical box with a single OK button.
    QMessageBox::critical(parent, QStringLiteral("Error"), text, QMessageBox::Ok);
}

namespace {
// Not owned. While it is null, DefaultResultsFeedback hands out the real Qt feedback.
ResultsFeedback *g_feedback = nullptr;
}

ResultsFeedback &DefaultResultsFeedback()
{
    // Constructed on the first call and used whenever no replacement has been set.
    static QtResultsFeedback real;
    return g_feedback ? *g_feedback : real;
}

void SetDefaultResultsFeedback(ResultsFeedback *feedback)
{
    g_feedback = feedback;
}

namespace results {

// ---------------------------------------------------------------- opening folders

QString ConfirmOpenText(int count)
{
    return QStringLiteral("You attempted to open %1 shares at a time!\n"
                          "Your computer may become irresponsive! Dou you really want to continue?")
        .arg(count);
}

void OpenSelectedFolders(TreeList &tree, FolderOpener &opener, ResultsFeedback &feedback)
{
    // The selection list comes newest first, so folders open starting with the row that joined the
    // selection last.
    const QStringList rows = tree.SelectionTexts();
    if (rows.isEmpty())
        return;
    // Only rows containing ";" (computer rows) count toward the limit. With 11 such rows the user
    // hears a beep and is asked first; with 10 rows, or with any number of rows without ";",
    // nothing is asked.
    int withFields = 0;
    for (const QString &row : rows)
        if (row.contains(QLatin1Char(';')))
            ++withFields;
    if (withFields > 10) {
        feedback.WarningBeep();
        if (!feedback.ConfirmOpenMany(tree.window(), ConfirmOpenText(withFields)))
            return;
    }
    QString failures;
    for (const QString &row : rows) {
        // Rows without ";" and rows containing "reached" are skipped; they are neither opened nor
        // reported.
        if (!row.contains(QLatin1Char(';')) || row.contains(QStringLiteral("reached")))
            continue;
        const QString name = NameField(row);
        // A name that is no host name never reaches a program and counts as a failure.
        const bool opened = IsValidFolderHostName(name) && opener.OpenNetworkFolder(name);
        if (!opened)
            failures += QLatin1Char('\n') + row;
    }
    if (!failures.isEmpty()) {
        feedback.ErrorBeep();
        feedback.ShowOpenFailures(tree.window(),
                                  QStringLiteral("Network folder(s) couldn't opened!") + failures);
    }
}

void OpenSelectedFolders(TreeList &tree)
{
    OpenSelectedFolders(tree, DefaultFolderOpener(), DefaultResultsFeedback());
}

// ---------------------------------------------------------------- popup and copying

void UpdatePopupItems(TreeList &tree)
{
    // The four copy actions are enabled or disabled together, depending only on whether the tree
    // has any top-level row. Whether anything is selected makes no difference.
    const bool any = tree.topLevelItemCount() > 0;
    for (QAction *item : {tree.miCopyAll, tree.miCopyCompNames, tree.miCopyIPs, tree.miCopyComments})
        item->setEnabled(any);
}

QString CopyText(const QStringList &selectionList, CopyPart part)
{
    QString text;
    // Walks the newest-first list backwards, so the output starts with the row that joined the
    // selection first.
    for (auto it = selectionList.crbegin(); it != selectionList.crend(); ++it) {
        QString piece;
        switch (part) {
        case CopyPart::WholeRow: piece = *it; break;
        case CopyPart::NameField: piece = NameField(*it); break;
        case CopyPart::IpField: piece = IpField(*it); break;
        case CopyPart::LastField: piece = LastField(*it); break;
        }
        // For field parts, a row whose field is empty contributes no line. Whole-row copying keeps
        // every row, including empty ones.
        if (part != CopyPart::WholeRow && piece.isEmpty())
            continue;
        text += QStringLiteral("\r\n") + piece;
    }
    if (!text.isEmpty()) {
        // Drops the leading CR LF. For example, the list ["B;2","A;1"] gives "\r\nA;1\r\nB;2",
        // which becomes "A\t1\r\nB\t2" in whole-row mode.
        text.remove(0, 2);
        if (part == CopyPart::WholeRow)
            text.replace(QLatin1Char(';'), QLatin1Char('\t'));
    }
    return text;
}

void CopySelected(TreeList &tree, CopyPart part, ResultsFeedback &feedback)
{
    const QString text = CopyText(tree.SelectionTexts(), part);
    if (text.isEmpty())
        feedback.WarningBeep();
    // The clipboard is set even when the text is empty, which replaces whatever it held before.
    QGuiApplication::clipboard()->setText(text);
}

void CopySelected(TreeList &tree, CopyPart part)
{
    CopySelected(tree, part, DefaultResultsFeedback());
}

// ---------------------------------------------------------------- keys, focus, sorting

void KeyDown(TreeList &tree, int key, Qt::KeyboardModifiers modifiers)
{
    // The two checks are independent. Esc deselects with any modifiers held, while Ctrl+A selects
    // everything only when Shift and Alt are both up.
    if (key == Qt::Key_Escape)
        tree.DeselectAllRows();
    if (key == Qt::Key_A && modifiers.testFlag(Qt::ControlModifier)
        && !modifiers.testFlag(Qt::ShiftModifier) && !modifiers.testFlag(Qt::AltModifier))
        tree.SelectAllRows();
}

void Entered(TreeList &tree)
{
    tree.viewport()->update();
}

void HeaderClick(TreeList &tree, int &sortColumn, bool &sortAscending, bool searchGroupEnabled,
                 bool hasSender, int column)
{
    if (!searchGroupEnabled)
        return;
    // Clicking the current column flips the direction; any other column starts ascending. For
    // example, with column 1 ascending, clicking 1 makes it descending, and then clicking 0 makes
    // it ascending.
    sortAscending = column == sortColumn ? !sortAscending : true;
    if (!hasSender)
        sortAscending = true;
    sortColumn = column;
    // The arrow moves before the rows are sorted, and both use the updated state.
    tree.Header()->SetArrow(sortColumn, sortAscending);
    tree.SortRows(sortColumn, sortAscending);
}

int Compare(const QString &first, const QString &second, int sortColumn, bool sortAscending)
{
    return CompareRows(first, second, sortColumn, sortAscending);
}

} // namespace results
} // namespace kestrane
