/*
 * Builds the main window's controls in code at fixed design rectangles and hands them back as a
 * MainControls. The private LayoutBuilder derives from MainControls, so each control it makes
 * lands straight in the matching field, and Build returns that base part alone. Two AnchorKeepers,
 * one for the client area and one for the search group, keep anchored edges at their distances on
 * resize. The other functions work on the controls Build made.
 */
#include "MainLayout.h"

#include "Anchors.h"
#include "ApplicationSetup.h"
#include "StatusPanels.h"
#include "WindowIcons.h"
#include "WrapCheckBox.h"
#include "ipaddredit/UEditIPAddr.h"
#include "views/SearchListController.h"
#include "views/SearchListIcons.h"
#include "views/SearchListView.h"
#include "views/TreeList.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QToolButton>

namespace kestrane {

namespace MainTexts {

QString HostnameHint()
{
    return QStringLiteral("-> you can use (*) wildcard and/or can enter multiple values delimited by (,)\r\n"
                          "    fileserver, print*, *-pc, *lab*\r\n"
                          "-> if you add empty string, you can search for empty comments");
}

QString FilterDomainHint()
{
    return QStringLiteral("-> only specified domain(s)/workgroup(s) will be searched\r\n"
                          "-> you can enter multiple values delimited by (,)");
}

QString ResolveIpAddrHint()
{
    return QStringLiteral("-> consumes time but required for comment and wildcard search\r\n"
                          "-> don't use this if you only search for ip or computer name\r\n"
                          "-> takes much more time if you search hostname(s) from ip(s)");
}

QString AboutText()
{
    // %1 is filled with the Qt version the program runs against, as qVersion() reports it at run
    // time.
    return QStringLiteral("Kestrane v1.3\n"
                          "Finds computers on a Windows-style local network by host name, comment or IP address.\n\n"
                          "Copyright 2026 the Kestrane developers.\n"
                          "Support: please report problems and wishes on the Kestrane project's issue tracker.\n\n"
                          "Thanks to the libraries Kestrane is built on: Qt %1 and Samba's libsmbclient.")
        .arg(QString::fromLatin1(qVersion()));
}

} // namespace MainTexts

namespace {

// The window is laid out for this client size at 96 dpi (the status bar below takes 19).
constexpr QSize ClientSize(742, 435);
// The client area less the status bar's height: the size the central widget and its anchor keeper
// are designed for.
constexpr QSize ContentSize(742, 435 - StatusPanels::Height);
constexpr QSize GroupSize(265, 377);
constexpr QSize MinimumOuterSize(400, 253);
// Added to the client size to centre the whole framed window, and taken from the least outer size
// to give the least client size.
constexpr QSize FrameAllowance(8, 34); // border and caption of a common window frame
// Least blank between a caption and the control to its right.
constexpr int CaptionGap = 4;

// The window is laid out for a compact sans-serif face 11 pixels high; a narrow face keeps the
// captions inside the controls they were measured for.
QFont WindowFont(const QFont &base)
{
    QFont f = base;
    // The first family present on the system is used; the base font's own families come last, so a
    // system with none of the named faces still gets a font.
    QStringList families = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial"),
                            QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans Condensed")};
    families << base.families();
    f.setFamilies(families);
    f.setPixelSize(11);
    return f;
}

template<typename W>
W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QToolButton *SmallButton(QWidget *parent, const char *name, SearchListPicture picture, int hintIndex)
{
    auto *button = Named(new QToolButton(parent), name);
    button->setIcon(SearchListIcon(picture));
    button->setIconSize(QSize(15, 15));
    // A small button takes no focus, so clicking it leaves the focus where it was, for instance in
    // the list.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(SearchListTexts::ButtonHint(hintIndex));
    return button;
}

QPushButton *PushButton(QWidget *parent, const char *name, const QString &caption, WindowPicture picture)
{
    auto *button = Named(new QPushButton(caption, parent), name);
    button->setIcon(WindowIcon(picture));
    button->setIconSize(QSize(16, 16));
    button->setAutoDefault(false);
    return button;
}

// Makes the controls in their order, with the search group's measures at hand.
class LayoutBuilder : private MainControls {
public:
    explicit LayoutBuilder(SearchList &items) : m_items(items) {}
    MainControls Build(QMainWindow &window);

private:
    void CreateSearchGroup();
    // Where the inside of the search group ends on the right (the first x a control must
    // leave free), at the group's design size.
    int GroupContentRight() const;

