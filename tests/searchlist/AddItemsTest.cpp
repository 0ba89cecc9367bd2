/*
 * Tests the ways items enter a SearchList: ParseHostNames splitting typed host text, AddFromInput
 * in name mode and in address mode (one address or a range, with a count limit), SplitPasteLines
 * and PasteItems. AddInput carries the address fields as callables, so a test can make reading a
 * field throw. Each case checks the resulting texts and kind tags, the current index, beeps and
 * error boxes through RecordingFeedback, and the listener notifications through Recorder.
 */
#include "SearchListFixtures.h"

#include "rules/KestraneError.h"
#include "rules/UIPAddrUtils.h"

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::testing;

namespace {

// Name mode reads only hostText; the address getters stay empty.
AddInput NameInput(const QString &hostText)
{
    AddInput input;
    input.nameMode = true;
    input.hostText = hostText;
    return input;
}

// The address getters return fixed values captured by copy; a test can replace one to make it
// throw.
AddInput IPInput(bool range, const QString &first, const QString &second)
{
    AddInput input;
    input.nameMode = false;
    input.rangeFlag = range;
    input.firstAddress = [first] { return first; };
    input.secondAddress = [second] { return second; };
    return input;
}

} // namespace

// Pieces are split at commas and trimmed, and only the first empty piece at a position above zero
// is removed. For "a,,b," the empty pieces are at 1 and 3, so only 1 goes. For "," the first empty
// piece is at 0, so both stay. Leading and trailing tab and \x01 are stripped, but inner blanks,
// case and wildcards are kept.
TEST(AddItems, ParseHostNamesSplitsAtCommasAndDropsTheFirstInnerEmptyName)
{
    struct Case {
        QString text;
        QStringList names;
    };
    const Case cases[] = {
        {"a,b", {"a", "b"}},
        {" a , b ", {"a", "b"}},
        {"a,", {"a"}},
        {",a", {"", "a"}},         // the first entry is never removed
        {"a,,b,", {"a", "b", ""}}, // only the first empty entry goes
        {",", {"", ""}},           // the first empty entry is at position 0: nothing goes
        {",,", {"", "", ""}},
        {"   ", {""}},
        {"\tPC 1\x01,*srv*", {"PC 1", "*srv*"}}, // inner blanks, case and wildcards stay
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ParseHostNames(c.text), c.names);
    }
}

// New names become checked host-name items, names already present or repeated within the input are
// skipped without regard to case, and the current item moves to the last one. Exactly one state
// refresh is sent, as the last notification. For "," the two empty names produce only one item
// because the second is a duplicate.
TEST(AddItems, NameModeAddsNewNamesAndMovesToTheLastItem)
{
    struct Case {
        QStringList before;
        QString hostText;
        QStringList after;
    };
    const Case cases[] = {
        {{}, "a,b", {"a", "b"}},
        {{}, "", {""}}, // empty text: one empty item
        {{}, "  ", {""}},
        {{}, ",", {""}},         // two empty names, one item
        {{""}, ",a", {"", "a"}}, // the empty item exists already
        {{"pc1", "x"}, "PC1", {"pc1", "x"}},
        {{}, "a,A,b", {"a", "b"}}, // repeats within one input too
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hostText.toStdString());
        SearchList list;
        AddAll(list, c.before);
        // A current item is set first, so the move to the last item can be observed.
        if (!c.before.isEmpty())
            list.SetCurrentIndex(0);
        RecordingFeedback fb;
        Recorder rec;
        rec.Bind(list);
        AddFromInput(list, NameInput(c.hostText), fb);
        EXPECT_EQ(Texts(list), c.after);
        EXPECT_EQ(list.CurrentIndex(), list.ItemCount() - 1);
        EXPECT_EQ(list.CheckedCount(), list.ItemCount());
        for (int i = 0; i < list.ItemCount(); ++i)
            EXPECT_EQ(list.KindTag(i), KindHostName);
        EXPECT_EQ(fb.beeps, 0);
        ASSERT_FALSE(rec.events.isEmpty());
        EXPECT_EQ(rec.events.back(), "state");
        EXPECT_EQ(rec.events.count("state"), 1);
    }
}

