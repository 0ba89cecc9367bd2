// The main window on real widgets: layout, modes, Enter keys, Esc, hints and help cursors,
// the general error box, and whole quick searches clicked through the window.
#include "WindowControls.h"
#include "WindowServices.h"
#include "tests/support/Printers.h"

#include "app/EndRequests.h"
#include "app/FakeNetwork.h"
#include "app/ScreenshotRun.h"
#include "app/StatusPanels.h"
#include "app/UnitMain.h"
#include "ipaddredit/UEditIPAddr.h"
#include "platform/MemoryBrowser.h"
#include "platform/ScriptedResolver.h"
#include "platform/desktop/SettingsFile.h"
#include "search/WorkerPool.h"
#include "views/SearchListView.h"
#include "views/TreeList.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QTemporaryDir>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include <QClipboard>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QSessionManager>
#include <QUrl>
#include <csignal>

namespace kestrane {
namespace {

using testing::RecordingFeedback;

// Every test gets its own settings folder, a scripted resolver and a window built on both. The
// helpers below (RootTexts, Panel, SettingsPath, StoredSetting) are also what QuickSearchTest and
// StopDuringASearchTest read their results through. Members are destroyed in reverse order of
// declaration, so the controls wrapper goes before the window and the settings folder goes last,
// after anything that could still write into it.
class MainWindowTest : public ::testing::Test {
protected:
    // The settings folder is checked before the window exists, because the window's services are
    // handed SettingsPath() at construction. The resolver is built before OpenWindow, since
    // WindowServices takes it as an argument.
    void SetUp() override
    {
        // Every window starts from no stored settings and keeps what it saves to itself.
        ASSERT_TRUE(settingsDir.isValid());
        resolver = ScriptedResolver::FromText(QStringLiteral(
            "pc01=10.0.0.5\n10.0.0.9>lab-pc.example.org\n10.0.0.5>pc01.example.org"));
        // An ASSERT that fails inside OpenWindow returns only from OpenWindow, not from SetUp.
        // That is why derived fixtures check HasFatalFailure before going on.
        OpenWindow();
    }

    void OpenWindow()
    {
        // The old window is destroyed before the new one is built. Destroying a window can still
        // save its settings (the failed-save test sees a box at reset), so this order lets the old
        // save finish before the new window reads the same file.
        window.reset();
        // No network text is given, so the browser of this window has nothing to walk. The stop
        // tests pass a phase's network here instead.
        window =
            std::make_unique<TfrmKestrane>(testing::WindowServices(resolver, QString(), feedback, SettingsPath()));
        // The controls wrapper holds pointers into this particular window, so it has to be rebuilt
        // each time the window is.
        ui = std::make_unique<testing::WindowControls>(*window);
        window->show();
        // Activation matters for focus: the tests that read QApplication::focusWidget first wait
        // for the window to be active.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The windows' settings file, in a folder of the test's own that does not exist yet.
    QString SettingsPath() const { return SettingsFile::PathIn(settingsDir.path()); }

    // A value of the window's section in the stored settings, "<none>" when missing.
    QString StoredSetting(const char *name) const
    {
        // A fresh SettingsFile is loaded on every call, so the value read is what is on disk now,
        // not anything the window still holds in memory.
        SettingsFile file(SettingsPath());
        file.Load();
        return file.Value(QStringLiteral("TfrmKestrane"), QLatin1String(name)).value_or(QStringLiteral("<none>"));
    }

    void TearDown() override
    {
        // Hung lookups are released first so their calls can return. Only then is the window
        // destroyed, and the queued events (deferred deletes, late signals) are delivered before
        // the next test starts.
        resolver->Release();
        window.reset();
        QApplication::processEvents();
    }

    // Types into whichever control has the focus, key by key, as a user would.
    static void TypeIntoFocus(const QString &text)
    {
        // The focus widget is fetched again for every key, because focus can move while typing. An
        // address typed into focus ends up spread over all four octet boxes of an IP field.
        // Characters outside Latin-1 would be sent as 0 by toLatin1; every text used here is plain
        // ASCII.
        for (QChar c : text) {
            QWidget *target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            QTest::keyClick(target, c.toLatin1());
        }
    }

    static void PressEnterInFocus()
    {
        // This sends Return to whichever control holds the focus, so a test can check that Enter
        // works in an octet box it did not name.
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key_Return);
    }

    QStringList RootTexts() const
    {
        // Only top-level rows are read; child rows under a domain are not included.
        QStringList texts;
        for (int i = 0; i < ui->TreeList->topLevelItemCount(); ++i)
            texts << TreeList::RowText(ui->TreeList->topLevelItem(i));
        return texts;
    }

    // Panels are indexed from 0: list count, checked, selected, found, not found, and the colour
    // legend at 5.
    QString Panel(int i) const { return ui->StatusBar1->PanelText(i); }

    // Controls whose width (and for the range box, left edge) follows the window's font.
    bool GrowsWithTheFont(const QWidget *w) const
    {
        // For these controls only position and height are checked exactly. Their widths are
        // measured from the current font, so they may exceed the design values.
        return w == ui->Label1 || w == ui->rbName || w == ui->rbIP || w == ui->cbIpRange
               || w == ui->IPEdit1 || w == ui->IPEdit2;
    }

    // A point of `w`, in the coordinates of the window's own window handle.
    QPoint InWindow(const QWidget *w, QPoint at) const { return w->mapTo(window.get(), at); }

    // A click and a double click as the window system delivers them to the window.
    void Click(const QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The click goes to the window's QWindow rather than straight to the widget. The toolkit
        // itself then picks the child under the point and moves focus, the way a real click from
        // the window system would.
        QTest::mouseClick(window->windowHandle(), button, modifiers, InWindow(w, at));
    }

