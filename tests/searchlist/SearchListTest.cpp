/*
 * Tests the SearchList model itself: duplicate lookup without regard to case that follows the
 * current locale; deletion of selected items and where the current item goes; clearing; checking
 * and unchecking the selection; copying the selection; counter texts and index range checks; and
 * UpdateBatch, which defers notifications. Recorder is bound after setup, so each test sees only
 * the notifications its own action sends, in order.
 */
#include "SearchListFixtures.h"
#include "tests/support/LocaleScope.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <set>

using namespace kestrane;
using namespace kestrane::testing;

// The lookup compares whole texts without regard to case, with no trimming and no removal of
// punctuation or blanks. An empty text is an ordinary item that can be found.
TEST(SearchList, DuplicateTestIgnoresCaseOverTheWholeText)
{
    SearchList list;
    EXPECT_FALSE(list.SearchItemExists(""));
    AddAll(list, {"pc01", "PC-01", "", "Host Name"});
    EXPECT_TRUE(list.SearchItemExists("PC01"));
    EXPECT_TRUE(list.SearchItemExists("pc-01"));
    EXPECT_TRUE(list.SearchItemExists(""));
    EXPECT_TRUE(list.SearchItemExists("HOST NAME"));
    EXPECT_FALSE(list.SearchItemExists("pc0"));
    EXPECT_FALSE(list.SearchItemExists("pc01 "));
    EXPECT_FALSE(list.SearchItemExists("HostName"));
}

TEST(SearchList, DuplicateTestFollowsALocaleChange)
{
    SearchList list;
    bool englishI = false;
    bool turkishI = false;
    bool turkishDotless = false;
    {
        const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
        AddAll(list, {"HOST-I"});
        englishI = list.SearchItemExists("host-i");
    }
    {
        const LocaleScope turkish(QLocale(QLocale::Turkish, QLocale::Turkey));
        turkishI = list.SearchItemExists("host-i");
        turkishDotless = list.SearchItemExists(QStringLiteral("host-\u0131"));
    }

    EXPECT_TRUE(englishI);
    EXPECT_FALSE(turkishI);
    EXPECT_TRUE(turkishDotless);
}

