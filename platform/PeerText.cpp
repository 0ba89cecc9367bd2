/*
 * Checks and cleans text received from other machines. CheckName refuses a name for its length or
 * for any ';', U+FFFD or control, format or separator character, and then asks ICU's spoof checker
 * whether the name could pass for another. CleanComment rewrites a comment one code point at a
 * time and cuts it. CheckListing runs both over a listing in place. The spoof checker is built
 * once and shared by every call; when it cannot be built, every non-ASCII name counts as a
 * look-alike.
 */
#include "PeerText.h"

#include <QLoggingCategory>

#include <unicode/uspoof.h>

#include <algorithm>
#include <memory>

namespace kestrane::peer {
namespace {

Q_LOGGING_CATEGORY(peerLog, "kestrane.peer", QtInfoMsg)

constexpr char16_t FieldSeparator = u';';
constexpr char16_t SeparatorLookAlike = u'\u037E'; // GREEK QUESTION MARK, drawn as ';'
constexpr char16_t Replacement = u'\uFFFD';
constexpr char16_t Ellipsis = u'\u2026';

// These become a blank in a comment; CleanComment tests them before IsControlOrInvisible, which
// would otherwise turn them into U+FFFD.
bool IsBreakOrTab(char32_t c)
{
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x85:   // NEXT LINE
    case 0x2028: // LINE SEPARATOR
    case 0x2029: // PARAGRAPH SEPARATOR
        return true;
    default:
        return false;
    }
}

struct SpoofCheckerClose {
    void operator()(USpoofChecker *checker) const { uspoof_close(checker); }
};

// Set up once; ICU allows checks on one checker from several threads at once.
const USpoofChecker *SpoofChecker()
{
    // A function-local static is initialised once, even when the first calls run at the same time.
    // On any ICU error the pointer stays null for the rest of the run.
    static const std::unique_ptr<USpoofChecker, SpoofCheckerClose> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<USpoofChecker, SpoofCheckerClose> made(uspoof_open(&status));
        if (U_FAILURE(status))
            return std::unique_ptr<USpoofChecker, SpoofCheckerClose>();
        uspoof_setRestrictionLevel(made.get(), USPOOF_MODERATELY_RESTRICTIVE);
        uspoof_setChecks(made.get(), USPOOF_RESTRICTION_LEVEL | USPOOF_MIXED_NUMBERS | USPOOF_INVISIBLE, &status);
        if (U_FAILURE(status))
            return std::unique_ptr<USpoofChecker, SpoofCheckerClose>();
        return made;
    }();
    return checker.get();
}

// True means the name is left out; a failure of the check itself also counts as a look-alike.
bool PassesForAnother(QStringView name)
{
    const USpoofChecker *checker = SpoofChecker();
    if (checker == nullptr) {
        // Without ICU's data only plain ASCII names can be told apart from look-alikes.
        return std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x80; });
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t failed =
        uspoof_check2(checker, reinterpret_cast<const UChar *>(name.utf16()), int32_t(name.size()), nullptr, &status);
    return U_FAILURE(status) || failed != 0;
}

} // namespace

bool IsControlOrInvisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

NameVerdict CheckName(QStringView name)
{
    // size() counts UTF-16 units, so a name of 128 code points outside the BMP (256 units) is
    // refused.
    if (name.isEmpty() || name.size() > MaxNameChars)
        return NameVerdict::Refused;
    for (const char32_t c : name.toUcs4()) {
        if (c == FieldSeparator || c == Replacement || IsControlOrInvisible(c))
            return NameVerdict::Refused;
    }
    // The spoof check only sees names that already passed the cheap character tests.
    return PassesForAnother(name) ? NameVerdict::LookAlike : NameVerdict::Accepted;
}

QString AcceptedNameOrEmpty(const QString &name)
{
    return IsAcceptedName(name) ? name : QString();
}

QString CleanComment(QStringView comment)
{
    QString out;
    out.reserve(std::min(comment.size(), MaxCommentChars + 1));
    qsizetype kept = 0;
    qsizetype lastStart = 0; // where the last kept code point begins in `out`
    for (const char32_t c : comment.toUcs4()) {
        // Example: a comment of 300 code points keeps 256, and then meets the 257th with kept ==
        // 256. The 256th is replaced by U+2026, giving 256 code points. A comment of exactly 256
        // ends the loop with no ellipsis.
        if (kept == MaxCommentChars) {
            // One more was there: the last kept one gives way to the mark of the cut.
            out.truncate(lastStart);
            out += Ellipsis;
            break;
        }
        // The kept code point may take two UTF-16 units, so the cut needs its start, not
        // out.size() - 1.
        lastStart = out.size();
        if (c == FieldSeparator)
            out += SeparatorLookAlike;
        else if (IsBreakOrTab(c))
            out += u' ';
        else if (IsControlOrInvisible(c))
            out += Replacement;
        else
            out += QChar::fromUcs4(c);
        ++kept;
    }
    return out;
}

ListingTally CheckListing(const QString &provider, const QString &container, int level,
                          std::vector<NetResource> &records)
{
    ListingTally tally;
    std::vector<NetResource> kept;
    kept.reserve(records.size());
    for (NetResource &record : records) {
        QStringView name = record.remoteName;
        // Only the part after "\\" is checked; the kept record keeps its backslashes.
        if (level == 2 && name.startsWith(u"\\\\"))
            name = name.sliced(2);
        switch (CheckName(name)) {
        case NameVerdict::Refused:
            ++tally.refused;
            continue;
        case NameVerdict::LookAlike:
            ++tally.lookAlikes;
            continue;
        case NameVerdict::Accepted:
            break;
        }
        record.comment = CleanComment(record.comment);
        kept.push_back(std::move(record));
    }
    // Moving accepted records into a new vector keeps their order and drops the refused ones.
    records = std::move(kept);
    if (tally.Total() > 0) {
        const QString where = level == 1 ? QStringLiteral("domains and workgroups of %1").arg(provider)
                                         : QStringLiteral("computers of %1 / %2").arg(provider, container);
        qCInfo(peerLog).noquote() << QStringLiteral("left out %1 of the %2: %3 with a control, bidi or format "
                                                    "character or ';' (or empty or too long), %4 mixing scripts "
                                                    "that could pass for another name")
                                         .arg(tally.Total())
                                         .arg(where)
                                         .arg(tally.refused)
                                         .arg(tally.lookAlikes);
    }
    return tally;
}

} // namespace kestrane::peer
