// Bytes from the network as names and comments, through the one check on peers' text, in every
// way text reaches it (UTF-8, Latin-1, raw UTF-16 with lone surrogates). No crash, and what it
// lets through keeps its promises: an accepted name holds no control, format (bidi) or line
// separator character, no ';' and no U+FFFD, and is at most MaxNameChars long; a comment comes
// out bounded, with no such character and no ';', and cleaning it again changes nothing; a
// listing keeps only accepted names, in their order, with clean comments.
#include "fuzz/FuzzInput.h"

#include "platform/PeerText.h"

#include <QList>
#include <QStringList>

#include <vector>

using namespace kestrane;
using namespace kestrane::fuzz;

namespace {

bool HoldsRefusedCharacter(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if (c == u';' || c == 0xFFFD || peer::IsControlOrInvisible(c))
            return true;
    }
    return false;
}

void CheckName(const QString &name)
{
    const peer::NameVerdict verdict = peer::CheckName(name);
    Require(verdict == peer::CheckName(name), "the verdict on a name does not change");
    if (verdict != peer::NameVerdict::Accepted) {
        Require(peer::AcceptedNameOrEmpty(name).isEmpty(), "a refused name gives the empty text");
        return;
    }
    Require(!name.isEmpty() && name.size() <= peer::MaxNameChars, "an accepted name has 1 to MaxNameChars characters");
    Require(!HoldsRefusedCharacter(name), "an accepted name holds no control, bidi or format character and no ';'");
    Require(peer::AcceptedNameOrEmpty(name) == name, "an accepted name is handed out as it is");
}

void CheckComment(const QString &comment)
{
    const QString shown = peer::CleanComment(comment);
    Require(shown.toUcs4().size() <= peer::MaxCommentChars, "a comment has at most MaxCommentChars code points");
    for (const char32_t c : shown.toUcs4()) {
        Require(c != u';' && !peer::IsControlOrInvisible(c),
                "a comment holds no control, bidi or format character and no ';'");
    }
    Require(peer::CleanComment(shown) == shown, "a clean comment stays as it is");
    if (!HoldsRefusedCharacter(comment) && comment.toUcs4().size() <= peer::MaxCommentChars)
        Require(shown == comment, "a comment without anything to replace is kept as it is");
}

// The text cut at every '|' into records: "name" or "name=comment".
void CheckListing(const QString &text, int level)
{
    std::vector<NetResource> records;
    for (const QString &part : text.split(u'|')) {
        if (records.size() >= 64)
            break;
        NetResource r;
        const qsizetype equals = part.indexOf(u'=');
        r.remoteName = (level == 2 ? QStringLiteral("\\\\") : QString()) + part.left(equals);
        r.comment = equals < 0 ? QString() : part.mid(equals + 1);
        records.push_back(r);
    }
    const std::vector<NetResource> before = records;
    const peer::ListingTally tally = peer::CheckListing(QStringLiteral("P"), QStringLiteral("D"), level, records);
    Require(records.size() + size_t(tally.Total()) == before.size(), "every record is kept or counted");
    size_t next = 0;
    for (const NetResource &kept : records) {
        while (next < before.size() && before[next].remoteName != kept.remoteName)
            ++next;
        Require(next < before.size(), "kept records stay in their order");
        const QString name = level == 2 ? kept.remoteName.mid(2) : kept.remoteName;
        Require(peer::IsAcceptedName(name), "only accepted names are kept");
        Require(kept.comment == peer::CleanComment(before[next].comment), "kept comments are clean");
        ++next;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool bigInputs = [] {
        // Megabyte texts: the check stays bounded in what it keeps.
        CheckName(Megabyte(QStringLiteral("A")));
        CheckComment(Megabyte(QStringLiteral("a;\u202E\t")));
        return true;
    }();
    (void)bigInputs;
    for (const QString &text : Decodings(data, size)) {
        CheckName(text);
        CheckComment(text);
        CheckListing(text, 1);
        CheckListing(text, 2);
    }
    return 0;
}
