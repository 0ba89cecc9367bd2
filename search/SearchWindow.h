#pragma once
// What a search run needs from the window that shows it. The program's window implements it
// with widgets; InMemorySearchWindow (search/testing) implements it without, for tests and
// benchmarks. Every call comes on the window's thread.
#include "platform/Account.h"

#include <QString>

namespace kestrane {

using RowHandle = void *; // a row of the results tree; nullptr is never a row

class SearchWindow {
public:
    virtual ~SearchWindow() = default;

    // Results tree.
    virtual void ClearRows() = 0;
    virtual RowHandle AddRootRow(const QString &text) = 0;                    // after the last root
    virtual RowHandle AddChildRow(RowHandle parent, const QString &text) = 0; // after the last child
    virtual int RootCount() const = 0;
    virtual RowHandle Root(int index) const = 0;
    virtual int ChildCount(RowHandle row) const = 0;
    virtual RowHandle Child(RowHandle row, int index) const = 0;
    virtual QString RowText(RowHandle row) const = 0;
    virtual void SetRowText(RowHandle row, const QString &text) = 0;
    virtual void FocusAndExpandTree() = 0;

    // Status bar panels, counted from 0.
    virtual void SetStatusPanel(int index, const QString &text) = 0;
    // Repaint the search list at once (its colours show the not-found marks).
    virtual void RepaintSearchList() = 0;

    // Process every waiting window event and return.
    virtual void Yield() = 0;
    // Process window events, waiting up to `maxMs` for one to arrive; returns early when
    // woken by WakeUp() from another thread. Used while a platform call runs on a worker.
    virtual void WaitForEvents(int maxMs) = 0;
    // Thread-safe: wakes a WaitForEvents in progress.
    virtual void WakeUp() = 0;

    virtual void SetWaitCursor(bool on) = 0;
    virtual void SetSearchGroupEnabled(bool enabled) = 0;  // the search inputs and the search list
    virtual void SetSearchButtonEnabled(bool enabled) = 0; // the Search button
    virtual void SetCancelButtonEnabled(bool enabled) = 0; // the Cancel button
    // The final sort: the results by host name, ascending.
    virtual void RequestFinalSort() = 0;

    // Accounts (platform/Account.h), kept by the window with what they describe: a row's
    // is given right after the row is added (ClearRows frees them with the rows); an item's
    // (by its index in the search list) as the run is done with the item. A run begins by
    // forgetting the items' accounts of the run before. By default the window keeps none.
    virtual void ClearItemAccounts() {}
    virtual void SetRowAccount(RowHandle row, const RowAccount &account) { (void)row, (void)account; }
    virtual void SetItemAccount(int item, const ItemAccount &account) { (void)item, (void)account; }
};

} // namespace kestrane
