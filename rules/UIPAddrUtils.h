#pragma once
// Rules for IPv4 address text: the strict dotted form, its 12-digit form and the octets.
// Bad text raises GeneralError or AssertionError (see KestraneError.h).
#include <QString>
#include <cstdint>

namespace kestrane {

// The line numbers that the assertion errors of the shape checks carry in their messages.
constexpr int IPStrToPaddedLengthLine = 82;  // more than 15 characters
constexpr int IPStrToPaddedDotsLine = 85;    // not exactly 3 dots
constexpr int CheckPaddedIPLengthLine = 136; // 12-digit form not 12 characters

QString ExtractField(const QString &text, int n, QChar delimiter);
int CountChar(const QString &text, QChar c);
bool IsAllDigits(const QString &text);
QString IPStrToPadded(const QString &ipString);
void CheckPaddedIP(const QString &padded, const QString &ipString);
void ValidateIPAddress(const QString &ipString);
uint8_t GetIPOctet(const QString &ipString, uint8_t index);

// Non-throwing convenience: true when ValidateIPAddress accepts the text.
bool IsValidIPAddress(const QString &ipString) noexcept;

} // namespace kestrane
