#pragma once
// Full network matching: which inventory entries an item stands for, and the results tree.
#include "NetTree.h"
#include "SearchWindow.h"

#include "platform/Resolver.h"

#include <QString>
#include <cstdint>

namespace kestrane {

// Marks the entries the item matches (Found, IP) and returns how many it matched.
// A host-name item is a pattern tried, upper-cased, against every entry's upper-cased comment
// and then its name; each match is resolved forward. An IP-address item is resolved to its
// short host name, which marks the first entry of that name with the item's own text as IP.
// Any other kind matches nothing. The upper-cased texts are made once per entry and run.
int MatchInventory(const QString &itemText, int32_t kind, TNetTreeArr &inventory, Resolver &resolver);

// The text of a computer row: Name;IP;Comment.
QString ComputerRowText(const TNetTree &entry);

// Adds the provider, domain and found computer rows, then the child counts.
void BuildDomainTree(SearchWindow &window, const TNetTreeArr &inventory);

// Appends " (#N)" to the row and every row below it that has N > 0 children.
void AppendChildCounts(SearchWindow &window, RowHandle row);

} // namespace kestrane
