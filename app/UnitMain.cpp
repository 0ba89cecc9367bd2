#include "UnitMain.h"

#include "Anchors.h"
#include "ApplicationSetup.h"
#include "FormStorage.h"
#include "QtSearchWindow.h"
#include "StatusPanels.h"
#include "WindowIcons.h"
#include "WrapCheckBox.h"
#include "ipaddredit/UEditIPAddr.h"
#include "search/SearchEngine.h"
#include "views/ResultsController.h"
#include "views/RunHandler.h"
#include "views/SearchListController.h"
#include "views/SearchListIcons.h"
#include "views/SearchListView.h"
#include "views/TreeList.h"
#include "views/UserFeedback.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSizeGrip>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QToolButton>

namespace kestrane {

namespace MainTexts {

QString HostnameHint()
{
    return QStringLiteral(
        "-> you can use (*) wildcard and/or can enter multiple values delimited by (,)\r\n"
        "    fileserver, print*, *-pc, *lab*\r\n"
        "-> if you add empty string, you can search for empty comments");
}

QString FilterDomainHint()
{
    return QStringLiteral(
        "-> only specified domain(s)/workgroup(s) will be searched\r\n"
        "-> you can enter multiple values delimited by (,)");
}

QString ResolveIpAddrHint()
{
    return QStringLiteral(
        "-> consumes time but required for comment and wildcard search\r\n"
        "-> don't use this if you only search for ip or computer name\r\n"
        "-> takes much more time if you search hostname(s) from ip(s)");
}

QString AboutText()
{
    return QStringLiteral(
               "Kestrane v1.3\n"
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
constexpr QSize ContentSize(742, 435 - StatusPanels::Height);
constexpr QSize GroupSize(265, 377);
constexpr QSize MinimumOuterSize(400, 253);
constexpr QSize FrameAllowance(8, 34);   // border and caption of a common window frame
// Least blank between a caption and the control to its right.
constexpr int CaptionGap = 4;

// The window is laid out for a compact sans-serif face 11 pixels high; a narrow face keeps the
// captions inside the controls they were measured for.
QFont WindowFont(const QFont &base)
{
    QFont f = base;
    QStringList families = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial"),
                            QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans Condensed")};
    families << base.families();
    f.setFamilies(families);
    f.setPixelSize(11);
    return f;
}

template <typename W>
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

} // namespace

template <typename F>
void TfrmKestrane::Run(F &&handler)
{
    RunHandler(*m_feedback, this, std::forward<F>(handler));
}

TfrmKestrane::TfrmKestrane(KestraneServices services, QWidget *parent)
    : QMainWindow(parent), m_services(std::move(services)), m_feedback(m_services.feedback)
{
    RequireComplete(m_services);
    setObjectName(QStringLiteral("frmKestrane"));

    setWindowTitle(QString::fromLatin1(MainTexts::Caption));
    setWindowIcon(WindowIcon(WindowPicture::Program));
    setFont(WindowFont(font()));

    CreateControls();
    BindEvents();
    SetTabOrder();

    m_searchWindow = new QtSearchWindow(
        {TreeList, StatusBar1, clbItems, m_listController, gbSearch, bbSearch, bbCancel,
         [this] { TreeListHeaderClick(nullptr, 0); }},
        this);
    m_engine = std::make_unique<SearchEngine>(m_items, *m_searchWindow, m_services.resolver, m_services.browser,
                                              m_services.deadlines, m_services.lookAhead, m_services.workers,
                                              m_services.discovered);

    resize(ClientSize);
    setMinimumSize(MinimumOuterSize - FrameAllowance);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint((ClientSize.width() + FrameAllowance.width()) / 2,
                                         (ClientSize.height() + FrameAllowance.height()) / 2));
    }
    edHostname->setFocus();

    FormCreate();