    // Created per test and removed with the fixture. SettingsPath names a file in a subfolder that
    // does not exist until the window first saves.
    QTemporaryDir settingsDir;
    std::shared_ptr<ScriptedResolver> resolver;
    // Records beeps, stop boxes and information boxes instead of showing them. Tests can also
    // preset answers on it (confirmAnswer) or hook into a box (onInformation).
    std::shared_ptr<RecordingFeedback> feedback = std::make_shared<RecordingFeedback>();
    std::unique_ptr<TfrmKestrane> window;
    std::unique_ptr<testing::WindowControls> ui;
};

// A control's design rectangle plus how it follows a resize. With right or bottom set, it moves
// with that edge of the window; with stretchX or stretchY set, it grows instead. Where both
// stretch and move are set for an axis, stretch is checked first.
struct Placement {
    const char *name;
    QRect design;
    bool right, bottom, stretchX, stretchY;
};

// Rectangles are relative to each control's parent: the group's controls are placed inside
// gbSearch, the buttons and tree inside the central widget. Example for a resize of +130 by +70:
// bbSearch (right and bottom) goes from {472,388,73,25} to {602,458,73,25}, while TreeList (both
// stretches) grows from {5,24,460,389} to {5,24,590,459}.
const Placement placements[] = {
    {"TreeList", {5, 24, 460, 389}, false, false, true, true},
    {"gbSearch", {472, 3, 265, 377}, true, false, false, true},
    {"bbSearch", {472, 388, 73, 25}, true, true, false, false},
    {"bbCancel", {552, 388, 73, 25}, true, true, false, false},
    {"bbAbout", {636, 388, 25, 25}, true, true, false, false},
    {"bbExit", {672, 388, 65, 25}, true, true, false, false},
    {"rbName", {12, 20, 73, 17}, false, false, false, false},
    {"rbIP", {148, 20, 57, 17}, false, false, false, false},
    {"edHostname", {12, 40, 121, 21}, false, false, false, false},
    {"IPEdit1", {152, 40, 100, 21}, false, false, false, false},
    {"IPEdit2", {152, 68, 100, 21}, false, false, false, false},
    {"edFilterDomain", {12, 80, 121, 21}, false, false, false, false},
    {"cbResolveIpAddr", {184, 114, 77, 23}, false, false, false, false},
    {"clbItems", {8, 140, 249, 229}, false, false, false, true},
    {"cbIpRange", {204, 20, 49, 17}, false, false, false, false},
    {"Label1", {12, 66, 117, 13}, false, false, false, false},
    {"Bevel1", {140, 40, 5, 61}, false, false, false, false},
    {"Bevel2", {8, 108, 249, 9}, false, false, false, false},
    {"rxsbAdd", {12, 116, 21, 21}, false, false, false, false},
    {"rxsbSub", {34, 116, 21, 21}, false, false, false, false},
    {"rxsbClrAll", {56, 116, 21, 21}, false, false, false, false},
    {"rxsbCheckAll", {84, 116, 21, 21}, false, false, false, false},
    {"rxsbUnCheckAll", {106, 116, 21, 21}, false, false, false, false},
    {"rxsbCopy", {134, 116, 21, 21}, false, false, false, false},
    {"rxsbPaste", {156, 116, 21, 21}, false, false, false, false},
};

TEST_F(MainWindowTest, StartsInItsDesignedState)
{
    // The title carries the program's version string, which the About test also expects at the
    // start of its box.
    EXPECT_EQ(window->windowTitle(), "Kestrane v1.3");
    EXPECT_EQ(window->size(), QSize(742, 435));
    // The central widget and the status bar between them fill the whole 435-pixel height, so there
    // is no menu bar or toolbar taking space.
    EXPECT_EQ(window->centralWidget()->height() + ui->StatusBar1->height(), 435);
    EXPECT_EQ(ui->StatusBar1->height(), 19);
    for (const Placement &p : placements) {
        SCOPED_TRACE(p.name);
        auto *w = window->findChild<QWidget *>(QLatin1String(p.name));
        ASSERT_NE(w, nullptr);
        // Controls sized by the font keep their design y and height. Their x may move right by at
        // most 10 pixels, and their width may only grow.
        if (GrowsWithTheFont(w)) {
            // These grow with a font broader than the one the layout was measured for; the
            // range box moves right as far as "from ip" needs.
            EXPECT_EQ(w->y(), p.design.y());
            EXPECT_EQ(w->height(), p.design.height());
            EXPECT_GE(w->x(), p.design.x());
            EXPECT_LE(w->x(), p.design.x() + 10);
            EXPECT_GE(w->width(), p.design.width());
            // Label1 and rbName sit in the left column. 140 is the x of Bevel1 in the table, the
            // line between the two columns, so their right edges must not pass it.
            if (w == ui->Label1 || w == ui->rbName)
                EXPECT_LE(w->x() + w->width(), 140) << "stays left of the line between the columns";
            else
                EXPECT_LT(w->x() + w->width(), ui->gbSearch->width() - 1) << "stays inside the group";
        } else {
            // All other controls must match the design rectangle to the pixel.
            EXPECT_EQ(w->geometry(), p.design);
        }
    }
    // Before anything has been counted, the panels show four-digit zero placeholders; after a
    // search they show plain numbers, such as "found # : 2".
    const char *const initial[] = {"search list # : 0000", "checked # : 0000", "selected # : 0000",
                                   "found # : 0000",       "not found #: 0000",
                                   "hostname: teal, ip: purple, not found: red"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Panel(i), initial[i]);

    EXPECT_TRUE(ui->rbName->isChecked());
    EXPECT_FALSE(ui->rbIP->isChecked());
    EXPECT_TRUE(ui->cbResolveIpAddr->isChecked());
    EXPECT_TRUE(ui->edFilterDomain->isEnabled());
    EXPECT_TRUE(ui->edFilterDomain->text().isEmpty());
    // In name mode the range box is disabled and unchecked, and both IP fields are disabled.
    EXPECT_FALSE(ui->cbIpRange->isEnabled());
    EXPECT_FALSE(ui->cbIpRange->isChecked());
    EXPECT_FALSE(ui->IPEdit1->Enabled());
    EXPECT_FALSE(ui->IPEdit2->Enabled());
    // Search stays disabled until the list holds an item. Adding even an empty entry enables it,
    // as the Enter test shows.
    EXPECT_FALSE(ui->bbSearch->isEnabled());
    EXPECT_FALSE(ui->bbCancel->isEnabled());
    EXPECT_TRUE(ui->bbAbout->isEnabled());
    EXPECT_TRUE(ui->bbExit->isEnabled());
    EXPECT_TRUE(ui->rxsbAdd->isEnabled());
    EXPECT_TRUE(ui->rxsbPaste->isEnabled());
    for (QToolButton *b : {ui->rxsbSub, ui->rxsbClrAll, ui->rxsbCheckAll, ui->rxsbUnCheckAll,
                           ui->rxsbCopy})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(ui->gbSearch->title(), " search ... ");
    EXPECT_EQ(ui->bbSearch->text(), "&Search");
    EXPECT_EQ(ui->bbCancel->text(), "&Cancel");
    EXPECT_EQ(ui->bbExit->text(), "E&xit");
    EXPECT_TRUE(ui->bbAbout->text().isEmpty());
    // Extended selection is what allows Ctrl+A to select every row; the status-panel and Esc tests
    // rely on that.
    EXPECT_EQ(ui->clbItems->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(window->FSortColumn(), 0);
    EXPECT_TRUE(window->FSortAscending());
    // Worked out, the minimum size is 392 by 219.
    EXPECT_EQ(window->minimumSize(), QSize(400 - 8, 253 - 34));
    // focusWidget reports a widget only for the active window, so the test waits for activation
    // before checking the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), ui->edHostname);
}

TEST_F(MainWindowTest, ResizeKeepsTheAnchoredDistances)
{
    // The window grows by 130 in width and 70 in height. Every anchored control should move or
    // grow by exactly these amounts.
    const int dw = 130, dh = 70;
    window->resize(742 + dw, 435 + dh);
    // Pending resize and layout events are delivered here, before any geometry is read.
    QApplication::processEvents();
    for (const Placement &p : placements) {
        SCOPED_TRACE(p.name);
        auto *w = window->findChild<QWidget *>(QLatin1String(p.name));
        QRect expected = p.design;
        // A control that stretches keeps its left edge and takes the whole width change; only one
        // that does not stretch is shifted by it.
        if (p.stretchX)
            expected.setWidth(expected.width() + dw);
        else if (p.right)
            expected.translate(dw, 0);
        if (p.stretchY)
            expected.setHeight(expected.height() + dh);
        else if (p.bottom)
            expected.translate(0, dh);
        // For font-grown controls, the actual left edge and width are copied into the expected
        // rectangle. setLeft alone would keep the right edge and change the width, so the width
        // has to be set after it.
        if (GrowsWithTheFont(w)) {
            expected.setLeft(w->x());
            expected.setWidth(w->width());
        }
        EXPECT_EQ(w->geometry(), expected);
    }
}

TEST_F(MainWindowTest, TabOrderFollowsTheLayout)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto walk = [&] {
        // Every walk starts from the tree. Nine Tabs are enough to go once around the tab stops
        // that are enabled.
        ui->TreeList->setFocus();
        QStringList seen;
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            // Focus in an octet box is reported under the name of its field; the box's parent is
            // the field's panel, whose parent is the field. Each field appears only once in the
            // expected lists, so a single Tab takes focus out of the field rather than through its
            // four boxes.
            seen << (focus->objectName().startsWith("Octet") ? focus->parentWidget()->parentWidget()->objectName()
                                                             : focus->objectName());
        }
        return seen;
    };
    // Disabled controls are passed over: in name mode the IP fields, the range box, Search
    // and Cancel.
    EXPECT_EQ(walk(), (QStringList{"rbName", "edHostname", "edFilterDomain", "cbResolveIpAddr", "clbItems",
                                   "bbAbout", "bbExit", "TreeList", "rbName"}));
    // Switching to IP mode and turning the range on enables both IP fields and the range box.
    // These then take the places that the host name box held in the first walk.
    QTest::mouseClick(ui->rbIP, Qt::LeftButton);
    QTest::mouseClick(ui->cbIpRange, Qt::LeftButton);
    EXPECT_EQ(walk(), (QStringList{"rbIP", "IPEdit1", "IPEdit2", "edFilterDomain", "cbResolveIpAddr", "clbItems",
                                   "cbIpRange", "bbAbout", "bbExit"}));
}

TEST_F(MainWindowTest, StatusPanelsShowTheirTextsWholeSideBySide)
{
    StatusPanels *bar = ui->StatusBar1;
    // A text fits a panel when it leaves a few pixels free inside the panel's frame.
    auto fits = [bar](int i, const QString &text) {
        const QLabel *panel = bar->Panel(i);
        // A text fits when its width, rounded up, plus 3 pixels is no more than the panel's
        // content width. For example, a 97.2-pixel text needs a content width of at least 101.
        return std::ceil(QFontMetricsF(panel->font()).horizontalAdvance(text)) + 3 <= panel->contentsRect().width();
    };
    auto checkLayout = [&] {
        int x = 0;
        // scale becomes the largest ratio of actual to design width over every panel but the last.
        // The last panel takes whatever room is left, so it has no design width to compare with.
        double scale = 0;
        for (int i = 0; i < StatusPanels::PanelCount; ++i) {
            SCOPED_TRACE(i);
            const QLabel *panel = bar->Panel(i);
            EXPECT_EQ(panel->geometry().topLeft(), QPoint(x, 0)) << "no gap and no offset";
            EXPECT_EQ(panel->height(), bar->height());
            x += panel->width();
            if (i < StatusPanels::PanelCount - 1)
                scale = std::max(scale, double(panel->width()) / StatusPanels::Widths[size_t(i)]);
        }
        const auto *grip = bar->findChild<QSizeGrip *>();
        // Panels are laid end to end from x = 0. When a visible size grip is present, the last
        // panel ends where the grip starts; otherwise it ends at the bar's right edge.
        EXPECT_EQ(x, grip && grip->isVisible() ? grip->x() : bar->width()) << "the last panel takes the rest";
        // The design widths keep their proportions, to the pixel.
        EXPECT_GE(scale, 1.0);
        for (int i = 0; i < StatusPanels::PanelCount - 1; ++i)
            EXPECT_NEAR(bar->Panel(i)->width(), StatusPanels::Widths[size_t(i)] * scale, 1.0) << i;
    };

    checkLayout();
    for (int i = 0; i < StatusPanels::PanelCount; ++i)
        EXPECT_TRUE(fits(i, Panel(i))) << Panel(i).toStdString();
    // The search run writes the found counts with these texts.
    EXPECT_TRUE(fits(3, QStringLiteral("found # : 8888")));
    EXPECT_TRUE(fits(4, QStringLiteral("not found # : 8888")));

    // Four-digit counts, reached with the window's own buttons and keys.
    QStringList lines;
    // 1200 lines push every count in the first three panels to four digits, the widest case the
    // fits check has to hold for.
    for (int i = 0; i < 1200; ++i)
        lines << QStringLiteral("pc%1").arg(i);
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    // Paste reads the clipboard, which holds the 1200 lines. A window-level click is used so the
    // button gets a real press and release.
    Click(ui->rxsbPaste, ui->rxsbPaste->rect().center());
    ui->clbItems->setFocus();
    // Ctrl+A in the list selects every row, so the selected count reaches 1200 as well.
    QTest::keyClick(ui->clbItems, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Panel(0), "search list # : 1200");
    EXPECT_EQ(Panel(1), "checked # : 1200");
    EXPECT_EQ(Panel(2), "selected # : 1200");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fits(i, Panel(i))) << Panel(i).toStdString();

