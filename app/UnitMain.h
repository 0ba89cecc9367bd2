#pragma once
// The main window: the switchboard that makes the controls, hands them and the services to the
// controllers, and answers Search, Cancel, About and Exit itself. Each named handler of the
// window's controls is answered by one class:
//
//   handler                                          answered by
//   bbSearchClick, bbCancelClick, bbAboutClick,      TfrmKestrane (below)
//     bbExitClick, FormCreate
//   rbNameClick, rbIPClick, cbIpRangeClick,          EntryModeController (EntryModeController.h)
//     cbResolveIpAddrClick, edHostnameChange,
//     edHostnameKeyPress, IPEditKeyPress
//   rxsbAddClick ... rxsbPasteClick, clbItemsClick,  SearchListController (views/SearchListController.h):
//     clbItemsClickCheck, clbItemsKeyDown,           AddClick, SubClick, ..., KeyDown;
//     clbItemsDrawItem                               SearchListView::DrawRow
//   TreeListDblClick, TreeListKeyDown,               ResultsController (views/ResultsController.h):
//     TreeListEnter, TreeListHeaderClick,            OpenSelectedFolders, KeyDown, Entered,
//     pmTreeListPopup, miCopyAllClick,               HeaderClick, UpdatePopupItems,
//     miCopyCompNamesClick, miCopyIPsClick,          CopySelected(part), CopyDetails;
//     miCopyCommentsClick, miCopyDetails,            CompareRows (views/ResultsRows.h)
//     TreeListCompare
//   the accounts of a run's rows and items,          QtSearchWindow (QtSearchWindow.h), as the
//     their hints, miCopyDetails                     rows' and items' details (views/Details.h)
//   the close (put off while a search runs),         CloseGuard (CloseGuard.h)
//     EndOnRequest
//   the stored settings (first showing, close)       FormStorage1 (FormStorage.h)
//
// The texts, the font and the pixel layout are in MainLayout.h; the services are checked where
// they are built (KestraneServices.h). The controls carry the names of MainControls as their
// objectName: others find them by it and use them as a user does.
#include "KestraneServices.h"
#include "MainLayout.h"
#include "searchlist/SearchList.h"

#include <QMainWindow>
#include <memory>

namespace kestrane {

class CloseGuard;
class EntryModeController;
class FormStorage;
class QtSearchWindow;
class ResultsController;
class SearchEngine;
class SearchListController;
class UserFeedback;

class TfrmKestrane : public QMainWindow {
    Q_OBJECT
public:
    // Every service must be given (std::invalid_argument otherwise).
    explicit TfrmKestrane(KestraneServices services, QWidget *parent = nullptr);
    ~TfrmKestrane() override;

    // The search list and the search run, to look at.
    const SearchList &Items() const { return m_items; }
    const SearchEngine &Engine() const { return *m_engine; }
    // True once Exit or the close box was used during a search: the window closes when the
    // search returns, which the close makes it do after a short grace.
    bool ClosePending() const;

    // Asked from outside to end (a termination signal, the session ending): closes as Exit
    // does, so the settings are saved; a running search is ended at once, so that the close
    // need not wait for it, and open message boxes are answered as their Esc key would answer
    // them, so that none holds the program.
    void EndOnRequest();

    // The sort state of the results, which the results tree keeps: the column (0 Hostname,
    // 1 IP, 2 Comment) and the direction.
    int FSortColumn() const;
    bool FSortAscending() const;

    // The stored placement and control states (applied at the first showing, saved at close).
    FormStorage &FormStorage1() { return *m_formStorage; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void bbSearchClick();
    void bbCancelClick();
    void bbAboutClick();
    void bbExitClick();

    void BindEvents();
    // Runs a handler; an error that escapes it goes to the general error box.
    template<typename F>
    void Run(F &&handler);

    MainControls m_ui;
    KestraneServices m_services;
    std::shared_ptr<UserFeedback> m_feedback; // the services' feedback
    SearchList m_items;
    SearchListController *m_listController = nullptr;
    ResultsController *m_results = nullptr;
    EntryModeController *m_entryModes = nullptr;
    QtSearchWindow *m_searchWindow = nullptr;
    std::unique_ptr<SearchEngine> m_engine;
    std::unique_ptr<FormStorage> m_formStorage;
    std::unique_ptr<CloseGuard> m_closeGuard;
    bool m_shown = false;
};

} // namespace kestrane