    SearchList &m_items;
};

} // namespace

MainControls LayoutBuilder::Build(QMainWindow &window)
{
    window.setObjectName(QStringLiteral("frmKestrane"));
    window.setWindowTitle(QString::fromLatin1(MainTexts::Caption));
    window.setWindowIcon(WindowIcon(WindowPicture::Program));
    // The font is set before any control is made, so each sizeHint read below already measures
    // with it.
    window.setFont(WindowFont(window.font()));

    auto *client = Named(new QWidget(&window), "Client");
    client->resize(ContentSize);
    window.setCentralWidget(client);
    // Positions below are client coordinates at ContentSize; the anchored edges keep their
    // distances to the client's edges when it is resized.
    auto *windowAnchors = new AnchorKeeper(client, ContentSize);

    TreeList = Named(new kestrane::TreeList(client), "TreeList");
    TreeList->setToolTip(kestrane::TreeList::HintText());
    // Anchored on all four sides, the tree takes whatever size the window gains; its right edge at
    // 465 leaves a 7-pixel gap before the group at 472.
    windowAnchors->Place(TreeList, {5, 24, 460, 389}, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);

    gbSearch = Named(new QGroupBox(QStringLiteral(" search ... "), client), "gbSearch");
    // Not anchored left: the group stays at the right edge and grows only in height.
    windowAnchors->Place(gbSearch, {472, 3, 265, 377}, Anchor::Top | Anchor::Right | Anchor::Bottom);
    CreateSearchGroup();

    bbSearch = PushButton(client, "bbSearch", QStringLiteral("&Search"), WindowPicture::Search);
    bbCancel = PushButton(client, "bbCancel", QStringLiteral("&Cancel"), WindowPicture::Cancel);
    bbAbout = PushButton(client, "bbAbout", QString(), WindowPicture::About);
    bbExit = PushButton(client, "bbExit", QStringLiteral("E&xit"), WindowPicture::Exit);
    const Anchors rightBottom = Anchor::Right | Anchor::Bottom;
    windowAnchors->Place(bbSearch, {472, 388, 73, 25}, rightBottom);
    windowAnchors->Place(bbCancel, {552, 388, 73, 25}, rightBottom);
    windowAnchors->Place(bbAbout, {636, 388, 25, 25}, rightBottom);
    windowAnchors->Place(bbExit, {672, 388, 65, 25}, rightBottom);
    bbSearch->setEnabled(false);
    bbCancel->setEnabled(false);
    MarkCancelButton(bbCancel);

    StatusBar1 = Named(new StatusPanels(&window), "StatusBar1");
    window.setStatusBar(StatusBar1);

    return *this; // the controls, without the builder
}

int LayoutBuilder::GroupContentRight() const
{
    QStyleOptionGroupBox option;
    // The option is built at the design size, not the group's current size, so the result does not
    // change with the window.
    option.initFrom(gbSearch);
    option.rect = QRect(QPoint(0, 0), GroupSize);
    option.text = gbSearch->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // One blank pixel inside the frame line.
    const QRect frame =
        gbSearch->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, gbSearch);
    // E.g. with the frame spanning x 0 to 264, right() is 264 and the result 263; the qMin keeps a
    // wider frame rectangle within the 265-pixel group.
    return qMin(frame.right() - 1, GroupSize.width());
}