    // The controls' own state signals run their click reactions, so none are passed here.
    m_formStorage = std::make_unique<FormStorage>(
        FormStorageControls{this, edFilterDomain, rbName, rbIP, cbIpRange, cbResolveIpAddr, {}, {}, {}, {}},
        m_services.settingsPath);
    m_formStorage->SetErrorBox([this](const QString &message) { m_feedback->GeneralErrorBox(this, message); });
}

TfrmKestrane::~TfrmKestrane()
{
    if (m_formStorage)
        Run([this] { m_formStorage->SaveAtDestroy(); });   // only when no save completed
    m_engine.reset();
    // The views read the search list: they go before it does.
    delete m_listController;
    m_listController = nullptr;
    delete takeCentralWidget();
}

void TfrmKestrane::CreateControls()
{
    auto *client = Named(new QWidget(this), "Client");
    client->resize(ContentSize);
    setCentralWidget(client);
    m_windowAnchors = new AnchorKeeper(client, ContentSize);

    TreeList = Named(new kestrane::TreeList(client), "TreeList");
    TreeList->setToolTip(kestrane::TreeList::HintText());
    m_windowAnchors->Place(TreeList, {5, 24, 460, 389}, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);

    gbSearch = Named(new QGroupBox(QStringLiteral(" search ... "), client), "gbSearch");
    m_windowAnchors->Place(gbSearch, {472, 3, 265, 377}, Anchor::Top | Anchor::Right | Anchor::Bottom);
    CreateSearchGroup();

    bbSearch = PushButton(client, "bbSearch", QStringLiteral("&Search"), WindowPicture::Search);
    bbCancel = PushButton(client, "bbCancel", QStringLiteral("&Cancel"), WindowPicture::Cancel);
    bbAbout = PushButton(client, "bbAbout", QString(), WindowPicture::About);
    bbExit = PushButton(client, "bbExit", QStringLiteral("E&xit"), WindowPicture::Exit);
    const Anchors rightBottom = Anchor::Right | Anchor::Bottom;
    m_windowAnchors->Place(bbSearch, {472, 388, 73, 25}, rightBottom);
    m_windowAnchors->Place(bbCancel, {552, 388, 73, 25}, rightBottom);
    m_windowAnchors->Place(bbAbout, {636, 388, 25, 25}, rightBottom);
    m_windowAnchors->Place(bbExit, {672, 388, 65, 25}, rightBottom);
    bbSearch->setEnabled(false);
    bbCancel->setEnabled(false);
    MarkCancelButton(bbCancel);

    StatusBar1 = Named(new StatusPanels(this), "StatusBar1");
    setStatusBar(StatusBar1);

    SearchListWidgets widgets;
    widgets.list = clbItems;
    widgets.add = rxsbAdd;
    widgets.sub = rxsbSub;
    widgets.clearAll = rxsbClrAll;
    widgets.checkAll = rxsbCheckAll;
    widgets.uncheckAll = rxsbUnCheckAll;
    widgets.copy = rxsbCopy;
    widgets.paste = rxsbPaste;
    widgets.search = bbSearch;
    widgets.setStatusPanel = [this](int panel, const QString &text) { StatusBar1->SetPanelText(panel, text); };
    widgets.readInput = [this] { return ReadAddInput(); };
    m_listController = new SearchListController(m_items, widgets, *m_feedback, this);
    m_results = new ResultsController(*TreeList, *m_feedback, *m_services.folderOpener, gbSearch, this);
}

int TfrmKestrane::GroupContentRight() const
{
    QStyleOptionGroupBox option;
    option.initFrom(gbSearch);
    option.rect = QRect(QPoint(0, 0), GroupSize);
    option.text = gbSearch->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // One blank pixel inside the frame line.
    const QRect frame =
        gbSearch->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, gbSearch);
    return qMin(frame.right() - 1, GroupSize.width());
}

void TfrmKestrane::CreateSearchGroup()
{
    m_groupAnchors = new AnchorKeeper(gbSearch, GroupSize);
    auto place = [this](QWidget *w, QRect r, Anchors a = Anchor::Left | Anchor::Top) { m_groupAnchors->Place(w, r, a); };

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
    place(clbItems, {8, 140, 249, 229}, Anchor::Left | Anchor::Top | Anchor::Bottom);

    cbIpRange = Named(new QCheckBox(QStringLiteral("range"), gbSearch), "cbIpRange");
    const int rangeWidth = qMax(49, cbIpRange->sizeHint().width());
    int rangeLeft = qMax(204, 148 + rbIPWidth + CaptionGap);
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

void TfrmKestrane::BindEvents()
{
    auto bind = [this](QAbstractButton *button, void (TfrmKestrane::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { Run([&] { (this->*handler)(); }); });
    };
    bind(bbSearch, &TfrmKestrane::bbSearchClick);
    bind(bbCancel, &TfrmKestrane::bbCancelClick);
    bind(bbAbout, &TfrmKestrane::bbAboutClick);
    bind(bbExit, &TfrmKestrane::bbExitClick);

    // A radio button's click comes with its becoming checked, also when the program checks it.
    connect(rbName, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Run([this] { rbNameClick(); });
    });
    connect(rbIP, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Run([this] { rbIPClick(); });
    });
    // Of the two mode buttons only the checked one is a tab stop (the arrow keys move between
    // them), from the start on and whatever checks them: a click, the keys, the stored settings.
    auto radioTabStops = [this] {
        for (QRadioButton *button : {rbName, rbIP})
            button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    radioTabStops();
    connect(rbName, &QRadioButton::toggled, this, radioTabStops);
    connect(rbIP, &QRadioButton::toggled, this, radioTabStops);
    connect(cbIpRange, &QCheckBox::toggled, this, [this] { Run([this] { cbIpRangeClick(); }); });
    connect(cbResolveIpAddr, &QCheckBox::toggled, this, [this] { Run([this] { cbResolveIpAddrClick(); }); });
    connect(edHostname, &QLineEdit::textChanged, this, [this] { Run([this] { edHostnameChange(); }); });
    edHostname->installEventFilter(this);
    for (TIPEdit *field : {IPEdit1, IPEdit2}) {
        connect(field, &TIPEdit::OnKeyPress, this,
                [this](TIPEdit *sender, QChar key) { Run([&] { IPEditKeyPress(sender, key); }); });
        connect(field, &TIPEdit::OctetRangeError, this, [this](const QString &message) { m_feedback->ErrorBox(message); });
    }
}