// Ranges run across octet boundaries: 10.0.0.250..10.0.1.5 is 6 + 6 = 12 addresses, and
// 10.0.255.255..10.1.0.1 is 3. 10.0.0.0..10.0.3.232 is 3*256 + 233 = 1001 addresses and is kept
// whole; one more address cuts the range at 1001 with the limit box and a beep. An empty end or
// start only beeps. Start above end beeps and shows the order box. 255.255.255.254..255 shows the
// walk stops at the top of the address space.
TEST(AddItems, AddressesAndRanges)
{
    struct Case {
        const char *name;
        bool range;
        QString first;
        QString second;
        int count;
        QString firstText;
        QString lastText;
        int beeps;
        QStringList boxes;
    };
    const QString limit = "item count in the list exceeds 1000, quiting!";
    const QString order = "start ip can not be greater than end ip!";
    const Case cases[] = {
        {"one address", false, "10.1.2.3", "", 1, "10.1.2.3", "10.1.2.3", 0, {}},
        {"one address, second ignored", false, "10.1.2.3", "bad", 1, "10.1.2.3", "10.1.2.3", 0, {}},
        {"first empty", false, "", "10.0.0.1", 0, "", "", 1, {}},
        {"wrap of the fourth octet", true, "10.0.0.250", "10.0.1.5", 12, "10.0.0.250", "10.0.1.5", 0, {}},
        {"wrap into the second octet", true, "10.0.255.255", "10.1.0.1", 3, "10.0.255.255", "10.1.0.1", 0, {}},
        {"start above end", true, "10.0.1.5", "10.0.0.250", 0, "", "", 1, {order}},
        {"1001 addresses whole", true, "10.0.0.0", "10.0.3.232", 1001, "10.0.0.0", "10.0.3.232", 0, {}},
        {"1002 addresses cut", true, "10.0.0.0", "10.0.3.233", 1001, "10.0.0.0", "10.0.3.232", 1, {limit}},
        {"equal ends", true, "192.168.0.1", "192.168.0.1", 1, "192.168.0.1", "192.168.0.1", 0, {}},
        {"second empty", true, "10.0.0.1", "", 0, "", "", 1, {}},
        {"top of the space",
         true,
         "255.255.255.254",
         "255.255.255.255",
         2,
         "255.255.255.254",
         "255.255.255.255",
         0,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchList list;
        RecordingFeedback fb;
        AddFromInput(list, IPInput(c.range, c.first, c.second), fb);
        ASSERT_EQ(list.ItemCount(), c.count);
        EXPECT_EQ(fb.beeps, c.beeps);
        EXPECT_EQ(fb.errorBoxes, c.boxes);
        // The current item is the last one added, or -1 when nothing was added.
        EXPECT_EQ(list.CurrentIndex(), c.count - 1);
        if (c.count == 0)
            continue;
        EXPECT_EQ(list.ItemText(0), c.firstText);
        EXPECT_EQ(list.ItemText(c.count - 1), c.lastText);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(list.KindTag(i), KindIPAddress);
            EXPECT_TRUE(IsValidIPAddress(list.ItemText(i))) << list.ItemText(i).toStdString();
        }
        // ascending without gaps
        for (int i = 1; i < c.count; ++i) {
            // Each address is folded into a 32-bit value, octet 1 highest, so consecutive items
            // must differ by exactly one, even across an octet wrap.
            uint32_t a = 0, b = 0;
            for (uint8_t k = 1; k <= 4; ++k) {
                a = (a << 8) | GetIPOctet(list.ItemText(i - 1), k);
                b = (b << 8) | GetIPOctet(list.ItemText(i), k);
            }
            ASSERT_EQ(a + 1, b) << i;
        }
    }
}

TEST(AddItems, RangeLimitCountsAddressesAlreadyInTheList)
{
    SearchList list;
    RecordingFeedback fb;
    AddFromInput(list, IPInput(true, "10.0.0.0", "10.0.0.9"), fb);
    // 1500 addresses: the first 1001 are parsed, the 10 known ones skipped
    AddFromInput(list, IPInput(true, "10.0.0.0", "10.0.5.219"), fb);
    EXPECT_EQ(list.ItemCount(), 1001);
    EXPECT_EQ(list.ItemText(1000), "10.0.3.232");
    EXPECT_EQ(fb.errorBoxes.size(), 1);
    // a further action grows the list past the limit
    AddFromInput(list, IPInput(true, "10.0.3.233", "10.0.3.240"), fb);
    EXPECT_EQ(list.ItemCount(), 1009);
}

