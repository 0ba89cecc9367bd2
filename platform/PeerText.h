#pragma once
// The one check on text that other machines send us, before it enters the inventory, a result
// row or the clipboard: the computer, domain and workgroup names of every provider (SMB browse
// list, WS-Discovery, multicast DNS, NetBIOS), the names the resolvers answer for an address,
// and the comments beside the names. The protocols' own readers (LanChecks.h, WsdChecks.h,
// SmbListing.h) check the shape of what they read; this is what every name and comment must
// pass whichever way it came.
//
// Names are taken as they are or not at all: a name changed to pass would name another
// machine. A name is refused when
//  - it is empty, longer than MaxNameChars, or holds a lone surrogate, an unassigned code
//    point or U+FFFD (bytes that were not valid text);
//  - it holds a control character (C0, DEL, C1), a format character (among them every bidi
//    control: U+200E, U+200F, U+061C, U+202A-U+202E, U+2066-U+2069; also zero-width and other
//    invisible ones) or a line or paragraph separator;
//  - it holds ';', the separator of a result row's fields;
//  - it mixes scripts so that it can pass for another name. That is ICU's spoof checker at
//    its moderately restrictive level: the letters come from one script, or from Latin and
//    Han with Hiragana and Katakana, Bopomofo or Hangul, or from Latin and one other script
//    whose letters do not pass for Latin ones (any but Cyrillic, Greek and Cherokee); its
//    digits come from one numbering system; no combining mark is repeated over a letter. A
//    name in one script of its own (all Cyrillic, all Greek) stays as it is.
// Refused names, look-alikes included, are left out, not marked: a marked name would still be
// opened, resolved and copied as the name it pretends to be.
//
// Comments are kept, made fit for one cell of a row:
//  - TAB, CR, LF and the other line breaks become a blank; any other control or format
//    character (bidi controls included), lone surrogate or unassigned code point becomes
//    U+FFFD, so that something visibly stood there;
//  - ';' becomes U+037E, which looks the same but is no field separator: the comment stays
//    whole in its column, and copying the comment (the row's last field) gives all of it;
//  - a comment longer than MaxCommentChars code points is cut to that many, the last one then
//    being U+2026 (an ellipsis) to show the cut.
//
// Thread-safe; never raises.
#include "NetworkBrowser.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace kestrane::peer {

// Longer names than a DNS name may be are refused.
inline constexpr qsizetype MaxNameChars = 255;
// Windows keeps server comments to 256 characters; longer ones are cut.
inline constexpr qsizetype MaxCommentChars = 256;

enum class NameVerdict {
    Accepted,
    Refused,   // empty, too long, or a character named above
    LookAlike, // mixed scripts that could pass for another name
};

NameVerdict CheckName(QStringView name);
inline bool IsAcceptedName(QStringView name)
{
    return CheckName(name) == NameVerdict::Accepted;
}
// `name` when it is accepted, else the empty text (for lookups, whose "not found" is empty).
QString AcceptedNameOrEmpty(const QString &name);

// True for the characters no name may hold and a comment shows replaced (all but ';'):
// controls, format characters, line and paragraph separators, lone surrogates, unassigned code
// points.
bool IsControlOrInvisible(char32_t c);

QString CleanComment(QStringView comment);

// What one listing left out.
struct ListingTally {
    int refused = 0;
    int lookAlikes = 0;
    int Total() const { return refused + lookAlikes; }
};

// Checks the records of one listing of `provider`: its domains or workgroups (`level` 1,
// remote names as they are) or the computers of `container` (`level` 2, remote names as two
// backslashes and the name). Records whose name is refused are removed, the order of the rest
// stays; every comment is cleaned. When it removed any, it logs one line for the listing
// (category "kestrane.peer"), never one per name.
ListingTally CheckListing(const QString &provider, const QString &container, int level,
                          std::vector<NetResource> &records);

} // namespace kestrane::peer
