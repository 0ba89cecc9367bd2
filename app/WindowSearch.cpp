/*
 * Carries the window calls over to the Qt widgets held in m_parts. Row handles are cast to and
 * from the tree's QTreeWidgetItem pointers. Status text, buttons, the cursor and list repaints go
 * straight to the matching part. WaitForEvents, WakeUp and Woken form a wait-and-wake pair: a
 * waiter runs a nested event loop with a timeout, and a wake-up posted from any thread either
 * quits that loop on the window's thread or, when nobody waits, is remembered so that the next
 * wait returns at once.
 */
#include "WindowSearch.h"

#include "StatusPanels.h"
#include "views/SearchListController.h"
#include "views/SearchListView.h"
#include "views/TreeList.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace kestrane {

namespace {

// Only handles that came from AddRootRow, AddChildRow, Root or Child turn back into real tree
// items.
QTreeWidgetItem *Item(RowHandle row)
{
    return static_cast<QTreeWidgetItem *>(row);
}

} // namespace

WindowSearch::WindowSearch(WindowSearchParts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts)) {}

WindowSearch::~WindowSearch()
{
    // A wait cursor left on would stay pushed on the application after this object is gone.
    // SetWaitCursor does nothing when no cursor was set, so this call never pops an override it
    // did not push.
    SetWaitCursor(false);
}

void WindowSearch::ClearRows()
{
    m_parts.tree->ClearRows();
}

RowHandle WindowSearch::AddRootRow(const QString &text)
{
    return static_cast<QTreeWidgetItem *>(m_parts.tree->AddRootRow(text));
}

RowHandle WindowSearch::AddChildRow(RowHandle parent, const QString &text)
{
    return static_cast<QTreeWidgetItem *>(m_parts.tree->AddChildRow(Item(parent), text));
}

int WindowSearch::RootCount() const
{
    return m_parts.tree->topLevelItemCount();
}

RowHandle WindowSearch::Root(int index) const
{
    return m_parts.tree->topLevelItem(index);
}

int WindowSearch::ChildCount(RowHandle row) const
{
    return Item(row)->childCount();
}

RowHandle WindowSearch::Child(RowHandle row, int index) const
{
    return Item(row)->child(index);
}

QString WindowSearch::RowText(RowHandle row) const
{
    return TreeList::RowText(Item(row));
}

void WindowSearch::SetRowText(RowHandle row, const QString &text)
{
    TreeList::SetRowText(Item(row), text);
}

void WindowSearch::FocusAndExpandTree()
{
    m_parts.tree->setFocus();
    m_parts.tree->expandAll();
}

void WindowSearch::SetStatusPanel(int index, const QString &text)
{
    m_parts.status->SetPanelText(index, text);
}

void WindowSearch::RepaintSearchList()
{
    // Flush runs before the repaint so that the repaint sees whatever the controller applies.
    // repaint() paints at once instead of scheduling an update, so the list is painted even while
    // no event loop is running.
    m_parts.listController->Flush();
    m_parts.list->viewport()->repaint();
}

void WindowSearch::Yield()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WindowSearch::WaitForEvents(int maxMs)
{
    if (m_wokenEarly) {
        // A wake-up arrived while nobody waited: the worker is done already.
        m_wokenEarly = false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A negative maxMs becomes 0, so the timer fires on the loop's first pass.
    timer.start(qMax(0, maxMs));
    // Saving and restoring the outer loop supports nested waits: Woken quits only the innermost
    // loop, and the outer one is waited on again afterwards.
    QEventLoop *outer = m_waiting;
    m_waiting = &loop;
    loop.exec();
    m_waiting = outer;
    m_wokenEarly = false;
}

void WindowSearch::WakeUp()
{
    // Any thread: post the wake-up to the window's thread.
    QMetaObject::invokeMethod(this, &WindowSearch::Woken, Qt::QueuedConnection);
}

void WindowSearch::Woken()
{
    // Runs on the window's thread through the queued call from WakeUp.
    if (m_waiting)
        m_waiting->quit();
    else
        m_wokenEarly = true;
}

void WindowSearch::SetWaitCursor(bool on)
{
    // This guard keeps setOverrideCursor and restoreOverrideCursor paired: two calls with true
    // push only one override.
    if (on == m_waitCursor)
        return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void WindowSearch::SetSearchGroupEnabled(bool enabled)
{
    m_parts.searchGroup->setEnabled(enabled);
}

void WindowSearch::SetSearchButtonEnabled(bool enabled)
{
    m_parts.searchButton->setEnabled(enabled);
}

void WindowSearch::SetCancelButtonEnabled(bool enabled)
{
    m_parts.cancelButton->setEnabled(enabled);
}

void WindowSearch::RequestFinalSort()
{
    // finalSort is optional, and an empty one leaves the rows unsorted.
    if (m_parts.finalSort)
        m_parts.finalSort();
}

} // namespace kestrane
