/*
 * Turns user input into search items in three ways: comma-separated host names, one IP address or
 * an inclusive address range, and clipboard lines. The parsing functions only build texts.
 * AddFromInput and PasteItems add those texts inside one SearchList::UpdateBatch, skipping any
 * text whose case key the list already holds. Both call UpdateSearchListState on the normal path
 * and on the throwing path, so the view gets one notification set. Problems reach the user through
 * AddFeedback as a beep and, for range errors, an error box.
 */
#include "AddItems.h"

#include "rules/TextRules.h"
#include "rules/UIPAddrUtils.h"

namespace kestrane {

namespace {

const QString StartAboveEndText = QStringLiteral("start ip can not be greater than end ip!");
const QString RangeLimitText = QStringLiteral("item count in the list exceeds 1000, quiting!");

uint32_t AddressValue(const QString &dotted)
{
    // GetIPOctet validates the text first: a text that is no address raises instead of being
    // read as some other number.
    uint32_t value = 0;
    for (uint8_t i = 1; i <= 4; ++i)
        value = (value << 8) | GetIPOctet(dotted, i);
    return value;
}

QString AddressText(uint32_t value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value >> 24)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

} // namespace

QStringList ParseHostNames(const QString &hostText)
{
    QStringList names;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype comma = hostText.indexOf(QChar(u','), pos);
        if (comma < 0) {
            names.append(TrimControl(hostText.mid(pos)));
            break;
        }
        names.append(TrimControl(hostText.mid(pos, comma - pos)));
        pos = comma + 1;
    }
    // Only the first empty name goes, and only when it is not the first entry.
    const qsizetype firstEmpty = names.indexOf(QString());
    // "a,,b" gives a, "", b and loses the empty entry, while "a,,,b" keeps its second empty entry.
    if (firstEmpty > 0)
        names.removeAt(firstEmpty);
    return names;
}

bool ParseIPInput(bool rangeFlag, const QString &first, const QString &second, ParsedList &out, AddFeedback &feedback)
{
    if (!rangeFlag) {
        if (first.isEmpty()) {
            feedback.WarningBeep();
            return false;
        }
        out.push_back({first, KindIPAddress});
        return true;
    }

    if (first.isEmpty() || second.isEmpty()) {
        feedback.WarningBeep();
        return false;
    }
    if (first == second) {
        out.push_back({first, KindIPAddress});
        return true;
    }
    const uint32_t start = AddressValue(first);
    const uint32_t end = AddressValue(second);
    if (start > end) {
        feedback.WarningBeep();
        feedback.ErrorBox(StartAboveEndText);
        return false;
    }
    uint32_t current = start;
    // current < end inside the loop, so the increment never wraps past 255.255.255.255.
    while (current != end) {
        // The limit counts every entry in out; once it is reached the loop stops, and the address
        // reached so far is still appended after it.
        if (out.size() >= static_cast<size_t>(RangeLimit)) {
            feedback.WarningBeep();
            feedback.ErrorBox(RangeLimitText);
            break;
        }
        out.push_back({AddressText(current), KindIPAddress});
        ++current;
    }
    out.push_back({AddressText(current), KindIPAddress});
    return true;
}

void AddParsedItems(SearchList &list, const ParsedList &entries)
{
    SearchList::UpdateBatch batch(list);
    for (const ParsedEntry &entry : entries) {
        // AddItem puts each text into the key index at once, so a text repeated within entries is
        // added only the first time.
        if (!list.SearchItemExists(entry.text))
            list.AddItem(entry.text, entry.kindTag, true);
    }
}

void AddFromInput(SearchList &list, const AddInput &input, AddFeedback &feedback)
{
    // On both paths UpdateSearchListState runs before this batch ends, so its flush includes
    // stateChanged even when an address reader throws.
    SearchList::UpdateBatch batch(list);
    try {
        ParsedList parsed;
        if (input.nameMode) {
            const QStringList names =
                input.hostText.isEmpty() ? QStringList{QString()} : ParseHostNames(input.hostText);
            parsed.reserve(static_cast<size_t>(names.size()));
            for (const QString &name : names)
                parsed.push_back({TrimControl(name), KindHostName});
            AddParsedItems(list, parsed);
        } else {
            const QString first = input.firstAddress ? input.firstAddress() : QString();
            // The second reader runs only in range mode; a reader that throws ends the action
            // through the catch below.
            const QString second = input.rangeFlag && input.secondAddress ? input.secondAddress() : QString();
            if (ParseIPInput(input.rangeFlag, first, second, parsed, feedback))
                AddParsedItems(list, parsed);
        }
        // On an empty list this is -1, which SetCurrentIndex accepts.
        list.SetCurrentIndex(list.ItemCount() - 1);
    } catch (...) {
        list.UpdateSearchListState();
        throw;
    }
    list.UpdateSearchListState();
}

QStringList SplitPasteLines(const QString &text)
{
    QStringList lines;
    qsizetype size = text.indexOf(QChar(u'\0'));
    if (size < 0)
        size = text.size();
    const QChar *data = text.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // A CR right before an LF counts as one break: "a\r\nb\n" gives a, b, while "a\n\nb" keeps
        // the empty middle line.
        if (c == u'\r' && i + 1 < size && data[i + 1].unicode() == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start, size - start));
    return lines;
}

void PasteItems(SearchList &list, const std::optional<QString> &clipboardText, AddFeedback &feedback)
{
    if (!clipboardText) {
        feedback.WarningBeep();
        return;
    }
    feedback.SetBusyCursor(true);
    SearchList::UpdateBatch batch(list);
    try {
        const QStringList lines = SplitPasteLines(*clipboardText);
        for (const QString &line : lines) {
            const QString text = TrimControl(line);
            if (list.SearchItemExists(text))
                continue;
            // The kind is chosen per line: texts IsValidIPAddress accepts become addresses and the
            // rest become host names.
            list.AddItem(text, IsValidIPAddress(text) ? KindIPAddress : KindHostName, true);
        }
    } catch (...) {
        feedback.SetBusyCursor(false);
        list.UpdateSearchListState();
        throw;
    }
    feedback.SetBusyCursor(false);
    list.UpdateSearchListState();
}

} // namespace kestrane