// In the first case, deleting items 1, 2 and 4 of five leaves two, so the old current index 3 is
// past the end and index 1 becomes current. The current index is kept, not the item: in the third
// case index 2 stays current and now holds i3. Without a current item nothing is deleted, even
// with a selection.
TEST(SearchList, DeleteSelectedItemsMovesTheCurrentItem)
{
    struct Case {
        const char *name;
        int count;
        std::set<int> selected;
        int current;
        bool result;
        QStringList remaining;
        int newCurrent;
    };
    const Case cases[] = {
        // the current position is past the end of the shorter list: the last item becomes current
        {"five, 1 2 4 selected, 3 current", 5, {1, 2, 4}, 3, true, {"i0", "i3"}, 1},
        {"two, 0 selected and current", 2, {0}, 0, true, {"i1"}, 0},
        {"current need not be selected", 4, {0}, 2, true, {"i1", "i2", "i3"}, 2},
        {"every item selected", 3, {0, 1, 2}, 1, true, {}, -1},
        {"no current item", 3, {1}, -1, false, {"i0", "i1", "i2"}, -1},
        {"nothing selected", 3, {}, 1, false, {"i0", "i1", "i2"}, 1},
        {"empty list", 0, {}, -1, false, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchList list;
        for (int i = 0; i < c.count; ++i)
            list.AddItem(QStringLiteral("i%1").arg(i), KindHostName, true);
        for (int i : c.selected)
            list.SetSelected(i, true);
        list.SetCurrentIndex(c.current);
        Recorder rec;
        rec.Bind(list);

        EXPECT_EQ(list.DeleteSelectedItems(), c.result);
        EXPECT_EQ(Texts(list), c.remaining);
        EXPECT_EQ(list.CurrentIndex(), c.newCurrent);
        EXPECT_EQ(list.CheckedCount(), list.ItemCount());
        // When nothing is deleted, both the selection and the listener are left untouched.
        if (!c.result) {
            EXPECT_EQ(list.SelectedCount(), int(c.selected.size()));
            EXPECT_TRUE(rec.events.isEmpty()) << rec.events.join(", ").toStdString();
            continue;
        }
        // the new current item is then the only selected one
        EXPECT_EQ(list.SelectedCount(), c.newCurrent == -1 ? 0 : 1);
        if (c.newCurrent != -1) {
            EXPECT_TRUE(list.Selected(c.newCurrent));
        }
        ASSERT_FALSE(rec.events.isEmpty());
        // A deletion is reported as a full re-read ("content -1"), not as an append.
        EXPECT_EQ(rec.events.front(), "content -1");
        EXPECT_EQ(rec.events.back(), "state");
        EXPECT_EQ(rec.lastState.actionsAvailable, !c.remaining.isEmpty());
        // the index of texts follows: deleted texts are gone, the rest stay
        for (int i = 0; i < c.count; ++i) {
            const QString text = QStringLiteral("I%1").arg(i);
            EXPECT_EQ(list.SearchItemExists(text), c.remaining.contains(text.toLower())) << text.toStdString();
        }
    }
}

// Clearing sends a full re-read, a current change to -1 and a state refresh, in that order, and
// resets both counter texts to 0.
TEST(SearchList, ClearEmptiesTheListAndItsIndex)
{
    SearchList list;
    AddAll(list, {"a", "b"});
    list.SetSelected(1, true);
    list.SetCurrentIndex(1);
    Recorder rec;
    rec.Bind(list);
    list.ClearItems();
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_EQ(list.CurrentIndex(), -1);
    EXPECT_EQ(list.SelectedCount(), 0);
    EXPECT_EQ(list.CheckedCount(), 0);
    EXPECT_FALSE(list.SearchItemExists("a"));
    EXPECT_EQ(rec.events, QStringList({"content -1", "current -1", "state"}));
    EXPECT_FALSE(rec.lastState.actionsAvailable);
    EXPECT_EQ(rec.lastState.itemCounterText, "search list # : 0");
    EXPECT_EQ(rec.lastState.checkedCounterText, "checked # : 0");
}

// Unchecking leaves the NotFoundMark bit in the kind tag. Each call sends one flags notice and
// then the checked counter text. SetChecked sends its own flags notice, hence two in the second
// batch.
TEST(SearchList, CheckAndUncheckActOnSelectedItemsOnly)
{
    SearchList list;
    AddAll(list, {"a", "b", "c"});
    list.SetKindTag(0, NotFoundMark | KindHostName);
    list.SetSelected(0, true);
    list.SetSelected(2, true);
    Recorder rec;
    rec.Bind(list);

    list.UncheckSelectedItems();
    EXPECT_FALSE(list.Checked(0));
    EXPECT_TRUE(list.Checked(1));
    EXPECT_FALSE(list.Checked(2));
    EXPECT_EQ(list.CheckedCount(), 1);
    EXPECT_EQ(list.KindTag(0), NotFoundMark); // the mark is untouched
    EXPECT_EQ(rec.events, QStringList({"flags", "checked checked # : 1"}));

    rec.events.clear();
    list.SetChecked(1, false);
    list.CheckSelectedItems();
    EXPECT_EQ(list.CheckedCount(), 2);
    EXPECT_FALSE(list.Checked(1));
    EXPECT_EQ(rec.events, QStringList({"flags", "flags", "checked checked # : 2"}));

    // nothing selected: no change, nothing reported
    rec.events.clear();
    // Deselecting also notifies, so the events are cleared again before the no-op calls.
    list.DeselectAllItems();
    rec.events.clear();
    list.CheckSelectedItems();
    list.UncheckSelectedItems();
    EXPECT_EQ(list.CheckedCount(), 2);
    EXPECT_TRUE(rec.events.isEmpty());
}

// Selected texts are joined in list order with CR LF between them and none at the end. anySelected
// tells a selected empty text apart from no selection.
TEST(SearchList, CopySelectedItemsJoinsWithCrLf)
{
    struct Case {
        QStringList items;
        std::set<int> selected;
        QString text;
        bool any;
    };
    const Case cases[] = {
        {{"a", "x", "b", "c"}, {0, 2, 3}, "a\r\nb\r\nc", true},
        {{"a", ""}, {1}, "", true},
        {{"", ""}, {0, 1}, "\r\n", true},
        {{"a", "b"}, {}, "", false},
        {{}, {}, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items.join('|').toStdString());
        SearchList list;
        AddAll(list, c.items);
        for (int i : c.selected)
            list.SetSelected(i, true);
        const CopyResult r = list.CopySelectedItems();
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.anySelected, c.any);
    }
}

