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
// - Yield and WaitForEvents run the thread's Qt events (the Ctrl+C handler among them) and
//   call `onYield` after each yield; the thread needs a QCoreApplication.
#include "search/EventLoopWait.h"
#include "search/SearchWindow.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kestrane {

class CommandWindow : public SearchWindow {
public:
    struct Row {
        QString text;  // as the window shows it
        QString added; // as the run added it
        Row *parent = nullptr;
        std::vector<std::unique_ptr<Row>> children;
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

    const std::vector<std::unique_ptr<Row>> &Roots() const { return m_roots; }
    // The number at the end of a status panel's text ("found # : 3"); -1 when it has none.
    int PanelNumber(int index) const;

    std::function<void()> onYield;

private:
    static Row *AsRow(RowHandle row) { return static_cast<Row *>(row); }

    std::vector<std::unique_ptr<Row>> m_roots;
    std::vector<QString> m_panels;
    EventLoopWait m_wait;
};

} // namespace kestrane
