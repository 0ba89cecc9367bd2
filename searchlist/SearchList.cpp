/*
 * Keeps the items in a vector together with running checked and selected counts, the current index
 * and a hash of case keys for duplicate lookups. Every change goes through a Note helper that sets
 * a pending flag and calls Flush at once when no batch is open. BeginUpdate and EndUpdate count
 * the nesting depth and flush when the outermost batch closes. Flush clears all pending flags
 * before calling the listener, then reports content, flags, current item and state in that order.
 * The counts and the key index must match m_items, so bulk operations recompute or rebuild them
 * instead of adjusting them.
 */
#include "SearchList.h"

#include "rules/TextRules.h"

#include <algorithm>
#include <utility>
#include <stdexcept>

namespace kestrane {

namespace {

const QString CrLf = QStringLiteral("\r\n");

} // namespace

void SearchList::SetListener(Listener listener)
{
    m_listener = std::move(listener);
}

int SearchList::ItemCount() const
{
    return static_cast<int>(m_items.size());
}

int SearchList::CheckedCount() const
{
    return m_checkedCount;
}

int SearchList::SelectedCount() const
{
    return m_selectedCount;
}

int SearchList::CurrentIndex() const
{
    return m_current;
}

void SearchList::SetCurrentIndex(int index)
{
    // -1 means no current item and is valid even on an empty list.
    if (index < -1 || index >= ItemCount())
        throw std::out_of_range("SearchList::SetCurrentIndex: index out of range");
    if (index == m_current)
        return;
    m_current = index;
    NoteCurrent();
}

SearchItem &SearchList::At(int index)
{
    if (index < 0 || index >= ItemCount())
        throw std::out_of_range("SearchList: item index out of range");
    return m_items[static_cast<size_t>(index)];
}

const SearchItem &SearchList::At(int index) const
{
    if (index < 0 || index >= ItemCount())
        throw std::out_of_range("SearchList: item index out of range");
    return m_items[static_cast<size_t>(index)];
}

const SearchItem &SearchList::Item(int index) const
{
    return At(index);
}

const QString &SearchList::ItemText(int index) const
{
    return At(index).ItemText;
}

int32_t SearchList::KindTag(int index) const
{
    return At(index).KindTag;
}

void SearchList::SetKindTag(int index, int32_t tag)
{
    SearchItem &item = At(index);
    if (item.KindTag == tag)
        return;
    item.KindTag = tag;
    NoteFlags();
}

bool SearchList::Checked(int index) const
{
    return At(index).Checked;
}

void SearchList::SetChecked(int index, bool checked)
{
    SearchItem &item = At(index);
    if (item.Checked == checked)
        return;
    SetCheckedCounted(item, checked);
    NoteFlags();
}

bool SearchList::Selected(int index) const
{
    return At(index).Selected;
}

void SearchList::SetSelected(int index, bool selected)
{
    SearchItem &item = At(index);
    if (item.Selected == selected)
        return;
    SetSelectedCounted(item, selected);
    NoteFlags();
}

// It writes and counts only on a real change, so calling it for an item already in that state
// leaves m_checkedCount correct.
void SearchList::SetCheckedCounted(SearchItem &item, bool checked)
{
    if (item.Checked != checked) {
        item.Checked = checked;
        m_checkedCount += checked ? 1 : -1;
    }
}

void SearchList::SetSelectedCounted(SearchItem &item, bool selected)
{
    if (item.Selected != selected) {
        item.Selected = selected;
        m_selectedCount += selected ? 1 : -1;
    }
}

// QLocale() is the current default locale, and CaseKey depends on it. After a locale change every
// stored key is rebuilt before the next lookup or insert; the mutable members let the const lookup
// do this.
void SearchList::EnsureIndexLocale() const
{
    const QLocale locale;
    if (locale != m_keyLocale) {
        m_keyLocale = locale;
        RebuildIndex();
    }
}

void SearchList::RebuildIndex() const
{
    m_keys.clear();
    m_keys.reserve(static_cast<qsizetype>(m_items.size()));
    for (const SearchItem &item : m_items)
        ++m_keys[CaseKey(item.ItemText)];
}

bool SearchList::SearchItemExists(const QString &text) const
{
    if (m_items.empty())
        return false;
    EnsureIndexLocale();
    return m_keys.contains(CaseKey(text));
}

void SearchList::AddItem(const QString &text, int32_t kindTag, bool checked)
{
    // Checking first means the new key is computed under the same locale as the keys already
    // stored.
    EnsureIndexLocale();
    SearchItem item;
    item.ItemText = text;
    item.KindTag = kindTag;
    item.Checked = checked;
    item.Selected = false;
    m_items.push_back(std::move(item));
    ++m_keys[CaseKey(text)];
    if (checked)
        ++m_checkedCount;
    NoteAppended(ItemCount() - 1);
}

bool SearchList::DeleteSelectedItems()
{
    // Returns false with nothing changed when there is no current item or nothing is selected.
    if (m_current == -1 || m_selectedCount == 0)
        return false;
    UpdateBatch batch(*this);
    const int p = m_current;
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [](const SearchItem &item) { return item.Selected; }),
                  m_items.end());
    m_selectedCount = 0;
    // The checked count and the key index are recomputed from the remaining items rather than
    // adjusted item by item.
    m_checkedCount =
        static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [](const SearchItem &i) { return i.Checked; }));
    RebuildIndex();
    NoteContentReset();

    const int count = ItemCount();
    // The current position stays when still valid, otherwise it is clamped: with current 5 and 3
    // items left it becomes 2, and with none left it becomes -1.
    const int current = p < count ? p : count - 1;
    if (current != m_current) {
        m_current = current;
        NoteCurrent();
    }
    if (m_current != -1)
        SetSelectedCounted(m_items[static_cast<size_t>(m_current)], true);
    UpdateSearchListState();
    return true;
}

