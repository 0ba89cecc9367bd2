// Any clipboard text through the paste: the line splitter, the host name splitter and the
// paste into a list. No crash, and the results keep their promises.
#include "fuzz/FuzzInput.h"

#include "rules/TextRules.h"
#include "rules/UIPAddrUtils.h"
#include "searchlist/AddItems.h"

#include <QSet>

using namespace kestrane;
using namespace kestrane::fuzz;

namespace {

// Counts the paste's feedback: any error box fails the run, beeps are counted, and busy tracks the
// cursor's balance.
struct CountingFeedback : AddFeedback {
    int beeps = 0;
    int busy = 0;
    void WarningBeep() override { ++beeps; }
    void ErrorBox(const QString &) override { Fail("no error box while pasting"); }
    // Each switch on adds 1 and each switch off subtracts 1, so busy is 0 after the paste only if
    // every on was matched by an off.
    void SetBusyCursor(bool on) override { busy += on ? 1 : -1; }
};

void CheckSplit(const QString &text)
{
    const QStringList lines = SplitPasteLines(text);
    // The splitter is expected to stop at the first NUL, so only the text before it is compared.
    qsizetype end = text.indexOf(QChar(u'\0'));
    if (end < 0)
        end = text.size();
    QString withoutBreaks = text.left(end);
    withoutBreaks.remove(QChar(u'\r')).remove(QChar(u'\n'));
    for (const QString &line : lines) {
        Require(!line.contains(QChar(u'\r')) && !line.contains(QChar(u'\n')) && !line.contains(QChar(u'\0')),
                "a line holds no break and no NUL");
    }
    // Together with the check above, this shows that the splitter drops only CR and LF and
    // reorders nothing.
    Require(lines.join(QString()) == withoutBreaks, "the lines are the text before NUL without breaks");
    // A line takes at least one character, so "a\r\nb", with end=4, may give 2 lines but never
    // more than 4.
    Require(lines.size() <= end, "no more lines than characters");
}

void CheckHostNames(const QString &text)
{
    const QStringList names = ParseHostNames(text);
    const qsizetype commas = text.count(QChar(u','));
    // "a,b," has 2 commas and may give 3 names or 2, one empty piece being dropped.
    Require(names.size() == commas + 1 || names.size() == commas, "one name per comma, at most one dropped");
    for (const QString &name : names)
        Require(TrimControl(name) == name && !name.contains(QChar(u',')), "names are trimmed pieces");
}

void CheckPaste(const QString &text)
{
    SearchList list;
    // The item added beforehand takes index 0, so each append notice must start at index 1.
    list.AddItem(QStringLiteral("host"), KindHostName, true);
    int contentNotices = 0;
    int stateNotices = 0;
    SearchList::Listener listener;
    listener.contentChanged = [&](int firstNew) {
        ++contentNotices;
        Require(firstNew == 1, "appends start after the existing item");
    };
    listener.stateChanged = [&](const SearchListState &) { ++stateNotices; };
    list.SetListener(listener);

    CountingFeedback feedback;
    PasteItems(list, text, feedback);
    Require(feedback.busy == 0 && feedback.beeps == 0, "cursor restored, no beep");
    // A paste gives one state notice, and one content notice only if it appended anything.
    Require(stateNotices == 1 && contentNotices <= 1, "one refresh, at most one content notice");
    Require(list.CheckedCount() == list.ItemCount() && list.CurrentIndex() == -1, "flags and current");

    QSet<QString> keys;
    for (int i = 0; i < list.ItemCount(); ++i) {
        const SearchItem &item = list.Item(i);
        Require(TrimControl(item.ItemText) == item.ItemText, "items are trimmed");
        // Item 0 is exempt because it was added with its kind given directly rather than by the
        // paste.
        Require(item.KindTag == (IsValidIPAddress(item.ItemText) ? KindIPAddress : KindHostName) || i == 0,
                "kind follows the address rules");
        // CaseKey is the key used to find duplicates, so two items that differ only in case fail
        // here.
        const QString key = CaseKey(item.ItemText);
        Require(!keys.contains(key), "no two items equal ignoring case");
        keys.insert(key);
        Require(list.SearchItemExists(item.ItemText), "an item is found again");
    }
}

void CheckAll(const QString &text)
{
    CheckSplit(text);
    CheckHostNames(text);
    CheckPaste(text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Megabyte lines and megabytes of short lines, which the mutator reaches only slowly.
    for (const QByteArray &unit :
         {QByteArray("x"), QByteArray("1.2.3.4\r\n"), QByteArray("a,\r"), QByteArray("\xc3\x28\n", 3)}) {
        const QByteArray big = MegabyteOf(unit);
        for (const QString &text :
             Decodings(reinterpret_cast<const uint8_t *>(big.constData()), static_cast<size_t>(big.size())))
            CheckAll(text);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each decoding of the same bytes runs through all three checks.
    for (const QString &text : Decodings(data, size))
        CheckAll(text);
    return 0;
}
