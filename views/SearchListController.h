#pragma once
// The behaviour of the search list view: the seven buttons, the keys of the list, the status
// panels 0, 1 and 2, and the one place where the list's notifications reach the widgets. The
// controller connects the buttons and the list itself; an error that escapes one of its
// handlers goes to the general error box.
#include "UserFeedback.h"
#include "SearchListView.h"
#include "searchlist/AddItems.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class QAbstractButton;
class QKeyEvent;
class QMimeData;

namespace kestrane {

struct SearchListWidgets {
    SearchListView *list = nullptr;        // clbItems
    QAbstractButton *add = nullptr;        // rxsbAdd
    QAbstractButton *sub = nullptr;        // rxsbSub
    QAbstractButton *clearAll = nullptr;   // rxsbClrAll
    QAbstractButton *checkAll = nullptr;   // rxsbCheckAll
    QAbstractButton *uncheckAll = nullptr; // rxsbUnCheckAll
    QAbstractButton *copy = nullptr;       // rxsbCopy
    QAbstractButton *paste = nullptr;      // rxsbPaste
    QWidget *search = nullptr;             // bbSearch
    std::function<void(int panel, const QString &text)> setStatusPanel;
    // What the add button adds: the entry fields as they are when it is clicked.
    std::function<AddInput()> readInput;
};

// The texts of the search list view.
namespace SearchListTexts {
QString ListHint();
QString ButtonHint(int button); // 0 add ... 6 paste, in the order of SearchListWidgets
inline constexpr const char *ConfirmCaption = "confirm delete ...";
inline constexpr const char *ConfirmText = "are you sure you want to delete all list?";
} // namespace SearchListTexts

// The plain text a clipboard's content holds; none when it holds no plain text (an image, or
// a list of URLs alone).
std::optional<QString> PlainText(const QMimeData *mime);

class SearchListController : public QObject {
    Q_OBJECT
public:
    SearchListController(SearchList &list, SearchListWidgets widgets, UserFeedback &feedback,
                         QObject *parent = nullptr);
    ~SearchListController() override;

    // The button actions.
    void AddClick();
    void SubClick();
    void ClearAllClick();
    void CheckAllClick();
    void UncheckAllClick();
    void CopyClick();
    void PasteClick();
    // Pastes from the given content instead of the clipboard's.
    void PasteFrom(const QMimeData *mime);

    // The list's events: a key went down (true: consumed), a check box was toggled, the
    // selection changed.
    bool KeyDown(QKeyEvent *event);
    void ClickCheck();
    void Click();

    // Brings the widgets up to date with every change the list reported so far.
    void Flush();

private:
    void ScheduleFlush();
    void RefreshSelectedPanel();

    SearchList &m_list;
    SearchListWidgets m_w;
    QPointer<SearchListView> m_keyedList; // the list whose keys this controller handles
    UserFeedback &m_feedback;
    QTimer m_flushTimer;

    // What the list reported since the last flush.
    bool m_contentPending = false;
    int m_firstNew = -1;
    bool m_flagsPending = false;
    std::optional<bool> m_actionsAvailable;
    std::optional<QString> m_itemCounter;
    std::optional<QString> m_checkedCounter;
};

} // namespace kestrane
