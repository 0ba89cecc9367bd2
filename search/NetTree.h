#pragma once
// The network inventory of one full search: one entry per provider, domain or workgroup and
// computer, in walk order (depth first).
#include <QString>
#include <cstdint>
#include <vector>

namespace kestrane {

struct TNetTree {
    int32_t Level = 0; // 0 provider, 1 domain or workgroup, 2 computer
    QString Name;      // remote name; a computer's without its two leading backslashes
    QString Comment;   // empty when there is none
    QString IP;        // set when an item matches the entry
    // A computer: the address its own provider saw it answer from, empty when it has none.
    // When set, a match takes it as IP instead of looking the name up: another machine that
    // claims the same name never answers for this entry.
    QString ProviderIP;
    bool Found = false;

    // Matching keeps the upper-cased texts and comparison keys here, made once per run
    // (see MatchInventory); nothing else reads them.
    struct MatchCache {
        QString upperName, upperComment;
        QString upperNameKey, upperCommentKey, nameKey;
        uint8_t ready = 0;
    } Cache;
};

using TNetTreeArr = std::vector<TNetTree>;

// The comment of a provider or domain whose own enumeration cannot be opened.
inline const QString &UnreachableComment()
{
    static const QString text = QStringLiteral("couldn't be reached!");
    return text;
}

} // namespace kestrane