void TfrmKestrane::SetTabOrder()
{
    QWidget *order[] = {TreeList, rbName,   rbIP,     edHostname, IPEdit1, IPEdit2, edFilterDomain,
                        cbResolveIpAddr,      clbItems, cbIpRange, bbSearch,   bbCancel, bbAbout, bbExit};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Bevel1), static_cast<QWidget *>(Bevel2)})
        w->setFocusPolicy(Qt::NoFocus);
}

void TfrmKestrane::SetEditColour(QLineEdit *edit, bool enabled)
{
    QPalette palette = edit->palette();
    const QColor colour = QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    edit->setPalette(palette);
}

// ---- start ----

void TfrmKestrane::FormCreate()
{
    // The hint timing is the application's (SetUpApplication); the sort state starts at
    // Hostname, ascending, with the results tree.
    clbItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetHelpCursors(this);
}

void TfrmKestrane::SetHelpCursors(QWidget *control)
{
    if (!control)
        return;
    if (!control->toolTip().isEmpty())
        control->setCursor(Qt::WhatsThisCursor);
    else if (qobject_cast<QLineEdit *>(control))
        control->setCursor(Qt::IBeamCursor);   // a text box's own cursor
    else if (!qobject_cast<QSizeGrip *>(control))
        control->unsetCursor();
    for (QObject *child : control->children()) {
        if (child->isWidgetType())
            SetHelpCursors(static_cast<QWidget *>(child));
    }
}

void TfrmKestrane::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        // The stored settings are applied here, before the window becomes visible.
        Run([this] { m_formStorage->ApplyAtFirstShow(); });
    }
    QMainWindow::showEvent(event);
}

void TfrmKestrane::closeEvent(QCloseEvent *event)
{
    // Closing saves the settings at once, also when a running search keeps the window open.
    Run([this] { m_formStorage->SaveAtClose(); });
    if (m_engine && m_engine->IsRunning()) {
        // The window stays until the search returns; then it closes (bbSearchClick).
        m_closeAfterSearch = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TfrmKestrane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == edHostname && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            bool swallowed = false;
            Run([&] { swallowed = edHostnameKeyPress(QLatin1Char('\r')); });
            if (swallowed)
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- search ----

void TfrmKestrane::bbSearchClick()
{
    struct CloseWhenDone {
        TfrmKestrane *window;
        ~CloseWhenDone()
        {
            if (window->m_closeAfterSearch)
                QTimer::singleShot(0, window, [w = window] { w->close(); });
        }
    } closeWhenDone{this};
    SearchRequest request;
    request.fullMode = cbResolveIpAddr->isChecked();
    request.domainFilterText = edFilterDomain->text();
    m_engine->Search(request);
}

void TfrmKestrane::bbCancelClick()
{
    m_engine->Cancel();
}

void TfrmKestrane::EndOnRequest()
{
    if (m_engine && m_engine->IsRunning())
        m_engine->Cancel();
    close();
    if (!m_answeringBoxes) {
        m_answeringBoxes = true;
        AnswerBoxesWhileEnding();
    }
}

void TfrmKestrane::AnswerBoxesWhileEnding()
{
    // A box's answer lets the handler that opened it go on, and that handler may open
    // another box: look again a little later, for as long as the window exists.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box || !box->isVisible())
            continue;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &esc);
        if (box->isVisible())
            box->reject();   // a box without an Esc answer
    }
    QTimer::singleShot(100, this, [this] { AnswerBoxesWhileEnding(); });
}

void TfrmKestrane::bbAboutClick()
{
    m_feedback->InformationBox(this, MainTexts::AboutText());
}

void TfrmKestrane::bbExitClick()
{
    close();
}

// ---- modes ----

