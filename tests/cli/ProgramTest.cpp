// The kestrane-search program itself on what it refuses before anything starts: the exit
// status and the messages on standard error, nothing on standard output; --help and --version.
// Every run ends before the services are made; should one not, it still reaches no network: each
// runs in a network namespace of its own, which has no way out.
#include "tests/support/Patience.h"
#include "tests/support/Printers.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ProgramCase {
    const char *name;
    QStringList arguments;
    QByteArray input;
    int status;
    QString errors;      // all of standard error
    QString outputStart; // what standard output begins with
};

TEST(ProgramTest, ExitStatusAndMessages)
{
    const QString tryHelp = QStringLiteral("Try 'kestrane-search --help' for more information.\n");
    // clang-format off
    const std::vector<ProgramCase> cases = {
        {"bad range", {"pc01", "10.0.0.9-10.0.0.1"}, {}, 2,
         "kestrane-search: 10.0.0.9-10.0.0.1: start ip can not be greater than end ip!\n", {}},
        {"bad octet", {"10.1.256.1"}, {}, 2,
         "kestrane-search: 10.1.256.1: Triplets must be of range 0..255  IPAddressString[10.1.256.1]\n", {}},
        {"too many items", {"--full", "10.0.0.0-10.0.255.255"}, {}, 2,
         "kestrane-search: 10.0.0.0-10.0.255.255: item count in the list exceeds 1000, quiting!\n", {}},
        {"bad line on standard input", {"-"}, "pc01\r\n10.0.0.1-10.0.0.01\n", 2,
         "kestrane-search: 10.0.0.1-10.0.0.01: Leading zero not allowed. IPAddressString[10.0.0.01]\n", {}},
        {"empty input", {"-"}, "\n\n", 2, "kestrane-search: no item to search\n", {}},
        {"no item", {"--format", "json"}, {}, 2, "kestrane-search: no item to search\n" + tryHelp, {}},
        {"unknown option", {"--fast", "pc01"}, {}, 2, "kestrane-search: unknown option '--fast'\n" + tryHelp, {}},
        {"unknown format", {"--format", "xml", "pc01"}, {}, 2,
         "kestrane-search: unknown format 'xml' (table, tsv, csv or json)\n" + tryHelp, {}},
        {"explain as csv", {"--explain", "--format", "csv", "pc01"}, {}, 2,
         "kestrane-search: --explain needs the table or json format\n" + tryHelp, {}},
        {"help", {"--help"}, {}, 0, {}, "Usage: kestrane-search [OPTION]... ITEM...\n"},
        {"version", {"--version"}, {}, 0, {}, "kestrane-search " KESTRANE_VERSION "\n"},
    };
    // clang-format on
    if (QProcess::execute(QStringLiteral("unshare"), {"-rn", "true"}) != 0)
        GTEST_SKIP() << "no network namespace for the program";
    for (const ProgramCase &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess program;
        program.start(QStringLiteral("unshare"), QStringList{"-rn", KESTRANE_SEARCH_BIN} + c.arguments);
        ASSERT_TRUE(program.waitForStarted(kestrane::test::Bound(30000)));
        program.write(c.input);
        program.closeWriteChannel();
        ASSERT_TRUE(program.waitForFinished(kestrane::test::Bound(30000)));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.status);
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), c.errors);
        const QString output = QString::fromUtf8(program.readAllStandardOutput());
        if (c.outputStart.isEmpty())
            EXPECT_EQ(output, QString());
        else
            EXPECT_TRUE(output.startsWith(c.outputStart)) << output.toStdString();
    }
}

} // namespace
