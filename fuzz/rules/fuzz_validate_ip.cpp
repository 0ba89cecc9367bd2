// Any text through the IP address rules: no crash, and the rules agree with each other.
#include "fuzz/FuzzInput.h"

#include "rules/KestraneError.h"
#include "rules/TextRules.h"
#include "rules/UIPAddrUtils.h"

#include <QStringList>

using namespace kestrane;
using namespace kestrane::fuzz;

namespace {

// The messages a bad text may give, built by plain concatenation.
bool IsKnownMessage(const QString &message, const QString &text)
{
    const QString unit = QStringLiteral(" (UIPAddrUtils, line ");
    // The text goes into every message verbatim, so a message built from a changed copy of the
    // text is not in the list.
    const QString bracketed = QStringLiteral("IPAddressString[") + text + QStringLiteral("]");
    const QStringList known = {
        QStringLiteral("Illegal length for IPString![") + text + QStringLiteral("(") + QString::number(text.size())
            + QStringLiteral(")]") + unit + QStringLiteral("82)"),
        QStringLiteral("Must include exactly 3 dots! [") + text + QStringLiteral("]") + unit + QStringLiteral("85)"),
        QStringLiteral("IPAddress must include 4 pieces of length 1..3. ") + bracketed,
        QStringLiteral("Leading zero not allowed. ") + bracketed,
        QStringLiteral("IP Address contains illegal symbols. ") + bracketed,
        QStringLiteral("Triplets must be of range 0..255  ") + bracketed,
    };
    return known.contains(message);
}

void CheckAddress(const QString &text)
{
    const bool valid = IsValidIPAddress(text);
    bool raised = false;
    try {
        ValidateIPAddress(text);
    } catch (const GeneralError &e) {
        raised = true;
        // every message embeds the text exactly as given
        Require(IsKnownMessage(e.message(), text), "a known message with the text as given");
    }
    // Exactly one of the two must happen: a valid text raises nothing, and an invalid one always
    // raises.
    Require(valid != raised, "IsValidIPAddress agrees with ValidateIPAddress");

    // GetIPOctet validates first, whatever the index (exceptions are slow under the
    // sanitizers, so one index for a bad text)
    for (uint8_t index : {uint8_t(0), uint8_t(1), uint8_t(4), uint8_t(9)}) {
        bool octetRaised = false;
        try {
            const uint8_t octet = GetIPOctet(text, index);
            // An index outside 1..4 does not raise by itself; for a valid text it yields 0.
            if (index < 1 || index > 4)
                Require(octet == 0, "octet index out of 1..4 gives 0");
        } catch (const GeneralError &) {
            octetRaised = true;
        }
        Require(octetRaised == raised, "GetIPOctet validates like ValidateIPAddress");
        // One failing call is enough to show that validation comes first.
        if (raised)
            break;
    }

    if (!valid)
        return;
    const QString padded = IPStrToPadded(text);
    // Only the length and the digits of the padded form are checked, not their layout.
    Require(padded.size() == 12 && IsAllDigits(padded), "12-digit form");
    const QString rebuilt = QStringLiteral("%1.%2.%3.%4")
                                .arg(GetIPOctet(text, 1))
                                .arg(GetIPOctet(text, 2))
                                .arg(GetIPOctet(text, 3))
                                .arg(GetIPOctet(text, 4));
    Require(rebuilt == text, "a valid text is the normal form of its octets");
}

void CheckHelpers(const QString &text, int n)
{
    const QString field = ExtractField(text, n, QChar(u'.'));
    // A field cannot be longer than the text and holds no delimiter, whatever n is, including -1
    // and indexes past the last field.
    Require(field.size() <= text.size() && !field.contains(QChar(u'.')), "a field holds no delimiter");
    Require(CountChar(text, QChar(u'.')) == static_cast<int>(text.count(QChar(u'.'))), "CountChar");
    // The result is ignored; the call runs only to show it does not crash.
    IsAllDigits(text);
    try {
        // When the call returns without raising, the text must be exactly 12 digits; when it
        // raises, the message must contain the text.
        CheckPaddedIP(text, text);
        Require(text.size() == 12 && IsAllDigits(text), "CheckPaddedIP accepts only 12 digits");
    } catch (const GeneralError &e) {
        Require(e.message().contains(text), "message embeds the text");
    }
    const QString trimmed = TrimControl(text);
    // After trimming, both ends are above code 32, unless nothing is left.
    Require(trimmed.isEmpty() || (trimmed.front().unicode() > 32 && trimmed.back().unicode() > 32), "trimmed ends");
    const QString upper = LocaleUpper(text);
    // Upper-casing and the case key keep the UTF-16 length, so a text compares equal to its own
    // upper case.
    Require(upper.size() == text.size() && CaseKey(text).size() == text.size(), "case mapping keeps the length");
    Require(SameTextIgnoreCase(text, text) && SameTextIgnoreCase(text, upper),
            "a text equals itself and its upper case");
}

void CheckAll(const uint8_t *data, size_t size)
{
    // n runs from -1 to 6 and is 0 for empty input; a first byte of 0 gives -1 and 9 gives 0.
    const int n = size > 0 ? data[0] % 8 - 1 : 0;
    for (const QString &text : Decodings(data, size)) {
        CheckAddress(text);
        CheckHelpers(text, n);
        // the start of the text as the last piece of an address
        CheckAddress(QStringLiteral("1.2.3.") + text.left(4));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Megabyte texts, which the mutator reaches only slowly.
    for (const QByteArray &unit :
         {QByteArray("1.2.3.4"), QByteArray("\xff\xfe"), QByteArray("\0\r\n", 3), QByteArray("%1")}) {
        const QByteArray big = MegabyteOf(unit);
        // Passing the raw bytes through CheckAll lets the first byte of the unit choose n, as the
        // mutator's inputs do.
        CheckAll(reinterpret_cast<const uint8_t *>(big.constData()), static_cast<size_t>(big.size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CheckAll(data, size);
    return 0;
}