// An exception from reading an input leaves the items and the current index as they were, yet one
// state refresh is still sent. Each failed call below also sends one.
TEST(AddItems, AnErrorWhileReadingTheInputsAddsNothing)
{
    SearchList list;
    AddAll(list, {"a", "b"});
    list.SetCurrentIndex(0);
    Recorder rec;
    rec.Bind(list);
    RecordingFeedback fb;

    AddInput input = IPInput(true, "10.0.0.1", "10.0.0.5");
    input.secondAddress = []() -> QString { throw GeneralError("bad field"); };
    EXPECT_THROW(AddFromInput(list, input, fb), GeneralError);
    EXPECT_EQ(list.ItemCount(), 2);
    EXPECT_EQ(list.CurrentIndex(), 0);
    EXPECT_EQ(rec.events, QStringList({"state"}));

    // range ends that are no address in normal form raise instead of being misread
    rec.events.clear();
    EXPECT_THROW(AddFromInput(list, IPInput(true, "10.0.0.01", "10.0.0.5"), fb), GeneralError);
    EXPECT_THROW(AddFromInput(list, IPInput(true, "10.0.0", "10.0.0.5"), fb), AssertionError);
    EXPECT_EQ(list.ItemCount(), 2);
    EXPECT_EQ(rec.events, QStringList({"state", "state"}));
}

// CR LF, a lone CR and a lone LF each end a line, and LF followed by CR counts as two breaks. A
// final break adds no empty line, but a text that is only a break gives one empty line. A NUL ends
// the text, so nothing after it is read. In "a\r" NUL, the CR closes "a" before the NUL.
TEST(AddItems, SplitPasteLines)
{
    struct Case {
        const char *name;
        QString text;
        QStringList lines;
    };
    const QChar nul(u'\0');
    const Case cases[] = {
        {"empty", "", {}},
        {"one line", "a", {"a"}},
        {"CR LF, CR, LF", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"break at the end", "a\r\n", {"a"}},
        {"only a break", "\n", {""}},
        {"empty lines kept", "a\n\n\r\rb\n\r\n", {"a", "", "", "", "b", ""}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"NUL ends the text", QString("a\r\nb") + nul + "c\r\nd", {"a", "b"}},
        {"NUL first", QString(nul) + "a", {}},
        {"CR then NUL", QString("a\r") + nul + "\nb", {"a"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitPasteLines(c.text), c.lines);
    }
}

TEST(AddItems, PasteFilesAddressesAndNames)
{
    struct Case {
        const char *name;
        QStringList before;
        QString text;
        QStringList added;
        QList<int32_t> kinds;
    };
    const Case cases[] = {
        {"addresses, names, the empty line, a leading zero",
         {},
         "1.2.3.4\r\nhost\n\n01.2.3.4",
         {"1.2.3.4", "host", "", "01.2.3.4"},
         {KindIPAddress, KindHostName, KindHostName, KindHostName}},
        {"lines trimmed, no comma split",
         {},
         " \t10.0.0.1 \r a,b \n",
         {"10.0.0.1", "a,b"},
         {KindIPAddress, KindHostName}},
        {"duplicates skipped, in the list and in the text", {"HOST"}, "host\nx\nX\r\nhost", {"x"}, {KindHostName}},
        {"all known", {"a", "b"}, "A\nB\n", {}, {}},
        {"empty clipboard text", {}, "", {}, {}},
        {"NUL ends the text", {}, QString("a\n") + QChar(u'\0') + "b", {"a"}, {KindHostName}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchList list;
        AddAll(list, c.before);
        list.SetCurrentIndex(c.before.isEmpty() ? -1 : 0);
        Recorder rec;
        rec.Bind(list);
        RecordingFeedback fb;
        PasteItems(list, c.text, fb);

        // Only the part after the items added beforehand is compared, so the texts in c.added are
        // exactly what the paste appended.
        EXPECT_EQ(Texts(list).mid(c.before.size()), c.added);
        for (int i = 0; i < c.kinds.size(); ++i)
            EXPECT_EQ(list.KindTag(int(c.before.size()) + i), c.kinds[i]) << i;
        EXPECT_EQ(list.CheckedCount(), list.ItemCount());
        EXPECT_EQ(list.CurrentIndex(), c.before.isEmpty() ? -1 : 0); // does not move
        EXPECT_EQ(fb.beeps, 0);
        EXPECT_EQ(fb.busyCalls, QList<bool>({true, false}));
        // one append notice (if anything was added), then the refresh
        QStringList expected;
        if (!c.added.isEmpty())
            expected << QStringLiteral("content %1").arg(c.before.size());
        expected << "state";
        EXPECT_EQ(rec.events, expected);
    }
}

TEST(AddItems, PasteWithoutPlainTextOnlyBeeps)
{
    SearchList list;
    Recorder rec;
    rec.Bind(list);
    RecordingFeedback fb;
    // std::nullopt stands for clipboard contents without plain text: one beep, no busy toggling
    // and no notification.
    PasteItems(list, std::nullopt, fb);
    EXPECT_EQ(fb.beeps, 1);
    EXPECT_TRUE(fb.busyCalls.isEmpty());
    EXPECT_TRUE(rec.events.isEmpty());
}
