#pragma once
// Turning fuzzer bytes into text the way it reaches the program: as UTF-8 (the clipboard and
// the network; invalid sequences become U+FFFD), as Latin-1 (every byte one character, NUL and
// control bytes included) and as raw UTF-16 (lone surrogates included).
#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestrane::fuzz {

inline std::array<QString, 3> Decodings(const uint8_t *data, size_t size)
{
    const auto *chars = reinterpret_cast<const char *>(data);
    const auto n = static_cast<qsizetype>(size);
    QString utf16(n / 2, Qt::Uninitialized);
    if (n / 2 > 0)
        std::memcpy(utf16.data(), data, static_cast<size_t>(n / 2) * 2);
    return {QString::fromUtf8(chars, n), QString::fromLatin1(chars, n), utf16};
}

// A broken property: report it and stop, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char *what)
{
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

inline void Require(bool condition, const char *what)
{
    if (!condition)
        Fail(what);
}

// A text of about one megabyte: `unit` repeated.
inline QString Megabyte(const QString &unit)
{
    QString text;
    const qsizetype target = 1 << 20;
    text.reserve(target + unit.size());
    while (text.size() < target)
        text += unit;
    return text;
}

// About one megabyte of bytes: `unit` repeated.
inline QByteArray MegabyteOf(const QByteArray &unit)
{
    QByteArray bytes;
    const qsizetype target = 1 << 20;
    bytes.reserve(target + unit.size());
    while (bytes.size() < target)
        bytes += unit;
    return bytes;
}

} // namespace kestrane::fuzz