    // A wider window gives the room to the last panel only.
    window->resize(window->width() + 120, window->height());
    QApplication::processEvents();
    checkLayout();
}

// The controls of the search group that carry a caption, and what each of the group's
// controls covers: its rectangle, or for a line only the line.
TEST_F(MainWindowTest, SearchGroupCaptionsFitAndOverlapNothing)
{
    // A frame drawn as a horizontal or vertical line claims only a 2-pixel strip through its
    // centre, not its whole rectangle. For example, a horizontal line with geometry {8,108,249,9}
    // covers x 8 to 256 at y 111 to 112.
    auto covers = [](const QWidget *w) {
        if (const auto *frame = qobject_cast<const QFrame *>(w)) {
            const QRect r = w->geometry();
            if (frame->frameShape() == QFrame::HLine)
                return QRect(r.x(), r.center().y() - 1, r.width(), 2);
            if (frame->frameShape() == QFrame::VLine)
                return QRect(r.center().x() - 1, r.y(), 2, r.height());
        }
        return w->geometry();
    };
    const QWidget *captioned[] = {ui->rbName, ui->rbIP, ui->cbIpRange, ui->Label1,
                                  ui->cbResolveIpAddr};
    // Only direct children of the group are compared; parts inside a control, such as the octet
    // boxes of an IP field, are not checked against each other.
    const QList<QWidget *> all = ui->gbSearch->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget *w : captioned) {
        SCOPED_TRACE(w->objectName().toStdString());
        for (const QWidget *other : all) {
            // Hidden controls are skipped, since they cannot overlap anything on screen.
            if (other != w && other->isVisible()) {
                EXPECT_FALSE(covers(w).intersects(covers(other))) << "runs into " << other->objectName().toStdString();
            }
        }
        // The right edge has to stay at least 2 pixels inside the group's width, clear of its
        // frame.
        EXPECT_LT(w->geometry().right(), ui->gbSearch->width() - 2) << "inside the group's frame";
    }
    // Each caption fits its own control (the full-search box wraps its caption onto two lines).
    for (const QWidget *w : {captioned[0], captioned[1], captioned[2], captioned[3]})
        EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
}

TEST_F(MainWindowTest, IpFieldBoxesHoldThreeDigitsWithRoom)
{
    // Choosing IP mode puts the focus into the first octet box of the first field, so the typing
    // below goes there.
    Click(ui->rbIP, ui->rbIP->rect().center());
    TypeIntoFocus(QStringLiteral("255.255.255.255"));
    ASSERT_EQ(ui->IPEdit1->Text(), "255.255.255.255");
    // The focus moves to the filter box, so the octet boxes are grabbed with no caret in them.
    Click(ui->edFilterDomain, ui->edFilterDomain->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), ui->edFilterDomain);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QLineEdit *box = ui->IPEdit1->OctetEdit(i);
        EXPECT_EQ(box->font(), window->font()) << "the box keeps the window's font";
        // The box is rendered offscreen and its image scanned column by column, from the left and
        // from the right, for columns that are pure background.
        const QImage image = box->grab().toImage();
        const QColor background = box->palette().color(QPalette::Base);
        // A column counts as blank only when every one of its pixels equals the box's Base colour.
        auto blankColumn = [&](int x) {
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixelColor(x, y) != background)
                    return false;
            }
            return true;
        };
        int left = 0;
        while (left < image.width() && blankColumn(left))
            ++left;
        int right = 0;
        while (right < image.width() && blankColumn(image.width() - 1 - right))
            ++right;
        // If every column were blank, left would equal the image width; this assert stops the
        // margin checks below from passing on an empty box.
        ASSERT_LT(left, image.width()) << "the box shows its digits";
        // Each side must keep at least 2 blank columns, so that three wide digits never reach the
        // box edge.
        EXPECT_GE(left, 2) << "255 touches the box's left edge";
        EXPECT_GE(right, 2) << "255 touches the box's right edge";
    }
}

