// The hardware addresses of the LAN's computers without a network: the IEEE registry's CSV files
// (a small hand-written copy in ieee-data/, laid out as Debian ships them, and the real one when
// the ieee-data package is installed), the kernel's neighbour table from a file of its format,
// and the book that puts node status answers, the table and the makers together.
#include "platform/lan/HardwareAddressBook.h"
#include "platform/lan/IeeeRegistry.h"
#include "platform/lan/LanInterfaces.h"
#include "platform/lan/NeighbourTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace kestrane;
using namespace kestrane::lan;
using Kind = HardwareAccount::Kind;

namespace {

const QString Fixture = QStringLiteral(KLAN_IEEE_FIXTURE);

// Turns colon-separated text into the six raw bytes. The parse result is dereferenced unchecked,
// so every caller passes well-formed text.
QByteArray Mac(const char *text)
{
    return *ParseHardwareAddress(QByteArrayView(text));
}

uint32_t Address(const char *dotted)
{
    // A failed parse fails the test, naming the text, and the function then returns zero.
    uint32_t address = 0;
    EXPECT_TRUE(ParseDotted(QString::fromLatin1(dotted), address)) << dotted;
    return address;
}

// Gathers every record that ForEachCsvRecord hands over, so a case can compare the outcome of the
// whole text at once. maxFields caps how many leading fields of each record are kept.
std::vector<std::vector<QByteArray>> Records(QByteArrayView text, int maxFields = 4)
{
    std::vector<std::vector<QByteArray>> out;
    ForEachCsvRecord(text, maxFields, [&](const std::vector<QByteArray> &fields) { out.push_back(fields); });
    return out;
}

TEST(IeeeRegistry, ReadsCsvRecordsAsTheRegistryQuotesThem)
{
    using Fields = std::vector<QByteArray>;
    // One byte over the reader's field limit. The "overlong" case loses only the record holding
    // this field, and the "b,c" after it still arrives.
    const QByteArray longField(MaxCsvFieldBytes + 1, 'x');
    // Each case gives a text, the field cap and the records expected in order. The open-quote case
    // shows that an unclosed quote swallows the rest of the text, so only the record before it
    // survives.
    struct Case {
        const char *what;
        QByteArray text;
        int maxFields;
        std::vector<Fields> records;
    } cases[] = {
        {"plain, CRLF", "a,b,c\r\nd,e,f\r\n", 4, {{"a", "b", "c"}, {"d", "e", "f"}}},
        {"plain, LF, no last line end", "a,b\nc,d", 4, {{"a", "b"}, {"c", "d"}}},
        {"comma inside quotes", "MA-L,000C29,\"Maker, Inc.\",addr\r\n", 4, {{"MA-L", "000C29", "Maker, Inc.", "addr"}}},
        {"doubled quotes", "x,\"JSC \"\"MASSA\"\"\",y\n", 4, {{"x", "JSC \"MASSA\"", "y"}}},
        {"line break inside quotes", "x,\"one\r\ntwo\",y\r\nz\r\n", 4, {{"x", "one\r\ntwo", "y"}, {"z"}}},
        {"empty fields and a comma at the end", "MA-M,741AE09,Private,\r\n", 4, {{"MA-M", "741AE09", "Private", ""}}},
        {"fields beyond the wanted are skipped", "a,b,c,d,e\n", 2, {{"a", "b"}}},
        {"text after a closing quote is kept", "\"ab\"cd,e\n", 4, {{"abcd", "e"}}},
        {"a quote left open ends the text", "a,b\nc,\"open,d\ne,f\n", 4, {{"a", "b"}}},
        {"an overlong field drops its record only", "a," + longField + "\nb,c\n", 4, {{"b", "c"}}},
        {"empty text", "", 4, {}},
    };
    // SCOPED_TRACE puts the case's description into any failure it reports.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Records(c.text, c.maxFields), c.records);
    }
}

