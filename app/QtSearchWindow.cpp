/*
 * Puts the window's tree, search list, status bar and buttons behind the calls of a search-window
 * interface, so code driving a search works with row handles and plain values instead of widgets.
 * Each RowHandle is a QTreeWidgetItem pointer cast to the handle type and back. Accounts are
 * wrapped as Details objects that keep a copy and build their text lines only when a view asks for
 * them.
 */
#include "QtSearchWindow.h"

#include "HintTiming.h"
#include "StatusPanels.h"
#include "search/AccountText.h"
#include "views/SearchListController.h"
#include "views/SearchListView.h"
#include "views/TreeList.h"

#include <QApplication>
#include <QEventLoop>

namespace kestrane {

namespace {

QTreeWidgetItem *Item(RowHandle row)
{
    // Expects a handle made by this class's row calls; any other value is read as a tree item all
    // the same.
    return static_cast<QTreeWidgetItem *>(row);
}

// An account as the views' details, put into lines when they are shown.
template<class Account, QStringList (*LinesOf)(const QString &, const Account &)>
class AccountDetails : public Details {
public:
    explicit AccountDetails(const Account &account) : m_account(account) {}
    // The lines are built on each call from the text passed in and the stored account, so they
    // follow the row's current text.
    QStringList Lines(const QString &text) const override { return LinesOf(text, m_account); }

private:
    Account m_account;
};

using RowAccountDetails = AccountDetails<RowAccount, &RowAccountLines>;
using ItemAccountDetails = AccountDetails<ItemAccount, &ItemAccountLines>;

} // namespace

QtSearchWindow::QtSearchWindow(QtSearchWindowParts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts))
{
    // The accounts show for as long as every other hint of the window does.
    m_parts.tree->SetHintShowTime(HintHideDelayMs);
    m_parts.list->SetHintShowTime(HintHideDelayMs);
}

QtSearchWindow::~QtSearchWindow()
{
    // Restores the override cursor if a run left it on, so the application's cursor does not stay
    // a wait cursor once the window is gone.
    SetWaitCursor(false);
}

void QtSearchWindow::ClearRows()
{
    m_parts.tree->ClearRows();
}

RowHandle QtSearchWindow::AddRootRow(const QString &text)
{
    return static_cast<QTreeWidgetItem *>(m_parts.tree->AddRootRow(text));
}

RowHandle QtSearchWindow::AddChildRow(RowHandle parent, const QString &text)
{
    return static_cast<QTreeWidgetItem *>(m_parts.tree->AddChildRow(Item(parent), text));
}

int QtSearchWindow::RootCount() const
{
    return m_parts.tree->topLevelItemCount();
}

RowHandle QtSearchWindow::Root(int index) const
{
    return m_parts.tree->topLevelItem(index);
}

int QtSearchWindow::ChildCount(RowHandle row) const
{
    return Item(row)->childCount();
}

RowHandle QtSearchWindow::Child(RowHandle row, int index) const
{
    return Item(row)->child(index);
}

QString QtSearchWindow::RowText(RowHandle row) const
{
    return TreeList::RowText(Item(row));
}

void QtSearchWindow::SetRowText(RowHandle row, const QString &text)
{
    TreeList::SetRowText(Item(row), text);
}

void QtSearchWindow::FocusAndExpandTree()
{
    m_parts.tree->setFocus();
    m_parts.tree->expandAll();
}

void QtSearchWindow::SetStatusPanel(int index, const QString &text)
{
    m_parts.status->SetPanelText(index, text);
}

void QtSearchWindow::RepaintSearchList()
{
    m_parts.listController->Flush();
    // repaint draws at once, not at the next pass of the event loop, which matters while a run
    // keeps that loop busy.
    m_parts.list->viewport()->repaint();
}

void QtSearchWindow::Yield()
{
    // Handles pending events, input included, before returning, so the window stays responsive
    // during a long run.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtSearchWindow::WaitForEvents(int maxMs)
{
    m_wait.Wait(maxMs);
}

void QtSearchWindow::WakeUp()
{
    m_wait.WakeUp();
}

void QtSearchWindow::SetWaitCursor(bool on)
{
    // Qt's override cursors stack, each set needing its own restore; the flag keeps this class to
    // one level, so a repeated off call cannot pop a cursor that other code set.
    if (on == m_waitCursor)
        return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtSearchWindow::SetSearchGroupEnabled(bool enabled)
{
    m_parts.searchGroup->setEnabled(enabled);
}

void QtSearchWindow::SetSearchButtonEnabled(bool enabled)
{
    m_parts.searchButton->setEnabled(enabled);
}

void QtSearchWindow::SetCancelButtonEnabled(bool enabled)
{
    m_parts.cancelButton->setEnabled(enabled);
}

void QtSearchWindow::RequestFinalSort()
{
    // When no final sort was given, the request does nothing.
    if (m_parts.finalSort)
        m_parts.finalSort();
}

void QtSearchWindow::ClearItemAccounts()
{
    m_parts.list->ListModel()->ClearItemDetails();
}

void QtSearchWindow::SetRowAccount(RowHandle row, const RowAccount &account)
{
    // The details are handed over as a unique_ptr, so the tree owns them.
    TreeList::SetRowDetails(Item(row), std::make_unique<RowAccountDetails>(account));
}

void QtSearchWindow::SetItemAccount(int item, const ItemAccount &account)
{
    m_parts.list->ListModel()->SetItemDetails(item, std::make_unique<ItemAccountDetails>(account));
}

} // namespace kestrane
