// The output formats, compared whole: a full search whose comments hold ";", ",", quotes and
// control characters and whose names are not all ASCII, and a quick search with an item that
// is not found. The JSON's accounts are left out here (AccountOutputTest.cpp).
#include "CommandRig.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/Printers.h"

namespace kestrane {
namespace {

// Providers, domains and computers are nested by indentation, with a comment after " | ". The
// comments hold a semicolon, a comma, quotes, a tab and a backslash, and some names are not ASCII,
// so each format's quoting and escaping shows in the expected text.
const QString Network = QStringLiteral("Windows Network (SMB)\n"
                                       "  OFFICE\n"
                                       "    \\\\PC02 | files; 2nd floor, \"old\"\n"
                                       "    \\\\B\u00dcRO | Z\u00e4hler\tand\\more\n"
                                       "    \\\\PC01\n"
                                       "  LAB\n"
                                       "    \\\\LABPC | bench\n"
                                       "Multicast DNS\n"
                                       "  local\n"
                                       "    \\\\nas | Office NAS\n");
const QString Resolver = QStringLiteral("PC01=10.0.0.1\nPC02=10.0.0.2\nB\u00dcRO=10.0.0.3\nnas=10.0.0.9\n"
                                        "10.0.0.9>nas.local\n");

// The JSON without the "account" members (AccountOutputTest.cpp checks them): the keys before
// them stay as they were.
QString WithoutAccounts(const QString &json)
{
    // The key includes its leading ", ", so cutting it out also drops the comma after the
    // preceding member and leaves valid JSON.
    static const QString key = QStringLiteral(", \"account\": ");
    QString out;
    qsizetype at = 0;
    // Copies the text up to each key, skips the key and its value, then searches again from where
    // the skip ended.
    for (qsizetype found = json.indexOf(key); found >= 0; found = json.indexOf(key, at)) {
        out += json.mid(at, found - at);
        // Skip the value: null, or an object up to its matching brace, minding strings.
        qsizetype i = found + key.size();
        // depth counts the braces of the account object, and inString keeps braces inside string
        // values from being counted.
        int depth = 0;
        bool inString = false;
        for (; i < json.size(); ++i) {
            const QChar c = json.at(i);
            if (inString) {
                // A backslash inside a string skips the next character, so an escaped quote does
                // not end the string.
                if (c == QLatin1Char('\\'))
                    ++i;
                else if (c == QLatin1Char('"'))
                    inString = false;
            } else if (c == QLatin1Char('"')) {
                inString = true;
            } else if (c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char('}')) {
                // A closing brace at depth 0 means the value was not an object (for example null).
                // The loop stops on that brace without consuming it, so the row keeps its own "}":
                // ", \"account\": null}" leaves just "}".
                if (depth == 0)
                    break; // the row's own closing brace
                // The account object has closed; stepping past its brace drops that brace along
                // with the object.
                if (--depth == 0) {
                    ++i;
                    break;
                }
            }
        }
        at = i;
    }
    // Appends whatever follows the last removed value.
    return out + json.mid(at);
}

struct FormatCase {
    const char *name;
    QStringList arguments;
    QString expected;
};

// Found rows come sorted by provider, domain and name, and not-found items follow in the order
// they were given. In the expectations, TSV writes a tab as \t and a backslash as \\. CSV uses
// CRLF line ends and quotes a field holding quotes or commas, doubling the inner quotes. The table
// prints the tab as a blank.
TEST(FormatTest, WritesEachFormatWhole)
{
    // Sorted under a locale of known collation.
    const testing::LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // clang-format off
    const std::vector<FormatCase> cases = {
        {"tsv", {"--full", "--format", "tsv", "PC*", "B\u00dc*", "*NAS*", "ghost", "10.0.0.77"},
         "status\tprovider\tdomain\tname\taddress\tcomment\n"
         "found\tMulticast DNS\tlocal\tnas\t10.0.0.9\tOffice NAS\n"
         "found\tWindows Network (SMB)\tOFFICE\tB\u00dcRO\t10.0.0.3\tZ\u00e4hler\\tand\\\\more\n"
         "found\tWindows Network (SMB)\tOFFICE\tPC01\t10.0.0.1\t\n"
         "found\tWindows Network (SMB)\tOFFICE\tPC02\t10.0.0.2\tfiles; 2nd floor, \"old\"\n"
         "not-found\t\t\tghost\t\t\n"
         "not-found\t\t\t\t10.0.0.77\t\n"},
        {"csv", {"--full", "--format=csv", "PC*", "B\u00dc*", "ghost"},
         "status,provider,domain,name,address,comment\r\n"
         "found,Windows Network (SMB),OFFICE,B\u00dcRO,10.0.0.3,Z\u00e4hler\tand\\more\r\n"
         "found,Windows Network (SMB),OFFICE,PC01,10.0.0.1,\r\n"
         "found,Windows Network (SMB),OFFICE,PC02,10.0.0.2,\"files; 2nd floor, \"\"old\"\"\"\r\n"
         "not-found,,,ghost,,\r\n"},
        {"json", {"--full", "--format", "json", "PC0*", "*\u00e4hler*", "ghost", "10.0.0.77"},
         "{\n"
         "  \"mode\": \"full\",\n"
         "  \"cancelled\": false,\n"
         "  \"found_count\": 3,\n"
         "  \"not_found_count\": 2,\n"
         "  \"found\": [\n"
         "    {\"provider\": \"Windows Network (SMB)\", \"domain\": \"OFFICE\", \"name\": \"B\u00dcRO\", \"address\": \"10.0.0.3\", \"comment\": \"Z\u00e4hler\\tand\\\\more\"},\n"
         "    {\"provider\": \"Windows Network (SMB)\", \"domain\": \"OFFICE\", \"name\": \"PC01\", \"address\": \"10.0.0.1\", \"comment\": \"\"},\n"
         "    {\"provider\": \"Windows Network (SMB)\", \"domain\": \"OFFICE\", \"name\": \"PC02\", \"address\": \"10.0.0.2\", \"comment\": \"files; 2nd floor, \\\"old\\\"\"}\n"
         "  ],\n"
         "  \"not_found\": [\n"
         "    {\"item\": \"ghost\", \"kind\": \"name\"},\n"
         "    {\"item\": \"10.0.0.77\", \"kind\": \"address\"}\n"
         "  ]\n"
         "}\n"},
        {"table", {"--full", "--format", "table", "PC*", "B\u00dc*", "ghost"},
         "STATUS     PROVIDER               DOMAIN  NAME   ADDRESS   COMMENT\n"
         "found      Windows Network (SMB)  OFFICE  B\u00dcRO   10.0.0.3  Z\u00e4hler and\\more\n"
         "found      Windows Network (SMB)  OFFICE  PC01   10.0.0.1\n"
         "found      Windows Network (SMB)  OFFICE  PC02   10.0.0.2  files; 2nd floor, \"old\"\n"
         "not-found                                 ghost\n"},
        {"quick json", {"--format", "json", "pc01", "10.0.0.9", "ghost"},
         "{\n"
         "  \"mode\": \"quick\",\n"
         "  \"cancelled\": false,\n"
         "  \"found_count\": 2,\n"
         "  \"not_found_count\": 1,\n"
         "  \"found\": [\n"
         "    {\"name\": \"NAS\", \"address\": \"10.0.0.9\"},\n"
         "    {\"name\": \"PC01\", \"address\": \"10.0.0.1\"}\n"
         "  ],\n"
         "  \"not_found\": [\n"
         "    {\"item\": \"ghost\", \"kind\": \"name\"}\n"
         "  ]\n"
         "}\n"},
        {"quick table", {"--format", "table", "ghost", "pc01", "10.0.0.9"},
         "STATUS     NAME   ADDRESS\n"
         "found      NAS    10.0.0.9\n"
         "found      PC01   10.0.0.1\n"
         "not-found  ghost\n"},
        {"nothing found", {"--format", "json", "ghost"},
         "{\n  \"mode\": \"quick\",\n  \"cancelled\": false,\n  \"found_count\": 0,\n  \"not_found_count\": 1,\n"
         "  \"found\": [],\n  \"not_found\": [\n    {\"item\": \"ghost\", \"kind\": \"name\"}\n  ]\n}\n"},
    };
    // clang-format on
    for (const FormatCase &c : cases) {
        // Names the failing format, since all cases share this one test.
        SCOPED_TRACE(c.name);
        // No argument is "-", so no input text is passed.
        const testing::CommandOutcome outcome = testing::RunCommand(c.arguments, Network, Resolver);
        // An ASSERT failure ends the whole test, not only this case.
        ASSERT_EQ(outcome.errors, QStringList());
        const QString output = QString::fromUtf8(outcome.output);
        // Only the JSON output begins with '{', so only it has its account members removed before
        // the comparison.
        EXPECT_EQ(output.startsWith(QLatin1Char('{')) ? WithoutAccounts(output) : output, c.expected);
    }
}

} // namespace
} // namespace kestrane
