#pragma once
// A SearchWindow without widgets, for tests and benchmarks: a tree of row texts, the status
// panels, the control states and a log of what the run asked for. Hooks let a test act while
// the run yields or waits for a platform call (press Cancel, for instance).
//
// Link kestrane_search_testing and include "search/testing/InMemorySearchWindow.h".
#include "search/SearchWindow.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrane {

class InMemorySearchWindow : public SearchWindow {
public:
    InMemorySearchWindow();
    ~InMemorySearchWindow() override;

    // ---- SearchWindow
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

    // ---- What a test reads
    // The tree, one row per line, indented by two blanks per level, in the order rows were added.
    QString Dump() const;
    QStringList RootTexts() const;
    QString StatusPanel(int index) const;
    // The frame's calls in order, e.g. "group off", "cursor wait", "clear", "yield",
    // "panel 3 found # :", "expand", "repaint list", "sort". Row additions are not logged.
    QStringList Log() const { return m_log; }
    void ClearLog() { m_log.clear(); }
    bool LogYields = true; // a benchmark turns this off

    // The accounts the run gave (not logged): a row's, or nullptr when it has none; the items'
    // by their index, since the last ClearItemAccounts; how often a run cleared them.
    const RowAccount *RowAccountOf(RowHandle row) const;
    const std::map<int, ItemAccount> &ItemAccounts() const { return m_itemAccounts; }
    int ItemAccountClears() const { return m_itemAccountClears; }

    int Yields() const { return m_yields; }
    int Waits() const { return m_waits; }
    int WakeUps() const { return m_wakeUps.load(); }
    bool WaitCursor() const { return m_waitCursor; }
    bool SearchGroupEnabled() const { return m_groupEnabled; }
    bool SearchButtonEnabled() const { return m_searchEnabled; }
    bool CancelButtonEnabled() const { return m_cancelEnabled; }

    // ---- Hooks
    std::function<void(int yieldNumber)> onYield; // numbered from 1 within the window's life
    std::function<void()> onWait;                 // each WaitForEvents, before it waits

private:
    struct Row {
        QString text;
        Row *parent = nullptr;
        std::unique_ptr<RowAccount> account;
        std::vector<std::unique_ptr<Row>> children;
    };
    static void DumpRow(const Row &row, int depth, QString &out);
    void Note(const QString &entry) { m_log.append(entry); }
    // Sets a control's state and logs the entry for it.
    void Switch(bool &state, bool on, const char *onEntry, const char *offEntry);

    std::vector<std::unique_ptr<Row>> m_roots;
    std::map<int, QString> m_panels;
    QStringList m_log;
    std::map<int, ItemAccount> m_itemAccounts;
    int m_itemAccountClears = 0;
    int m_yields = 0;
    int m_waits = 0;
    bool m_waitCursor = false;
    bool m_groupEnabled = true;
    bool m_searchEnabled = true;
    bool m_cancelEnabled = false;

    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCv;
    bool m_woken = false;
    std::atomic<int> m_wakeUps{0};
};

} // namespace kestrane