TEST(IeeeRegistry, TakesAssignmentsWithPrintableMakersOnly)
{
    IeeeRegistry registry;
    // The header line is not an assignment. Four rows are taken: the spaced maker, trimmed; the
    // bidi maker, with its override character dropped; the 36-bit MA-S block; and the quoted
    // two-line maker. The control character, the bad UTF-8, the empty maker, the non-hex and
    // five-digit assignments, the row cut short and the second claim on 0000AA are all refused.
    const QByteArray text = "Registry,Assignment,Organization Name,Organization Address\n"
                            "MA-L,0000AA,  Spaced Maker  ,x\n"
                            "MA-L,0000BB,Bell\x07Ringer,x\n"
                            "MA-L,0000CC,Bidi\xe2\x80\xaeMaker,x\n"
                            "MA-L,0000DD,Bad \xff UTF-8,x\n"
                            "MA-L,0000EE,,x\n"
                            "MA-L,0000G0,Not Hex,x\n"
                            "MA-L,00001,Five Digits,x\n"
                            "MA-S,0000FF123,Small Block,x\n"
                            "MA-L,0000FF\n"
                            "MA-L,0000AA,Second Claim,x\n"
                            "MA-L,0000AB,\"Two\r\n Lines\t\",x\n";
    EXPECT_EQ(registry.AddCsv(text), 4);
    // The later claim on 0000AA is refused, so the first maker stands.
    EXPECT_EQ(registry.MakerOf(Mac("00:00:aa:01:02:03")), QStringLiteral("Spaced Maker"));
    // MA-S 0000FF123 covers 36 bits, so 00:00:ff:12:30:00 falls inside the block.
    EXPECT_EQ(registry.MakerOf(Mac("00:00:ff:12:30:00")), QStringLiteral("Small Block"));
    EXPECT_EQ(registry.MakerOf(Mac("00:00:cc:00:00:01")), QStringLiteral("BidiMaker")); // the override dropped
    EXPECT_EQ(registry.MakerOf(Mac("00:00:ab:00:00:01")), QStringLiteral("Two Lines"));
    // 00:00:ff:12:40:00 lies outside that 36-bit block. No 24-bit 0000FF row was taken, because
    // that row was cut short, so nothing else covers it.
    for (const char *none : {"00:00:bb:00:00:01", "00:00:dd:00:00:01", "00:00:ee:00:00:01", "00:00:ff:12:40:00"}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(registry.MakerOf(Mac(none)), QString());
    }
    // Three bytes are not a whole hardware address, so no maker is given even though they match
    // the 0000AA prefix.
    EXPECT_EQ(registry.MakerOf(QByteArray("\x00\x00\xaa", 3)), QString());
}

TEST(IeeeRegistry, ReadsTheInstalledRegistry)
{
    if (!QFile::exists(QStringLiteral("/usr/share/ieee-data/oui.csv")))
        GTEST_SKIP() << "the ieee-data package is not installed";
    // Shared is handed the directory, not the file. The registry's CSV files are read from there.
    const auto registry = IeeeRegistry::Shared(QString::fromLatin1(IeeeRegistryDirectory));
    EXPECT_GT(registry->Size(), 30000u);
    // The first assignment of all, and a 36-bit block inside the IEEE's own 70-B3-D5.
    EXPECT_FALSE(registry->MakerOf(Mac("00:00:0c:12:34:56")).isEmpty());
    // These two addresses share the 24-bit prefix yet get different makers. This shows that a
    // longer block is matched ahead of the shorter one that contains it.
    EXPECT_NE(registry->MakerOf(Mac("70:b3:d5:f2:f0:00")), registry->MakerOf(Mac("70:b3:d5:00:00:00")));
}

