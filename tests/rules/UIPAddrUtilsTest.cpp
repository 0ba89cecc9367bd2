/*
 * Tests the IPv4 text helpers. ValidateIPAddress raises AssertionError or GeneralError with an
 * exact message, and IsValidIPAddress gives the same verdict as a bool. IPStrToPadded writes every
 * octet as three digits. GetIPOctet validates first and then returns octet 1..4, or 0 for any
 * other index. CheckPaddedIP checks the padded form, testing its length before its triplets.
 * Capture runs a call and records whether it threw, which error type and the message, so each case
 * can compare all three. ExtractField, CountChar and IsAllDigits are tested directly.
 */
#include "rules/KestraneError.h"
#include "rules/UIPAddrUtils.h"

#include "tests/support/Printers.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

using namespace kestrane;

namespace {

// General is also the kind of an Outcome where nothing was raised, so the kind only matters when
// raised is true.
enum class Kind { General, Assertion };

struct Outcome {
    bool raised = false;
    Kind kind = Kind::General;
    QString message;
};

// Returns a default Outcome (raised false) when f returns normally. Exception types other than
// these two are not caught here, so they leave the test body and gtest reports them as a failure.
template<typename F>
Outcome Capture(F &&f)
{
    Outcome o;
    try {
        f();
    } catch (const AssertionError &e) {
        o = {true, Kind::Assertion, e.message()};
    } catch (const GeneralError &e) {
        o = {true, Kind::General, e.message()};
    }
    return o;
}

} // namespace

