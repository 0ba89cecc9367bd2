#pragma once
// The window's side of a search run: the results tree, the status panels, the search group
// and buttons, the cursor, and the event processing while the run waits. A row's account goes
// with the row as its details (its hint, "copy details"); an item's with the item in the search
// list's model, which drops or moves it as items are removed.
#include "search/EventLoopWait.h"
#include "search/SearchWindow.h"

#include <QObject>
#include <functional>

class QWidget;

namespace kestrane {

class TreeList;
class StatusPanels;
class SearchListView;
class SearchListController;

struct QtSearchWindowParts {
    TreeList *tree = nullptr;
    StatusPanels *status = nullptr;
    SearchListView *list = nullptr;
    SearchListController *listController = nullptr;
    QWidget *searchGroup = nullptr;  // gbSearch
    QWidget *searchButton = nullptr; // bbSearch
    QWidget *cancelButton = nullptr; // bbCancel
    std::function<void()> finalSort; // TreeListHeaderClick with no sender and column 0
};

class QtSearchWindow : public QObject, public SearchWindow {
    Q_OBJECT
public:
    explicit QtSearchWindow(QtSearchWindowParts parts, QObject *parent = nullptr);
    ~QtSearchWindow() override;

    void ClearRows() override;
    RowHandle AddRootRow(const QString &text) override;
    RowHandle AddChildRow(RowHandle parent, const QString &text) override;
    int RootCount() const override;
    RowHandle Root(int index) const override;
    int ChildCount(RowHandle row) const override;
    RowHandle Child(RowHandle row, int index) const override;
    QString RowText(RowHandle row) const override;
    void SetRowText(RowHandle row, const QString &text) override;
    void FocusAndExpandTree() override;

    void SetStatusPanel(int index, const QString &text) override;
    void RepaintSearchList() override;

    void Yield() override;
    void WaitForEvents(int maxMs) override;
    void WakeUp() override;

    void SetWaitCursor(bool on) override;
    void SetSearchGroupEnabled(bool enabled) override;
    void SetSearchButtonEnabled(bool enabled) override;
    void SetCancelButtonEnabled(bool enabled) override;
    void RequestFinalSort() override;

    void ClearItemAccounts() override;
    void SetRowAccount(RowHandle row, const RowAccount &account) override;
    void SetItemAccount(int item, const ItemAccount &account) override;

private:
    QtSearchWindowParts m_parts;
    EventLoopWait m_wait;
    bool m_waitCursor = false;
};

} // namespace kestrane