TEST(NeighbourTable, ReadsCompleteEntriesOnly)
{
    // The first line is the kernel's column header and is skipped. Each later row fails one rule,
    // as the comments in the cases below say, except for the two good entries.
    const QByteArray table = "IP address       HW type     Flags       HW address            Mask     Device\n"
                             "10.0.0.5         0x1         0x2         a4:c3:f0:5a:b1:23     *        eth0\n"
                             "10.0.0.6         0x1         0x0         00:00:00:00:00:00     *        eth0\n"
                             "10.0.0.8         0x1         0x6         00:1b:21:aa:bb:cc     *        eth0\n"
                             "10.0.0.10        0x1         0x2         00:1b:21:aa:bb        *        eth0\n"
                             "10.0.0.11        0x1         0x2         00:00:00:00:00:00     *        eth0\n"
                             "10.0.0.12        0x20        0x2         80:00:02:08:fe:80:00:00:00:00:00:00 * ib0\n"
                             "10.0.0.013       0x1         0x2         00:1b:21:aa:bb:cd     *        eth0\n"
                             "10.0.0.14        0x1         2           00:1b:21:aa:bb:ce     *        eth0\n"
                             "10.0.0.15\n";
    struct Case {
        const char *address;
        QByteArray hardware; // empty: none
    } cases[] = {
        {"10.0.0.5", Mac("a4:c3:f0:5a:b1:23")},
        {"10.0.0.6", {}},                       // incomplete
        {"10.0.0.8", Mac("00:1b:21:aa:bb:cc")}, // complete and permanent
        {"10.0.0.10", {}},                      // five bytes
        {"10.0.0.11", {}},                      // all zero
        {"10.0.0.12", {}},                      // not six bytes
        {"10.0.0.13", {}},                      // listed in no strict dotted form
        {"10.0.0.14", {}},                      // flags not in the kernel's form
        {"10.0.0.15", {}},                      // a cut line
        {"10.0.0.99", {}},                      // not listed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        // value_or maps "no address" to empty bytes, which lets both outcomes be compared against
        // the case's field.
        EXPECT_EQ(NeighbourHardwareAddress(table, Address(c.address)).value_or(QByteArray()), c.hardware);
    }
    // A file that cannot be read gives an empty table rather than an error.
    EXPECT_TRUE(ReadNeighbourTable(QStringLiteral("/nonexistent/arp")).empty());
}

