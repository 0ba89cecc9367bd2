#pragma once
// The main window's look: its texts, its font and its pixel layout. BuildMainLayout() gives the
// window its caption, icon and font and makes every control at its design place (a client area
// of 742 x 435 pixels at 96 dpi, the status bar included), anchored so that a resize keeps the
// distances, with its caption, hint, picture and start state, and named as its objectName.
// Nothing here reacts to the user: the window and its controllers wire the controls up.
#include <QString>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace kestrane {

class SearchList;
class SearchListView;
class StatusPanels;
class TIPEdit;
class TreeList;

// The window's texts.
namespace MainTexts {
inline constexpr const char *Caption = "Kestrane v1.3";
QString HostnameHint();
QString FilterDomainHint();
QString ResolveIpAddrHint();
QString AboutText();
} // namespace MainTexts

// The window's controls, named as their objectName.
struct MainControls {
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
};

// Makes the window's controls: the client area, with the search group, as its central widget,
// and the status bar. The list view shows `items`.
MainControls BuildMainLayout(QMainWindow &window, SearchList &items);

// The tab order follows the layout; the label and the lines take no focus.
void SetTabOrder(const MainControls &c);

// Gives the window its design size and its least size, centred on the primary screen.
void PlaceMainWindow(QMainWindow &window);

// Gives every control with a hint the help cursor, every other one its default cursor.
void SetHelpCursors(QWidget *control);

} // namespace kestrane
