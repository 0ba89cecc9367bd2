#pragma once
// The makers of hardware addresses: the IEEE registry's assignments as Debian's ieee-data
// package ships them (/usr/share/ieee-data): oui.csv (MA-L, 24-bit prefixes), mam.csv (MA-M,
// 28-bit), oui36.csv (MA-S, 36-bit) and iab.csv (IAB, 36-bit). Each is CSV with the header
// "Registry,Assignment,Organization Name,Organization Address"; fields may be quoted, and a
// quoted field may hold commas, doubled quotes and line breaks. The longest assigned prefix of
// an address names its maker (a 36-bit block inside a 24-bit one the IEEE keeps for itself).
//
// The files are a package's, not a peer's, but still read as text that is shown: format
// characters (zero-width spaces, direction marks) are dropped from a maker's name, a name with a
// control or line separator character is left out, names are trimmed and bounded, and
// each file is read up to MaxRegistryFileBytes (the largest, oui.csv, has about 3 MB).
// Without the files (the package is recommended, not required) no address has a maker.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kestrane::lan {

inline constexpr char IeeeRegistryDirectory[] = "/usr/share/ieee-data";
inline constexpr qsizetype MaxRegistryFileBytes = 16 << 20;
// A field longer than this makes its record unusable (the longest maker has about 100 characters).
inline constexpr qsizetype MaxCsvFieldBytes = 1024;
inline constexpr int MaxMakerChars = 128;

// Calls `record` with the fields of each record of a CSV text (RFC 4180, with "\r\n" or "\n"
// line ends), at most `maxFields` fields each (the rest are skipped). A record with a field
// over MaxCsvFieldBytes, or an unterminated quote at the end, is not handed out.
void ForEachCsvRecord(QByteArrayView text, int maxFields,
                      const std::function<void(const std::vector<QByteArray> &fields)> &record);

class IeeeRegistry {
public:
    // Takes the assignments of one file's text: the 6, 7 or 9 hex digits of an assignment give
    // its prefix length (24, 28 or 36 bits). Returns how many were taken.
    int AddCsv(QByteArrayView text);

    // The maker of a six-byte hardware address (longest prefix first); empty when none is known.
    QString MakerOf(const QByteArray &address) const;

    size_t Size() const { return m_makers.size(); }

    // The registry of a directory's four files (those present), read once per process and
    // directory, on the first call for it; thread-safe.
    static std::shared_ptr<const IeeeRegistry> Shared(const QString &directory);

private:
    // Keyed by the prefix length and the prefix's value.
    static uint64_t Key(int bits, uint64_t prefix) { return (uint64_t(bits) << 48) | prefix; }
    std::unordered_map<uint64_t, QString> m_makers;
};

} // namespace kestrane::lan