TEST(HardwareAddressBook, GivesKindMakerAndSourceOfEachAddress)
{
    // The table is written to a temporary file so the book reads it by path, as it would read the
    // kernel's own.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tablePath = dir.filePath(QStringLiteral("arp"));
    QFile table(tablePath);
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("IP address       HW type     Flags       HW address            Mask     Device\n"
                "10.0.0.5         0x1         0x2         a4:c3:f0:5a:b1:23     *        eth0\n"
                "10.0.0.6         0x1         0x0         00:00:00:00:00:00     *        eth0\n"
                "10.0.0.7         0x1         0x2         02:42:ac:11:00:02     *        eth0\n"
                "10.0.0.8         0x1         0x2         00:1b:21:aa:bb:cc     *        eth0\n"
                "10.0.0.9         0x1         0x2         01:00:5e:00:00:fb     *        eth0\n"
                "10.0.0.20        0x1         0x2         a4:c3:f0:51:23:45     *        eth0\n");
    table.close();
    // The book is given the registry fixture's directory and the table's path. The reuse time is
    // left at its default.
    HardwareAddressBook book({Fixture, tablePath});
    const QString nodeStatus = QString::fromLatin1(NodeStatusHardwareSource);
    const QString neighbour = QString::fromLatin1(NeighbourTableHardwareSource);
    // These are the run's node status records. Their cases below show how each one combines with
    // the table and the registry.
    book.Record(Address("10.0.0.1"), Mac("00:1b:21:00:00:01"), nodeStatus);
    book.Record(Address("10.0.0.2"), QByteArray(6, '\0'), nodeStatus);
    // 03 in the first byte sets the group bit, so the case below expects no account at all.
    book.Record(Address("10.0.0.3"), Mac("03:00:00:00:00:01"), nodeStatus);
    book.Record(Address("10.0.0.4"), Mac("0a:0b:0c:00:00:01"), nodeStatus);
    book.Record(Address("10.0.0.5"), QByteArray(6, '\0'), nodeStatus);
    book.Record(Address("10.0.0.20"), Mac("70:b3:d5:f2:f1:00"), nodeStatus);
    book.Record(Address("10.0.0.21"), Mac("a4:c3:f0:12:34:56"), nodeStatus);
    book.Record(Address("10.0.0.22"), Mac("00:00:5e:00:53:01"), nodeStatus);
    book.Record(Address("10.0.0.23"), Mac("70:b3:d5:00:00:01"), nodeStatus);
    // A five-byte value is refused when recorded, so the address stays unknown.
    book.Record(Address("10.0.0.30"), QByteArray("\x00\x1b\x21\x00\x00", 5), nodeStatus); // not six bytes

    struct Case {
        const char *what;
        const char *address;
        // HardwareAccount holds the address in upper-case hex, its kind, the maker (empty when
        // there is none) and the source that supplied it.
        HardwareAccount expected;
    } cases[] = {
        {"recorded, 24-bit prefix",
         "10.0.0.1",
         {"00:1B:21:00:00:01", Kind::Universal, "Northwind Networks, Inc.", nodeStatus}},
        {"recorded all zero, not in the table", "10.0.0.2", {"00:00:00:00:00:00", Kind::AllZero, "", nodeStatus}},
        {"recorded group address, not in the table", "10.0.0.3", {}},
        {"recorded locally administered: no maker though the registry lists it",
         "10.0.0.4",
         {"0A:0B:0C:00:00:01", Kind::LocallyAdministered, "", nodeStatus}},
        {"recorded all zero, the table knows better; 36-bit prefix",
         "10.0.0.5",
         {"A4:C3:F0:5A:B1:23", Kind::Universal, "Deep Block Co", neighbour}},
        {"incomplete in the table", "10.0.0.6", {}},
        {"locally administered in the table",
         "10.0.0.7",
         {"02:42:AC:11:00:02", Kind::LocallyAdministered, "", neighbour}},
        {"universal in the table",
         "10.0.0.8",
         {"00:1B:21:AA:BB:CC", Kind::Universal, "Northwind Networks, Inc.", neighbour}},
        {"group address in the table", "10.0.0.9", {}},
        {"recorded beats the table; 36-bit inside the IEEE's block",
         "10.0.0.20",
         {"70:B3:D5:F2:F1:00", Kind::Universal, "Tern Instruments, s.r.o.", nodeStatus}},
        {"24-bit only: the 28- and 36-bit blocks do not cover it",
         "10.0.0.21",
         {"A4:C3:F0:12:34:56", Kind::Universal, "Quayside \"Silicon\" Ltd", nodeStatus}},
        {"universal, prefix not in the registry", "10.0.0.22", {"00:00:5E:00:53:01", Kind::Universal, "", nodeStatus}},
        {"the IEEE's own block outside its 36-bit ones",
         "10.0.0.23",
         {"70:B3:D5:00:00:01", Kind::Universal, "IEEE Registration Authority", nodeStatus}},
        {"five bytes were not recorded", "10.0.0.30", {}},
        {"known to nobody", "10.0.0.99", {}},
        {"not an address", "host", {}},
    };
    // Of takes the address as text. A string that is not an IPv4 address, such as "host", gets the
    // empty account.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(book.Of(QString::fromLatin1(c.address)), c.expected);
    }

    // A 28-bit block between the 24- and the 36-bit one: the table's entry for 10.0.0.20 shows
    // it once the run's record is gone.
    book.Clear();
    EXPECT_EQ(book.Of(QStringLiteral("10.0.0.1")), HardwareAccount{});
    EXPECT_EQ(book.Of(QStringLiteral("10.0.0.20")),
              (HardwareAccount{"A4:C3:F0:51:23:45", Kind::Universal, "Fenwick Labs, GmbH", neighbour}));
}

