/*
 * Helpers shared by the search list tests. Recorder binds a listener that logs each notification
 * as a short string, in the order the list sends them, and keeps the last state it delivered.
 * Texts reads the item texts back in order, and AddAll appends checked host-name items.
 */
#pragma once
// Shared helpers for the search list tests.
#include "searchlist/AddItems.h"
#include "tests/support/Printers.h"
#include "tests/support/RecordingFeedback.h"

#include <QStringList>

namespace kestrane::testing {

// Records every notification of the list, in order.
struct Recorder {
    QStringList events;
    // The last state received, so tests can check the counter texts and actionsAvailable.
    SearchListState lastState;
    void Bind(SearchList &list)
    {
        SearchList::Listener l;
        l.contentChanged = [this](int firstNew) { events << QStringLiteral("content %1").arg(firstNew); };
        l.flagsChanged = [this] { events << QStringLiteral("flags"); };
        l.currentChanged = [this](int index) { events << QStringLiteral("current %1").arg(index); };
        l.stateChanged = [this](const SearchListState &s) {
            lastState = s;
            events << QStringLiteral("state");
        };
        l.checkedCounterChanged = [this](const QString &text) { events << QStringLiteral("checked ") + text; };
        // The callbacks capture this, so the Recorder must stay alive for as long as the list can
        // notify.
        list.SetListener(std::move(l));
    }
};

inline QStringList Texts(const SearchList &list)
{
    QStringList texts;
    for (int i = 0; i < list.ItemCount(); ++i)
        texts << list.ItemText(i);
    return texts;
}

inline void AddAll(SearchList &list, const QStringList &texts)
{
    for (const QString &t : texts)
        list.AddItem(t, KindHostName, true);
}

} // namespace kestrane::testing
