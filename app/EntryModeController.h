#pragma once
// The entry fields of the search group and their modes. "from name" enables the host name box,
// "from ip" the first address and the range box, and the second address too while the range box
// is checked; a wildcard typed into the host name turns the full search on, and the full search
// enables the domain filter. A disabled text box takes the colour of a button face. Of the two
// mode buttons only the checked one is a tab stop (the arrow keys move between them). Enter in
// the host name box or an address field adds the entry to the search list, as the add button
// does.
//
// The controller connects the fields itself; the program's own check of a mode button runs its
// click reaction as a user's click does. An error that escapes a handler goes to the general
// error box.
#include "searchlist/AddItems.h"

#include <QObject>
#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace kestrane {

class TIPEdit;
class UserFeedback;

struct EntryFields {
    QRadioButton *rbName = nullptr;
    QRadioButton *rbIP = nullptr;
    QLineEdit *edHostname = nullptr;
    TIPEdit *IPEdit1 = nullptr;
    TIPEdit *IPEdit2 = nullptr;
    QCheckBox *cbIpRange = nullptr;
    QCheckBox *cbResolveIpAddr = nullptr;
    QLineEdit *edFilterDomain = nullptr;
};

class EntryModeController : public QObject {
    Q_OBJECT
public:
    // `add`: the search list's add action. `window`: where the error boxes go.
    EntryModeController(EntryFields fields, UserFeedback &feedback, std::function<void()> add, QWidget *window);

    // What the fields hold, for the add action: the addresses are read when it asks for them.
    AddInput ReadAddInput() const;

    // The click and change reactions, named after their control and event.
    void rbNameClick();
    void rbIPClick();
    void cbIpRangeClick();
    void cbResolveIpAddrClick();
    void edHostnameChange();
    // Key handlers: true when the key was swallowed.
    bool edHostnameKeyPress(QChar key);
    bool IPEditKeyPress(TIPEdit *sender, QChar key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Connect();
    static void SetEditColour(QLineEdit *edit, bool enabled);
    template<typename F>
    void Run(F &&handler);

    EntryFields m_f;
    UserFeedback &m_feedback;
    std::function<void()> m_add;
    QWidget *m_window;
};

} // namespace kestrane