TEST_F(MainWindowTest, ClicksIntoTheIpFieldFocusWhereClicked)
{
    TIPEdit *field = ui->IPEdit1;
    QLineEdit *box0 = field->OctetEdit(0);
    QLineEdit *box2 = field->OctetEdit(2);
    Click(ui->rbIP, ui->rbIP->rect().center());
    auto focusElsewhere = [&] {
        Click(ui->edFilterDomain, ui->edFilterDomain->rect().center());
        ASSERT_EQ(QApplication::focusWidget(), ui->edFilterDomain);
    };

    // Into box 0: the keys typed next go into the field.
    focusElsewhere();
    // A click into box 0 from another control must land the focus there. Typing the whole address
    // then fills all four boxes and leaves the filter box untouched.
    Click(box0, box0->rect().center());
    EXPECT_EQ(QApplication::focusWidget(), box0);
    TypeIntoFocus(QStringLiteral("192.168.1.20"));
    EXPECT_EQ(field->Text(), "192.168.1.20");
    EXPECT_TRUE(ui->edFilterDomain->text().isEmpty());

    // Into box 2: the caret goes where the click was.
    focusElsewhere();
    // Box 2 holds "1" after the address above. A click at x = 1 puts the caret before that digit,
    // at 0.
    Click(box2, QPoint(1, box2->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), box2);
    EXPECT_EQ(box2->cursorPosition(), 0);
    // A click near the right edge puts the caret after the single digit, at 1.
    Click(box2, QPoint(box2->width() - 2, box2->height() / 2));
    EXPECT_EQ(box2->cursorPosition(), 1);
    // On the frame just above box 2: box 2 as well.
    focusElsewhere();
    // y = 0 on the panel lies on the frame above the boxes. The x is inside box 2's span, so focus
    // goes to box 2, with the caret at its start.
    Click(field->Panel(), QPoint(box2->x() + 1, 0));
    EXPECT_EQ(QApplication::focusWidget(), box2);
    EXPECT_EQ(box2->cursorPosition(), 0);

    // On the panel right of the last box: box 0, so an address typed there comes out whole.
    field->SetText(QString());
    focusElsewhere();
    // The click is one pixel inside the panel's right edge, past the last box.
    Click(field->Panel(), QPoint(field->Panel()->width() - 1, field->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), box0);
    TypeIntoFocus(QStringLiteral("10.0.0.7"));
    EXPECT_EQ(field->Text(), "10.0.0.7");
}

TEST_F(MainWindowTest, OnlyTheFocusedOctetBoxShowsACaret)
{
    TIPEdit *field = ui->IPEdit1;
    Click(ui->rbIP, ui->rbIP->rect().center());
    // Typing "10.10" puts 10 into box 0 and box 1, so the two boxes should look alike unless
    // something extra is drawn.
    TypeIntoFocus(QStringLiteral("10.10"));
    // Leaving the field selects the text of box 0, which the next assert confirms.
    Click(ui->edFilterDomain, ui->edFilterDomain->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), ui->edFilterDomain);
    // Leaving the field selected box 0; it must look like box 1, which holds the same digits.
    ASSERT_EQ(field->OctetEdit(0)->selectedText(), "10");
    ASSERT_EQ(field->OctetEdit(1)->text(), "10");
    // The two renderings must be identical pixel for pixel. Without the focus, box 0 may draw
    // nothing, neither caret nor anything else, that box 1 does not.
    EXPECT_EQ(field->OctetEdit(0)->grab().toImage(), field->OctetEdit(1)->grab().toImage())
        << "box 0 shows a caret while the filter box has the focus";
    // Writing the address from the program selects box 0 as well.
    field->SetText(QStringLiteral("10.10.1.1"));
    EXPECT_EQ(field->OctetEdit(0)->grab().toImage(), field->OctetEdit(1)->grab().toImage());
}

TEST_F(MainWindowTest, OnlyTheCheckedModeButtonIsATabStop)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Shift is held with Backtab, as a real Shift+Tab delivers it.
    auto backTab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        return QApplication::focusWidget();
    };
    auto tab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    ASSERT_EQ(QApplication::focusWidget(), ui->edHostname);
    // Of the two mode buttons, only the checked one is a tab stop. Shift+Tab from the host name
    // box stops on rbName, and the next Shift+Tab wraps to the tree without stopping on rbIP.
    EXPECT_EQ(backTab(), ui->rbName) << "from the first show on";
    EXPECT_EQ(backTab(), ui->TreeList);
    EXPECT_EQ(tab(), ui->rbName);

    // After switching to IP mode, rbIP takes over as the mode group's tab stop.
    Click(ui->rbIP, ui->rbIP->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), ui->IPEdit1->OctetEdit(0));
    EXPECT_EQ(backTab(), ui->rbIP);
    EXPECT_EQ(backTab(), ui->TreeList);
    EXPECT_EQ(tab(), ui->rbIP);

    // Checked by the program, as the stored settings do.
    ui->rbName->setChecked(true);
    ui->TreeList->setFocus();
    EXPECT_EQ(tab(), ui->rbName);
    EXPECT_EQ(tab(), ui->edHostname);
}

TEST_F(MainWindowTest, ModesSwitchTheEntryControls)
{
    // Expected state after each action. Checked from the table: the range box keeps its checked
    // state through name mode, and returning to IP mode re-enables the second field because of
    // that.
    struct Step {
        const char *action;
        bool hostname, range, rangeChecked, ip1, ip2;
    };
    const Step steps[] = {
        {"start", true, false, false, false, false},
        {"ip", false, true, false, true, false},
        {"range", false, true, true, true, true},
        {"name", true, false, true, false, false},
        {"ip", false, true, true, true, true},
        {"range", false, true, false, true, false},
        {"name", true, false, false, false, false},
    };
    const QColor windowColour = QApplication::palette().color(QPalette::Base);
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    for (const Step &s : steps) {
        const QString action = QString::fromLatin1(s.action);
        // "start" matches no action, so the first row checks the window as it opens.
        if (action == "ip")
            QTest::mouseClick(ui->rbIP, Qt::LeftButton);
        else if (action == "name")
            QTest::mouseClick(ui->rbName, Qt::LeftButton);
        else if (action == "range")
            QTest::mouseClick(ui->cbIpRange, Qt::LeftButton);
        SCOPED_TRACE(s.action);
        EXPECT_EQ(ui->edHostname->isEnabled(), s.hostname);
        // A disabled host name box is painted in the button colour instead of the window colour;
        // the same rule holds for the filter box below.
        EXPECT_EQ(ui->edHostname->palette().color(QPalette::Base), s.hostname ? windowColour : buttonFace);
        EXPECT_EQ(ui->cbIpRange->isEnabled(), s.range);
        EXPECT_EQ(ui->cbIpRange->isChecked(), s.rangeChecked);
        EXPECT_EQ(ui->IPEdit1->Enabled(), s.ip1);
        EXPECT_EQ(ui->IPEdit2->Enabled(), s.ip2);
    }
    // The last switch to name mode put the focus back into the host name box.
    EXPECT_EQ(QApplication::focusWidget(), ui->edHostname);
}

TEST_F(MainWindowTest, FullSearchSwitchAndWildcardTyping)
{
    // Unchecking full search disables the domain filter, which applies only to full searches.
    QTest::mouseClick(ui->cbResolveIpAddr, Qt::LeftButton);
    EXPECT_FALSE(ui->cbResolveIpAddr->isChecked());
    EXPECT_FALSE(ui->edFilterDomain->isEnabled());
    EXPECT_EQ(ui->edFilterDomain->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));

    ui->edHostname->setFocus();
    // A plain letter leaves the mode alone. Typing * switches full search back on, because
    // wildcard matching needs it.
    QTest::keyClicks(ui->edHostname, QStringLiteral("a"));
    EXPECT_FALSE(ui->cbResolveIpAddr->isChecked());
    QTest::keyClicks(ui->edHostname, QStringLiteral("*"));
    EXPECT_TRUE(ui->cbResolveIpAddr->isChecked());
    EXPECT_TRUE(ui->edFilterDomain->isEnabled());
    EXPECT_EQ(ui->edFilterDomain->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    // Deleting the * does not switch full search off again.
    QTest::keyClick(ui->edHostname, Qt::Key_Backspace);
    EXPECT_TRUE(ui->cbResolveIpAddr->isChecked()) << "removing the * leaves full search on";
}

TEST_F(MainWindowTest, EnterInTheHostNameBoxAddsAndSelectsTheText)
{
    ui->edHostname->setFocus();
    // Enter in an empty box still adds one item, with empty text.
    QTest::keyClick(ui->edHostname, Qt::Key_Return);
    ASSERT_EQ(window->Items().ItemCount(), 1);
    EXPECT_EQ(window->Items().ItemText(0), "") << "an empty entry searches for empty comments";
    EXPECT_TRUE(ui->edHostname->text().isEmpty());
    EXPECT_TRUE(ui->bbSearch->isEnabled());

    // The text is split on commas into two items, giving three in all. The keypad Enter on the
    // next line works like Return.
    QTest::keyClicks(ui->edHostname, QStringLiteral("pc01, srv*"));
    QTest::keyClick(ui->edHostname, Qt::Key_Enter);
    EXPECT_EQ(window->Items().ItemCount(), 3);
    // After an add with text, the typed text stays in the box, selected.
    EXPECT_EQ(ui->edHostname->selectedText(), "pc01, srv*");
    EXPECT_EQ(ui->clbItems->model()->rowCount(), 3);
    EXPECT_EQ(Panel(0), "search list # : 3");
    EXPECT_EQ(Panel(1), "checked # : 3");
    // The last item added becomes the list's current row.
    EXPECT_EQ(window->Items().CurrentIndex(), 2);
}

