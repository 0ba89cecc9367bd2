// The window and the command on the same made-up network: for each list, the rows the window
// shows after its search (clicked through real widgets) are the rows the command prints, in the
// same order, with the same items not found and the same counters.
#include "CommandRig.h"
#include "tests/support/FakeFolderOpener.h"
#include "tests/support/Printers.h"
#include "tests/support/RecordingFeedback.h"

#include "app/ApplicationSetup.h"
#include "app/KestraneServices.h"
#include "app/StatusPanels.h"
#include "app/UnitMain.h"
#include "views/TreeList.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace kestrane {
namespace {

// clang-format off
const QString Network = QStringLiteral(
    "Windows Network (SMB)\n"
    "  OFFICE | main office\n"
    "    \\\\PC02 | files; 2nd floor, \"old\"\n"
    "    \\\\PC-10 | print server\n"
    "    \\\\PC1\n"
    "    \\\\B\u00dcRO | Z\u00e4hler\n"
    "  LAB\n"
    "    \\\\LABPC | bench pc\n"
    "    \\\\pc02 | second pc02\n"
    "  CLOSED [open-fail]\n"
    "Web Services Discovery\n"
    "  CORP.EXAMPLE\n"
    "    \\\\WIN01 | Office PC\n"
    "Multicast DNS\n"
    "  local\n"
    "    \\\\nas | Office NAS (DS220)\n");
const QString Resolver = QStringLiteral(
    "PC02=10.0.0.2\nPC-10=10.0.0.10\nPC1=10.0.0.1\nB\u00dcRO=10.0.0.3\nLABPC=10.0.1.5\nWIN01=10.0.2.1\n"
    "nas=10.0.0.9\n10.0.0.9>nas.local\n10.0.0.2>pc02.example.org\n10.0.2.1>win01\n");
// clang-format on

struct TableCase {
    const char *name;
    // Decides both the window's checkbox state and whether --full is passed to the command.
    bool full;
    QString filter;
    QString lines; // pasted into the window; standard input of the command
};

// The fixture keeps a temporary directory for the window's settings file; the directory is removed
// when the fixture is destroyed.
class WindowVersusCommandTest : public ::testing::Test {
protected:
    // The window's rows after a search, one line per computer or quick row: "provider|domain|row"
    // (a full search's provider and domain without their child counts) or the quick row.
    struct WindowOutcome {
        QStringList rows;
        QStringList notFound;
        QString foundPanel, notFoundPanel;
    };

    // Builds the window on the same network and resolver text the command uses, drives it by
    // clicks, then reads back its tree rows, its not-found items and its two counter panels.
    WindowOutcome SearchInWindow(const TableCase &c)
    {
        SetUpApplication(*qApp);
        KestraneServices parts;
        parts.resolver = ScriptedResolver::FromText(Resolver);
        parts.browser = std::make_shared<MemoryBrowser>(Network);
        parts.feedback = std::make_shared<testing::RecordingFeedback>();
        parts.folderOpener = std::make_shared<FakeFolderOpener>();
        parts.settingsPath = m_settings.path() + QStringLiteral("/settings.conf");
        TfrmKestrane window(BuildServices(std::move(parts)));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));

        // Widgets are looked up by object name. If one is renamed, the EXPECT below fails and an
        // empty outcome is returned.
        auto *full = window.findChild<QCheckBox *>(QStringLiteral("cbResolveIpAddr"));
        auto *filter = window.findChild<QLineEdit *>(QStringLiteral("edFilterDomain"));
        auto *paste = window.findChild<QToolButton *>(QStringLiteral("rxsbPaste"));
        auto *search = window.findChild<QPushButton *>(QStringLiteral("bbSearch"));
        auto *tree = window.findChild<TreeList *>();
        auto *status = window.findChild<StatusPanels *>();
        EXPECT_TRUE(full && filter && paste && search && tree && status);
        // Returns early so that no null pointer is used below.
        if (!full || !filter || !paste || !search || !tree || !status)
            return {};
        // A click toggles the checkbox, so it is clicked only when its state differs from the
        // case.
        if (full->isChecked() != c.full)
            QTest::mouseClick(full, Qt::LeftButton);
        filter->setText(c.filter);
        // The lines reach the window through the clipboard and the paste button, the same way a
        // user would paste them.
        QApplication::clipboard()->setText(c.lines);
        QTest::mouseClick(paste, Qt::LeftButton);
        // The rows are read right after this click, with no wait in between.
        QTest::mouseClick(search, Qt::LeftButton);

