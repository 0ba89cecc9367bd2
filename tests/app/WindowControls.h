/*
 * Gathers the main window's named controls into one struct, so a test reaches each one through a
 * field instead of a lookup of its own. Named does one findChild by type and objectName. The
 * WindowControls constructor calls it once per field, in the order the fields are declared, so
 * absent controls are reported in that order. The test goes on with those fields null.
 */
#pragma once
// The main window's controls, found by their objectName as a user finds them by sight; a
// control that is missing fails the test.
#include "app/StatusPanels.h"
#include "ipaddredit/UEditIPAddr.h"
#include "views/SearchListView.h"
#include "views/TreeList.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kestrane::testing {

// Returns a descendant of window, searched recursively, whose objectName is name and which is a T.
// A control with the right name but another type counts as not found. ADD_FAILURE is non-fatal, so
// the test keeps running and the caller gets nullptr, which it must check before use.
template<class T>
T *Named(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        ADD_FAILURE() << "the window has no " << name;
    return found;
}

// The pointers belong to the window's object tree and are not owned here, so a WindowControls must
// not be used after the window is destroyed. Inside the struct the member TreeList hides the type
// of the same name, which is why both its initializer and its declaration spell
// kestrane::TreeList.
struct WindowControls {
    explicit WindowControls(const QObject &w)
        : TreeList(Named<kestrane::TreeList>(w, "TreeList")), gbSearch(Named<QGroupBox>(w, "gbSearch")),
          bbSearch(Named<QPushButton>(w, "bbSearch")), bbCancel(Named<QPushButton>(w, "bbCancel")),
          bbAbout(Named<QPushButton>(w, "bbAbout")), bbExit(Named<QPushButton>(w, "bbExit")),
          StatusBar1(Named<StatusPanels>(w, "StatusBar1")), rbName(Named<QRadioButton>(w, "rbName")),
          rbIP(Named<QRadioButton>(w, "rbIP")), edHostname(Named<QLineEdit>(w, "edHostname")),
          IPEdit1(Named<TIPEdit>(w, "IPEdit1")), IPEdit2(Named<TIPEdit>(w, "IPEdit2")),
          edFilterDomain(Named<QLineEdit>(w, "edFilterDomain")),
          cbResolveIpAddr(Named<QCheckBox>(w, "cbResolveIpAddr")), clbItems(Named<SearchListView>(w, "clbItems")),
          cbIpRange(Named<QCheckBox>(w, "cbIpRange")), Label1(Named<QLabel>(w, "Label1")),
          Bevel1(Named<QFrame>(w, "Bevel1")), Bevel2(Named<QFrame>(w, "Bevel2")),
          rxsbAdd(Named<QToolButton>(w, "rxsbAdd")), rxsbSub(Named<QToolButton>(w, "rxsbSub")),
          rxsbClrAll(Named<QToolButton>(w, "rxsbClrAll")), rxsbCheckAll(Named<QToolButton>(w, "rxsbCheckAll")),
          rxsbUnCheckAll(Named<QToolButton>(w, "rxsbUnCheckAll")), rxsbCopy(Named<QToolButton>(w, "rxsbCopy")),
          rxsbPaste(Named<QToolButton>(w, "rxsbPaste")), pmTreeList(Named<QMenu>(w, "pmTreeList")),
          miCopyAll(Named<QAction>(w, "miCopyAll")), miCopyCompNames(Named<QAction>(w, "miCopyCompNames")),
          miCopyIPs(Named<QAction>(w, "miCopyIPs")), miCopyComments(Named<QAction>(w, "miCopyComments")),
          miCopyDetails(Named<QAction>(w, "miCopyDetails"))
    {
    }

    kestrane::TreeList *TreeList;
    QGroupBox *gbSearch;
    QPushButton *bbSearch;
    QPushButton *bbCancel;
    QPushButton *bbAbout;
    QPushButton *bbExit;
    StatusPanels *StatusBar1;
    QRadioButton *rbName;
    QRadioButton *rbIP;
    QLineEdit *edHostname;
    TIPEdit *IPEdit1;
    TIPEdit *IPEdit2;
    QLineEdit *edFilterDomain;
    QCheckBox *cbResolveIpAddr;
    SearchListView *clbItems;
    QCheckBox *cbIpRange;
    QLabel *Label1;
    QFrame *Bevel1;
    QFrame *Bevel2;
    QToolButton *rxsbAdd;
    QToolButton *rxsbSub;
    QToolButton *rxsbClrAll;
    QToolButton *rxsbCheckAll;
    QToolButton *rxsbUnCheckAll;
    QToolButton *rxsbCopy;
    QToolButton *rxsbPaste;
    QMenu *pmTreeList;
    QAction *miCopyAll;
    QAction *miCopyCompNames;
    QAction *miCopyIPs;
    QAction *miCopyComments;
    QAction *miCopyDetails;
};

} // namespace kestrane::testing
