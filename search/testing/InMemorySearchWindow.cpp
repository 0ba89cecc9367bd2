/*
 * Keeps the window's state in memory: a tree of rows, status panels, control states and a log that
 * Note fills in call order. Each Row is owned by its parent's children vector or by m_roots, so a
 * RowHandle is a raw Row pointer that stays valid until ClearRows. WaitForEvents and WakeUp meet
 * on one mutex and condition variable; the m_woken flag keeps a wake-up that arrives before the
 * wait.
 */
#include "InMemorySearchWindow.h"

#include <chrono>

namespace kestrane {

InMemorySearchWindow::InMemorySearchWindow() = default;
InMemorySearchWindow::~InMemorySearchWindow() = default;

void InMemorySearchWindow::ClearRows()
{
    // Frees every row, so every handle given out before now dangles.
    m_roots.clear();
    Note(QStringLiteral("clear"));
}

RowHandle InMemorySearchWindow::AddRootRow(const QString &text)
{
    auto row = std::make_unique<Row>();
    row->text = text;
    m_roots.push_back(std::move(row));
    return m_roots.back().get();
}

RowHandle InMemorySearchWindow::AddChildRow(RowHandle parent, const QString &text)
{
    // The parent must be a live handle of this window; static_cast does not check it.
    Row *p = static_cast<Row *>(parent);
    auto row = std::make_unique<Row>();
    row->text = text;
    row->parent = p;
    p->children.push_back(std::move(row));
    return p->children.back().get();
}

int InMemorySearchWindow::RootCount() const
{
    return int(m_roots.size());
}

RowHandle InMemorySearchWindow::Root(int index) const
{
    // at() throws std::out_of_range for an index outside 0..RootCount()-1.
    return m_roots.at(size_t(index)).get();
}

int InMemorySearchWindow::ChildCount(RowHandle row) const
{
    return int(static_cast<const Row *>(row)->children.size());
}

RowHandle InMemorySearchWindow::Child(RowHandle row, int index) const
{
    return static_cast<const Row *>(row)->children.at(size_t(index)).get();
}

QString InMemorySearchWindow::RowText(RowHandle row) const
{
    return static_cast<const Row *>(row)->text;
}

void InMemorySearchWindow::SetRowText(RowHandle row, const QString &text)
{
    static_cast<Row *>(row)->text = text;
}

void InMemorySearchWindow::ClearItemAccounts()
{
    m_itemAccounts.clear();
    ++m_itemAccountClears;
}

void InMemorySearchWindow::SetRowAccount(RowHandle row, const RowAccount &account)
{
    // Copies the account and replaces any the row had before.
    static_cast<Row *>(row)->account = std::make_unique<RowAccount>(account);
}

void InMemorySearchWindow::SetItemAccount(int item, const ItemAccount &account)
{
    // A second account for the same item index overwrites the first.
    m_itemAccounts[item] = account;
}

const RowAccount *InMemorySearchWindow::RowAccountOf(RowHandle row) const
{
    return static_cast<const Row *>(row)->account.get();
}

void InMemorySearchWindow::FocusAndExpandTree()
{
    Note(QStringLiteral("expand"));
}

void InMemorySearchWindow::SetStatusPanel(int index, const QString &text)
{
    m_panels[index] = text;
    Note(QStringLiteral("panel %1 %2").arg(index).arg(text));
}

void InMemorySearchWindow::RepaintSearchList()
{
    Note(QStringLiteral("repaint list"));
}

void InMemorySearchWindow::Yield()
{
    ++m_yields;
    if (LogYields)
        Note(QStringLiteral("yield"));
    // The hook gets the count including this yield, so the first call passes 1.
    if (onYield)
        onYield(m_yields);
}

void InMemorySearchWindow::WaitForEvents(int maxMs)
{
    ++m_waits;
    // The hook runs before the lock is taken, so it may call WakeUp without deadlocking on
    // m_wakeMutex.
    if (onWait)
        onWait();
    std::unique_lock lock(m_wakeMutex);
    // Returns at maxMs or as soon as m_woken is set; resetting it makes several wake-ups before
    // one wait count once.
    m_wakeCv.wait_for(lock, std::chrono::milliseconds(maxMs), [this] { return m_woken; });
    m_woken = false;
}

void InMemorySearchWindow::WakeUp()
{
    // WakeUp comes from worker threads, so the counter is atomic.
    ++m_wakeUps;
    {
        std::lock_guard lock(m_wakeMutex);
        m_woken = true;
    }
    m_wakeCv.notify_all();
}

void InMemorySearchWindow::SetWaitCursor(bool on)
{
    Switch(m_waitCursor, on, "cursor wait", "cursor default");
}

void InMemorySearchWindow::SetSearchGroupEnabled(bool enabled)
{
    Switch(m_groupEnabled, enabled, "group on", "group off");
}

void InMemorySearchWindow::SetSearchButtonEnabled(bool enabled)
{
    Switch(m_searchEnabled, enabled, "search on", "search off");
}

void InMemorySearchWindow::SetCancelButtonEnabled(bool enabled)
{
    Switch(m_cancelEnabled, enabled, "cancel on", "cancel off");
}

void InMemorySearchWindow::Switch(bool &state, bool on, const char *onEntry, const char *offEntry)
{
    state = on;
    Note(QLatin1String(on ? onEntry : offEntry));
}

void InMemorySearchWindow::RequestFinalSort()
{
    Note(QStringLiteral("sort"));
}

void InMemorySearchWindow::DumpRow(const Row &row, int depth, QString &out)
{
    // Two blanks per level: a row at depth 2 starts with four.
    out += QString(depth * 2, QLatin1Char(' ')) + row.text + QLatin1Char('\n');
    for (const auto &child : row.children)
        DumpRow(*child, depth + 1, out);
}

QString InMemorySearchWindow::Dump() const
{
    QString out;
    for (const auto &root : m_roots)
        DumpRow(*root, 0, out);
    return out;
}

QStringList InMemorySearchWindow::RootTexts() const
{
    QStringList texts;
    for (const auto &root : m_roots)
        texts.append(root->text);
    return texts;
}

QString InMemorySearchWindow::StatusPanel(int index) const
{
    auto it = m_panels.find(index);
    // A panel that was never set reads as a null QString.
    return it == m_panels.end() ? QString() : it->second;
}

} // namespace kestrane
