#pragma once
// The main window: its controls, their start state and the bindings of their events to the
// handlers. The handlers only switch control states or call into the search list, the
// search run and the views.
#include "KestraneServices.h"
#include "search/SearchEngine.h"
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
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidgetItem;

namespace kestrane {

class AnchorKeeper;
class FormStorage;
class ResultsController;
class SearchListController;
class SearchListView;
class StatusPanels;
class TIPEdit;
class TreeList;
class UserFeedback;
class WindowSearch;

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

    SearchList &Items() { return m_items; }
    SearchEngine &Engine() { return *m_engine; }
    UserFeedback &Feedback() { return *m_feedback; }
    SearchListController &ListController() { return *m_listController; }
    // True once Exit or the close box was used during a search: the window closes when the
    // search returns.
    bool ClosePending() const { return m_closeAfterSearch; }

    // Asked from outside to end (a termination signal, the session ending): closes as Exit
    // does, so the settings are saved; a running search is cancelled, so that the close need
    // not wait for it, and open message boxes are answered as their Esc key would answer
    // them, so that none holds the program.
    void EndOnRequest();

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
    QMenu *pmTreeList = nullptr;
    QAction *miCopyAll = nullptr;
    QAction *miCopyCompNames = nullptr;
    QAction *miCopyIPs = nullptr;
    QAction *miCopyComments = nullptr;

    // The stored placement and control states (applied at the first showing, saved at close).
    std::unique_ptr<FormStorage> FormStorage1;

    // ---- sort state of the results: the results tree's own ----
    int FSortColumn() const;
    bool FSortAscending() const;

    // ---- handlers ----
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
    // Results tree.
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

    // Shows the general error box for `message`.
    void ShowGeneralError(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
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

    SearchList m_items;
    KestraneServices m_services;
    std::shared_ptr<UserFeedback> m_feedback;   // the services' feedback
    AnchorKeeper *m_windowAnchors = nullptr;
    AnchorKeeper *m_groupAnchors = nullptr;
    SearchListController *m_listController = nullptr;
    ResultsController *m_results = nullptr;
    WindowSearch *m_searchWindow = nullptr;
    std::unique_ptr<SearchEngine> m_engine;
    bool m_closeAfterSearch = false;
    bool m_answeringBoxes = false;   // asked to end: open boxes are answered
    bool m_shown = false;
};

} // namespace kestrane
