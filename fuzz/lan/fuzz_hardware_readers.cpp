// The readers behind the hardware addresses of the LAN's computers: the IEEE registry's CSV
// files and the kernel's neighbour table. No crash, no read past the input; records and fields
// bounded; a maker handed out is printable text within its bound; a neighbour's hardware address
// is six bytes, not all zero, and reads back as the table wrote it.
#include "fuzz/FuzzInput.h"

#include "platform/PeerText.h"
#include "platform/lan/HardwareAddressBook.h"
#include "platform/lan/IeeeRegistry.h"
#include "platform/lan/NeighbourTable.h"

#include <QList>
#include <algorithm>

using namespace kestrane;
using namespace kestrane::lan;
using namespace kestrane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const int maxFields = size > 0 ? 1 + data[0] % 5 : 3;
    ForEachCsvRecord(bytes, maxFields, [&](const std::vector<QByteArray> &fields) {
        Require(!fields.empty() && fields.size() <= size_t(maxFields), "fields bounded");
        for (const QByteArray &field : fields)
            Require(field.size() <= MaxCsvFieldBytes, "a field within its bound");
    });

    IeeeRegistry registry;
    const int taken = registry.AddCsv(bytes);
    Require(taken >= 0 && registry.Size() == size_t(taken), "each assignment counted once");
    // Addresses from the input's own bytes, after each line start, reach the prefixes it assigns.
    for (qsizetype at = 0; at + 6 <= bytes.size() && at < 4096; at += 7) {
        const QString maker = registry.MakerOf(bytes.sliced(at, 6).toByteArray());
        Require(maker.size() <= MaxMakerChars && maker == maker.trimmed(), "a maker trimmed and bounded");
        for (const char32_t c : maker.toUcs4())
            Require(!peer::IsControlOrInvisible(c), "no control or invisible character in a maker");
    }

    for (const uint32_t address : {0x0a000005u, 0xc0a80101u}) {
        if (const auto hardware = NeighbourHardwareAddress(bytes, address)) {
            Require(hardware->size() == 6 && *hardware != QByteArray(6, '\0'), "six bytes, not all zero");
            const auto again = ParseHardwareAddress(HardwareAddressText(*hardware).toLatin1());
            Require(again && *again == *hardware, "the address reads back");
        }
    }
    if (const auto parsed = ParseHardwareAddress(bytes.first(std::min<qsizetype>(bytes.size(), 17)))) {
        Require(parsed->size() == 6, "six bytes");
        Require(HardwareAddressText(*parsed).compare(QString::fromLatin1(bytes.first(17)), Qt::CaseInsensitive) == 0,
                "written as read");
    }
    return 0;
}
