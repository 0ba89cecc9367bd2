#pragma once
// The command line of kestrane-search: its options, and its items turned into a search list.
//
// Contract:
// - ParseCommandLine never exits and prints nothing: it returns the options, or the usage error
//   to print (exit status 2). --help and --version win over everything after them, as soon as
//   they are read; an option after "--" is an item. --explain goes with the table format (the
//   default then) or JSON, whose output always holds the accounts; with TSV or CSV it is a
//   usage error.
// - BuildItems adds the items to an empty list the way the window adds them, or adds nothing
//   and returns the errors, each naming its item:
//   * text of digits and dots is one IPv4 address, checked by the address rules (their
//     messages: a bad octet, a leading zero, a wrong number of dots);
//   * two such texts joined by "-" are a range, checked as the window's range box checks one
//     (each end an address, the start not above the end, at most RangeLimit addresses);
//   * "-" stands for the lines of standard input, split as pasted lines are (CR LF, CR or LF,
//     the first NUL ends the text), each line trimmed and then read as an argument is, except
//     that a line is not split at commas and an empty line is skipped;
//   * anything else holds host names and "*" patterns, split at commas as the host name box
//     splits its text;
//   * texts equal to an earlier item but for letter case are left out, as in the list;
//   * no item at all is an error too: there is nothing to search.
#include "searchlist/SearchList.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kestrane {

enum class OutputFormat { Table, Tsv, Csv, Json };

struct CommandOptions {
    bool fullMode = false;
    QString domainFilterText;           // as typed into the window's domain filter field
    std::optional<OutputFormat> format; // none given: a table on a terminal, TSV otherwise
    bool quiet = false;                 // no output, no progress: the exit status alone
    bool explain = false;               // each row's and item's account under it (table or json)
    bool help = false;
    bool version = false;
    QStringList items; // in the order given; "-" for standard input
};

struct ParsedCommandLine {
    CommandOptions options;
    QString usageError; // empty when the command line is good
};

// `arguments` without the program's name.
ParsedCommandLine ParseCommandLine(const QStringList &arguments);

// The format to write: the one asked for; with none, a table on a terminal (and always with
// --explain), TSV otherwise.
OutputFormat ChosenFormat(const CommandOptions &options, bool terminal);

// What --help prints.
QString HelpText();

// Reads standard input once, when the first "-" is met; a later "-" adds nothing more.
using InputReader = std::function<QString()>;

// Errors as "ITEM: MESSAGE" lines, in the order of the items; empty when the list was filled.
QStringList BuildItems(const QStringList &items, const InputReader &readInput, SearchList &list);

} // namespace kestrane
