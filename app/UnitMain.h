#pragma once
// The main window: its controls and their start state, the entry modes, the Enter keys, Search,
// Cancel, About and Exit. The search list's controls belong to SearchListController and the
// results tree's to ResultsController, which connect them themselves; the window places them
// and hands them the services.
//
// The controls are the window's own: others find them by their objectName (they carry the
// names below) and use them as a user does.
#include "KestraneServices.h"
#include "searchlist/AddItems.h"
#include "searchlist/SearchList.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kestrane {

class AnchorKeeper;
class FormStorage;
class QtSearchWindow;
class ResultsController;
class SearchEngine;
class SearchListController;
class SearchListView;
class StatusPanels;
class TIPEdit;
class TreeList;
class UserFeedback;

// The window's texts.
namespace MainTexts {
inline constexpr const char *Caption = "Kestrane v1.3";
QString HostnameHint();
QString FilterDomainHint();
QString ResolveIpAddrHint();
QString AboutText();
}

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
    // search returns.
    bool ClosePending() const { return m_closeAfterSearch; }

    // Asked from outside to end (a termination signal, the session ending): closes as Exit
    // does, so the settings are saved; a running search is cancelled, so that the close need
    // not wait for it, and open message boxes are answered as their Esc key would answer
    // them, so that none holds the program.
    void EndOnRequest();

    // The sort state of the results, which the results tree keeps: the column (0 Hostname,
    // 1 IP, 2 Comment) and the direction.
    int FSortColumn() const;
    bool FSortAscending() const;

    // The stored placement and control states (applied at the first showing, saved at close).
    FormStorage &FormStorage1() { return *m_formStorage; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // ---- handlers, named after their control and event ----
    // The window's own controls are connected to these. The search list's and the results
    // tree's controllers connect their controls themselves; the handlers of those controls
    // hand over to them, and the window's own code calls them where it acts as the control
    // would (Enter adds as the add button does; a search ends with the header click of
    // column 0).
    void FormCreate();
    void bbSearchClick();
    void bbCancelClick();
    void bbAboutClick();
    void bbExitClick();
    void rbNameClick();
    void rbIPClick();
    void cbIpRangeClick();
    void cbResolveIpAddrClick();
    void edHostnameChange();
    // Key handlers: true when the key was swallowed.
    bool edHostnameKeyPress(QChar key);
    bool IPEditKeyPress(TIPEdit *sender, QChar key);
    // The search list.
    void rxsbAddClick();
    void rxsbSubClick();
    void rxsbClrAllClick();
    void rxsbCheckAllClick();
    void rxsbUnCheckAllClick();
    void rxsbCopyClick();
    void rxsbPasteClick();
    void clbItemsClickCheck(int row);
    void clbItemsClick();
    void clbItemsDrawItem(QPainter &painter, const QRect &rect, int row, bool selected);
    bool clbItemsKeyDown(QKeyEvent *event);
    // The results tree.
    void TreeListDblClick(QObject *sender);
    void TreeListKeyDown(QObject *sender, int key, Qt::KeyboardModifiers modifiers);
    void TreeListEnter(QObject *sender);
    void TreeListHeaderClick(QObject *sender, int column);
    void pmTreeListPopup(QObject *sender);
    void miCopyAllClick(QObject *sender);
    void miCopyCompNamesClick(QObject *sender);
    void miCopyIPsClick(QObject *sender);
    void miCopyCommentsClick(QObject *sender);

    // Gives every control with a hint the help cursor, every other one its default cursor.
    static void SetHelpCursors(QWidget *control);

    void CreateControls();
    void CreateSearchGroup();
    // Where the inside of the search group ends on the right (the first x a control must
    // leave free), at the group's design size.
    int GroupContentRight() const;
    void BindEvents();
    void SetTabOrder();
    void SetEditColour(QLineEdit *edit, bool enabled);
    AddInput ReadAddInput();
    // While the program is asked to end: answers every open message box with Esc, now and
    // until the window goes.
    void AnswerBoxesWhileEnding();
    // Runs a handler; an error that escapes it goes to the general error box.
    template <typename F>
    void Run(F &&handler);

    // ---- controls, named as their objectName ----
    kestrane::TreeList *TreeList = nullptr;
    QGroupBox *gbSearch = nullptr;
    QPushButton *bbSearch = nullptr;
    QPushButton *bbCancel = nullptr;
    QPushButton *bbAbout = nullptr;
    QPushButton *bbExit = nullptr;
    StatusPanels *StatusBar1 = nullptr;
    QRadioButton *rbName = nullptr;
    QRadioButton *rbIP = nullptr;
    QLineEdit *edHostname = nullptr;
    TIPEdit *IPEdit1 = nullptr;
    TIPEdit *IPEdit2 = nullptr;
    QLineEdit *edFilterDomain = nullptr;
    QCheckBox *cbResolveIpAddr = nullptr;
    SearchListView *clbItems = nullptr;
    QCheckBox *cbIpRange = nullptr;
    QLabel *Label1 = nullptr;
    QFrame *Bevel1 = nullptr;
    QFrame *Bevel2 = nullptr;
    QToolButton *rxsbAdd = nullptr;
    QToolButton *rxsbSub = nullptr;
    QToolButton *rxsbClrAll = nullptr;
    QToolButton *rxsbCheckAll = nullptr;
    QToolButton *rxsbUnCheckAll = nullptr;
    QToolButton *rxsbCopy = nullptr;
    QToolButton *rxsbPaste = nullptr;

    KestraneServices m_services;
    std::shared_ptr<UserFeedback> m_feedback;   // the services' feedback
    SearchList m_items;
    AnchorKeeper *m_windowAnchors = nullptr;
    AnchorKeeper *m_groupAnchors = nullptr;
    SearchListController *m_listController = nullptr;
    ResultsController *m_results = nullptr;
    QtSearchWindow *m_searchWindow = nullptr;
    std::unique_ptr<SearchEngine> m_engine;
    std::unique_ptr<FormStorage> m_formStorage;
    bool m_closeAfterSearch = false;
    bool m_answeringBoxes = false;   // asked to end: open boxes are answered
    bool m_shown = false;
};

} // namespace kestrane