// Unchecking every item does not disable actions, and selecting all keeps the current index.
// Setters given their current value notify nothing. An index equal to the item count, or -1,
// throws std::out_of_range.
TEST(SearchList, StateCountersAndSelection)
{
    SearchList list;
    Recorder rec;
    rec.Bind(list);
    AddAll(list, {"a", "b", "c"});
    list.SetChecked(0, false);
    list.SetChecked(1, false);
    list.SetChecked(2, false);
    list.SetCurrentIndex(1);
    list.UpdateSearchListState();
    // a list whose items are all unchecked still allows a search
    EXPECT_TRUE(rec.lastState.actionsAvailable);
    EXPECT_EQ(rec.lastState.itemCounterText, "search list # : 3");
    EXPECT_EQ(rec.lastState.checkedCounterText, "checked # : 0");

    list.SelectAllItems();
    EXPECT_EQ(list.SelectedCount(), 3);
    EXPECT_EQ(list.CurrentIndex(), 1);
    EXPECT_EQ(list.SelectedCounterText(), "selected # : 3");
    list.DeselectAllItems();
    EXPECT_EQ(list.SelectedCount(), 0);

    // setters that change nothing notify nothing
    rec.events.clear();
    list.SetChecked(0, false);
    list.SetSelected(0, false);
    list.SetKindTag(0, KindHostName);
    list.SetCurrentIndex(1);
    list.DeselectAllItems();
    EXPECT_TRUE(rec.events.isEmpty()) << rec.events.join(", ").toStdString();

    EXPECT_THROW(list.SetCurrentIndex(3), std::out_of_range);
    EXPECT_THROW(list.Item(-1), std::out_of_range);
    EXPECT_THROW(list.SetChecked(3, true), std::out_of_range);
}

// Nested batches send nothing until the outermost one ends. The appends of b, c and d then merge
// into one notice from index 1, followed by one flags notice and one state refresh.
TEST(SearchList, NotificationsOfABatchComeOnceAtItsEnd)
{
    SearchList list;
    AddAll(list, {"a"});
    Recorder rec;
    rec.Bind(list);
    {
        SearchList::UpdateBatch outer(list);
        list.AddItem("b", KindHostName, true);
        {
            SearchList::UpdateBatch inner(list);
            list.AddItem("c", KindHostName, true);
            list.SetSelected(0, true);
        }
        EXPECT_TRUE(rec.events.isEmpty());
        list.AddItem("d", KindHostName, true);
        list.UpdateSearchListState();
    }
    EXPECT_EQ(rec.events, QStringList({"content 1", "flags", "state"}));

    // a removal inside the batch turns the append notice into a full re-read
    rec.events.clear();
    {
        // Item 0 ("a") is still selected from the first batch, so DeleteSelectedItems removes it,
        // and the removal turns the batch's notice into a full re-read.
        SearchList::UpdateBatch batch(list);
        list.AddItem("e", KindHostName, true);
        list.SetCurrentIndex(0);
        list.DeleteSelectedItems();
    }
    EXPECT_EQ(rec.events.front(), "content -1");
    EXPECT_EQ(Texts(list), QStringList({"b", "c", "d", "e"}));
}
