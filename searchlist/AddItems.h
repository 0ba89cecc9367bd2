#pragma once
// The three ways of adding search items: host names, one address or a range, pasted lines.
#include "SearchList.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace kestrane {

constexpr int RangeLimit = 1000;

// What adding tells the user. The window shows it; tests record it.
class AddFeedback {
public:
    virtual ~AddFeedback() = default;
    virtual void WarningBeep() = 0;                 // the exclamation sound
    virtual void ErrorBox(const QString &text) = 0; // icon error, title "Error", one OK
    virtual void SetBusyCursor(bool busy) = 0;      // hourglass while pasting
};

struct ParsedEntry {
    QString text;
    int32_t kindTag = KindHostName;
};
using ParsedList = std::vector<ParsedEntry>;

// The inputs of AddFromInput, read when it runs. The address readers may raise
// (an IP field with bad content); the action then ends at once.
struct AddInput {
    bool nameMode = true;
    QString hostText;
    bool rangeFlag = false;
    std::function<QString()> firstAddress;
    std::function<QString()> secondAddress;
};

QStringList ParseHostNames(const QString &hostText);
bool ParseIPInput(bool rangeFlag, const QString &first, const QString &second, ParsedList &out, AddFeedback &feedback);
void AddParsedItems(SearchList &list, const ParsedList &entries);
void AddFromInput(SearchList &list, const AddInput &input, AddFeedback &feedback);

// Splits clipboard text into lines: CR LF, CR or LF end a line, the first NUL ends the text,
// a break at the very end adds no empty line.
QStringList SplitPasteLines(const QString &text);
// clipboardText is empty (nullopt) when the clipboard holds no plain text.
void PasteItems(SearchList &list, const std::optional<QString> &clipboardText, AddFeedback &feedback);

} // namespace kestrane
