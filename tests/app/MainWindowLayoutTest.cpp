// The main window's layout: the design places and sizes of the controls and how a resize
// keeps them, the tab order, the status panels, and captions and fields that fit their text.
#include "MainWindowFixture.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QSizeGrip>
#include <algorithm>
#include <cmath>

namespace kestrane {
namespace {

// One control's design rectangle in its parent's coordinates, and how a resize treats it. right
// and bottom move it by the window's growth on that axis; stretchX and stretchY make it wider or
// taller instead.
struct Placement {
    const char *name;
    QRect design;
    bool right, bottom, stretchX, stretchY;
};

// Only TreeList stretches both ways. gbSearch follows the right edge and grows in height, clbItems
// only grows in height, and the four buttons follow the bottom-right corner. Every control from
// rbName on lies inside the 265-pixel-wide search group.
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
    // At the design size the central widget and the 19-pixel status bar together fill all 435
    // pixels of height.
    EXPECT_EQ(window->windowTitle(), "Kestrane v1.3");
    EXPECT_EQ(window->size(), QSize(742, 435));
    EXPECT_EQ(window->centralWidget()->height() + ui->StatusBar1->height(), 435);
    EXPECT_EQ(ui->StatusBar1->height(), 19);
    for (const Placement &p : placements) {
        SCOPED_TRACE(p.name);
        auto *w = window->findChild<QWidget *>(QLatin1String(p.name));
        ASSERT_NE(w, nullptr);
        // Font-grown controls keep their design y and height exactly. They may sit up to 10 pixels
        // right of their design x and be wider than designed, but no narrower.
        if (GrowsWithTheFont(w)) {
            // These grow with a font broader than the one the layout was measured for; the
            // range box moves right as far as "from ip" needs.
            EXPECT_EQ(w->y(), p.design.y());
            EXPECT_EQ(w->height(), p.design.height());
            EXPECT_GE(w->x(), p.design.x());
            EXPECT_LE(w->x(), p.design.x() + 10);
            EXPECT_GE(w->width(), p.design.width());
            // Label1 and rbName are in the left column, whose right limit 140 is Bevel1's x. The
            // other grown controls must end short of the group's right edge.
            if (w == ui->Label1 || w == ui->rbName)
                EXPECT_LE(w->x() + w->width(), 140) << "stays left of the line between the columns";
            else
                EXPECT_LT(w->x() + w->width(), ui->gbSearch->width() - 1) << "stays inside the group";
        } else {
            // Every other control sits exactly at its design rectangle.
            EXPECT_EQ(w->geometry(), p.design);
        }
    }
    // The counters start with four-digit zero placeholders. The last panel holds the colour legend
    // of the search list.
    const char *const initial[] = {"search list # : 0000", "checked # : 0000",
                                   "selected # : 0000",    "found # : 0000",
                                   "not found #: 0000",    "hostname: teal, ip: purple, not found: red"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Panel(i), initial[i]);

