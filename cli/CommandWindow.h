#pragma once
// The search run's window for the command: the results tree in memory, the status panels, and
// the event processing while the run waits, without any widget.
//
// Contract:
// - Holds the rows exactly as the program's window does (texts, order, child-count suffixes);
//   RequestFinalSort sorts them as the window's results tree does: every level by its first
//   field, ascending, under the user's locale, equal fields keeping their order.
// - Each row also keeps the text it was added with (a provider's or domain's name without the
//   child count that the run appends later).
// - Keeps the accounts the run gives (platform/Account.h): a row's with the row (freed with it
//   by ClearRows), an item's by its index in the search list until the next run's
//   ClearItemAccounts.
// - Yield and WaitForEvents run the thread's Qt events (the Ctrl+C handler among them) and
//   call `onYield` after each yield; the thread needs a QCoreApplication.
#include "search/EventLoopWait.h"
#include "search/SearchWindow.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrane {

class CommandWindow : public SearchWindow {
public:
    struct Row {
        QString text;  // as the window shows it
        QString added; // as the run added it
        Row *parent = nullptr;
        std::vector<std::unique_ptr<Row>> children;
        bool accounted = false; // the run gave the row an account
        RowAccount account;
    };

    void ClearRows() override;
    RowHandle AddRootRow(const QString &text) override;
    RowHandle AddChildRow(RowHandle parent, const QString &text) override;
    int RootCount() const override;
    RowHandle Root(int index) const override;
    int ChildCount(RowHandle row) const override;
    RowHandle Child(RowHandle row, int index) const override;
    QString RowText(RowHandle row) const override;
    void SetRowText(RowHandle row, const QString &text) override;
    void FocusAndExpandTree() override {}
    void SetStatusPanel(int index, const QString &text) override;
    void RepaintSearchList() override {}
    void Yield() override;
    void WaitForEvents(int maxMs) override;
    void WakeUp() override;
    void SetWaitCursor(bool) override {}
    void SetSearchGroupEnabled(bool) override {}
    void SetSearchButtonEnabled(bool) override {}
    void SetCancelButtonEnabled(bool) override {}
    void RequestFinalSort() override;
    void ClearItemAccounts() override;
    void SetRowAccount(RowHandle row, const RowAccount &account) override;
    void SetItemAccount(int item, const ItemAccount &account) override;

    const std::vector<std::unique_ptr<Row>> &Roots() const { return m_roots; }
    // The number at the end of a status panel's text ("found # : 3"); -1 when it has none.
    int PanelNumber(int index) const;
    // The account the run gave the item at `index` of the search list; nullptr when none.
    const ItemAccount *ItemAccountOf(int index) const;

    std::function<void()> onYield;

private:
    static Row *AsRow(RowHandle row) { return static_cast<Row *>(row); }

    std::vector<std::unique_ptr<Row>> m_roots;
    std::vector<QString> m_panels;
    std::vector<std::optional<ItemAccount>> m_items; // by the item's index in the list
    EventLoopWait m_wait;
};

} // namespace kestrane
