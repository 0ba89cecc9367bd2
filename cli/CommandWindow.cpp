/*
 * Keeps the run's rows as a tree of owned Row objects, giving the engine each row's raw pointer as
 * its RowHandle, along with the status panel texts and the accounts per item. Handles stay valid
 * until ClearRows frees the tree. The run builds and renames rows through the SearchWindow
 * overrides, RequestFinalSort reorders every level at the end, and the public getters expose what
 * is left.
 */
#include "CommandWindow.h"

#include "views/ResultsRows.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <unordered_map>

namespace kestrane {

namespace {

using Rows = std::vector<std::unique_ptr<CommandWindow::Row>>;

// Pre-order walk: a parent comes before its children, and siblings keep their current order.
// RequestFinalSort pairs each row with its rank by position in this list.
void CollectInTreeOrder(const Rows &rows, std::vector<CommandWindow::Row *> &out)
{
    for (const auto &row : rows) {
        out.push_back(row.get());
        CollectInTreeOrder(row->children, out);
    }
}

// Each row reached is looked up in ranks, so ranks must hold every row of the tree. The ranks come
// from one ranking of all rows, so ordering a level by rank orders it by field. stable_sort keeps
// rows with equal ranks in their added order.
void SortLevel(Rows &rows, const std::unordered_map<const CommandWindow::Row *, int> &ranks)
{
    auto rankOf = [&ranks](const CommandWindow::Row *row) { return ranks.at(row); };
    // The unique_ptrs are moved out, sorted with their ranks and moved back, so ownership and each
    // row's parent pointer do not change.
    std::vector<std::pair<int, std::unique_ptr<CommandWindow::Row>>> keyed;
    keyed.reserve(rows.size());
    for (auto &row : rows) {
        const int rank = rankOf(row.get());
        keyed.emplace_back(rank, std::move(row));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::move(keyed[i].second);
    for (auto &row : rows)
        SortLevel(row->children, ranks);
}

} // namespace

void CommandWindow::ClearRows()
{
    m_roots.clear();
}

RowHandle CommandWindow::AddRootRow(const QString &text)
{
    auto row = std::make_unique<Row>();
    row->text = text;
    // SetRowText later changes only text, so added keeps the text the row was created with.
    row->added = text;
    m_roots.push_back(std::move(row));
    return m_roots.back().get();
}

RowHandle CommandWindow::AddChildRow(RowHandle parent, const QString &text)
{
    auto row = std::make_unique<Row>();
    row->text = text;
    row->added = text;
    row->parent = AsRow(parent);
    AsRow(parent)->children.push_back(std::move(row));
    return AsRow(parent)->children.back().get();
}

int CommandWindow::RootCount() const
{
    return static_cast<int>(m_roots.size());
}

RowHandle CommandWindow::Root(int index) const
{
    return m_roots.at(static_cast<std::size_t>(index)).get();
}

int CommandWindow::ChildCount(RowHandle row) const
{
    return static_cast<int>(AsRow(row)->children.size());
}

RowHandle CommandWindow::Child(RowHandle row, int index) const
{
    return AsRow(row)->children.at(static_cast<std::size_t>(index)).get();
}

QString CommandWindow::RowText(RowHandle row) const
{
    return AsRow(row)->text;
}

void CommandWindow::SetRowText(RowHandle row, const QString &text)
{
    AsRow(row)->text = text;
}

void CommandWindow::SetStatusPanel(int index, const QString &text)
{
    if (index < 0)
        return;
    // Panels may be set in any order. The gaps become empty texts, which PanelNumber reads as -1.
    if (m_panels.size() <= static_cast<std::size_t>(index))
        m_panels.resize(static_cast<std::size_t>(index) + 1);
    m_panels[static_cast<std::size_t>(index)] = text;
}

int CommandWindow::PanelNumber(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_panels.size())
        return -1;
    const QString &text = m_panels[static_cast<std::size_t>(index)];
    // With no blank, lastIndexOf gives -1 and the whole text is parsed: "found # : 3" gives 3,
    // "12" gives 12, "found" gives -1.
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
    bool ok = false;
    const int number = text.mid(blank + 1).toInt(&ok);
    return ok ? number : -1;
}

void CommandWindow::Yield()
{
    // Events run first, so a Cancel delivered by them is handled within this yield. onYield then
    // reports progress.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (onYield)
        onYield();
}

void CommandWindow::WaitForEvents(int maxMs)
{
    m_wait.Wait(maxMs);
}

void CommandWindow::WakeUp()
{
    m_wait.WakeUp();
}

void CommandWindow::RequestFinalSort()
{
    // The window ranks every row's first field at once, then sorts each level by rank.
    std::vector<Row *> all;
    CollectInTreeOrder(m_roots, all);
    if (all.empty())
        return;
    std::vector<QString> fields;
    fields.reserve(all.size());
    for (const Row *row : all)
        fields.push_back(SortField(row->text, 0));
    const std::vector<int> ranks = SortRanks(fields, FieldOrder());
    std::unordered_map<const Row *, int> rankOf;
    for (std::size_t i = 0; i < all.size(); ++i)
        rankOf.emplace(all[i], ranks[i]);
    SortLevel(m_roots, rankOf);
}

void CommandWindow::ClearItemAccounts()
{
    m_items.clear();
}

void CommandWindow::SetRowAccount(RowHandle row, const RowAccount &account)
{
    AsRow(row)->accounted = true;
    AsRow(row)->account = account;
}

void CommandWindow::SetItemAccount(int item, const ItemAccount &account)
{
    if (item < 0)
        return;
    // Items without an account leave empty optionals, and ItemAccountOf turns those into nullptr.
    if (m_items.size() <= static_cast<std::size_t>(item))
        m_items.resize(static_cast<std::size_t>(item) + 1);
    m_items[static_cast<std::size_t>(item)] = account;
}

const ItemAccount *CommandWindow::ItemAccountOf(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size() || !m_items[static_cast<std::size_t>(index)])
        return nullptr;
    return &*m_items[static_cast<std::size_t>(index)];
}

} // namespace kestrane
