#pragma once
// What one run of kestrane-search found, and its output formats.
//
// Contract:
// - A result holds the window's rows after the run, in the window's order (computers of a full
//   search with their provider and domain, those without the child counts the window appends),
//   then the checked items that were not found, in list order.
// - The formats (see kestrane-search(1), which every change here must keep in step):
//   * tsv: a header line, then one line per row; fields joined by a tab; a tab, line break,
//     carriage return or backslash inside a field written as \t, \n, \r, \\; lines end in LF.
//   * csv: RFC 4180: the same header and rows, fields joined by ",", a field quoted (with its
//     quotes doubled) when it holds a comma, semicolon, quote, CR or LF or starts or ends with a
//     blank; lines end in CR LF.
//   * table: the same header and rows in columns padded with blanks to the widest field, two
//     blanks between columns, no trailing blanks; fields with control characters shown with
//     them replaced by blanks.
//   * json: one object with the keys "mode", "cancelled", "found_count", "not_found_count",
//     "found" (the rows: objects with "name" and "address"; in a full search "provider",
//     "domain", "name", "address" and "comment") and "not_found" (objects with "item" and "kind",
//     "name" or "address"), in this order; strings escaped as JSON requires, UTF-8 otherwise.
//   Each found row also has "account" (null when the run gave the row none): "provider",
//   "domain", "address", "address_origin" ("provider", "lookup", or "" for a row without an
//   address; for a row found by its address, the lookup named it), "lookup" (null, or
//   "reverse", "key", "answer", "ms", "given_up" and "sources": objects with "source"
//   ("system", "address-book", "netbios", "llmnr", "mdns"), "outcome" ("answered", "refused",
//   "silent", "not-asked"), "answer", "ms", "detail" and "from"), "hardware" ("address",
//   "kind" ("unknown", "universal", "locally-administered", "all-zero"), "maker", "source").
//   Each not-found item has "account" (null when none): "visited", "rows", "lookup",
//   "hardware", "facts" ("netbios_answers", "llmnr_answers", "mdns_answers", "system_silent")
//   and "conclusions" (texts, one per conclusion). "ms" is null when unknown.
//   * table with --explain: after each row and each not-found item, its account's lines
//     (search/AccountText.h), indented by four blanks, control characters shown as blanks.
//   The first column of tsv, csv and table is the status, "found" or "not-found"; a not-found
//   row holds its item in the name column (a host name or pattern) or the address column (an
//   address), the other columns empty.
#include "CommandLine.h"

#include "platform/Account.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace kestrane {

class CommandWindow;

struct FoundRow {
    QString provider, domain; // full search only
    QString name, address, comment;
    QString text; // the row as the window holds it ("name;ip;comment")
    std::optional<RowAccount> account;
};

struct NotFoundItem {
    QString item;
    bool address = false;
    std::optional<ItemAccount> account;
};

struct CommandResult {
    bool fullMode = false;
    bool cancelled = false;
    int foundCount = 0;    // the window's found counter (a full search counts every match)
    int notFoundCount = 0; // the window's not-found counter
    std::vector<FoundRow> found;
    std::vector<NotFoundItem> notFound;
};

// The result of a finished run from the window's rows and the list's not-found marks.
CommandResult CollectResult(const CommandWindow &window, const SearchList &list, bool fullMode);

// `explain`: the table with each row's and item's account (the other formats ignore it; JSON
// always holds the accounts).
QByteArray FormatResult(const CommandResult &result, OutputFormat format, bool explain = false);

} // namespace kestrane