        WindowOutcome outcome;
        // Strips a trailing child count such as " (#4)", so "OFFICE (#4)" becomes "OFFICE".
        static const QRegularExpression childCount(QStringLiteral(" \\(#\\d+\\)$"));
        auto bare = [](QString text) { return text.remove(childCount); };
        // A quick search shows one top-level row per result. A full search nests provider, domain
        // and computer, and only computers become rows, prefixed by the bare provider and domain
        // texts.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *root = tree->topLevelItem(i);
            if (!c.full)
                outcome.rows << TreeList::RowText(root);
            for (int j = 0; j < root->childCount(); ++j) {
                for (int k = 0; k < root->child(j)->childCount(); ++k)
                    outcome.rows << bare(TreeList::RowText(root)) + u'|' + bare(TreeList::RowText(root->child(j)))
                            + u'|' + TreeList::RowText(root->child(j)->child(k));
            }
        }
        // Not-found items are taken from the window's item list in list order, just as the command
        // reports them.
        for (int i = 0; i < window.Items().ItemCount(); ++i) {
            if (window.Items().Item(i).NotFound())
                outcome.notFound << window.Items().ItemText(i);
        }
        // Panels 3 and 4 hold the found and not-found counters, which are compared below as "found
        // # : n" and "not found # : n".
        outcome.foundPanel = status->PanelText(3);
        outcome.notFoundPanel = status->PanelText(4);
        return outcome;
    }

    QTemporaryDir m_settings;
};

TEST_F(WindowVersusCommandTest, PrintsTheRowsTheWindowShows)
{
    // clang-format off
    const std::vector<TableCase> cases = {
        {"quick: names, addresses, one missing", false, {}, "pc02\nghost\n10.0.0.9\n10.0.2.1\nPC-10\nb\u00fcro\n10.0.0.2\n10.0.0.200"},
        {"quick: a pattern is looked up as it is", false, {}, "PC*\npc1"},
        {"full: everything", true, {}, "*"},
        {"full: names, comments and addresses", true, {}, "PC*\n*OFFICE*\n10.0.0.9\n*server\nghost\n10.0.2.1"},
        {"full: the filter", true, "LAB, local", "*PC*\n*NAS*"},
        {"full: a quoted filter entry", true, "\"CORP.EXAMPLE\",OFFICE", "*"},
        {"full: nothing matches", true, {}, "nothing*\n10.9.9.9"},
    };
    // clang-format on
    for (const TableCase &c : cases) {
        SCOPED_TRACE(c.name);
        const WindowOutcome window = SearchInWindow(c);
        // "-" makes the command read the pasted lines from its input text. --filter is passed even
        // when the filter is empty.
        QStringList arguments{QStringLiteral("--filter"), c.filter, QStringLiteral("-")};
        if (c.full)
            arguments.prepend(QStringLiteral("--full"));
        const testing::CommandOutcome command = testing::RunCommand(arguments, Network, Resolver, c.lines);
        ASSERT_EQ(command.errors, QStringList());

        QStringList commandRows;
        // Builds each command row in the same shape as the window's row text:
        // provider|domain|name;address;comment for a full search, or name;address for a quick one.
        for (const FoundRow &row : command.result.found) {
            if (c.full)
                commandRows << row.provider + u'|' + row.domain + u'|' + row.name + u';' + row.address + u';'
                        + row.comment;
            else
                commandRows << row.name + u';' + row.address;
        }
        QStringList commandNotFound;
        for (const NotFoundItem &item : command.result.notFound)
            commandNotFound << item.item;
        // Fails a case in which both sides came out empty, since such a case would otherwise pass
        // without comparing anything.
        EXPECT_FALSE(window.rows.isEmpty() && window.notFound.isEmpty());
        EXPECT_EQ(commandRows, window.rows);
        EXPECT_EQ(commandNotFound, window.notFound);
        EXPECT_EQ(QStringLiteral("found # : %1").arg(command.result.foundCount), window.foundPanel);
        EXPECT_EQ(QStringLiteral("not found # : %1").arg(command.result.notFoundCount), window.notFoundPanel);
        // The exit status is 0 when every item was found and 1 when any was not found.
        EXPECT_EQ(command.status, window.notFound.isEmpty() ? 0 : 1);
    }
}

} // namespace
} // namespace kestrane