// Enter adds what the fields hold at that moment: a key typed after it and a click still
// waiting in the queue come after the add, not inside it.
TEST_F(MainWindowTest, AddReadsTheFieldsBeforeAnythingQueuedRuns)
{
    ui->edHostname->setFocus();
    QTest::keyClicks(ui->edHostname, QStringLiteral("pc01"));
    // Posted events wait in the queue. QTest's key clicks are delivered at once, so the Return
    // below runs before this queued x.
    QCoreApplication::postEvent(ui->edHostname,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
    QCoreApplication::postEvent(ui->edHostname,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
    QTest::keyClick(ui->edHostname, Qt::Key_Return);
    ASSERT_EQ(window->Items().ItemCount(), 1);
    EXPECT_EQ(window->Items().ItemText(0), "pc01");
    // Delivering the queue now lets the late x replace the still-selected "pc01".
    QApplication::processEvents();
    EXPECT_EQ(ui->edHostname->text(), "x") << "the late key replaced the selected text";

    // A click on "from ip" waiting in the queue does not turn this add into an IP add.
    QTest::keyClick(ui->edHostname, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(ui->edHostname, QStringLiteral("pc02"));
    const QPoint at = ui->rbIP->rect().center();
    // A queued press and release on rbIP, delivered only after the Return below has been handled.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(ui->rbIP, new QMouseEvent(type, at, ui->rbIP->mapToGlobal(at),
                                                                  Qt::LeftButton,
                                                                  type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                   : Qt::NoButton,
                                                                  Qt::NoModifier));
    }
    QTest::keyClick(ui->edHostname, Qt::Key_Return);
    EXPECT_EQ(window->Items().ItemCount(), 2);
    EXPECT_EQ(window->Items().ItemText(1), "pc02");
    // The add went through as a host name add, without the warning beep.
    EXPECT_EQ(feedback->beeps, 0);
    QApplication::processEvents();
    EXPECT_TRUE(ui->rbIP->isChecked()) << "the click ran after the add";
}

// Paste takes plain text only; a clipboard holding URLs alone (which the toolkit would offer
// as text) or no text at all gets the warning beep and adds nothing.
TEST_F(MainWindowTest, PasteTakesOnlyPlainText)
{
    struct Case {
        const char *name;
        // A factory builds new data for each case, because the clipboard takes ownership of
        // whatever is handed to setMimeData.
        std::function<QMimeData *()> content;
        QStringList items;
    };
    const Case cases[] = {
        {"URLs alone",
         [] {
             auto *mime = new QMimeData;
             mime->setUrls({QUrl(QStringLiteral("smb://pc01/share")), QUrl(QStringLiteral("file:///etc/hosts"))});
             return mime;
         },
         {}},
        {"HTML alone",
         [] {
             auto *mime = new QMimeData;
             mime->setHtml(QStringLiteral("<b>pc01</b>"));
             return mime;
         },
         {}},
        {"plain text beside URLs",
         [] {
             auto *mime = new QMimeData;
             mime->setUrls({QUrl(QStringLiteral("smb://pc01/share"))});
             mime->setText(QStringLiteral("pc03\n10.0.0.3"));
             return mime;
         },
         {"pc03", "10.0.0.3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The clear button asks for confirmation; setting the recorded answer to yes lets it empty
        // the list without a box being shown.
        if (window->Items().ItemCount() > 0) {
            feedback->confirmAnswer = true;
            QTest::mouseClick(ui->rxsbClrAll, Qt::LeftButton);
        }
        ASSERT_EQ(window->Items().ItemCount(), 0);
        // Beeps are counted per case. The expected count is 1 exactly when nothing was added.
        feedback->beeps = 0;
        QGuiApplication::clipboard()->setMimeData(c.content());
        QTest::mouseClick(ui->rxsbPaste, Qt::LeftButton);
        QStringList items;
        for (int i = 0; i < window->Items().ItemCount(); ++i)
            items << window->Items().ItemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(feedback->beeps, c.items.isEmpty() ? 1 : 0);
    }
}

TEST_F(MainWindowTest, EnterInTheSecondAddressAddsTheRangeAndFocusesTheFirst)
{
    QTest::mouseClick(ui->rbIP, Qt::LeftButton);
    // With the range box off, box 0 of the first field takes the focus and gets 10.0.0.1.
    TypeIntoFocus(QStringLiteral("10.0.0.1"));
    QTest::mouseClick(ui->cbIpRange, Qt::LeftButton);
    QLineEdit *secondBox0 = ui->IPEdit2->OctetEdit(0);
    // The second field is reached with a click into its first box.
    Click(secondBox0, secondBox0->rect().center());
    TypeIntoFocus(QStringLiteral("10.0.0.3"));
    ASSERT_TRUE(ui->IPEdit2->isAncestorOf(QApplication::focusWidget()));
    PressEnterInFocus();
    ASSERT_EQ(window->Items().ItemCount(), 3);
    EXPECT_EQ(window->Items().ItemText(0), "10.0.0.1");
    EXPECT_EQ(window->Items().ItemText(2), "10.0.0.3");
    // The middle address, which was never typed, is also tagged as an IP address.
    EXPECT_EQ(window->Items().KindTag(1), KindIPAddress);
    // After a range add, the focus returns to the first field, ready for the next range.
    EXPECT_EQ(QApplication::focusWidget(), ui->IPEdit1->OctetEdit(0));

    // Enter in the first field adds the single address when the range box is off.
    QTest::mouseClick(ui->cbIpRange, Qt::LeftButton);
    QLineEdit *box0 = ui->IPEdit1->OctetEdit(0);
    Click(box0, box0->rect().center());
    QTest::keyClick(box0, Qt::Key_A, Qt::ControlModifier);   // its text, to type over
    TypeIntoFocus(QStringLiteral("10.0.0.7"));
    PressEnterInFocus();
    EXPECT_EQ(window->Items().ItemCount(), 4);
    EXPECT_EQ(window->Items().ItemText(3), "10.0.0.7");
}

// Only Esc with no Ctrl, Shift or Alt held clicks Cancel, and only while Cancel is enabled. Any
// other Esc is passed on to the list, where it clears the selection.
TEST_F(MainWindowTest, EscClicksCancelOnlyWithoutModifiersAndWhileEnabled)
{
    // Two items, a and b, so that Ctrl+A gives a selection whose clearing can be seen.
    QTest::keyClicks(ui->edHostname, QStringLiteral("a,b"));
    QTest::mouseClick(ui->rxsbAdd, Qt::LeftButton);
    ui->clbItems->setFocus();
    QTest::keyClick(ui->clbItems, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(window->Items().SelectedCount(), 2);

    // Cancel is enabled by hand, with no search running; the test reads only the engine's
    // cancelled flag.
    ui->bbCancel->setEnabled(true);
    // Each modified Esc leaves the search uncancelled. Each goes on to the list, so after the loop
    // the selection is empty.
    for (Qt::KeyboardModifier m : {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier}) {
        QTest::keyClick(ui->clbItems, Qt::Key_Escape, m);
        EXPECT_FALSE(window->Engine().SearchCancelled());
    }
    EXPECT_EQ(window->Items().SelectedCount(), 0) << "Esc with a modifier went on to the list";
    // The rows are selected again, so that the Meta case can show whether the list saw that Esc.
    QTest::keyClick(ui->clbItems, Qt::Key_A, Qt::ControlModifier);
    // The Meta (Super) key is no modifier here: Esc with it held still cancels.
    QTest::keyClick(ui->clbItems, Qt::Key_Escape, Qt::MetaModifier);
    EXPECT_TRUE(window->Engine().SearchCancelled());
    EXPECT_EQ(window->Items().SelectedCount(), 2) << "the list does not see an Esc that cancelled";

    // With Cancel disabled, even a plain Esc reaches the list.
    ui->bbCancel->setEnabled(false);
    QTest::keyClick(ui->clbItems, Qt::Key_Escape);
    EXPECT_EQ(window->Items().SelectedCount(), 0) << "with Cancel disabled Esc reaches the list";
}

TEST_F(MainWindowTest, HintsAndHelpCursors)
{
    // Hint lines are separated by \r\n.
    EXPECT_EQ(ui->edHostname->toolTip(),
              "-> you can use (*) wildcard and/or can enter multiple values delimited by (,)\r\n"
              "    fileserver, print*, *-pc, *lab*\r\n"
              "-> if you add empty string, you can search for empty comments");
    EXPECT_EQ(ui->edFilterDomain->toolTip(),
              "-> only specified domain(s)/workgroup(s) will be searched\r\n"
              "-> you can enter multiple values delimited by (,)");
    EXPECT_EQ(ui->cbResolveIpAddr->toolTip(),
              "-> consumes time but required for comment and wildcard search\r\n"
              "-> don't use this if you only search for ip or computer name\r\n"
              "-> takes much more time if you search hostname(s) from ip(s)");
    EXPECT_EQ(ui->clbItems->toolTip(),
              "-> you can use \"shift+click\" or \"ctrl+click\" to select/deselect lines\r\n"
              "    press \"ctrl+a\" to select all lines\r\n"
              "    press \"esc\" to deselect all lines\r\n"
              "-> if you paste an erroneous ip, it does counted as a hostname!\r\n"
              "    legend: (hostname: teal, ip: purple, not found: red)");
    const std::pair<QWidget *, const char *> buttonHints[] = {
        {ui->rxsbAdd, "add search item"},
        {ui->rxsbSub, "sub search item"},
        {ui->rxsbClrAll, "clear all search items"},
        {ui->rxsbCheckAll, "check all selected search items"},
        {ui->rxsbUnCheckAll, "uncheck all selected search items"},
        {ui->rxsbCopy, "copy selected search items to clipboard"},
        {ui->rxsbPaste, "paste search items from clipboard"},
    };
    for (const auto &[button, hint] : buttonHints)
        EXPECT_EQ(button->toolTip(), hint);

    // The help cursor exactly on the hinted controls.
    for (QWidget *w : {static_cast<QWidget *>(ui->TreeList), static_cast<QWidget *>(ui->edHostname),
                       static_cast<QWidget *>(ui->edFilterDomain), static_cast<QWidget *>(ui->cbResolveIpAddr),
                       static_cast<QWidget *>(ui->clbItems), static_cast<QWidget *>(ui->rxsbAdd),
                       static_cast<QWidget *>(ui->rxsbPaste)}) {
        EXPECT_EQ(w->cursor().shape(), Qt::WhatsThisCursor) << w->objectName().toStdString();
    }
    // These controls set no cursor of their own (WA_SetCursor is off), so they show the arrow they
    // inherit.
    for (QWidget *w : {static_cast<QWidget *>(ui->bbSearch), static_cast<QWidget *>(ui->gbSearch),
                       static_cast<QWidget *>(ui->Label1), static_cast<QWidget *>(ui->rbName),
                       ui->IPEdit1->Panel(), static_cast<QWidget *>(ui->IPEdit1)}) {
        EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor)) << w->objectName().toStdString();
        EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor) << w->objectName().toStdString();
    }
    // Octet boxes keep the line edit's own text cursor.
    EXPECT_EQ(ui->IPEdit1->OctetEdit(0)->cursor().shape(), Qt::IBeamCursor);

    // Hint timing: shown after a second of rest, then for ten seconds.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1000);
    const QPoint at = ui->edHostname->rect().center();
    // The help event is sent directly, so the hint appears at once, without the wake-up delay.
    QHelpEvent help(QEvent::ToolTip, at, ui->edHostname->mapToGlobal(at));
    QApplication::sendEvent(ui->edHostname, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().startsWith("-> you can use (*) wildcard"));
    // The hint is hidden so that a later test does not start with it showing.
    QToolTip::hideText();
}

