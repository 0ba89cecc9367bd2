/*
 * Wires the search group's entry fields to their reactions. The constructor connects toggles, text
 * changes and key presses, and runs each reaction through RunHandler so that an escaping error
 * reaches the feedback's error box. The mode reactions enable or disable the host name box, the
 * address fields and the range box. Enter in the host name box (caught by this object's event
 * filter) or in an address field calls the add action. ReadAddInput gathers the field values for
 * that action.
 */
#include "EntryModeController.h"

#include "ipaddredit/UEditIPAddr.h"
#include "views/RunHandler.h"
#include "views/UserFeedback.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

namespace kestrane {

EntryModeController::EntryModeController(EntryFields fields, UserFeedback &feedback, std::function<void()> add,
                                         QWidget *window)
    : QObject(window), m_f(fields), m_feedback(feedback), m_add(std::move(add)), m_window(window)
{
    Connect();
}

template<typename F>
void EntryModeController::Run(F &&handler)
{
    RunHandler(m_feedback, m_window, std::forward<F>(handler));
}

void EntryModeController::Connect()
{
    // A radio button's click comes with its becoming checked, also when the program checks it.
    connect(m_f.rbName, &QRadioButton::toggled, this, [this](bool on) {
        // toggled fires for the button turning on and for its partner turning off; reacting only
        // to on runs one mode reaction per switch.
        if (on)
            Run([this] { rbNameClick(); });
    });
    connect(m_f.rbIP, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Run([this] { rbIPClick(); });
    });
    // Only the checked mode button is a tab stop, from the start on and whatever checks them: a
    // click, the keys, the stored settings.
    auto radioTabStops = [this] {
        for (QRadioButton *button : {m_f.rbName, m_f.rbIP})
            button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    // Run once now for the state the buttons already hold, which no toggled signal will report.
    radioTabStops();
    connect(m_f.rbName, &QRadioButton::toggled, this, radioTabStops);
    connect(m_f.rbIP, &QRadioButton::toggled, this, radioTabStops);
    // The checkboxes react to every toggle, on or off, since each reaction reads the box's current
    // state.
    connect(m_f.cbIpRange, &QCheckBox::toggled, this, [this] { Run([this] { cbIpRangeClick(); }); });
    connect(m_f.cbResolveIpAddr, &QCheckBox::toggled, this, [this] { Run([this] { cbResolveIpAddrClick(); }); });
    connect(m_f.edHostname, &QLineEdit::textChanged, this, [this] { Run([this] { edHostnameChange(); }); });
    m_f.edHostname->installEventFilter(this);
    for (TIPEdit *field : {m_f.IPEdit1, m_f.IPEdit2}) {
        connect(field, &TIPEdit::OnKeyPress, this,
                [this](TIPEdit *sender, QChar key) { Run([&] { IPEditKeyPress(sender, key); }); });
        connect(field, &TIPEdit::OctetRangeError, this,
                [this](const QString &message) { m_feedback.ErrorBox(message); });
    }
}

bool EntryModeController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == m_f.edHostname) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            bool swallowed = false;
            // Return and Enter both arrive as '\r', the only key the handler acts on. When it
            // adds, the event is consumed, so the line edit never sees that Enter.
            Run([&] { swallowed = edHostnameKeyPress(QLatin1Char('\r')); });
            if (swallowed)
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void EntryModeController::SetEditColour(QLineEdit *edit, bool enabled)
{
    QPalette palette = edit->palette();
    // The colour comes from the application palette, Base when enabled and Button when not, and is
    // set for all three colour groups. The box therefore looks the same whether or not the window
    // is active.
    const QColor colour = QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    edit->setPalette(palette);
}

AddInput EntryModeController::ReadAddInput() const
{
    AddInput input;
    input.nameMode = m_f.rbName->isChecked();
    input.hostText = m_f.edHostname->text();
    input.rangeFlag = m_f.cbIpRange->isChecked();
    // The edits are captured as pointers and read only when the add action calls these, so it sees
    // the text as it is then.
    input.firstAddress = [first = m_f.IPEdit1] { return first->Text(); };
    input.secondAddress = [second = m_f.IPEdit2] { return second->Text(); };
    return input;
}

void EntryModeController::rbNameClick()
{
    m_f.edHostname->setEnabled(true);
    SetEditColour(m_f.edHostname, true);
    m_f.cbIpRange->setEnabled(false);
    m_f.IPEdit1->SetEnabled(false);
    // When the range box is unchecked, the second field is left as it is.
    if (m_f.cbIpRange->isChecked())
        m_f.IPEdit2->SetEnabled(false);
    // Focus moves to the field that the mode makes usable.
    m_f.edHostname->setFocus();
}

void EntryModeController::rbIPClick()
{
    m_f.edHostname->setEnabled(false);
    SetEditColour(m_f.edHostname, false);
    m_f.cbIpRange->setEnabled(true);
    m_f.IPEdit1->SetEnabled(true);
    if (m_f.cbIpRange->isChecked())
        m_f.IPEdit2->SetEnabled(true);
    m_f.IPEdit1->SetFocus();
}

void EntryModeController::cbIpRangeClick()
{
    // Reachable by the user only in IP mode; in name mode the second field stays disabled.
    m_f.IPEdit2->SetEnabled(m_f.cbIpRange->isChecked() && m_f.rbIP->isChecked());
}

void EntryModeController::cbResolveIpAddrClick()
{
    const bool on = m_f.cbResolveIpAddr->isChecked();
    m_f.edFilterDomain->setEnabled(on);
    SetEditColour(m_f.edFilterDomain, on);
}

void EntryModeController::edHostnameChange()
{
    if (m_f.edHostname->text().contains(QLatin1Char('*')))
        m_f.cbResolveIpAddr->setChecked(true); // runs cbResolveIpAddrClick when it was off
}

bool EntryModeController::edHostnameKeyPress(QChar key)
{
    if (key != QLatin1Char('\r'))
        return false;
    // The text is selected after adding, so typing the next host name replaces it.
    m_add();
    m_f.edHostname->selectAll();
    return true;
}

bool EntryModeController::IPEditKeyPress(TIPEdit *, QChar key)
{
    if (key != QLatin1Char('\r'))
        return false;
    m_add();
    // Focus returns to the first address field whichever field sent Enter, ready for the next
    // entry.
    m_f.IPEdit1->SetFocus();
    return true;
}

} // namespace kestrane
