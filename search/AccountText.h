#pragma once
// Accounts (platform/Account.h) as plain text: the lines of a result row's hint, of a search
// list item's hint and of "copy details", and the conclusion the facts of a run support for an
// item not found. One fact per line, no markup; peers' texts in them are shown as in the tree.
#include "platform/Account.h"

#include <QString>
#include <QStringList>

namespace kestrane {

// The conclusion for an item not found, or the empty text when the facts support none:
// "the DNS server did not answer", "no LAN answers reached this machine: check its firewall
// for UDP 5353, 5355 and 137 replies", "the computer does not answer LAN name queries: turned
// off, or its firewall".
QString Conclusion(const ItemAccount &account);

// `rowText` is the row as the tree holds it ("name;ip;comment", or a provider's or domain's).
QStringList RowAccountLines(const QString &rowText, const RowAccount &account);
// `itemText` is the item as the search list shows it.
QStringList ItemAccountLines(const QString &itemText, const ItemAccount &account);
QStringList LookupAccountLines(const LookupAccount &account);

} // namespace kestrane
