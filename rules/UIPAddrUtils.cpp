/*
 * Checks IPv4 text in two stages that report through Fault. PadCore checks the shape and pads each
 * of the four pieces to three characters; CheckCore requires twelve digits in triplets of at most
 * 255. The throwing front ends hand any fault to Raise, which builds the user's error, while
 * IsValidIPAddress runs the same stages and only reports the outcome.
 */
#include "UIPAddrUtils.h"

#include "KestraneError.h"

namespace kestrane {

namespace {

const QString &UnitName()
{
    static const QString name = QStringLiteral("UIPAddrUtils");
    return name;
}

constexpr qsizetype MaxDottedLength = 15;
constexpr qsizetype PaddedSize = 12;

// The checks, found without raising so that the non-throwing test stays cheap. Each front end
// turns a fault into the error the user sees.
enum class Fault {
    None,
    TooLong,  // assertion, IPStrToPaddedLengthLine
    DotCount, // assertion, IPStrToPaddedDotsLine
    PieceLength,
    LeadingZero,
    PaddedLength, // assertion, CheckPaddedIPLengthLine
    IllegalSymbols,
    OutOfRange,
};

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

Fault PadCore(const QString &ipString, QString *padded)
{
    if (ipString.size() > MaxDottedLength)
        return Fault::TooLong;
    if (CountChar(ipString, QChar(u'.')) != 3)
        return Fault::DotCount;
    QString result;
    result.reserve(PaddedSize);
    for (int i = 1; i <= 4; ++i) {
        const QString piece = ExtractField(ipString, i, QChar(u'.'));
        // An empty piece comes from two adjacent dots or from a dot at either end: "1..2.3" gives
        // "" as its second field.
        if (piece.isEmpty() || piece.size() > 3)
            return Fault::PieceLength;
        // A lone "0" passes while "01" fails. Digits are not checked here, so "1.2.3.a" pads to
        // "00100200300a" and CheckCore rejects it.
        if (piece.size() > 1 && piece.front() == QChar(u'0'))
            return Fault::LeadingZero;
        result.append(QString(3 - piece.size(), QChar(u'0')));
        result.append(piece);
    }
    if (padded)
        *padded = result;
    return Fault::None;
}

Fault CheckCore(const QString &padded)
{
    if (padded.size() != PaddedSize)
        return Fault::PaddedLength;
    for (int i = 0; i < 4; ++i) {
        const QStringView triplet = QStringView(padded).mid(i * 3, 3);
        int value = 0;
        for (QChar c : triplet) {
            if (!IsDigit(c))
                return Fault::IllegalSymbols;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return Fault::OutOfRange;
    }
    return Fault::None;
}

[[noreturn]] void Raise(Fault fault, const QString &ipString, qsizetype paddedLength)
{
    // Multi-argument arg() substitutes in one pass, so a "%1" inside the user's text stays as is.
    switch (fault) {
    case Fault::TooLong:
        throw AssertionError(
            QStringLiteral("Illegal length for IPString![%1(%2)]").arg(ipString, QString::number(ipString.size())),
            UnitName(), IPStrToPaddedLengthLine);
    case Fault::DotCount:
        throw AssertionError(QStringLiteral("Must include exactly 3 dots! [%1]").arg(ipString), UnitName(),
                             IPStrToPaddedDotsLine);
    case Fault::PieceLength:
        throw GeneralError(
            QStringLiteral("IPAddress must include 4 pieces of length 1..3. IPAddressString[%1]").arg(ipString));
    case Fault::LeadingZero:
        throw GeneralError(QStringLiteral("Leading zero not allowed. IPAddressString[%1]").arg(ipString));
    case Fault::PaddedLength:
        throw AssertionError(QStringLiteral("Illegal length for IPString![%1 (Length:%2) ]")
                                 .arg(ipString, QString::number(paddedLength)),
                             UnitName(), CheckPaddedIPLengthLine);
    case Fault::IllegalSymbols:
        throw GeneralError(QStringLiteral("%1. IPAddressString[%2]")
                               .arg(QStringLiteral("IP Address contains illegal symbols"), ipString));
    case Fault::OutOfRange:
        throw GeneralError(QStringLiteral("Triplets must be of range 0..255  IPAddressString[%1]").arg(ipString));
    case Fault::None:
        break;
    }
    // Fault::None also ends in this generic error, because the function never returns.
    throw GeneralError(QStringLiteral("Unknown address fault. IPAddressString[%1]").arg(ipString));
}

} // namespace

QString ExtractField(const QString &text, int n, QChar delimiter)
{
    if (n < 1)
        return QString();
    qsizetype pos = 0;
    // Fields are counted from 1, and a field past the last one gives the empty text: field 4 of
    // "1.2.3." is empty, because pos reaches the end first.
    for (int count = 1;; ++count) {
        if (pos >= text.size())
            return QString();
        const qsizetype next = text.indexOf(delimiter, pos);
        const qsizetype end = next < 0 ? text.size() : next;
        if (count == n)
            return text.mid(pos, end - pos);
        pos = next < 0 ? text.size() : next + 1;
    }
}

int CountChar(const QString &text, QChar c)
{
    return static_cast<int>(text.count(c));
}

bool IsAllDigits(const QString &text)
{
    for (QChar c : text) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

QString IPStrToPadded(const QString &ipString)
{
    QString padded;
    const Fault fault = PadCore(ipString, &padded);
    if (fault != Fault::None)
        Raise(fault, ipString, 0);
    return padded;
}

void CheckPaddedIP(const QString &padded, const QString &ipString)
{
    const Fault fault = CheckCore(padded);
    if (fault != Fault::None)
        Raise(fault, ipString, padded.size());
}

void ValidateIPAddress(const QString &ipString)
{
    CheckPaddedIP(IPStrToPadded(ipString), ipString);
}

uint8_t GetIPOctet(const QString &ipString, uint8_t index)
{
    const QString padded = IPStrToPadded(ipString);
    CheckPaddedIP(padded, ipString);
    // The index is checked only after validation, so a bad address still raises, while an index
    // outside 1..4 on a valid address gives 0.
    if (index < 1 || index > 4)
        return 0;
    const QStringView triplet = QStringView(padded).mid((index - 1) * 3, 3);
    // After both checks the triplet is three digits no greater than 255, so the cast keeps the
    // value: "010" gives 10.
    return static_cast<uint8_t>(triplet.toInt());
}

bool IsValidIPAddress(const QString &ipString) noexcept
{
    QString padded;
    if (PadCore(ipString, &padded) != Fault::None)
        return false;
    return CheckCore(padded) == Fault::None;
}

} // namespace kestrane
