/*
 * Decides which inventory entries each search item stands for, then builds the results tree from
 * them. Prepare fills each entry's match cache lazily, one bit of `ready` per part, so the
 * upper-cased texts and keys are made once however many items test the entry. Host-name items go
 * through HostNameMatches and then get an address per match, while IP-address items go through
 * MatchIPAddressName. BuildDomainTree reads the depth-first inventory, nests each row under the
 * latest provider and domain rows, and then AppendChildCounts labels every row that has children.
 */
#include "MatchInventory.h"

#include "rules/CompiledPattern.h"
#include "rules/TextRules.h"
#include "searchlist/SearchList.h"

#include <vector>

namespace kestrane {

namespace {

// Bits of MatchCache::ready, each saying which cached texts the entry already holds.
enum CacheParts : uint8_t {
    UpperTexts = 1,
    UpperKeys = 2,
    NameKey = 4,
};

void Prepare(TNetTree &entry, uint8_t parts)
{
    TNetTree::MatchCache &c = entry.Cache;
    // Only parts asked for and not yet ready are made: with ready = UpperTexts (1) and parts = 3,
    // missing is 2, so only the keys are computed.
    const uint8_t missing = parts & ~c.ready;
    if (missing == 0)
        return;
    // The keys are built from the upper-cased texts, so asking for keys alone still makes those
    // texts first when they are missing.
    if ((missing & UpperTexts) != 0 || ((missing & UpperKeys) != 0 && (c.ready & UpperTexts) == 0)) {
        c.upperName = LocaleUpper(entry.Name);
        c.upperComment = LocaleUpper(entry.Comment);
        c.ready |= UpperTexts;
    }
    if ((missing & UpperKeys) != 0) {
        c.upperNameKey = CaseKey(c.upperName);
        c.upperCommentKey = CaseKey(c.upperComment);
        c.ready |= UpperKeys;
    }
    if ((missing & NameKey) != 0) {
        c.nameKey = CaseKey(entry.Name);
        c.ready |= NameKey;
    }
}

} // namespace

std::vector<size_t> HostNameMatches(const QString &itemText, TNetTreeArr &inventory)
{
    const CompiledPattern pattern(LocaleUpper(itemText));
    // Only an Exact pattern is handed comparison keys; other kinds test the upper-cased texts
    // alone.
    const uint8_t parts = pattern.kind() == CompiledPattern::Kind::Exact ? (UpperTexts | UpperKeys) : UpperTexts;
    std::vector<size_t> matches;
    for (size_t i = 0; i < inventory.size(); ++i) {
        TNetTree &entry = inventory[i];
        Prepare(entry, parts);
        const TNetTree::MatchCache &c = entry.Cache;
        // The comment is tried before the name, and an entry matching both is still recorded once.
        if (pattern.Matches(c.upperComment, c.upperCommentKey) || pattern.Matches(c.upperName, c.upperNameKey))
            matches.push_back(i);
    }
    return matches;
}

int MatchIPAddressName(const QString &itemText, const QString &hostName, TNetTreeArr &inventory, size_t *marked)
{
    QString shortName = hostName;
    // A host name such as "pc1.lan" is cut to "pc1"; one that is empty or starts with a dot leaves
    // nothing, and the function returns 0.
    const qsizetype dot = shortName.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        shortName.truncate(dot);
    if (shortName.isEmpty())
        return 0;
    const CompiledPattern pattern(shortName);
    // A non-exact pattern uses no key, so parts 0 makes Prepare return without work.
    const uint8_t parts = pattern.kind() == CompiledPattern::Kind::Exact ? NameKey : 0;
    for (size_t i = 0; i < inventory.size(); ++i) {
        TNetTree &entry = inventory[i];
        Prepare(entry, parts);
        // An entry that its provider saw at another address is another machine of that name.
        if (!pattern.Matches(entry.Name, entry.Cache.nameKey)
            || (!entry.ProviderIP.isEmpty() && entry.ProviderIP != itemText))
            continue;
        entry.IP = itemText;
        entry.Found = true;
        if (marked != nullptr)
            *marked = i;
        // Only the first fitting entry is marked, even when later entries carry the same name.
        return 1;
    }
    return 0;
}

int MatchInventory(const QString &itemText, int32_t kind, TNetTreeArr &inventory, Resolver &resolver)
{
    switch (kind) {
    case KindHostName: {
        const std::vector<size_t> matches = HostNameMatches(itemText, inventory);
        for (const size_t i : matches) {
            TNetTree &entry = inventory[i];
            // Each match is resolved on its own, so an entry matched by two items is looked up
            // twice.
            entry.IP = entry.ProviderIP.isEmpty() ? resolver.GetIPFromHostName(entry.Name) : entry.ProviderIP;
            entry.Found = true;
        }
        return int(matches.size());
    }
    case KindIPAddress:
        return MatchIPAddressName(itemText, resolver.GetHostNameFromIP(itemText), inventory);
    default:
        return 0;
    }
}

QString ComputerRowText(const TNetTree &entry)
{
    return entry.Name + QLatin1Char(';') + entry.IP + QLatin1Char(';') + entry.Comment;
}

void BuildDomainTree(SearchWindow &window, const TNetTreeArr &inventory, const ComputerRowAdded &rowAdded)
{
    // Because the inventory is depth first, each domain belongs to the latest provider and each
    // computer to the latest domain. The name pointers stay valid because the inventory is const
    // here.
    RowHandle provider = nullptr;
    RowHandle domain = nullptr;
    const QString *providerName = nullptr;
    const QString *domainName = nullptr;
    for (size_t i = 0; i < inventory.size(); ++i) {
        const TNetTree &entry = inventory[i];
        switch (entry.Level) {
        case 0:
            provider = window.AddRootRow(entry.Name);
            providerName = &entry.Name;
            break;
        case 1:
            // A domain or computer that has no parent row before it becomes a root row instead.
            domain = provider != nullptr ? window.AddChildRow(provider, entry.Name) : window.AddRootRow(entry.Name);
            domainName = &entry.Name;
            break;
        case 2:
            // Providers and domains always get rows, but computers only get a row when some item
            // marked them Found.
            if (entry.Found) {
                const QString text = ComputerRowText(entry);
                const RowHandle row = domain != nullptr ? window.AddChildRow(domain, text) : window.AddRootRow(text);
                if (rowAdded) {
                    rowAdded(row, i, provider != nullptr ? *providerName : QString(),
                             domain != nullptr ? *domainName : QString());
                }
            }
            break;
        default:
            break;
        }
    }
    std::vector<RowHandle> roots;
    const int rootCount = window.RootCount();
    roots.reserve(size_t(rootCount));
    for (int i = 0; i < rootCount; ++i)
        roots.push_back(window.Root(i));
    for (RowHandle root : roots)
        AppendChildCounts(window, root);
}

void AppendChildCounts(SearchWindow &window, RowHandle row)
{
    const int count = window.ChildCount(row);
    // Rows with no children keep their text and end the recursion.
    if (count <= 0)
        return;
    // A domain row with three computer rows under it gets " (#3)" appended.
    window.SetRowText(row, window.RowText(row) + QStringLiteral(" (#%1)").arg(count));
    std::vector<RowHandle> children;
    children.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        children.push_back(window.Child(row, i));
    for (RowHandle child : children)
        AppendChildCounts(window, child);
}

} // namespace kestrane
