#pragma once
// Accounts (platform/Account.h) as plain text: the lines of a result row's hint, of a search
// list item's hint and of "copy details", and the conclusion the facts of a run support for an
// item not found. One fact per line, no markup; peers' texts in them are shown as in the tree,
// except that a control, format or line separator character in any text shows as U+FFFD, so
// that no text can break a line and pass for another fact.
//
// A lookup: its head line, then one line per source in the account's order:
//   lookup of HOST: 10.0.0.5 in 12 ms          (or "no answer", "given up before an answer")
//   system resolver (192.168.1.1): no answer by the deadline
//   address book (Microsoft Windows Network): answered 10.0.0.5 in 0 ms
//   NetBIOS: answered 10.0.0.5 in 12 ms[, from 10.0.0.9]     (the sender, when not the answer)
//   LLMNR: refused in 3 ms
//   multicast DNS: not asked: a name with dots goes to the system resolver only
// A row: the row's text, "provider: ...", "domain: ..." (when known), where its address came
// from ("address: 10.0.0.5, seen by the provider", "address: 10.0.0.5, from a lookup" followed
// by the lookup's lines, "address: 10.0.0.5, its name from a lookup" for an address looked up
// by name, "address: none"), and its hardware address when known:
//   hardware address: 00:11:22:33:44:55 (Maker Ltd), from NetBIOS node status
//   hardware address: 02:11:22:33:44:55 (locally administered), from neighbour table
//   hardware address: 00:00:00:00:00:00 (all zero), from NetBIOS node status
// An item: the item's text, then "found: matched 3 rows" (full mode), "found" or "not found",
// its lookup's lines when it made one, its hardware address when known, and for an item not
// found each conclusion on a line of its own. An item the run did not come to: "not searched:
// the run ended before this item".
#include "platform/Account.h"

#include <QString>
#include <QStringList>

namespace kestrane {

// The conclusions for an item not found, one per line, or the empty text when the facts support
// none (or the item was found or not searched):
//  - "the DNS server did not answer": the item's lookup found the system resolver silent, or
//    the run did (RunFacts::systemSilent) and the item's lookup did not hear it answer or refuse;
//  - "no LAN answers reached this machine: check its firewall for UDP 5353, 5355 and 137
//    replies": the lookup asked a LAN protocol, each one it asked was silent, and no host
//    answered any LAN protocol in the run;
//  - "the computer does not answer LAN name queries: turned off, or its firewall": the lookup
//    asked a LAN protocol, each one it asked was silent, and other hosts answered each of them
//    in the run.
QString Conclusion(const ItemAccount &account);

// `rowText` is the row as the tree holds it ("name;ip;comment", or a provider's or domain's).
QStringList RowAccountLines(const QString &rowText, const RowAccount &account);
// `itemText` is the item as the search list shows it.
QStringList ItemAccountLines(const QString &itemText, const ItemAccount &account);
QStringList LookupAccountLines(const LookupAccount &account);

} // namespace kestrane
