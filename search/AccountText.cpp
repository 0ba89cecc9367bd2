/*
 * Turns the accounts of a search run into plain lines of text, passing every text taken from an
 * account through OneLine before it joins a line. SourceLine, AddHardware and LookupAccountLines
 * build the pieces that RowAccountLines and ItemAccountLines assemble. Conclusion weighs the
 * item's own lookup against the run's facts to explain a miss.
 */
#include "AccountText.h"

#include "platform/PeerText.h"

namespace kestrane {

namespace {

const QString DnsSilent = QStringLiteral("the DNS server did not answer");
const QString NoLanAnswers =
    QStringLiteral("no LAN answers reached this machine: check its firewall for UDP 5353, 5355 and 137 replies");
const QString DoesNotAnswer =
    QStringLiteral("the computer does not answer LAN name queries: turned off, or its firewall");

// A text of an account as one piece of one line: whatever would break the line or hide what
// stands there (a peer's text passed its checks, but a line break in it must never forge a line
// of the account) shows as U+FFFD.
QString OneLine(const QString &text)
{
    // Printable ASCII from space to tilde needs no change, so such a text is returned as is; any
    // other text takes the slower path through code points.
    bool plain = true;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    QString out;
    out.reserve(text.size());
    // Working on code points lets a character outside the BMP be judged as one character rather
    // than as two surrogate halves; only what peer::IsControlOrInvisible flags is replaced.
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (peer::IsControlOrInvisible(c))
            out += QChar(QChar::ReplacementCharacter);
        else
            out += QChar::fromUcs4(c);
    }
    return out;
}

QString SourceName(AccountSource source)
{
    switch (source) {
    case AccountSource::System:
        return QStringLiteral("system resolver");
    case AccountSource::AddressBook:
        return QStringLiteral("address book");
    case AccountSource::Netbios:
        return QStringLiteral("NetBIOS");
    case AccountSource::Llmnr:
        return QStringLiteral("LLMNR");
    case AccountSource::Mdns:
        return QStringLiteral("multicast DNS");
    }
    return QStringLiteral("unknown source");
}

bool IsLan(AccountSource source)
{
    return source == AccountSource::Netbios || source == AccountSource::Llmnr || source == AccountSource::Mdns;
}

int LanAnswers(const RunFacts &facts, AccountSource source)
{
    switch (source) {
    case AccountSource::Netbios:
        return facts.netbiosAnswers;
    case AccountSource::Llmnr:
        return facts.llmnrAnswers;
    case AccountSource::Mdns:
        return facts.mdnsAnswers;
    default:
        return 0;
    }
}

QString InMs(int ms)
{
    // A negative time leaves the timing out, so "refused" then stands alone.
    return ms >= 0 ? QStringLiteral(" in %1 ms").arg(ms) : QString();
}

QString SourceLine(const SourceAccount &s)
{
    QString line = SourceName(s.source);
    // The system resolver's server and the address book's provider name the source more
    // closely; for a source not asked the detail is the reason, given after the outcome.
    if (s.outcome != AccountOutcome::NotAsked && !s.detail.isEmpty())
        line += QStringLiteral(" (%1)").arg(OneLine(s.detail));
    line += QStringLiteral(": ");
    switch (s.outcome) {
    case AccountOutcome::Answered:
        line += QStringLiteral("answered ") + OneLine(s.answer) + InMs(s.ms);
        break;
    case AccountOutcome::Refused:
        line += QStringLiteral("refused") + InMs(s.ms);
        break;
    case AccountOutcome::Silent:
        line += QStringLiteral("no answer by the deadline");
        break;
    case AccountOutcome::NotAsked:
        line += QStringLiteral("not asked");
        if (!s.detail.isEmpty())
            line += QStringLiteral(": ") + OneLine(s.detail);
        break;
    }
    if (!s.from.isEmpty() && s.outcome != AccountOutcome::NotAsked)
        line += QStringLiteral(", from ") + OneLine(s.from);
    return line;
}

void AddHardware(QStringList &lines, const HardwareAccount &hardware)
{
    // Nothing is written for an unknown kind or an empty address; of the kinds that remain, only
    // Universal with a known maker names the maker in brackets.
    if (hardware.kind == HardwareAccount::Kind::Unknown || hardware.address.isEmpty())
        return;
    QString line = QStringLiteral("hardware address: ") + OneLine(hardware.address);
    switch (hardware.kind) {
    case HardwareAccount::Kind::Universal:
        if (!hardware.maker.isEmpty())
            line += QStringLiteral(" (%1)").arg(OneLine(hardware.maker));
        break;
    case HardwareAccount::Kind::LocallyAdministered:
        line += QStringLiteral(" (locally administered)");
        break;
    case HardwareAccount::Kind::AllZero:
        line += QStringLiteral(" (all zero)");
        break;
    case HardwareAccount::Kind::Unknown:
        break;
    }
    if (!hardware.source.isEmpty())
        line += QStringLiteral(", from ") + OneLine(hardware.source);
    lines << line;
}

bool Made(const LookupAccount &lookup)
{
    // A lookup counts as made when it has a key or at least one source; an account with neither
    // adds no lookup lines.
    return !lookup.key.isEmpty() || !lookup.sources.empty();
}

} // namespace

