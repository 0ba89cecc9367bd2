/*
 * Connects the TreeList's signals and popup actions to handlers, and runs each handler through
 * RunHandler so that an error escaping it is handled there rather than reaching Qt's event loop.
 * The controller opens folders, copies and handles keys much like the free functions in
 * ResultsActions. It differs in reading the sort state from the tree itself and in adding a "copy
 * details" command built from each selected row's detail lines. The results-namespace helpers turn
 * a newest-first selection list into clipboard text.
 */
#include "ResultsController.h"

#include "ResultsRows.h"
#include "RunHandler.h"
#include "TreeList.h"
#include "UserFeedback.h"
#include "platform/desktop/FolderOpener.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace kestrane {

namespace results {

QString ConfirmOpenText(int count)
{
    return QStringLiteral("You attempted to open %1 shares at a time!\n"
                          "Your computer may become irresponsive! Dou you really want to continue?")
        .arg(count);
}

QString CopyText(const QStringList &selectionList, CopyPart part)
{
    QString text;
    for (auto it = selectionList.crbegin(); it != selectionList.crend(); ++it) {
        QString piece;
        switch (part) {
        case CopyPart::WholeRow:
            piece = *it;
            break;
        case CopyPart::NameField:
            piece = NameField(*it);
            break;
        case CopyPart::IpField:
            piece = IpField(*it);
            break;
        case CopyPart::LastField:
            piece = LastField(*it);
            break;
        }
        if (part != CopyPart::WholeRow && piece.isEmpty())
            continue;
        text += QStringLiteral("\r\n") + piece;
    }
    if (!text.isEmpty()) {
        text.remove(0, 2);
        if (part == CopyPart::WholeRow)
            text.replace(QLatin1Char(';'), QLatin1Char('\t'));
    }
    return text;
}

// Builds one block per row in the order the rows joined. Each block is the row's detail lines
// joined by CR LF, or just the row text when the row has no lines. Blocks are separated by a blank
// line, so [B with lines {b1,b2}, A with none] gives "A\r\n\r\nb1\r\nb2".
QString DetailsText(const QList<RowDetailsText> &selectionList)
{
    QStringList blocks;
    blocks.reserve(selectionList.size());
    for (auto it = selectionList.crbegin(); it != selectionList.crend(); ++it)
        blocks.append(it->lines.isEmpty() ? it->text : it->lines.join(QStringLiteral("\r\n")));
    return blocks.join(QStringLiteral("\r\n\r\n"));
}

} // namespace results

ResultsController::ResultsController(TreeList &tree, UserFeedback &feedback, FolderOpener &opener, QWidget *searchGroup,
                                     QObject *parent)
    : QObject(parent), m_tree(tree), m_feedback(feedback), m_opener(opener), m_searchGroup(searchGroup)
{
    // Every connection below goes through this wrapper, which passes the tree's window as the
    // owner of any error box.
    auto run = [this](auto handler) { RunHandler(m_feedback, m_tree.window(), handler); };
    connect(&m_tree, &TreeList::RowsDoubleClicked, this, [run, this] { run([this] { OpenSelectedFolders(); }); });
    connect(&m_tree, &TreeList::KeyDown, this,
            [run, this](int key, Qt::KeyboardModifiers modifiers) { run([&] { KeyDown(key, modifiers); }); });
    connect(&m_tree, &TreeList::Entered, this, [run, this] { run([this] { Entered(); }); });
    connect(&m_tree, &TreeList::HeaderClicked, this,
            [run, this](int column) { run([&] { HeaderClick(true, column); }); });
    connect(m_tree.PopupMenu(), &QMenu::aboutToShow, this, [run, this] { run([this] { UpdatePopupItems(); }); });
    // The menu's items in their order.
    const CopyPart parts[] = {CopyPart::WholeRow, CopyPart::NameField, CopyPart::IpField, CopyPart::LastField};
    // CopyItems entries 0 to 3 match the four copy parts in menu order.
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        connect(m_tree.CopyItems()[i], &QAction::triggered, this,
                [run, this, part = parts[i]] { run([&] { CopySelected(part); }); });
    }
    // The entry right after the four copy parts is "copy details".
    connect(m_tree.CopyItems()[std::size(parts)], &QAction::triggered, this,
            [run, this] { run([this] { CopyDetails(); }); });
}

void ResultsController::OpenSelectedFolders()
{
    const QStringList rows = m_tree.SelectionTexts();
    if (rows.isEmpty())
        return;
    int withFields = 0;
    for (const QString &row : rows)
        if (row.contains(QLatin1Char(';')))
            ++withFields;
    // Over 10 selected rows containing ";" triggers the warning beep and the question. Answering
    // No stops before any folder is opened.
    if (withFields > 10) {
        m_feedback.WarningBeep();
        if (!m_feedback.ConfirmOpenMany(m_tree.window(), results::ConfirmOpenText(withFields)))
            return;
    }
    QString failures;
    for (const QString &row : rows) {
        if (!row.contains(QLatin1Char(';')) || row.contains(QStringLiteral("reached")))
            continue;
        const QString name = NameField(row);
        // A name that is no host name never reaches a program and counts as a failure.
        const bool opened = IsValidFolderHostName(name) && m_opener.OpenNetworkFolder(name);
        if (!opened)
            failures += QLatin1Char('\n') + row;
    }
    if (!failures.isEmpty()) {
        m_feedback.ErrorBeep();
        m_feedback.ShowOpenFailures(m_tree.window(), QStringLiteral("Network folder(s) couldn't opened!") + failures);
    }
}

void ResultsController::UpdatePopupItems()
{
    const bool any = m_tree.topLevelItemCount() > 0;
    // Enables or disables every entry in CopyItems, "copy details" included, depending only on
    // whether the tree has any top-level row.
    for (QAction *item : m_tree.CopyItems())
        item->setEnabled(any);
}

void ResultsController::CopySelected(CopyPart part)
{
    const QString text = results::CopyText(m_tree.SelectionTexts(), part);
    if (text.isEmpty())
        m_feedback.WarningBeep();
    QGuiApplication::clipboard()->setText(text);
}

void ResultsController::CopyDetails()
{
    QList<results::RowDetailsText> rows;
    // Pairs each selected item, newest first, with its text and detail lines. DetailsText then
    // reverses that order.
    for (const QTreeWidgetItem *item : m_tree.SelectionList())
        rows.append({TreeList::RowText(item), TreeList::DetailLines(item)});
    const QString text = results::DetailsText(rows);
    // An empty selection gives empty text, which causes a warning beep and clears the clipboard.
    if (text.isEmpty())
        m_feedback.WarningBeep();
    QGuiApplication::clipboard()->setText(text);
}

void ResultsController::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape)
        m_tree.DeselectAllRows();
    if (key == Qt::Key_A && modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::ShiftModifier)
        && !modifiers.testFlag(Qt::AltModifier))
        m_tree.SelectAllRows();
}

void ResultsController::Entered()
{
    m_tree.viewport()->update();
}

void ResultsController::HeaderClick(bool fromHeader, int column)
{
    // With no search group every click sorts; with a disabled one, clicks are ignored.
    if (m_searchGroup && !m_searchGroup->isEnabled())
        return;
    // The tree's own sort state decides whether to flip or start ascending. SortRows also moves
    // the header arrow.
    bool ascending = column == m_tree.SortColumn() ? !m_tree.SortAscending() : true;
    if (!fromHeader)
        ascending = true;
    m_tree.SortRows(column, ascending);
}

} // namespace kestrane