    EXPECT_TRUE(ui->rbName->isChecked());
    EXPECT_FALSE(ui->rbIP->isChecked());
    EXPECT_TRUE(ui->cbResolveIpAddr->isChecked());
    EXPECT_TRUE(ui->edFilterDomain->isEnabled());
    EXPECT_TRUE(ui->edFilterDomain->text().isEmpty());
    EXPECT_FALSE(ui->cbIpRange->isEnabled());
    EXPECT_FALSE(ui->cbIpRange->isChecked());
    EXPECT_FALSE(ui->IPEdit1->Enabled());
    EXPECT_FALSE(ui->IPEdit2->Enabled());
    EXPECT_FALSE(ui->bbSearch->isEnabled());
    EXPECT_FALSE(ui->bbCancel->isEnabled());
    EXPECT_TRUE(ui->bbAbout->isEnabled());
    EXPECT_TRUE(ui->bbExit->isEnabled());
    EXPECT_TRUE(ui->rxsbAdd->isEnabled());
    EXPECT_TRUE(ui->rxsbPaste->isEnabled());
    for (QToolButton *b : {ui->rxsbSub, ui->rxsbClrAll, ui->rxsbCheckAll, ui->rxsbUnCheckAll, ui->rxsbCopy})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(ui->gbSearch->title(), " search ... ");
    EXPECT_EQ(ui->bbSearch->text(), "&Search");
    EXPECT_EQ(ui->bbCancel->text(), "&Cancel");
    EXPECT_EQ(ui->bbExit->text(), "E&xit");
    EXPECT_TRUE(ui->bbAbout->text().isEmpty());
    EXPECT_EQ(ui->clbItems->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(window->FSortColumn(), 0);
    EXPECT_TRUE(window->FSortAscending());
    EXPECT_EQ(window->minimumSize(), QSize(400 - 8, 253 - 34));
    // The focus widget is asked only once the window is active, since an inactive window reports
    // no focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), ui->edHostname);
}

TEST_F(MainWindowTest, ResizeKeepsTheAnchoredDistances)
{
    // Growing by 130 by 70, bbExit's design (672,388,65,25) is expected at (802,458,65,25),
    // TreeList at (5,24,590,459) and gbSearch at (602,3,265,447).
    const int dw = 130, dh = 70;
    window->resize(742 + dw, 435 + dh);
    QApplication::processEvents();
    for (const Placement &p : placements) {
        SCOPED_TRACE(p.name);
        auto *w = window->findChild<QWidget *>(QLatin1String(p.name));
        QRect expected = p.design;
        // Each axis is handled on its own, and stretching on an axis takes precedence over the
        // anchor on that axis.
        if (p.stretchX)
            expected.setWidth(expected.width() + dw);
        else if (p.right)
            expected.translate(dw, 0);
        if (p.stretchY)
            expected.setHeight(expected.height() + dh);
        else if (p.bottom)
            expected.translate(0, dh);
        // None of the font-grown controls is anchored, so only their y and height are checked
        // against the design. Their left edge and width are taken as they stand.
        if (GrowsWithTheFont(w)) {
            expected.setLeft(w->x());
            expected.setWidth(w->width());
        }
        EXPECT_EQ(w->geometry(), expected);
    }
}

TEST_F(MainWindowTest, TabOrderFollowsTheLayout)
{
    // Tab moves focus only in the active window, so the walk waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto walk = [&] {
        // Each walk starts from TreeList and records nine Tab steps.
        ui->TreeList->setFocus();
        QStringList seen;
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            // A step that lands in an IP octet box records the IP edit two parents above the box
            // instead of the box's own name.
            seen << (focus->objectName().startsWith("Octet") ? focus->parentWidget()->parentWidget()->objectName()
                                                             : focus->objectName());
        }
        return seen;
    };
    // Disabled controls are passed over: in name mode the IP fields, the range box, Search
    // and Cancel.
    EXPECT_EQ(walk(),
              (QStringList{"rbName", "edHostname", "edFilterDomain", "cbResolveIpAddr", "clbItems", "bbAbout", "bbExit",
                           "TreeList", "rbName"}));
    // IP mode with the range box checked enables both IP edits, and both must appear in the walk.
    // The walk enters the radio pair at rbIP, the checked button, and passes rbName over. The
    // range box now comes after clbItems.
    QTest::mouseClick(ui->rbIP, Qt::LeftButton);
    QTest::mouseClick(ui->cbIpRange, Qt::LeftButton);
    EXPECT_EQ(walk(),
              (QStringList{"rbIP", "IPEdit1", "IPEdit2", "edFilterDomain", "cbResolveIpAddr", "clbItems", "cbIpRange",
                           "bbAbout", "bbExit"}));
}

