#pragma once
// Small fixtures for the results tree tests: a tree built from an outline, shown and wired to
// its controller with a recording feedback and a fake folder opener, and the usual row shapes.
#include "tests/support/FakeFolderOpener.h"
#include "tests/support/Printers.h"
#include "tests/support/RecordingFeedback.h"
#include "views/ResultsController.h"
#include "views/TreeList.h"

#include <QApplication>
#include <QHeaderView>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kestrane::testing {

// A point on the row where a user would click: in its first cell, inside the tree's
// viewport (a failure of the calling test when the row is missing or out of sight).
inline QPoint RowPoint(const TreeList &tree, const QTreeWidgetItem *item)
{
    if (!item) {
        ADD_FAILURE() << "no such row";
        return {};
    }
    const QRect rect = tree.visualItemRect(item);
    const QPoint at(rect.left() + 40, rect.center().y());
    if (!tree.viewport()->rect().contains(at))
        ADD_FAILURE() << "the row is out of the tree's sight";
    return at;
}

// A user's double click on a row: press, release, the second press (which arrives as a
// double click) and its release, all at the same point.
inline void DoubleClickRow(TreeList &tree, const QTreeWidgetItem *item, Qt::KeyboardModifiers modifiers = {})
{
    const QPoint at = RowPoint(tree, item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, modifiers, at);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, modifiers, at);
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, modifiers, at);
}

// Builds rows from lines: the number of leading blanks / 2 is the depth.
inline void BuildTree(TreeList &tree, const QStringList &outline)
{
    std::vector<QTreeWidgetItem *> parents;
    for (const QString &line : outline) {
        qsizetype blanks = 0;
        while (blanks < line.size() && line.at(blanks) == QLatin1Char(' '))
            ++blanks;
        const auto depth = static_cast<std::size_t>(blanks / 2);
        parents.resize(depth);
        QTreeWidgetItem *item =
            depth == 0 ? tree.AddRootRow(line.mid(blanks)) : tree.AddChildRow(parents.back(), line.mid(blanks));
        parents.push_back(item);
    }
    tree.expandAll();
}

// Texts of every row in tree order, children indented by two blanks per level.
inline QStringList Outline(const TreeList &tree)
{
    QStringList lines;
    for (QTreeWidgetItem *item : tree.RowsInTreeOrder()) {
        int depth = 0;
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            ++depth;
        lines << QString(depth * 2, QLatin1Char(' ')) + TreeList::RowText(item);
    }
    return lines;
}

inline QTreeWidgetItem *FindRow(const TreeList &tree, const QString &text)
{
    for (QTreeWidgetItem *item : tree.RowsInTreeOrder())
        if (TreeList::RowText(item) == text)
            return item;
    return nullptr;
}

inline QTreeWidgetItem *FindRowStartingWith(const TreeList &tree, const QString &start)
{
    for (QTreeWidgetItem *item : tree.RowsInTreeOrder())
        if (TreeList::RowText(item).startsWith(start))
            return item;
    return nullptr;
}

// A tree shown off screen, with its controller as the window has it.
struct ShownTree {
    ShownTree()
    {
        tree.resize(1200, 500);
        tree.show();
        (void)QTest::qWaitForWindowExposed(&tree);
    }
    void Click(const QString &row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTreeWidgetItem *item = FindRow(tree, row);
        ASSERT_NE(item, nullptr) << "no row " << row.toStdString();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, modifiers, RowPoint(tree, item));
    }
    TreeList tree;
    RecordingFeedback feedback;
    FakeFolderOpener opener;
    ResultsController controller{tree, feedback, opener};
};

} // namespace kestrane::testing