TEST_F(MainWindowTest, AHintGoesAfterTenSeconds)
{
    // The list's hint is long: left to itself the toolkit would keep it for over 16 s.
    const QPoint at = ui->clbItems->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, ui->clbItems->mapToGlobal(at));
    // The clock starts before the event is sent, so it measures the hint's whole time on screen.
    QElapsedTimer timer;
    timer.start();
    QApplication::sendEvent(ui->clbItems, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    // At 8.5 seconds the hint must still be showing.
    QTest::qWait(8500);
    EXPECT_TRUE(QToolTip::isVisible()) << "shown for ten seconds";
    // Then poll every 50 ms until the hint goes, giving up at 20 seconds so that a hint that never
    // goes cannot hang the test.
    while (QToolTip::isVisible() && timer.elapsed() < 20000)
        QTest::qWait(50);
    EXPECT_FALSE(QToolTip::isVisible());
    // The hint must be gone before 14 seconds: well short of the 16 seconds or more the toolkit
    // would allow for text this long.
    EXPECT_LT(timer.elapsed(), 14000);
}

TEST_F(MainWindowTest, AnErrorInAHandlerShowsTheGeneralBoxAndTheProgramGoesOn)
{
    QTest::mouseClick(ui->rbIP, Qt::LeftButton);
    // The text is set directly, past the box's input checks, so the add meets a value it cannot
    // read as a number.
    ui->IPEdit1->OctetEdit(0)->setText(QStringLiteral("ab"));   // as a paste from the edit menu could
    QTest::mouseClick(ui->rxsbAdd, Qt::LeftButton);
    ASSERT_EQ(feedback->stopBoxes.size(), 1);
    // Recorded as caption, a bar, then the message.
    EXPECT_EQ(feedback->stopBoxes[0], "Kestrane v1.2|'ab' is not a valid integer value.");
    EXPECT_EQ(window->Items().ItemCount(), 0);
    // The add failed, yet the list count was refreshed afterwards all the same.
    EXPECT_EQ(Panel(0), "search list # : 0") << "the refresh still ran";

    // With a valid octet the same button adds normally, so the error left the window usable.
    ui->IPEdit1->OctetEdit(0)->setText(QStringLiteral("10"));
    QTest::mouseClick(ui->rxsbAdd, Qt::LeftButton);
    EXPECT_EQ(window->Items().ItemCount(), 1);
}

TEST_F(MainWindowTest, AboutShowsTheInformationBox)
{
    QTest::mouseClick(ui->bbAbout, Qt::LeftButton);
    ASSERT_EQ(feedback->informationBoxes.size(), 1);
    EXPECT_TRUE(feedback->informationBoxes[0].startsWith("Kestrane v1.3"));
    // The box starts with the title's version and names the issue tracker.
    EXPECT_TRUE(feedback->informationBoxes[0].contains("issue tracker"));
}

