#pragma once
// Full network matching: which inventory entries an item stands for, and the results tree.
#include "NetTree.h"
#include "SearchWindow.h"

#include "platform/Resolver.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kestrane {

// Marks the entries the item matches (Found, IP) and returns how many it matched.
// A host-name item is a pattern tried, upper-cased, against every entry's upper-cased comment
// and then its name; each match takes the address its provider saw it at (ProviderIP), or else
// is resolved forward. An IP-address item is resolved to its short host name, which marks an
// entry of that name with the item's own text as IP (see MatchIPAddressName). Any other kind
// matches nothing. The upper-cased texts are made once per entry and run.
int MatchInventory(const QString &itemText, int32_t kind, TNetTreeArr &inventory, Resolver &resolver);

// MatchInventory in parts, for a run that resolves the names of all matches at once:
// The entries a host-name item matches, first to last; no lookup, no marks (only the
// entries' match caches are filled).
std::vector<size_t> HostNameMatches(const QString &itemText, TNetTreeArr &inventory);
// An IP-address item whose reverse lookup gave `hostName`: marks the first entry named as its
// short name, passing over those whose provider saw them at another address than the item's
// (other machines that claim the name). Returns 1 when it marked one, else 0; `marked`, when
// given, receives the index of the entry it marked.
int MatchIPAddressName(const QString &itemText, const QString &hostName, TNetTreeArr &inventory,
                       size_t *marked = nullptr);

// The text of a computer row: Name;IP;Comment.
QString ComputerRowText(const TNetTree &entry);

// Called for each computer row right after it is added: the row, the index of its entry, and
// the names of the provider and the domain or workgroup it is listed under (empty when none).
using ComputerRowAdded =
    std::function<void(RowHandle row, size_t entry, const QString &provider, const QString &domain)>;

// Adds the provider, domain and found computer rows, then the child counts.
void BuildDomainTree(SearchWindow &window, const TNetTreeArr &inventory, const ComputerRowAdded &rowAdded = {});

// Appends " (#N)" to the row and every row below it that has N > 0 children.
void AppendChildCounts(SearchWindow &window, RowHandle row);

} // namespace kestrane