TEST(IPAddressText, ValidTextsGiveTheirPaddedFormAndOctets)
{
    struct Case {
        const char *text;
        const char *padded;
        std::array<int, 4> octets;
    };
    const Case cases[] = {
        {"192.168.1.20", "192168001020", {192, 168, 1, 20}},
        {"0.0.0.0", "000000000000", {0, 0, 0, 0}},
        {"255.255.255.255", "255255255255", {255, 255, 255, 255}},
        {"0.10.100.1", "000010100001", {0, 10, 100, 1}},
        {"10.0.0.1", "010000000001", {10, 0, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_FALSE(Capture([&] { ValidateIPAddress(text); }).raised);
        EXPECT_TRUE(IsValidIPAddress(text));
        EXPECT_EQ(IPStrToPadded(text), QString::fromLatin1(c.padded));
        // The index is uint8_t, so it is printed through int(i). Streaming a uint8_t would write
        // it as a character.
        for (uint8_t i = 1; i <= 4; ++i)
            EXPECT_EQ(GetIPOctet(text, i), c.octets[i - 1]) << "octet " << int(i);
        // For a valid address, indexes 0 and 5 fall outside 1..4 and give 0 without raising.
        EXPECT_EQ(GetIPOctet(text, 0), 0);
        EXPECT_EQ(GetIPOctet(text, 5), 0);
    }
}

TEST(IPAddressText, BadTextsRaiseTheFirstFailingCheckWithItsExactMessage)
{
    // Each template takes the tested text at %1 through QString::arg. The range message has two
    // spaces before "IPAddressString", and the comparison depends on that exact text.
    const QString pieces = QStringLiteral("IPAddress must include 4 pieces of length 1..3. IPAddressString[%1]");
    const QString zero = QStringLiteral("Leading zero not allowed. IPAddressString[%1]");
    const QString range = QStringLiteral("Triplets must be of range 0..255  IPAddressString[%1]");
    const QString symbols = QStringLiteral("IP Address contains illegal symbols. IPAddressString[%1]");
    const QString dots = QStringLiteral("Must include exactly 3 dots! [%1] (UIPAddrUtils, line 85)");

    struct Case {
        QString text;
        Kind kind;
        QString message;
    };
    const Case cases[] = {
        {"", Kind::Assertion, "Must include exactly 3 dots! [] (UIPAddrUtils, line 85)"},
        {"1.2.3", Kind::Assertion, dots.arg("1.2.3")},
        {"1.2.3.4.5", Kind::Assertion, dots.arg("1.2.3.4.5")},
        // the length test comes before the dot test
        {"255.255.255.2555", Kind::Assertion,
         "Illegal length for IPString![255.255.255.2555(16)] (UIPAddrUtils, line 82)"},
        {"1.2.3.4.5.6.7.8.9", Kind::Assertion,
         "Illegal length for IPString![1.2.3.4.5.6.7.8.9(17)] (UIPAddrUtils, line 82)"},
        {"1..3.4", Kind::General, pieces.arg("1..3.4")},
        {".1.2.3", Kind::General, pieces.arg(".1.2.3")},
        {"1.2.3.", Kind::General, pieces.arg("1.2.3.")},
        {"1234.1.1.1", Kind::General, pieces.arg("1234.1.1.1")},
        {"01.2.3.4", Kind::General, zero.arg("01.2.3.4")},
        {"1.2.3.00", Kind::General, zero.arg("1.2.3.00")},
        {"01..1.1", Kind::General, zero.arg("01..1.1")}, // piece 1 fully before piece 2
        {"256.1.1.1", Kind::General, range.arg("256.1.1.1")},
        {"1.2.3.999", Kind::General, range.arg("1.2.3.999")},
        {"999.a.1.1", Kind::General, range.arg("999.a.1.1")}, // octet 1 fully before octet 2
        {"a.b.c.d", Kind::General, symbols.arg("a.b.c.d")},
        {"-1.2.3.4", Kind::General, symbols.arg("-1.2.3.4")},
        {" 1.2.3.4", Kind::General, symbols.arg(" 1.2.3.4")},
        {"1.2.3.4 ", Kind::General, symbols.arg("1.2.3.4 ")},
        // digits of other scripts are no decimal digits here
        {QStringLiteral("1.2.3.\u0664"), Kind::General, symbols.arg(QStringLiteral("1.2.3.\u0664"))},
        // user text holding format markers stays as typed in the message
        {"%1.%2.3", Kind::Assertion, "Must include exactly 3 dots! [%1.%2.3] (UIPAddrUtils, line 85)"},
        {"%1.%2.%3.%4", Kind::General, symbols.arg("%1.%2.%3.%4")},
        {"%1%2%3%4%5%6%7%8", Kind::Assertion,
         "Illegal length for IPString![%1%2%3%4%5%6%7%8(16)] (UIPAddrUtils, line 82)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Every bad text must raise. IsValidIPAddress must return false for it rather than
        // throwing.
        const Outcome o = Capture([&] { ValidateIPAddress(c.text); });
        ASSERT_TRUE(o.raised);
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.message, c.message);
        EXPECT_FALSE(IsValidIPAddress(c.text));
        // GetIPOctet validates first, whatever the index
        for (uint8_t index : {uint8_t(0), uint8_t(1), uint8_t(4), uint8_t(5)}) {
            const Outcome g = Capture([&] { GetIPOctet(c.text, index); });
            EXPECT_TRUE(g.raised);
            EXPECT_EQ(g.message, c.message);
        }
    }
}

TEST(IPAddressText, CheckPaddedIPTestsLengthThenEachTriplet)
{
    struct Case {
        const char *padded;
        std::optional<QString> message;
    };
    // The length must be 12 before any triplet is read, and the 11- and 0-character texts fail
    // there. In "256x00000000" the first triplet 256 fails the range check before the "x" is
    // reached. In "00x256000000" the first triplet "00x" fails the symbol check first. The second
    // argument to CheckPaddedIP fills the brackets of each message.
    const Case cases[] = {
        {"192168001020", std::nullopt},
        {"19216800102", "Illegal length for IPString![dotted (Length:11) ] (UIPAddrUtils, line 136)"},
        {"", "Illegal length for IPString![dotted (Length:0) ] (UIPAddrUtils, line 136)"},
        {"256x00000000", "Triplets must be of range 0..255  IPAddressString[dotted]"},
        {"00x256000000", "IP Address contains illegal symbols. IPAddressString[dotted]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.padded);
        const Outcome o = Capture([&] { CheckPaddedIP(QString::fromLatin1(c.padded), "dotted"); });
        // raised must match whether a message is expected, and the text is compared only when one
        // is.
        EXPECT_EQ(o.raised, c.message.has_value());
        if (c.message) {
            EXPECT_EQ(o.message, *c.message);
        }
    }
    // the line-136 check is an assertion error
    EXPECT_THROW(CheckPaddedIP("1", "x"), AssertionError);
}

TEST(IPAddressText, FieldHelpers)
{
    struct Case {
        const char *text;
        int n;
        const char *field;
    };
    // ExtractField counts fields from 1. An empty field between adjacent dots, or after a trailing
    // dot, comes back as "". Field 0, negative numbers and numbers past the last field all give
    // "", even 2147483647. A text with no separator is its own field 1.
    const Case cases[] = {
        {"1..3", 1, "1"},  {"1..3", 2, ""}, {"1..3", 3, "3"}, {"1..3", 4, ""},
        {"1.2.3.", 4, ""}, {".1", 1, ""},   {".1", 2, "1"},   {"abc", 1, "abc"},
        {"abc", 0, ""},    {"abc", -1, ""}, {"", 1, ""},      {"a.b", 2147483647, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " field " + std::to_string(c.n));
        EXPECT_EQ(ExtractField(QString::fromLatin1(c.text), c.n, QChar(u'.')), QString::fromLatin1(c.field));
    }

    // Adjacent and trailing dots each count, so "1.2..3." has 4.
    EXPECT_EQ(CountChar("1.2..3.", QChar(u'.')), 4);
    EXPECT_EQ(CountChar("", QChar(u'.')), 0);
    // The empty string counts as all digits. Only ASCII 0..9 qualify, so a space or Arabic-Indic
    // digits make the result false.
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("0123456789"));
    EXPECT_FALSE(IsAllDigits("12a"));
    EXPECT_FALSE(IsAllDigits(" 1"));
    EXPECT_FALSE(IsAllDigits(QStringLiteral("\u0661\u0662"))); // Arabic-Indic digits
}