// The table is read again as it grows during a run, but not for every item: one read serves
// the reuse time, and a new run reads it afresh.
TEST(HardwareAddressBook, ReadsTheNeighbourTableAgainAfterItsReuseTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tablePath = dir.filePath(QStringLiteral("arp"));
    // Truncate makes each write replace the table, so the second write turns the incomplete entry
    // into a complete one.
    const auto writeTable = [&](const char *flags, const char *hardware) {
        QFile table(tablePath);
        ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
        table.write(QByteArray("IP address       HW type     Flags       HW address            Mask     Device\n"
                               "10.0.0.5         0x1         ")
                    + flags + "         " + hardware + "     *        eth0\n");
    };
    // This is the account expected once the complete entry has been read.
    const HardwareAccount complete{"00:1B:21:AA:BB:CC", HardwareAccount::Kind::Universal, "Northwind Networks, Inc.",
                                   QString::fromLatin1(NeighbourTableHardwareSource)};
    // reuseMs is the third book setting. seenWithinTheRun says whether the rewrite is seen before
    // Clear.
    struct Case {
        const char *what;
        int reuseMs;
        bool seenWithinTheRun;
    } cases[] = {
        {"reused for an hour", 3600 * 1000, false},
        {"read at each call", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeTable("0x0", "00:00:00:00:00:00");
        HardwareAddressBook book({Fixture, tablePath, c.reuseMs});
        EXPECT_EQ(book.Of(QStringLiteral("10.0.0.5")), HardwareAccount{});
        writeTable("0x2", "00:1b:21:aa:bb:cc");
        // With an hour's reuse the earlier read still serves and the entry stays unseen. With zero
        // the file is read again and the complete entry appears.
        EXPECT_EQ(book.Of(QStringLiteral("10.0.0.5")), c.seenWithinTheRun ? complete : HardwareAccount{});
        // Clear starts a new run, so the next lookup reads the table afresh whatever the reuse
        // time is.
        book.Clear();
        EXPECT_EQ(book.Of(QStringLiteral("10.0.0.5")), complete);
    }
}

TEST(HardwareAddressBook, WithoutTheRegistryNoMaker)
{
    // Neither the registry directory nor the table exists.
    HardwareAddressBook book({QStringLiteral("/nonexistent/ieee-data"), QStringLiteral("/nonexistent/arp")});
    // The source text is passed through as given rather than taken from the named constant.
    book.Record(Address("10.0.0.1"), Mac("00:1b:21:00:00:01"), QStringLiteral("NetBIOS node status"));
    // Address and kind come from the bytes alone. Only the maker needs the registry.
    EXPECT_EQ(book.Of(QStringLiteral("10.0.0.1")),
              (HardwareAccount{"00:1B:21:00:00:01", Kind::Universal, "", "NetBIOS node status"}));
}

TEST(HardwareAddressBook, RecordsAndAnswersFromManyThreads)
{
    // No table is given, so every answer comes from the threads' records.
    HardwareAddressBook book({Fixture, QStringLiteral("/nonexistent/arp")});
    constexpr int Threads = 4;
    constexpr int PerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&book, t] {
            for (int i = 0; i < PerThread; ++i) {
                const uint32_t address = 0x0a000000u + uint32_t(t * PerThread + i);
                QByteArray mac = Mac("00:1b:21:00:00:00");
                // Bytes 4 and 5 carry the thread and the index, so each thread's last record can
                // be recognised afterwards.
                mac[4] = char(t);
                mac[5] = char(i);
                book.Record(address, mac, QStringLiteral("NetBIOS node status"));
                book.Of(QStringLiteral("10.0.0.1"));
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t) {
        const uint32_t address = 0x0a000000u + uint32_t(t * PerThread + PerThread - 1);
        // The dotted text is rebuilt from the two low bytes. The high two are always 10.0.
        const HardwareAccount account =
            book.Of(QStringLiteral("10.0.%1.%2").arg((address >> 8) & 0xff).arg(address & 0xff));
        EXPECT_EQ(account.maker, QStringLiteral("Northwind Networks, Inc.")) << t;
        // Two-digit upper-case hex is expected. For t=1 the index 199 gives "00:1B:21:00:01:C7".
        EXPECT_EQ(account.address,
                  QStringLiteral("00:1B:21:00:%1:%2")
                      .arg(t, 2, 16, QLatin1Char('0'))
                      .arg(PerThread - 1, 2, 16, QLatin1Char('0'))
                      .toUpper())
            << t;
    }
}

} // namespace
