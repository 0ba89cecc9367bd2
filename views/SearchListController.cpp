/*
 * Connects a SearchList to its widgets. The list's listener callbacks only record what changed and
 * start a zero-interval single-shot timer; Flush later hands the collected changes to the view's
 * model, the buttons' enabled states and status panels 0 and 1 in one go. Every button click,
 * check toggle, user selection change and key press is run through RunHandler, so an escaping
 * error ends in the general error box. Handlers that change the list flush on the way out through
 * a scope guard, even when an error passes, and panel 2 is refreshed after that flush.
 */
#include "SearchListController.h"

#include "RunHandler.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

namespace kestrane {

namespace SearchListTexts {

QString ListHint()
{
    return QStringLiteral("-> you can use \"shift+click\" or \"ctrl+click\" to select/deselect lines\r\n"
                          "    press \"ctrl+a\" to select all lines\r\n"
                          "    press \"esc\" to deselect all lines\r\n"
                          "-> if you paste an erroneous ip, it does counted as a hostname!\r\n"
                          "    legend: (hostname: teal, ip: purple, not found: red)");
}

QString ButtonHint(int button)
{
    static const char *const hints[] = {
        "add search item",
        "sub search item",
        "clear all search items",
        "check all selected search items",
        "uncheck all selected search items",
        "copy selected search items to clipboard",
        "paste search items from clipboard",
    };
    // Any index outside 0 to 6 yields an empty string.
    return button >= 0 && button < 7 ? QString::fromLatin1(hints[button]) : QString();
}

} // namespace SearchListTexts

std::optional<QString> PlainText(const QMimeData *mime)
{
    if (!mime)
        return std::nullopt;
    // The toolkit also offers a list of URLs alone as text; only real plain text counts.
    for (const QString &format : mime->formats()) {
        // The prefix test also accepts a type with parameters such as a charset.
        if (format == QLatin1String("text/plain") || format.startsWith(QLatin1String("text/plain;")))
            return mime->text();
    }
    return std::nullopt;
}

namespace {

// Runs its action when the scope ends, also when an error passes through.
template<typename F>
class Finally {
public:
    explicit Finally(F f) : m_f(std::move(f)) {}
    // The action runs from the destructor, so it runs both on normal exit and during unwinding.
    ~Finally() { m_f(); }
    Finally(const Finally &) = delete;
    Finally &operator=(const Finally &) = delete;

private:
    F m_f;
};

} // namespace

SearchListController::SearchListController(SearchList &list, SearchListWidgets widgets, UserFeedback &feedback,
                                           QObject *parent)
    : QObject(parent), m_list(list), m_w(std::move(widgets)), m_feedback(feedback)
{
    m_flushTimer.setSingleShot(true);
    // A zero interval fires once control returns to the event loop, so many notifications raised
    // by one operation collapse into a single Flush.
    m_flushTimer.setInterval(0);
    connect(&m_flushTimer, &QTimer::timeout, this, &SearchListController::Flush);

    SearchList::Listener listener;
    // Merges reports since the last flush: the first sets m_firstNew; a negative value from either
    // side keeps it negative; otherwise the smallest index wins, e.g. reports of 5 then 2 leave 2.
    listener.contentChanged = [this](int firstNew) {
        if (!m_contentPending) {
            m_firstNew = firstNew;
        } else if (m_firstNew < 0 || firstNew < 0) {
            m_firstNew = -1;
        } else {
            m_firstNew = qMin(m_firstNew, firstNew);
        }
        m_contentPending = true;
        ScheduleFlush();
    };
    // Values are held in optionals, so Flush applies only what was reported and leaves other
    // panels alone.
    listener.stateChanged = [this](const SearchListState &state) {
        m_actionsAvailable = state.actionsAvailable;
        m_itemCounter = state.itemCounterText;
        m_checkedCounter = state.checkedCounterText;
        ScheduleFlush();
    };
    listener.checkedCounterChanged = [this](const QString &text) {
        m_checkedCounter = text;
        ScheduleFlush();
    };
    listener.flagsChanged = [this] {
        if (m_w.list->WritingToList())
            return; // the widget already shows it
        m_flagsPending = true;
        ScheduleFlush();
    };
    listener.currentChanged = [this](int) {
        if (m_w.list->WritingToList())
            return;
        m_flagsPending = true; // the widget's current row follows with the selection
        ScheduleFlush();
    };
    m_list.SetListener(std::move(listener));

    // Every handler reports its errors over the list's top-level window.
    auto run = [this](auto handler) { RunHandler(m_feedback, m_w.list->window(), handler); };
    const std::pair<QAbstractButton *, void (SearchListController::*)()> buttons[] = {
        {m_w.add, &SearchListController::AddClick},
        {m_w.sub, &SearchListController::SubClick},
        {m_w.clearAll, &SearchListController::ClearAllClick},
        {m_w.checkAll, &SearchListController::CheckAllClick},
        {m_w.uncheckAll, &SearchListController::UncheckAllClick},
        {m_w.copy, &SearchListController::CopyClick},
        {m_w.paste, &SearchListController::PasteClick},
    };
    for (const auto &[button, action] : buttons) {
        if (button) {
            // The init-capture copies the member pointer into the lambda; unset buttons are
            // skipped, so a widget set may leave any of them out.
            connect(button, &QAbstractButton::clicked, this,
                    [run, this, action = action] { run([&] { (this->*action)(); }); });
        }
    }
    connect(m_w.list, &SearchListView::CheckToggled, this, [run, this] { run([this] { ClickCheck(); }); });
    connect(m_w.list, &SearchListView::SelectionChangedByUser, this, [run, this] { run([this] { Click(); }); });
    // Held in a QPointer so the destructor does not reach a list already destroyed.
    m_keyedList = m_w.list;
    m_w.list->keyDownHandler = [run, this](QKeyEvent *event) {
        bool consumed = false;
        // If KeyDown throws, `consumed` stays false and the key counts as not handled.
        run([&] { consumed = KeyDown(event); });
        return consumed;
    };
}

SearchListController::~SearchListController()
{
    // Both callbacks are cleared so neither the list nor the view calls into a destroyed
    // controller.
    if (m_keyedList)
        m_keyedList->keyDownHandler = nullptr;
    m_list.SetListener({});
}

void SearchListController::ScheduleFlush()
{
    // An active timer is left running rather than restarted, so a stream of notifications does not
    // keep pushing the flush later.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void SearchListController::Flush()
{
    // Stopping first lets a direct call from a handler cancel the timer's pending run.
    m_flushTimer.stop();
    if (m_contentPending) {
        m_contentPending = false;
        // A content change clears a pending flag change too, so only ContentChanged is sent,
        // followed by the selection.
        m_flagsPending = false;
        m_w.list->ListModel()->ContentChanged(m_firstNew);
        m_w.list->ApplyListSelection();
    } else if (m_flagsPending) {
        m_flagsPending = false;
        m_w.list->ListModel()->FlagsChanged();
        // The selection is applied only when the view reports it is not already in step.
        if (!m_w.list->SelectionInStep())
            m_w.list->ApplyListSelection();
    }
    if (m_actionsAvailable) {
        const bool on = *m_actionsAvailable;
        m_actionsAvailable.reset();
        // Add and paste are not in this set, so they keep their state whatever the list reports.
        for (QWidget *w : {static_cast<QWidget *>(m_w.sub), static_cast<QWidget *>(m_w.clearAll), m_w.search,
                           static_cast<QWidget *>(m_w.checkAll), static_cast<QWidget *>(m_w.uncheckAll),
                           static_cast<QWidget *>(m_w.copy)}) {
            if (w)
                w->setEnabled(on);
        }
    }
    if (m_itemCounter) {
        m_w.setStatusPanel(0, *m_itemCounter);
        m_itemCounter.reset();
    }
    if (m_checkedCounter) {
        m_w.setStatusPanel(1, *m_checkedCounter);
        m_checkedCounter.reset();
    }
}

void SearchListController::RefreshSelectedPanel()
{
    m_w.setStatusPanel(2, m_list.SelectedCounterText());
}

void SearchListController::AddClick()
{
    // The inputs are read as they are now, with nothing else run first: a key typed after
    // Enter or a click still waiting in the queue comes after this add, not inside it.
    Finally flush([this] { Flush(); });
    // Without a readInput callback an empty default AddInput is added.
    AddInput input = m_w.readInput ? m_w.readInput() : AddInput{};
    AddFromInput(m_list, input, m_feedback);
}

void SearchListController::SubClick()
{
    {
        Finally flush([this] { Flush(); });
        // The items' details go with them (the list does not say which it removed).
        std::vector<int> selected;
        // Indices are collected before the delete, while Selected still reports them.
        for (int i = 0; i < m_list.ItemCount(); ++i)
            if (m_list.Selected(i))
                selected.push_back(i);
        // When nothing was deleted the model is left alone and only a beep sounds.
        if (m_list.DeleteSelectedItems())
            m_w.list->ListModel()->ItemsRemoved(std::move(selected));
        else
            m_feedback.WarningBeep();
    }
    // Runs after the inner block closed, so panel 2 is set after the flush.
    RefreshSelectedPanel();
}

void SearchListController::ClearAllClick()
{
    // A refused confirmation returns before anything changes, including panel 2.
    if (!m_feedback.ConfirmBox(m_w.list->window(), QString::fromLatin1(SearchListTexts::ConfirmCaption),
                               QString::fromLatin1(SearchListTexts::ConfirmText)))
        return;
    {
        Finally flush([this] { Flush(); });
        m_list.ClearItems();
        m_w.list->ListModel()->ClearItemDetails();
    }
    RefreshSelectedPanel();
}

void SearchListController::CheckAllClick()
{
    Finally flush([this] { Flush(); });
    m_list.CheckSelectedItems();
}

void SearchListController::UncheckAllClick()
{
    Finally flush([this] { Flush(); });
    m_list.UncheckSelectedItems();
}

void SearchListController::CopyClick()
{
    const CopyResult result = m_list.CopySelectedItems();
    if (!result.anySelected)
        m_feedback.WarningBeep();
    // The clipboard is overwritten even when nothing was selected.
    QGuiApplication::clipboard()->setText(result.text);
}

void SearchListController::PasteClick()
{
    PasteFrom(QGuiApplication::clipboard()->mimeData());
}

void SearchListController::PasteFrom(const QMimeData *mime)
{
    Finally flush([this] { Flush(); });
    // A null or non-text clipboard reaches PasteItems as an empty optional.
    PasteItems(m_list, PlainText(mime), m_feedback);
}

bool SearchListController::KeyDown(QKeyEvent *event)
{
    bool consumed = false;
    // The modifiers are Shift, Ctrl and Alt; the Meta (Super) key is none of them.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    {
        Finally flush([this] { Flush(); });
        if (event->matches(QKeySequence::Copy)) {
            // Ctrl+C copies as the copy button does (the list's own copy would take the
            // current row alone); with the button disabled (an empty list) it does nothing.
            if (m_w.copy && m_w.copy->isEnabled())
                CopyClick();
            consumed = true;
        }
        switch (event->key()) {
        case Qt::Key_Escape:
            m_list.DeselectAllItems();
            consumed = true;
            break;
        case Qt::Key_Delete:
            // Delete acts only while the sub button exists and is enabled, and is reported as not
            // consumed.
            if (m_w.sub && m_w.sub->isEnabled())
                SubClick();
            break;
        case Qt::Key_A:
            // Exact equality: Ctrl+Shift+A or Ctrl+Alt+A select nothing.
            if (mods == Qt::ControlModifier) {
                m_list.SelectAllItems();
                consumed = true;
            }
            break;
        default:
            break;
        }
    }
    // Refreshed for every key, handled or not, after the scope's flush.
    RefreshSelectedPanel();
    return consumed;
}

void SearchListController::ClickCheck()
{
    // Set directly instead of through Flush, from the list's current checked count.
    m_w.setStatusPanel(1, QStringLiteral("checked # : %1").arg(m_list.CheckedCount()));
}

void SearchListController::Click()
{
    RefreshSelectedPanel();
}

} // namespace kestrane