void LayoutBuilder::CreateSearchGroup()
{
    // This keeper measures against GroupSize, so the rectangles below are relative to the group,
    // not the client area.
    auto *groupAnchors = new AnchorKeeper(gbSearch, GroupSize);
    auto place = [groupAnchors](QWidget *w, QRect r, Anchors a = Anchor::Left | Anchor::Top) {
        groupAnchors->Place(w, r, a);
    };

    rbName = Named(new QRadioButton(QStringLiteral("from name"), gbSearch), "rbName");
    // Wider when a broad font needs it; the IP column starts well to the right.
    place(rbName, {12, 20, qBound(73, rbName->sizeHint().width() + 2, 127), 17});
    rbName->setChecked(true);
    rbIP = Named(new QRadioButton(QStringLiteral("from ip"), gbSearch), "rbIP");
    // "from ip" and the range box share the row above the IP fields: each as wide as its
    // caption needs, the range box moved right as far as that takes, so that neither caption
    // runs into the other.
    const int rbIPWidth = qMax(57, rbIP->sizeHint().width());
    place(rbIP, {148, 20, rbIPWidth, 17});

    edHostname = Named(new QLineEdit(gbSearch), "edHostname");
    edHostname->setToolTip(MainTexts::HostnameHint());
    place(edHostname, {12, 40, 121, 21});

    // The IP fields are as wide as their boxes need for "255" in the window's font, as far as
    // the group has room.
    IPEdit1 = Named(new TIPEdit(gbSearch), "IPEdit1");
    IPEdit1->setMinimumWidth(100);
    // The fields start at x 152; with a content right of 263 the room is 111, so a hint of 120
    // gives 111 and one of 90 gives the 100 minimum.
    const int ipWidth = qMax(100, qMin(IPEdit1->sizeHint().width(), GroupContentRight() - 152));
    place(IPEdit1, {152, 40, ipWidth, 21});
    IPEdit1->SetEnabled(false);
    IPEdit2 = Named(new TIPEdit(gbSearch), "IPEdit2");
    IPEdit2->setMinimumWidth(100);
    place(IPEdit2, {152, 68, ipWidth, 21});
    IPEdit2->SetEnabled(false);

    edFilterDomain = Named(new QLineEdit(gbSearch), "edFilterDomain");
    edFilterDomain->setToolTip(MainTexts::FilterDomainHint());
    place(edFilterDomain, {12, 80, 121, 21});

    cbResolveIpAddr = Named(new WrapCheckBox(QStringLiteral("full network search !"), gbSearch), "cbResolveIpAddr");
    cbResolveIpAddr->setToolTip(MainTexts::ResolveIpAddrHint());
    cbResolveIpAddr->setChecked(true);
    place(cbResolveIpAddr, {184, 114, 77, 23});

    clbItems = Named(new SearchListView(m_items, gbSearch), "clbItems");
    clbItems->setToolTip(SearchListTexts::ListHint());
    // Also anchored to the bottom, so the list takes the group's growth in height.
    place(clbItems, {8, 140, 249, 229}, Anchor::Left | Anchor::Top | Anchor::Bottom);

    cbIpRange = Named(new QCheckBox(QStringLiteral("range"), gbSearch), "cbIpRange");
    const int rangeWidth = qMax(49, cbIpRange->sizeHint().width());
    // Traced with rbIP 57 wide: 148 + 57 + 4 = 209 beats 204; with a content right of 263 the cap
    // is 263 - 49 = 214, so the box sits at 209.
    int rangeLeft = qMax(204, 148 + rbIPWidth + CaptionGap);
    // The cap keeps the box inside the group, while the outer qMax stops it from starting before
    // rbIP ends; that wins when both captions need more room than the row has.
    rangeLeft = qMax(148 + rbIPWidth, qMin(rangeLeft, GroupContentRight() - rangeWidth));
    place(cbIpRange, {rangeLeft, 20, rangeWidth, 17});
    cbIpRange->setEnabled(false);

    Label1 = Named(new QLabel(QStringLiteral("domain/workgroup filter :"), gbSearch), "Label1");
    // The label sizes itself to its caption, up to the line between the columns.
    place(Label1, {12, 66, qBound(117, Label1->sizeHint().width(), 127), 13});

    Bevel1 = Named(new QFrame(gbSearch), "Bevel1");
    Bevel1->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    place(Bevel1, {140, 40, 5, 61});
    Bevel2 = Named(new QFrame(gbSearch), "Bevel2");
    Bevel2->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    place(Bevel2, {8, 108, 249, 9});

    rxsbAdd = SmallButton(gbSearch, "rxsbAdd", SearchListPicture::Add, 0);
    rxsbSub = SmallButton(gbSearch, "rxsbSub", SearchListPicture::Sub, 1);
    rxsbClrAll = SmallButton(gbSearch, "rxsbClrAll", SearchListPicture::ClearAll, 2);
    rxsbCheckAll = SmallButton(gbSearch, "rxsbCheckAll", SearchListPicture::CheckAll, 3);
    rxsbUnCheckAll = SmallButton(gbSearch, "rxsbUnCheckAll", SearchListPicture::UncheckAll, 4);
    rxsbCopy = SmallButton(gbSearch, "rxsbCopy", SearchListPicture::Copy, 5);
    rxsbPaste = SmallButton(gbSearch, "rxsbPaste", SearchListPicture::Paste, 6);
    // Steps of 22 within a cluster and 28 between clusters group the buttons: add, remove and
    // clear; check and uncheck; copy and paste.
    const int lefts[] = {12, 34, 56, 84, 106, 134, 156};
    QToolButton *buttons[] = {rxsbAdd, rxsbSub, rxsbClrAll, rxsbCheckAll, rxsbUnCheckAll, rxsbCopy, rxsbPaste};
    for (int i = 0; i < 7; ++i)
        place(buttons[i], {lefts[i], 116, 21, 21});
    for (QToolButton *b : {rxsbSub, rxsbClrAll, rxsbCheckAll, rxsbUnCheckAll, rxsbCopy})
        b->setEnabled(false);
    rxsbSub->setAutoRepeat(true);
    rxsbSub->setAutoRepeatDelay(500);
    rxsbSub->setAutoRepeatInterval(100);
}