void TfrmKestrane::rbNameClick()
{
    edHostname->setEnabled(true);
    SetEditColour(edHostname, true);
    cbIpRange->setEnabled(false);
    IPEdit1->SetEnabled(false);
    if (cbIpRange->isChecked())
        IPEdit2->SetEnabled(false);
    edHostname->setFocus();
}

void TfrmKestrane::rbIPClick()
{
    edHostname->setEnabled(false);
    SetEditColour(edHostname, false);
    cbIpRange->setEnabled(true);
    IPEdit1->SetEnabled(true);
    if (cbIpRange->isChecked())
        IPEdit2->SetEnabled(true);
    IPEdit1->SetFocus();
}

void TfrmKestrane::cbIpRangeClick()
{
    // Reachable by the user only in IP mode; in name mode the second field stays disabled.
    IPEdit2->SetEnabled(cbIpRange->isChecked() && rbIP->isChecked());
}

void TfrmKestrane::cbResolveIpAddrClick()
{
    const bool on = cbResolveIpAddr->isChecked();
    edFilterDomain->setEnabled(on);
    SetEditColour(edFilterDomain, on);
}

void TfrmKestrane::edHostnameChange()
{
    if (edHostname->text().contains(QLatin1Char('*')))
        cbResolveIpAddr->setChecked(true);   // runs cbResolveIpAddrClick when it was off
}

bool TfrmKestrane::edHostnameKeyPress(QChar key)
{
    if (key != QLatin1Char('\r'))
        return false;
    rxsbAddClick();
    edHostname->selectAll();
    return true;
}

bool TfrmKestrane::IPEditKeyPress(TIPEdit *, QChar key)
{
    if (key != QLatin1Char('\r'))
        return false;
    rxsbAddClick();
    IPEdit1->SetFocus();
    return true;
}

// ---- search list ----

AddInput TfrmKestrane::ReadAddInput()
{
    AddInput input;
    input.nameMode = rbName->isChecked();
    input.hostText = edHostname->text();
    input.rangeFlag = cbIpRange->isChecked();
    input.firstAddress = [this] { return IPEdit1->Text(); };
    input.secondAddress = [this] { return IPEdit2->Text(); };
    return input;
}

void TfrmKestrane::rxsbAddClick()
{
    m_listController->AddClick();
}

void TfrmKestrane::rxsbSubClick()
{
    m_listController->SubClick();
}

void TfrmKestrane::rxsbClrAllClick()
{
    m_listController->ClearAllClick();
}

void TfrmKestrane::rxsbCheckAllClick()
{
    m_listController->CheckAllClick();
}

void TfrmKestrane::rxsbUnCheckAllClick()
{
    m_listController->UncheckAllClick();
}

void TfrmKestrane::rxsbCopyClick()
{
    m_listController->CopyClick();
}

void TfrmKestrane::rxsbPasteClick()
{
    m_listController->PasteClick();
}

void TfrmKestrane::clbItemsClickCheck(int)
{
    m_listController->ClickCheck();
}

void TfrmKestrane::clbItemsClick()
{
    m_listController->Click();
}

void TfrmKestrane::clbItemsDrawItem(QPainter &painter, const QRect &rect, int row, bool selected)
{
    clbItems->DrawRow(painter, rect, row, selected);
}

bool TfrmKestrane::clbItemsKeyDown(QKeyEvent *event)
{
    return m_listController->KeyDown(event);
}

// ---- results tree ----

void TfrmKestrane::TreeListDblClick(QObject *)
{
    m_results->OpenSelectedFolders();
}

void TfrmKestrane::TreeListKeyDown(QObject *, int key, Qt::KeyboardModifiers modifiers)
{
    m_results->KeyDown(key, modifiers);
}

void TfrmKestrane::TreeListEnter(QObject *)
{
    m_results->Entered();
}

void TfrmKestrane::TreeListHeaderClick(QObject *sender, int column)
{
    m_results->HeaderClick(sender != nullptr, column);
}

int TfrmKestrane::FSortColumn() const
{
    return TreeList->SortColumn();
}

bool TfrmKestrane::FSortAscending() const
{
    return TreeList->SortAscending();
}

void TfrmKestrane::pmTreeListPopup(QObject *)
{
    m_results->UpdatePopupItems();
}

void TfrmKestrane::miCopyAllClick(QObject *)
{
    m_results->CopySelected(CopyPart::WholeRow);
}

void TfrmKestrane::miCopyCompNamesClick(QObject *)
{
    m_results->CopySelected(CopyPart::NameField);
}

void TfrmKestrane::miCopyIPsClick(QObject *)
{
    m_results->CopySelected(CopyPart::IpField);
}

void TfrmKestrane::miCopyCommentsClick(QObject *)
{
    m_results->CopySelected(CopyPart::LastField);
}

} // namespace kestrane
