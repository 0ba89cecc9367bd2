/*
 * Turns the text of the kernel's IPv4 neighbour table into a map from address to six-byte hardware
 * address, either from text already in hand or from a file read up to a size bound. Each line is
 * checked field by field and skipped when it does not fit.
 */
#include "NeighbourTable.h"

#include "LanInterfaces.h"

#include <QFile>
#include <QList>

namespace kestrane::lan {
namespace {

constexpr uint32_t CompleteFlag = 0x2; // ATF_COM

// Reads "0x" and then one to eight hex digits of either case, so the value always fits in 32 bits.
// For example, "0x2" gives 2 and "0x1A" gives 26, while "0x", "2" and "0x2g" give nullopt.
std::optional<uint32_t> Hex(QByteArrayView text)
{
    if (!text.startsWith("0x") || text.size() < 3 || text.size() > 10)
        return std::nullopt;
    uint32_t value = 0;
    for (const char c : text.sliced(2)) {
        const int digit = (c >= '0' && c <= '9') ? c - '0'
            : (c >= 'a' && c <= 'f')             ? c - 'a' + 10
            : (c >= 'A' && c <= 'F')             ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | uint32_t(digit);
    }
    return value;
}

} // namespace

std::optional<QByteArray> ParseHardwareAddress(QByteArrayView text)
{
    if (text.size() != 17)
        return std::nullopt;
    QByteArray out;
    for (int i = 0; i < 6; ++i) {
        const QByteArrayView part = text.sliced(i * 3, 2);
        // The parts start at 0, 3, 6, 9, 12 and 15, each followed by a colon except the last; with
        // the length fixed at 17, nothing else can slip in.
        if (i < 5 && text[i * 3 + 2] != ':')
            return std::nullopt;
        const auto value = Hex(QByteArray("0x") + part.toByteArray());
        if (!value)
            return std::nullopt;
        out += char(*value);
    }
    return out;
}

NeighbourEntries ParseNeighbourTable(QByteArrayView table)
{
    NeighbourEntries entries;
    qsizetype start = 0;
    while (start < table.size()) {
        qsizetype end = table.indexOf('\n', start);
        if (end < 0)
            end = table.size();
        // simplified() collapses the column padding into single blanks so that split(' ') yields
        // the fields; the heading line fails ParseDotted and drops out.
        const QByteArray line = table.sliced(start, end - start).toByteArray().simplified();
        start = end + 1;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 4)
            continue;
        uint32_t listed = 0;
        // A line goes on only when its address has not been kept yet, so among duplicates the
        // first complete one wins. An earlier incomplete listing was never stored, so it does not
        // block a later one.
        if (!ParseDotted(QString::fromLatin1(fields[0]), listed) || entries.count(listed) != 0)
            continue;
        const auto flags = Hex(fields[2]);
        const auto hardware = ParseHardwareAddress(fields[3]);
        if (!flags || (*flags & CompleteFlag) == 0 || !hardware || *hardware == QByteArray(6, '\0'))
            continue;
        entries.emplace(listed, *hardware);
    }
    return entries;
}

NeighbourEntries ReadNeighbourTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The kernel's files tell no size: read until the end, or the bound.
    QByteArray table;
    while (table.size() < MaxNeighbourTableBytes) {
        // Reads chunks of at most 64 KiB, never past the bound; an empty read ends the loop.
        const QByteArray chunk = file.read(std::min<qsizetype>(64 << 10, MaxNeighbourTableBytes - table.size()));
        if (chunk.isEmpty())
            break;
        table += chunk;
    }
    return ParseNeighbourTable(table);
}

std::optional<QByteArray> NeighbourHardwareAddress(QByteArrayView table, uint32_t address)
{
    const NeighbourEntries entries = ParseNeighbourTable(table);
    const auto found = entries.find(address);
    if (found == entries.end())
        return std::nullopt;
    return found->second;
}

} // namespace kestrane::lan