MainControls BuildMainLayout(QMainWindow &window, SearchList &items)
{
    return LayoutBuilder(items).Build(window);
}

void SetTabOrder(const MainControls &c)
{
    // The array's order is the tab order, so a new control has to be inserted here at its place;
    // 14 widgets give 13 chained calls.
    QWidget *order[] = {c.TreeList,       c.rbName,          c.rbIP,     c.edHostname, c.IPEdit1,  c.IPEdit2,
                        c.edFilterDomain, c.cbResolveIpAddr, c.clbItems, c.cbIpRange,  c.bbSearch, c.bbCancel,
                        c.bbAbout,        c.bbExit};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    for (QWidget *w :
         {static_cast<QWidget *>(c.Label1), static_cast<QWidget *>(c.Bevel1), static_cast<QWidget *>(c.Bevel2)})
        w->setFocusPolicy(Qt::NoFocus);
}

void PlaceMainWindow(QMainWindow &window)
{
    // ClientSize covers the central widget and the status bar together, which is the area
    // QMainWindow::resize sets.
    window.resize(ClientSize);
    // 400 - 8 by 253 - 34 gives a least client size of 392 x 219.
    window.setMinimumSize(MinimumOuterSize - FrameAllowance);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Subtracts half the outer size, (742 + 8) / 2 = 375 and (435 + 34) / 2 = 234, to centre
        // the framed window; with no primary screen the window is not moved.
        window.move(available.center()
                    - QPoint((ClientSize.width() + FrameAllowance.width()) / 2,
                             (ClientSize.height() + FrameAllowance.height()) / 2));
    }
}

void SetHelpCursors(QWidget *control)
{
    if (!control)
        return;
    if (!control->toolTip().isEmpty())
        control->setCursor(Qt::WhatsThisCursor);
    else if (qobject_cast<QLineEdit *>(control))
        control->setCursor(Qt::IBeamCursor); // a text box's own cursor
    else if (!qobject_cast<QSizeGrip *>(control))
        control->unsetCursor();
    // Recurses through every widget child, so controls inside the group and the children of
    // composite controls are reached too.
    for (QObject *child : control->children()) {
        if (child->isWidgetType())
            SetHelpCursors(static_cast<QWidget *>(child));
    }
}

} // namespace kestrane