QString Conclusion(const ItemAccount &account)
{
    // Conclusions only explain a miss, so a found item or one never searched gets the empty text.
    if (!account.visited || account.found)
        return {};
    QStringList conclusions;
    // The run's fact holds for this item unless its own lookup heard the system resolver.
    bool systemSilent = account.facts.systemSilent;
    bool lanAsked = false;
    bool lanAllSilent = true;
    bool othersAnsweredEach = true; // every LAN protocol asked answered other hosts this run
    int lanAnswersInRun = 0;
    // The run's LAN answer count sums all three protocols, whether or not this item's lookup asked
    // them.
    for (const AccountSource source : {AccountSource::Netbios, AccountSource::Llmnr, AccountSource::Mdns})
        lanAnswersInRun += LanAnswers(account.facts, source);
    // Sources are read in the account's order, and a later system resolver entry overrides an
    // earlier one: Silent followed by Answered leaves systemSilent false.
    for (const SourceAccount &s : account.lookup.sources) {
        if (s.source == AccountSource::System && s.outcome == AccountOutcome::Silent)
            systemSilent = true;
        if (s.source == AccountSource::System
            && (s.outcome == AccountOutcome::Refused || s.outcome == AccountOutcome::Answered))
            systemSilent = false;
        if (!IsLan(s.source) || s.outcome == AccountOutcome::NotAsked)
            continue;
        lanAsked = true;
        if (s.outcome != AccountOutcome::Silent)
            lanAllSilent = false;
        // A zero or negative run count clears the flag, so the two LAN conclusions exclude each
        // other. For example, with NetBIOS and LLMNR asked and silent and run counts of 4 and 0,
        // neither holds: the run had answers, and LLMNR answered no one.
        if (LanAnswers(account.facts, s.source) <= 0)
            othersAnsweredEach = false;
    }
    if (systemSilent)
        conclusions << DnsSilent;
    if (lanAsked && lanAllSilent && lanAnswersInRun == 0)
        conclusions << NoLanAnswers;
    if (lanAsked && lanAllSilent && othersAnsweredEach)
        conclusions << DoesNotAnswer;
    // The lines are joined with line breaks, which ItemAccountLines splits again; the fixed
    // conclusion texts contain none of their own.
    return conclusions.join(QLatin1Char('\n'));
}

QStringList LookupAccountLines(const LookupAccount &account)
{
    QStringList lines;
    QString head = QStringLiteral("lookup of ") + OneLine(account.key) + QStringLiteral(": ");
    // An answer is shown even when the lookup is also marked as given up.
    if (!account.answer.isEmpty())
        head += OneLine(account.answer) + InMs(account.ms);
    else if (account.givenUp)
        head += QStringLiteral("given up before an answer");
    else
        head += QStringLiteral("no answer");
    lines << head;
    for (const SourceAccount &s : account.sources)
        lines << SourceLine(s);
    return lines;
}

QStringList RowAccountLines(const QString &rowText, const RowAccount &account)
{
    QStringList lines{OneLine(rowText)};
    if (!account.provider.isEmpty())
        lines << QStringLiteral("provider: ") + OneLine(account.provider);
    if (!account.domain.isEmpty())
        lines << QStringLiteral("domain: ") + OneLine(account.domain);
    // OneLine returns an empty text unchanged, so the empty tests below still see an empty
    // address.
    const QString address = OneLine(account.address);
    // An address seen by the provider comes first, then one from a made lookup, then a bare
    // address, and "none" last.
    if (account.fromProvider) {
        lines << QStringLiteral("address: ") + address + QStringLiteral(", seen by the provider");
    } else if (Made(account.lookup)) {
        if (account.lookup.reverse)
            lines << QStringLiteral("address: ") + address + QStringLiteral(", its name from a lookup");
        else if (address.isEmpty())
            lines << QStringLiteral("address: none, the lookup found none");
        else
            lines << QStringLiteral("address: ") + address + QStringLiteral(", from a lookup");
        lines << LookupAccountLines(account.lookup);
    } else if (!address.isEmpty()) {
        lines << QStringLiteral("address: ") + address;
    } else {
        lines << QStringLiteral("address: none");
    }
    AddHardware(lines, account.hardware);
    return lines;
}

QStringList ItemAccountLines(const QString &itemText, const ItemAccount &account)
{
    QStringList lines{OneLine(itemText)};
    // An item the run never reached gets only its text and the reason, with no lookup or hardware
    // lines.
    if (!account.visited) {
        lines << QStringLiteral("not searched: the run ended before this item");
        return lines;
    }
    if (account.found) {
        // A row count of zero or less falls through to the bare "found".
        if (account.rows == 1)
            lines << QStringLiteral("found: matched 1 row");
        else if (account.rows > 1)
            lines << QStringLiteral("found: matched %1 rows").arg(account.rows);
        else
            lines << QStringLiteral("found");
    } else {
        lines << QStringLiteral("not found");
    }
    if (Made(account.lookup))
        lines << LookupAccountLines(account.lookup);
    AddHardware(lines, account.hardware);
    // Conclusion repeats the visited and found tests, so for a found item it adds nothing.
    const QString conclusion = Conclusion(account);
    if (!conclusion.isEmpty())
        lines << conclusion.split(QLatin1Char('\n'));
    return lines;
}

} // namespace kestrane
