#pragma once
// The search list: the things the user wants to find, in insertion order. No widgets here;
// the list view keeps its widget in step with this model.
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace kestrane {

enum : int32_t {
    KindHostName = 0,
    KindIPAddress = 1,
    NotFoundMark = 0xFF00,
};

struct SearchItem {
    QString ItemText;
    int32_t KindTag = KindHostName;
    bool Checked = true;
    bool Selected = false;

    int32_t Kind() const { return KindTag & 0xFF; }
    bool NotFound() const { return (KindTag & NotFoundMark) != 0; }
};

// What UpdateSearchListState reports.
struct SearchListState {
    bool actionsAvailable = false; // delete, clear, search, check, uncheck, copy
    QString itemCounterText;       // "search list # : N"
    QString checkedCounterText;    // "checked # : N"
};

struct CopyResult {
    QString text;
    bool anySelected = false;
};

class SearchList {
public:
    // Listeners. The view binds them; tests may too.
    //
    // Contract:
    // - Every notification reports a change that already happened; the model is consistent
    //   when a callback runs. A setter that does not change anything notifies nothing.
    // - Outside an update batch each change notifies at once. Inside a batch (BeginUpdate /
    //   EndUpdate, or UpdateBatch) notifications are collected and sent once when the
    //   outermost batch ends, in this order: contentChanged, flagsChanged, currentChanged,
    //   stateChanged, checkedCounterChanged (the last only when stateChanged is not sent, as the
    //   full refresh carries the checked counter too). The adding operations run in one batch,
    //   so a paste of 100,000 lines sends one contentChanged.
    // - contentChanged(firstNew): items were appended (AddItem) or removed (DeleteSelectedItems,
    //   ClearItems). firstNew is the index of the first appended item when only appends
    //   happened since the last contentChanged, else -1 (re-read everything, flags included).
    // - flagsChanged(): Checked, Selected or KindTag of items changed through SetChecked,
    //   SetSelected, SetKindTag, CheckSelectedItems, UncheckSelectedItems, SelectAllItems or
    //   DeselectAllItems, without items moving.
    // - currentChanged(index): CurrentIndex changed (SetCurrentIndex, delete, clear).
    // - stateChanged(state): sent by UpdateSearchListState only.
    // - checkedCounterChanged(text): sent by CheckSelectedItems / UncheckSelectedItems when at
    //   least one item was selected.
    // Callbacks must not throw and must not change the list from inside the callback.
    struct Listener {
        // The whole content changed (items appended, removed, cleared): re-read the model.
        // `firstNew` is the index of the first appended item when only items were appended
        // at the end since the last notification, else -1.
        std::function<void(int firstNew)> contentChanged;
        // Availability and both counter texts (the full refresh).
        std::function<void(const SearchListState &)> stateChanged;
        // Only the checked counter text (check/uncheck selected).
        std::function<void(const QString &)> checkedCounterChanged;
        // Checked or selected flags or tags changed without items moving.
        std::function<void()> flagsChanged;
        // The current item moved (-1: none).
        std::function<void(int index)> currentChanged;
    };

    void SetListener(Listener listener);

    int ItemCount() const;
    int CheckedCount() const;
    int SelectedCount() const;
    int CurrentIndex() const;
    // index is -1 (no current item) or a valid position; anything else throws std::out_of_range.
    void SetCurrentIndex(int index);

    // Item access throws std::out_of_range for a bad index.
    const SearchItem &Item(int index) const;
    const QString &ItemText(int index) const;
    int32_t KindTag(int index) const;
    void SetKindTag(int index, int32_t tag);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);

    // True when an item's text differs from `text` at most in letter case under the user's
    // locale (CaseKey). Looks the text up in an index of keys, not item by item.
    bool SearchItemExists(const QString &text) const;
    void AddItem(const QString &text, int32_t kindTag, bool checked);
    bool DeleteSelectedItems();
    void ClearItems();
    void CheckSelectedItems();
    void UncheckSelectedItems();
    CopyResult CopySelectedItems() const;
    void SelectAllItems();
    void DeselectAllItems();
    void UpdateSearchListState();

    // The state UpdateSearchListState reports, computed now (for a view's first showing).
    SearchListState State() const;
    QString SelectedCounterText() const; // "selected # : N"

    // Update batches, see the listener contract. Batches nest.
    void BeginUpdate();
    void EndUpdate();
    class UpdateBatch {
    public:
        explicit UpdateBatch(SearchList &list) : m_list(list) { m_list.BeginUpdate(); }
        ~UpdateBatch() { m_list.EndUpdate(); }
        UpdateBatch(const UpdateBatch &) = delete;
        UpdateBatch &operator=(const UpdateBatch &) = delete;

    private:
        SearchList &m_list;
    };

private:
    SearchItem &At(int index);
    const SearchItem &At(int index) const;
    void EnsureIndexLocale() const;
    void RebuildIndex() const;
    void SetCheckedCounted(SearchItem &item, bool checked);
    void SetSelectedCounted(SearchItem &item, bool selected);
    void NoteAppended(int index);
    void NoteContentReset();
    void NoteFlags();
    void NoteCurrent();
    void Flush();

    std::vector<SearchItem> m_items;
    // Case keys of the item texts with their number of items (the adding operations keep it at
    // one, but AddItem itself does not refuse a duplicate). Rebuilt when the locale changes.
    mutable QHash<QString, int> m_keys;
    mutable QLocale m_keyLocale;
    int m_checkedCount = 0;
    int m_selectedCount = 0;
    int m_current = -1;

    Listener m_listener;
    int m_batchDepth = 0;
    bool m_pendingContent = false;
    int m_pendingFirstNew = -1;
    bool m_pendingFlags = false;
    bool m_pendingCurrent = false;
    bool m_pendingState = false;
    bool m_pendingChecked = false;
};

} // namespace kestrane