// Asked to end from outside (a signal, the session manager at logout), the window closes as
// Exit closes it and the settings are saved; a message box that is open is answered as Esc
// would answer it, so that it does not hold the program.
TEST_F(MainWindowTest, EndRequestsCloseTheWindowAndSaveTheSettings)
{
    struct Case {
        const char *name;
        std::function<void()> request;
    };
    const Case cases[] = {
        {"SIGTERM", [] { std::raise(SIGTERM); }},
        {"SIGHUP", [] { std::raise(SIGHUP); }},
        {"SIGINT", [] { std::raise(SIGINT); }},
        {"session manager",
         [] {
             auto *session = qApp->findChild<QSessionManager *>();
             ASSERT_NE(session, nullptr);
             emit qApp->commitDataRequest(*session);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings file is removed for every case, so the values checked below can only come
        // from this close.
        QFile::remove(SettingsPath());
        // The window from the previous case has closed, so each case opens a new one.
        OpenWindow();
        // IP mode gives the saved settings a value that differs from the default.
        QTest::mouseClick(ui->rbIP, Qt::LeftButton);
        // While ends is alive, the three signals call EndOnRequest. It goes out of scope at the
        // end of each case.
        EndRequests ends([this](int) { window->EndOnRequest(); });
        ASSERT_TRUE(ends.Installed());
        // The request comes while a box of the program is open and waiting.
        QMessageBox box(QMessageBox::Question, "confirm delete ...", "are you sure you want to delete all list?",
                        QMessageBox::Yes | QMessageBox::No, window.get());
        // The zero-delay timer fires inside the box's own event loop, after exec has started, so
        // the request arrives while the box is waiting.
        QTimer::singleShot(0, window.get(), c.request);
        // exec returns only once the box is answered; the end request is what answers it.
        const int answer = box.exec();
        EXPECT_EQ(answer, QMessageBox::No) << "answered as Esc answers it";
        // Events are processed so that the close started by the request can finish.
        QApplication::processEvents();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(StoredSetting("rbIP_Checked"), "True");
        EXPECT_EQ(StoredSetting("Visible"), "0") << "saved by the close";
    }
}

// A screenshot run pastes its lines without the clipboard: what the user's session holds
// there stays, every format of it.
TEST_F(MainWindowTest, AScreenshotRunLeavesTheClipboardAlone)
{
    // The clipboard takes ownership of this data. The custom format checks that every format
    // survives, not only the text.
    auto *mine = new QMimeData;
    mine->setText(QStringLiteral("the user's text"));
    mine->setData(QStringLiteral("application/x-kestrane-test"), QByteArray("mark"));
    QGuiApplication::clipboard()->setMimeData(mine);
    QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("window.png"));
    // -1 means the run has not reported yet. The run's callback sets the exit code, and 0 is
    // success.
    int status = -1;
    StartScreenshotRun(window.get(), {"10.0.2.5", "nas01"}, png, [&](int code) { status = code; });
    QElapsedTimer timer;
    timer.start();
    // Wait for the run to finish, for at most 20 seconds.
    while (status < 0 && timer.elapsed() < 20000)
        QTest::qWait(20);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(QFileInfo::exists(png));
    QStringList items;
    for (int i = 0; i < window->Items().ItemCount(); ++i)
        items << window->Items().ItemText(i);
    // The items the run added itself come first, then the two lines it was given, in their given
    // order.
    EXPECT_EQ(items, (QStringList{"*print*", "fileserver", "10.0.2.5", "nas01"}));
    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text(), "the user's text");
    EXPECT_EQ(now->data(QStringLiteral("application/x-kestrane-test")), QByteArray("mark"));
}

// A quick search over pc01 (resolves), ghost (hangs, then does not resolve) and 10.0.0.9
// (reverse-resolves to a name with a domain suffix), clicked through the window.
class QuickSearchTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A fatal failure in the base SetUp, such as a window that never appeared, ends this SetUp
        // early.
        if (HasFatalFailure())
            return;
        // Full search is switched off, so this is a quick search.
        QTest::mouseClick(ui->cbResolveIpAddr, Qt::LeftButton);
        ui->edHostname->setFocus();
        QTest::keyClicks(ui->edHostname, QStringLiteral("pc01, ghost"));
        QTest::keyClick(ui->edHostname, Qt::Key_Return);
        // Switching to IP mode puts the focus into the first octet box, where the address is
        // typed.
        QTest::mouseClick(ui->rbIP, Qt::LeftButton);
        TypeIntoFocus(QStringLiteral("10.0.0.9"));
        QTest::mouseClick(ui->rxsbAdd, Qt::LeftButton);
        ASSERT_EQ(window->Items().ItemCount(), 3);
        // ghost is hung only after the items are added, so its lookup will block once the run
        // reaches it.
        resolver->Hang(QStringLiteral("ghost"));
    }

    // Runs `during` once the run waits for the hung lookup, then lets the lookup go on.
    void SearchWhile(const std::function<void()> &during)
    {
        // ran shows whether during was ever called. The click on Search returns only after the run
        // ends, and the assert after it checks the flag.
        bool ran = false;
        std::function<void()> poll;
        // The check rearms itself every 5 ms on a timer owned by the window. These timers fire
        // inside the events that the running search processes.
        poll = [&] {
            // Every lookup starts with the run; the run gets to ghost once pc01's row is there.
            if (resolver->CallLog().contains(QStringLiteral("fwd ghost")) && !RootTexts().isEmpty()) {
                ran = true;
                during();
                // After during, the hung lookup is released so that the run can finish and the
                // click on Search can return.
                resolver->Release();
            } else {
                QTimer::singleShot(5, window.get(), poll);
            }
        };
        QTimer::singleShot(0, window.get(), poll);
        QTest::mouseClick(ui->bbSearch, Qt::LeftButton);
        EXPECT_TRUE(ran);
    }

    void ExpectFinished()
    {
        // Rows come sorted by the first column, ascending, so LAB-PC comes before PC01. ghost gets
        // no row.
        EXPECT_EQ(RootTexts(), (QStringList{"LAB-PC;10.0.0.9", "PC01;10.0.0.5"}));
        EXPECT_EQ(window->Items().KindTag(0), KindHostName);
        // The item that was not found keeps its host name kind, with NotFoundMark added.
        EXPECT_EQ(window->Items().KindTag(1), KindHostName | NotFoundMark);
        EXPECT_EQ(window->Items().KindTag(2), KindIPAddress);
        EXPECT_EQ(Panel(3), "found # : 2");
        EXPECT_EQ(Panel(4), "not found # : 1");
        EXPECT_TRUE(ui->gbSearch->isEnabled());
        EXPECT_TRUE(ui->bbSearch->isEnabled());
        EXPECT_FALSE(ui->bbCancel->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(window->Engine().IsRunning());
    }
};

TEST_F(QuickSearchTest, RunsThroughTheWindowAndCancelDoesNotShortenIt)
{
    SearchWhile([&] {
        // During the run, the search group and Search are disabled, Cancel is enabled and the wait
        // cursor is set.
        EXPECT_FALSE(ui->gbSearch->isEnabled());
        EXPECT_FALSE(ui->bbSearch->isEnabled());
        EXPECT_TRUE(ui->bbCancel->isEnabled());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // The found counters are blanked while the run is going and filled in once it ends.
        EXPECT_EQ(Panel(3), "found # :");
        EXPECT_EQ(Panel(4), "not found # :");
        EXPECT_EQ(RootTexts(), QStringList{"PC01;10.0.0.5"}) << "quick rows appear as they are found";
        // Nothing may have focus during the run; the window then takes the keys.
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        // Ctrl+Esc does not cancel, while a plain Esc does.
        QTest::keyClick(focus, Qt::Key_Escape, Qt::ControlModifier);
        EXPECT_FALSE(window->Engine().SearchCancelled());
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(window->Engine().SearchCancelled());
    });
    // Even with Cancel pressed, the results match a full, uncancelled run, because every lookup
    // had already started.
    ExpectFinished();
    // When the run ends, the focus goes to the results tree.
    EXPECT_EQ(QApplication::focusWidget(), ui->TreeList);
}

TEST_F(QuickSearchTest, ExitDuringASearchClosesTheWindowWhenTheRunReturns)
{
    SearchWhile([&] {
        QTest::mouseClick(ui->bbExit, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(window->isVisible()) << "the window stays while the run goes on";
        // Exit during a search only marks the close as pending; the window closes after the run
        // returns.
        EXPECT_TRUE(window->ClosePending());
        EXPECT_FALSE(window->Engine().SearchCancelled()) << "Exit does not cancel";
    });
    ExpectFinished();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

// A termination signal during a search: the settings are saved at once, the search is
// cancelled, and the window closes as soon as the run returns.
TEST_F(QuickSearchTest, ATerminationSignalCancelsTheSearchAndCloses)
{
    EndRequests ends([this](int) { window->EndOnRequest(); });
    ASSERT_TRUE(ends.Installed());
    // rbName is checked so that there is a known value to find among the saved settings.
    QTest::mouseClick(ui->rbName, Qt::LeftButton);
    SearchWhile([&] {
        // The handler installed by ends runs EndOnRequest. Processing events lets the save and the
        // cancel happen before the checks.
        std::raise(SIGTERM);
        QApplication::processEvents();
        EXPECT_TRUE(window->ClosePending());
        EXPECT_TRUE(window->Engine().SearchCancelled());
        // The settings are on disk while the run is still going, before the window has closed.
        EXPECT_EQ(StoredSetting("rbName_Checked"), "True") << "saved at once";
    });
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    // Visible is stored as 0 because the saving close has happened.
    EXPECT_EQ(StoredSetting("Visible"), "0");
}

// Exit during a search with a settings folder that cannot be written: one error box at the
// close, one more for the retry as the window goes, and no third when the put-off close
// happens after the run.
TEST_F(QuickSearchTest, AFailedSaveAtAnExitDuringASearchShowsTwoBoxes)
{
    const QString folder = QFileInfo(SettingsPath()).absolutePath();
    // Creating a file at the folder's path means the settings folder can never be created, so
    // every save fails.
    QFile blocker(folder);   // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SearchWhile([&] {
        QTest::mouseClick(ui->bbExit, Qt::LeftButton);
        // The first save fails at the click on Exit, while the run is still going.
        EXPECT_EQ(feedback->stopBoxes.size(), 1);
    });
    ExpectFinished();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    // The close that waited for the run adds no third box.
    EXPECT_EQ(feedback->stopBoxes.size(), 1);
    window.reset();
    // Destroying the window retries the save, and that attempt gives the second box.
    ASSERT_EQ(feedback->stopBoxes.size(), 2);
    for (const QString &box : feedback->stopBoxes)
        EXPECT_TRUE(box.startsWith("Kestrane v1.2|Failed to save settings to '")) << box.toStdString();
}

