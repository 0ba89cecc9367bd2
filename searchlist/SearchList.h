#pragma once
// The search list: the things the user wants to find, in insertion order. No widgets here;
// the list view keeps its widget in step with this model.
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
    bool actionsAvailable = false;   // delete, clear, search, check, uncheck, copy
    QString itemCounterText;         // "search list # : N"
    QString checkedCounterText;      // "checked # : N"
};

struct CopyResult {
    QString text;
    bool anySelected = false;
};

class SearchList {
public:
    // Listeners. The view binds them; tests may too.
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
    };

    void setListener(Listener listener);

    int ItemCount() const;
    int CheckedCount() const;
    int SelectedCount() const;
    int CurrentIndex() const;
    void SetCurrentIndex(int index);

    const SearchItem &Item(int index) const;
    const QString &ItemText(int index) const;
    int32_t KindTag(int index) const;
    void SetKindTag(int index, int32_t tag);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);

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

    QString SelectedCounterText() const;   // "selected # : N"

private:
    std::vector<SearchItem> m_items;
    // implementation-defined index of case keys, counters ...
};

} // namespace kestrane