void SearchList::ClearItems()
{
    UpdateBatch batch(*this);
    const bool hadItems = !m_items.empty();
    m_items.clear();
    m_keys.clear();
    m_checkedCount = 0;
    m_selectedCount = 0;
    // contentChanged is sent only when there were items, while the state refresh below is always
    // sent.
    if (hadItems)
        NoteContentReset();
    if (m_current != -1) {
        m_current = -1;
        NoteCurrent();
    }
    UpdateSearchListState();
}

void SearchList::CheckSelectedItems()
{
    if (m_selectedCount == 0)
        return;
    UpdateBatch batch(*this);
    bool changed = false;
    for (SearchItem &item : m_items) {
        if (item.Selected && !item.Checked) {
            SetCheckedCounted(item, true);
            changed = true;
        }
    }
    if (changed)
        NoteFlags();
    // This is set even when no flag changed, so the checked counter is sent again. The batch end
    // is what flushes it, since no Note call exists for this flag.
    m_pendingChecked = true;
}

void SearchList::UncheckSelectedItems()
{
    if (m_selectedCount == 0)
        return;
    UpdateBatch batch(*this);
    bool changed = false;
    for (SearchItem &item : m_items) {
        if (item.Selected && item.Checked) {
            SetCheckedCounted(item, false);
            changed = true;
        }
    }
    if (changed)
        NoteFlags();
    m_pendingChecked = true;
}

CopyResult SearchList::CopySelectedItems() const
{
    CopyResult result;
    for (const SearchItem &item : m_items) {
        if (!item.Selected)
            continue;
        // CR LF goes only between texts, never after the last. anySelected tells a selection of
        // one empty text apart from no selection.
        if (result.anySelected)
            result.text += CrLf;
        result.text += item.ItemText;
        result.anySelected = true;
    }
    return result;
}

void SearchList::SelectAllItems()
{
    // On an empty list both counts are 0, so this returns without notifying.
    if (m_selectedCount == ItemCount())
        return;
    for (SearchItem &item : m_items)
        item.Selected = true;
    m_selectedCount = ItemCount();
    NoteFlags();
}

void SearchList::DeselectAllItems()
{
    if (m_selectedCount == 0)
        return;
    for (SearchItem &item : m_items)
        item.Selected = false;
    m_selectedCount = 0;
    NoteFlags();
}

SearchListState SearchList::State() const
{
    SearchListState state;
    state.actionsAvailable = ItemCount() > 0;
    state.itemCounterText = QStringLiteral("search list # : %1").arg(ItemCount());
    state.checkedCounterText = QStringLiteral("checked # : %1").arg(CheckedCount());
    return state;
}

void SearchList::UpdateSearchListState()
{
    // It only marks the state pending; the batch end flushes it, or an outer batch collects it
    // with its other notifications.
    UpdateBatch batch(*this);
    m_pendingState = true;
}

QString SearchList::SelectedCounterText() const
{
    return QStringLiteral("selected # : %1").arg(SelectedCount());
}

void SearchList::BeginUpdate()
{
    ++m_batchDepth;
}

void SearchList::EndUpdate()
{
    // An EndUpdate with no open batch is ignored, so the depth never goes below zero.
    if (m_batchDepth > 0 && --m_batchDepth == 0)
        Flush();
}

void SearchList::NoteAppended(int index)
{
    // Only the first append since the last flush records its index, and a pending reset keeps -1.
    // Appends at 3 and 4 report 3, while a delete followed by an append reports -1.
    if (!m_pendingContent) {
        m_pendingContent = true;
        m_pendingFirstNew = index;
    }
    if (m_batchDepth == 0)
        Flush();
}

void SearchList::NoteContentReset()
{
    m_pendingContent = true;
    m_pendingFirstNew = -1;
    if (m_batchDepth == 0)
        Flush();
}

void SearchList::NoteFlags()
{
    m_pendingFlags = true;
    if (m_batchDepth == 0)
        Flush();
}

void SearchList::NoteCurrent()
{
    m_pendingCurrent = true;
    if (m_batchDepth == 0)
        Flush();
}

void SearchList::Flush()
{
    // Take the pending set first, so a listener that reads or even changes the list sees a
    // consistent model and starts a fresh set.
    const bool content = std::exchange(m_pendingContent, false);
    const int firstNew = std::exchange(m_pendingFirstNew, -1);
    const bool flags = std::exchange(m_pendingFlags, false);
    const bool current = std::exchange(m_pendingCurrent, false);
    const bool state = std::exchange(m_pendingState, false);
    const bool checked = std::exchange(m_pendingChecked, false);

    if (content && m_listener.contentChanged)
        m_listener.contentChanged(firstNew);
    if (flags && m_listener.flagsChanged)
        m_listener.flagsChanged();
    if (current && m_listener.currentChanged)
        m_listener.currentChanged(m_current);
    // State() is computed here, after every change of the batch, not when the change was noted.
    if (state && m_listener.stateChanged)
        m_listener.stateChanged(State());
    else if (checked && m_listener.checkedCounterChanged)
        m_listener.checkedCounterChanged(State().checkedCounterText);
}

} // namespace kestrane