TEST_F(QuickSearchTest, AboutDuringASearchHoldsTheRunUntilClosed)
{
    QStringList panelWhileOpen;
    // Runs where the information box would be shown. It releases the hung lookup and keeps events
    // flowing for 300 ms, to show that the run still does not finish while the box is open.
    feedback->onInformation = [&] {
        resolver->Release();
        QElapsedTimer timer;
        timer.start();
        // Each call processes events for at most 20 ms, until 300 ms have passed.
        while (timer.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        panelWhileOpen << Panel(3);
        EXPECT_TRUE(window->Engine().IsRunning());
    };
    SearchWhile([&] { QTest::mouseClick(ui->bbAbout, Qt::LeftButton); });
    // The found panel was still blank while the box was open, so the run had not yet written its
    // result.
    EXPECT_EQ(panelWhileOpen, QStringList{"found # :"});
    ExpectFinished();
}

TEST_F(QuickSearchTest, ALookupPastItsDeadlineCountsAsNotFound)
{
    // The hung lookup is never released: the run gives it up after its deadline.
    window.reset();
    KestraneServices services = testing::WindowServices(resolver, QString(), feedback, SettingsPath());
    // The lookup deadline is 300 ms, and the hung lookup is never released during the run.
    services.deadlines.lookupMs = 300;
    window = std::make_unique<TfrmKestrane>(services);
    ui = std::make_unique<testing::WindowControls>(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseClick(ui->rbName, Qt::LeftButton);   // the window before was left in IP mode
    QTest::keyClicks(ui->edHostname, QStringLiteral("ghost"));
    QTest::keyClick(ui->edHostname, Qt::Key_Return);
    // Full search is forced off, whatever the new window started with.
    if (ui->cbResolveIpAddr->isChecked())
        QTest::mouseClick(ui->cbResolveIpAddr, Qt::LeftButton);
    ASSERT_EQ(window->Items().ItemCount(), 1);
    ASSERT_FALSE(ui->cbResolveIpAddr->isChecked());
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(ui->bbSearch, Qt::LeftButton);
    // The run returns well inside 3 seconds, even though the lookup never answered.
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(Panel(4), "not found # : 1");
    EXPECT_EQ(window->Items().KindTag(0), KindHostName | NotFoundMark);

    // The window goes while the abandoned lookup still blocks its worker; when the lookup
    // returns later, the worker touches nothing of the window.
    EXPECT_GE(services.workers->Busy(), 1);
    // The window is destroyed first and the lookup released only afterwards, so its worker returns
    // after the window is gone.
    window.reset();
    QApplication::processEvents();
    resolver->Release();
    // The pool must go idle within 5 seconds once the lookup returns.
    EXPECT_TRUE(services.workers->WaitIdle(5000));
    QApplication::processEvents();
}

TEST_F(MainWindowTest, ClosingTheWindowWithLookupsInFlightEndsCleanly)
{
    // 80 addresses whose reverse lookups never answer by themselves: the run starts 64 at
    // once and gives each up at its deadline.
    window.reset();
    KestraneServices services = testing::WindowServices(resolver, QString(), feedback, SettingsPath());
    // The lookup deadline is 400 ms per lookup.
    services.deadlines.lookupMs = 400;
    window = std::make_unique<TfrmKestrane>(services);
    ui = std::make_unique<testing::WindowControls>(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QStringList addresses;
    // Each address is hung, so none of its reverse lookups answers by itself.
    for (int i = 0; i < 80; ++i) {
        addresses << QStringLiteral("10.0.3.%1").arg(i);
        resolver->Hang(addresses.back());
    }
    QGuiApplication::clipboard()->setText(addresses.join(QLatin1Char('\n')));
    QTest::mouseClick(ui->rxsbPaste, Qt::LeftButton);
    if (ui->cbResolveIpAddr->isChecked())
        QTest::mouseClick(ui->cbResolveIpAddr, Qt::LeftButton);
    ASSERT_EQ(window->Items().ItemCount(), 80);
    // The last pasted line is also read as an IP address, so each item gets a reverse lookup.
    ASSERT_EQ(window->Items().KindTag(79), KindIPAddress);
    ASSERT_FALSE(ui->cbResolveIpAddr->isChecked());

    int inFlightAtExit = 0;
    std::function<void()> poll;
    poll = [&] {
        // Once 64 lookups are in the call log, the busy workers are recorded and Exit is clicked,
        // while the lookups are still in flight.
        if (resolver->CallLog().size() >= 64) {
            inFlightAtExit = services.workers->Busy();
            QTest::mouseClick(ui->bbExit, Qt::LeftButton);
        } else {
            QTimer::singleShot(5, window.get(), poll);
        }
    };
    QTimer::singleShot(0, window.get(), poll);
    QTest::mouseClick(ui->bbSearch, Qt::LeftButton);
    EXPECT_GE(inFlightAtExit, 64);
    // Every one of the 80 lookups ended at its deadline and counts as not found.
    EXPECT_EQ(Panel(4), "not found # : 80");
    EXPECT_TRUE(window->ClosePending());
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible()) << "the window closed when the run returned";

    // The window goes while the lookups still block their workers; they return later and
    // touch nothing of it.
    EXPECT_GE(services.workers->Busy(), 64);
    window.reset();
    QApplication::processEvents();
    resolver->Release();
    // Once released, the lookups must return and the pool go idle within 5 seconds.
    EXPECT_TRUE(services.workers->WaitIdle(5000));
    QApplication::processEvents();
}

TEST(FakeNetwork, ReadsTheThreeSections)
{
    // The text has three sections, [browser], [resolver] and [paste]. The blank line in the paste
    // section is not taken as a line.
    const FakeNetwork net = ParseFakeNetwork(QStringLiteral(
        "[browser]\nWindows Network (SMB)\n  WORKGROUP\n    \\\\PC01 | file server\n"
        "[resolver]\npc01=10.0.0.5\n10.0.0.5>pc01\n[paste]\npc01\n\n10.0.0.5\n"));
    // The forward lookup uses "PC01" in capitals against the entry pc01 and still finds 10.0.0.5.
    EXPECT_EQ(net.resolver->GetIPFromHostName(QStringLiteral("PC01")), "10.0.0.5");
    EXPECT_EQ(net.resolver->GetHostNameFromIP(QStringLiteral("10.0.0.5")), "pc01");
    EXPECT_EQ(net.pasteLines, (QStringList{"pc01", "10.0.0.5"}));
    EnumHandle handle = 0;
    // A null resource opens the top level of the browser tree.
    ASSERT_EQ(net.browser->Open(nullptr, handle, nullptr), BrowseStatus::Ok);
    std::vector<NetResource> records;
    // A read of up to 10 records returns only the single top-level entry; the workgroup and PC01
    // lie below it.
    ASSERT_EQ(net.browser->Read(handle, 10, records, nullptr), BrowseStatus::Ok);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].remoteName, "Windows Network (SMB)");
    // The handle from Open is closed again.
    net.browser->Close(handle);
}

} // namespace
} // namespace kestrane