TEST_F(MainWindowTest, StatusPanelsShowTheirTextsWholeSideBySide)
{
    StatusPanels *bar = ui->StatusBar1;
    // A text fits a panel when it leaves a few pixels free inside the panel's frame.
    auto fits = [bar](int i, const QString &text) {
        const QLabel *panel = bar->Panel(i);
        // The text's advance is rounded up and 3 pixels are added. For example, a 120.2-pixel text
        // needs a content width of at least 124.
        return std::ceil(QFontMetricsF(panel->font()).horizontalAdvance(text)) + 3 <= panel->contentsRect().width();
    };
    auto checkLayout = [&] {
        // Panels must follow one another from x 0 with no gap and be as tall as the bar. x sums
        // their widths as it goes.
        int x = 0;
        double scale = 0;
        for (int i = 0; i < StatusPanels::PanelCount; ++i) {
            SCOPED_TRACE(i);
            const QLabel *panel = bar->Panel(i);
            EXPECT_EQ(panel->geometry().topLeft(), QPoint(x, 0)) << "no gap and no offset";
            EXPECT_EQ(panel->height(), bar->height());
            x += panel->width();
            // scale is the largest ratio of actual to design width over every panel but the last,
            // which takes whatever room is left.
            if (i < StatusPanels::PanelCount - 1)
                scale = std::max(scale, double(panel->width()) / StatusPanels::Widths[size_t(i)]);
        }
        const auto *grip = bar->findChild<QSizeGrip *>();
        // The summed widths must end where the size grip starts when one is shown, otherwise at
        // the bar's right edge.
        EXPECT_EQ(x, grip && grip->isVisible() ? grip->x() : bar->width()) << "the last panel takes the rest";
        // The design widths keep their proportions, to the pixel.
        EXPECT_GE(scale, 1.0);
        // Each panel but the last must be within one pixel of its design width times scale. With
        // scale 1.25, a 100-pixel design panel must be 124 to 126 pixels wide.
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
    // 1200 names pasted through the Paste button, then Ctrl+A, bring the list, checked and
    // selected counts to four digits, the widest these panels are checked for here.
    for (int i = 0; i < 1200; ++i)
        lines << QStringLiteral("pc%1").arg(i);
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    Click(ui->rxsbPaste, ui->rxsbPaste->rect().center());
    ui->clbItems->setFocus();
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
    // For a horizontal or vertical line frame, only a 2-pixel band through its centre counts. A
    // horizontal line with Bevel2's rectangle (8,108,249,9) would cover only (8,111,249,2).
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
    const QWidget *captioned[] = {ui->rbName, ui->rbIP, ui->cbIpRange, ui->Label1, ui->cbResolveIpAddr};
    // Only the group's direct children are compared, so the octet boxes inside the IP edits are
    // not checked against their own parent. Hidden children are skipped below.
    const QList<QWidget *> all = ui->gbSearch->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget *w : captioned) {
        SCOPED_TRACE(w->objectName().toStdString());
        for (const QWidget *other : all) {
            if (other != w && other->isVisible()) {
                EXPECT_FALSE(covers(w).intersects(covers(other))) << "runs into " << other->objectName().toStdString();
            }
        }
        // The right edge must stay 2 pixels clear of the group's width so the control does not
        // reach the frame.
        EXPECT_LT(w->geometry().right(), ui->gbSearch->width() - 2) << "inside the group's frame";
    }
    // Each caption fits its own control (the full-search box wraps its caption onto two lines).
    for (const QWidget *w : {captioned[0], captioned[1], captioned[2], captioned[3]})
        EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
}

TEST_F(MainWindowTest, IpFieldBoxesHoldThreeDigitsWithRoom)
{
    // The click goes through the window handle as a real click does. The typed digits and dots
    // must end up as the full address in IPEdit1.
    Click(ui->rbIP, ui->rbIP->rect().center());
    TypeIntoFocus(QStringLiteral("255.255.255.255"));
    ASSERT_EQ(ui->IPEdit1->Text(), "255.255.255.255");
    // Focus moves to the domain field so no octet box is grabbed while it has the focus.
    Click(ui->edFilterDomain, ui->edFilterDomain->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), ui->edFilterDomain);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QLineEdit *box = ui->IPEdit1->OctetEdit(i);
        EXPECT_EQ(box->font(), window->font()) << "the box keeps the window's font";
        // grab renders the box as shown. A column counts as blank when each of its pixels equals
        // the box's Base colour.
        const QImage image = box->grab().toImage();
        const QColor background = box->palette().color(QPalette::Base);
        auto blankColumn = [&](int x) {
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixelColor(x, y) != background)
                    return false;
            }
            return true;
        };
        // left and right count the blank columns in from each edge. If every column were blank,
        // left would reach the image width, which the next check rejects.
        int left = 0;
        while (left < image.width() && blankColumn(left))
            ++left;
        int right = 0;
        while (right < image.width() && blankColumn(image.width() - 1 - right))
            ++right;
        ASSERT_LT(left, image.width()) << "the box shows its digits";
        // A margin of at least 2 blank pixels on each side means the widest three-digit value,
        // 255, is drawn without touching either edge.
        EXPECT_GE(left, 2) << "255 touches the box's left edge";
        EXPECT_GE(right, 2) << "255 touches the box's right edge";
    }
}

} // namespace
} // namespace kestrane
