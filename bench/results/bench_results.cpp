// The results tree with a full-mode result of 50 domains and 20,000 computers: building it,
// expanding it, sorting it by each column both ways, selecting all, and repainting it.
#include "views/TreeList.h"

#include <QApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kestrane;

namespace {

constexpr int DomainCount = 50;
// i % DomainCount spreads the computers evenly, so each of the 50 domains gets 400 rows.
constexpr int ComputerCount = 20000;

// Rows in a shuffled order, as a network walk returns them.
const std::vector<std::vector<QString>> &Domains()
{
    // Built once for each process. Seed 42 gives every run and every benchmark the same rows.
    static const std::vector<std::vector<QString>> domains = [] {
        QRandomGenerator rng(42);
        // The two empty words and the words that differ only in case or carry a non-ASCII letter
        // give the comment column mixed case, umlauts and empty text.
        const QStringList words = {"file server", "Printer",   "desk",   "build agent", "",         "Lab",
                                   "lab",         "reception", "backup", "Öffice",      "test box", ""};
        std::vector<std::vector<QString>> out(DomainCount);
        for (int i = 0; i < ComputerCount; ++i) {
            const int d = i % DomainCount;
            // Example: "pc" or "PC" followed by a five-digit number padded with zeros, such as
            // "PC00417".
            const QString name = QStringLiteral("%1%2")
                                     .arg(rng.bounded(2) ? "pc" : "PC")
                                     .arg(rng.bounded(100000), 5, 10, QLatin1Char('0'));
            const QString ip = QStringLiteral("10.%1.%2.%3").arg(d).arg(rng.bounded(256)).arg(rng.bounded(256));
            // In two of three cases, rng.bounded(3) is non-zero and a number up to 49 is appended;
            // otherwise the word stands alone.
            const QString comment =
                words.at(rng.bounded(words.size())) + (rng.bounded(3) ? QString::number(rng.bounded(50)) : QString());
            out[static_cast<std::size_t>(d)].push_back(name + ';' + ip + ';' + comment);
        }
        return out;
    }();
    return domains;
}

void Build(TreeList &tree)
{
    QTreeWidgetItem *provider = tree.AddRootRow(QStringLiteral("Windows Network (SMB) (#%1)").arg(DomainCount));
    for (int d = 0; d < DomainCount; ++d) {
        const auto &rows = Domains()[static_cast<std::size_t>(d)];
        QTreeWidgetItem *domain = tree.AddChildRow(
            provider,
            QStringLiteral("DOMAIN%1 (#%2)").arg((d * 37) % DomainCount, 2, 10, QLatin1Char('0')).arg(rows.size()));
        for (const QString &row : rows)
            tree.AddChildRow(domain, row);
    }
}

std::unique_ptr<TreeList> ShownTree()
{
    auto tree = std::make_unique<TreeList>();
    tree->resize(460, 389);
    tree->show();
    // Processing events here lets the tree be shown and laid out before any timing starts.
    QApplication::processEvents();
    return tree;
}

void BM_BuildRows(benchmark::State &state)
{
    auto tree = ShownTree();
    for (auto _ : state) {
        tree->ClearRows();
        Build(*tree);
        QApplication::processEvents();
    }
    state.counters["rows"] = tree->RowCount();
}
BENCHMARK(BM_BuildRows)->Unit(benchmark::kMillisecond);

void BM_ExpandAll(benchmark::State &state)
{
    auto tree = ShownTree();
    Build(*tree);
    for (auto _ : state) {
        tree->collapseAll();
        tree->expandAll();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ExpandAll)->Unit(benchmark::kMillisecond);

// One sort per iteration; the rows are put back in their walk order between iterations
// (outside the timing) so every sort starts from the same unsorted tree.
void BM_Sort(benchmark::State &state)
{
    const int column = static_cast<int>(state.range(0));
    const bool ascending = state.range(1) != 0;
    const bool allSelected = state.range(2) != 0;
    auto tree = ShownTree();
    for (auto _ : state) {
        // The tree is rebuilt, expanded and optionally selected while the timer is paused, so only
        // SortRows and the layout after it are measured.
        state.PauseTiming();
        tree->ClearRows();
        Build(*tree);
        tree->expandAll();
        if (allSelected)
            tree->SelectAllRows();
        QApplication::processEvents();
        state.ResumeTiming();
        tree->SortRows(column, ascending);
        QApplication::processEvents(); // the view lays the rows out again
    }
}
// Columns 0, 1 and 2 in both directions without a selection make six cases, and Args adds a
// seventh: column 0 ascending with every row selected.
BENCHMARK(BM_Sort)
    ->ArgNames({"column", "ascending", "allSelected"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}, {0}})
    ->Args({0, 1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State &state)
{
    auto tree = ShownTree();
    Build(*tree);
    tree->expandAll();
    for (auto _ : state) {
        // Deselecting first makes each SelectAllRows start from no selection.
        tree->DeselectAllRows();
        tree->SelectAllRows();
        benchmark::DoNotOptimize(tree->SelectionTexts().size());
    }
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

// A full repaint of the shown rows, scrolled to the middle: what a scroll step costs.
void BM_Repaint(benchmark::State &state)
{
    auto tree = ShownTree();
    Build(*tree);
    tree->expandAll();
    tree->SelectAllRows();
    QApplication::processEvents();
    // The tree holds 1 provider, 50 domains and 20,000 computers, 20,051 rows in all, so row
    // 10,000 lies near the middle.
    tree->scrollToItem(tree->RowsInTreeOrder().at(10000));
    for (auto _ : state) {
        // grab() renders the shown part of the viewport into a pixmap on every iteration, which
        // forces a full paint.
        benchmark::DoNotOptimize(tree->viewport()->grab());
    }
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the benchmark run without a display, and a platform already set
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Arguments that the benchmark library does not recognise end the program with status 1 before
    // anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
