#include "UnitMain.h"

#include "CloseGuard.h"
#include "EntryModeController.h"
#include "FormStorage.h"
#include "QtSearchWindow.h"
#include "StatusPanels.h"
#include "search/SearchEngine.h"
#include "views/ResultsController.h"
#include "views/RunHandler.h"
#include "views/SearchListController.h"
#include "views/SearchListView.h"
#include "views/TreeList.h"
#include "views/UserFeedback.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace kestrane {

template<typename F>
void TfrmKestrane::Run(F &&handler)
{
    RunHandler(*m_feedback, this, std::forward<F>(handler));
}

TfrmKestrane::TfrmKestrane(KestraneServices services, QWidget *parent)
    : QMainWindow(parent), m_services(std::move(services)), m_feedback(m_services.feedback)
{
    RequireComplete(m_services);
    m_ui = BuildMainLayout(*this, m_items);

    SearchListWidgets widgets;
    widgets.list = m_ui.clbItems;
    widgets.add = m_ui.rxsbAdd;
    widgets.sub = m_ui.rxsbSub;
    widgets.clearAll = m_ui.rxsbClrAll;
    widgets.checkAll = m_ui.rxsbCheckAll;
    widgets.uncheckAll = m_ui.rxsbUnCheckAll;
    widgets.copy = m_ui.rxsbCopy;
    widgets.paste = m_ui.rxsbPaste;
    widgets.search = m_ui.bbSearch;
    widgets.setStatusPanel = [this](int panel, const QString &text) { m_ui.StatusBar1->SetPanelText(panel, text); };
    widgets.readInput = [this] { return m_entryModes->ReadAddInput(); };
    m_listController = new SearchListController(m_items, widgets, *m_feedback, this);
    m_results = new ResultsController(*m_ui.TreeList, *m_feedback, *m_services.folderOpener, m_ui.gbSearch, this);

    BindEvents();
    // Enter in an entry field adds as the add button does.
    m_entryModes = new EntryModeController(
        {m_ui.rbName, m_ui.rbIP, m_ui.edHostname, m_ui.IPEdit1, m_ui.IPEdit2, m_ui.cbIpRange, m_ui.cbResolveIpAddr,
         m_ui.edFilterDomain},
        *m_feedback, [this] { m_listController->AddClick(); }, this);
    SetTabOrder(m_ui);

    // A search ends sorted as the header click of column 0 sorts, without the header's turn
    // of direction.
    m_searchWindow = new QtSearchWindow({m_ui.TreeList, m_ui.StatusBar1, m_ui.clbItems, m_listController, m_ui.gbSearch,
                                         m_ui.bbSearch, m_ui.bbCancel, [this] { m_results->HeaderClick(false, 0); }},
                                        this);
    m_engine = std::make_unique<SearchEngine>(m_items, *m_searchWindow, m_services.resolver, m_services.browser,
                                              m_services.deadlines, m_services.lookAhead, m_services.workers,
                                              m_services.discovered, m_services.hardware);

    PlaceMainWindow(*this);
    m_ui.edHostname->setFocus();

    FormCreate();

    // The controls' own state signals run their click reactions, so none are passed here.
    m_formStorage = std::make_unique<FormStorage>(
        FormStorageControls{
            this, m_ui.edFilterDomain, m_ui.rbName, m_ui.rbIP, m_ui.cbIpRange, m_ui.cbResolveIpAddr, {}, {}, {}, {}},
        m_services.settingsPath);
    m_formStorage->SetErrorBox([this](const QString &message) { m_feedback->GeneralErrorBox(this, message); });
    m_closeGuard =
        std::make_unique<CloseGuard>(*this, *m_engine, *m_formStorage, *m_feedback, m_services.deadlines.closeGraceMs);
}

TfrmKestrane::~TfrmKestrane()
{
    if (m_formStorage)
        Run([this] { m_formStorage->SaveAtDestroy(); }); // only when no save completed
    m_closeGuard.reset();
    m_engine.reset();
    // The views read the search list: they go before it does.
    delete m_listController;
    m_listController = nullptr;
    delete takeCentralWidget();
}

void TfrmKestrane::BindEvents()
{
    auto bind = [this](QAbstractButton *button, void (TfrmKestrane::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { Run([&] { (this->*handler)(); }); });
    };
    bind(m_ui.bbSearch, &TfrmKestrane::bbSearchClick);
    bind(m_ui.bbCancel, &TfrmKestrane::bbCancelClick);
    bind(m_ui.bbAbout, &TfrmKestrane::bbAboutClick);
    bind(m_ui.bbExit, &TfrmKestrane::bbExitClick);
}

// ---- start ----

void TfrmKestrane::FormCreate()
{
    // The hint timing is the application's (SetUpApplication); the sort state starts at
    // Hostname, ascending, with the results tree.
    m_ui.clbItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetHelpCursors(this);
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
    // The window stays while a search runs; it closes when the search returns (bbSearchClick).
    if (m_closeGuard && !m_closeGuard->MayCloseNow()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TfrmKestrane::ClosePending() const
{
    return m_closeGuard->ClosePending();
}

void TfrmKestrane::EndOnRequest()
{
    m_closeGuard->EndOnRequest();
}

// ---- the buttons ----

void TfrmKestrane::bbSearchClick()
{
    const CloseGuard::AfterSearch closeWhenDone(*m_closeGuard);
    SearchRequest request;
    request.fullMode = m_ui.cbResolveIpAddr->isChecked();
    request.domainFilterText = m_ui.edFilterDomain->text();
    m_engine->Search(request);
}

void TfrmKestrane::bbCancelClick()
{
    m_engine->Cancel();
}

void TfrmKestrane::bbAboutClick()
{
    m_feedback->InformationBox(this, MainTexts::AboutText());
}

void TfrmKestrane::bbExitClick()
{
    close();
}

int TfrmKestrane::FSortColumn() const
{
    return m_ui.TreeList->SortColumn();
}

bool TfrmKestrane::FSortAscending() const
{
    return m_ui.TreeList->SortAscending();
}

} // namespace kestrane
