// The program itself: started on a made-up network, it fills its window, searches, writes
// its picture and ends, also when a name lookup is still stuck on a worker thread; a
// screenshot run refuses to start without a made-up network and a private settings folder;
// a termination signal ends it through its normal close, which saves the settings, also in the
// middle of a search whose calls are stuck.
#include "tests/support/ProgramProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    bool finished = false;
    qint64 ms = 0;
    QImage picture;
    QString output;
};

QString SettingsPath(const QString &configHome)
{
    return configHome + QStringLiteral("/Ravelin Software/Kestrane.conf");
}

// Starts the program offscreen with the given environment on top of this one's; `prefix`
// runs it through another program first (unshare, say).
void Start(QProcess &program, const QProcessEnvironment &extra, const QStringList &prefix = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &name : extra.keys()) {
        if (extra.value(name) == QLatin1String("<unset>"))
            env.remove(name);
        else
            env.insert(name, extra.value(name));
    }
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    if (prefix.isEmpty())
        program.start(QStringLiteral(KESTRANE_BIN), {});
    else
        program.start(prefix.first(), prefix.mid(1) + QStringList{QStringLiteral(KESTRANE_BIN)});
}

ProgramRun Finish(QProcess &program, int timeoutMs)
{
    ProgramRun run;
    QElapsedTimer timer;
    timer.start();
    run.finished = program.waitForFinished(timeoutMs);
    run.ms = timer.elapsed();
    if (!run.finished) {
        program.kill();
        program.waitForFinished();
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.output = QString::fromLocal8Bit(program.readAll());
    return run;
}

ProgramRun RunScreenshot(const char *fixture, const QString &configHome)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("window.png"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("KESTRANE_FAKE_NETWORK"), QString::fromUtf8(fixture));
    env.insert(QStringLiteral("KESTRANE_SCREENSHOT"), png);
    QProcess program;
    Start(program, env);
    ProgramRun run = Finish(program, 90000);
    run.picture.load(png);
    return run;
}

TEST(Program, FillsSearchesAndWritesItsPicture)
{
    QTemporaryDir config;
    const ProgramRun run = RunScreenshot(KESTRANE_FIXTURES "/screenshot-network.txt", config.path());
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.picture.isNull());
    EXPECT_EQ(run.picture.size(), QSize(742, 435));
    EXPECT_FALSE(QFileInfo::exists(SettingsPath(config.path()))) << "a screenshot run stores no settings";
}

TEST(Program, EndsAtOnceWhileALookupIsStuck)
{
    // The stuck lookup holds up the search for its deadline (10 s); after that the window
    // closes and the program must end without waiting for the stuck worker.
    QTemporaryDir config;
    const ProgramRun run = RunScreenshot(KESTRANE_FIXTURES "/hung-lookup.txt", config.path());
    ASSERT_TRUE(run.finished) << "the program hung: " << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.picture.isNull());
    EXPECT_LT(run.ms, 60000);
}

// A screenshot run starts only with a made-up network and a private settings folder; anything
// else ends at once with a message and a non-zero status, before a window or a network call.
TEST(Program, AScreenshotRunRefusesWithoutAFakeNetworkOrAPrivateSettingsFolder)
{
    QTemporaryDir home; // stands in for the user's home folder
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".config")));
    QFile::setPermissions(home.path() + "/.config", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTemporaryDir open;
    QFile::setPermissions(open.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    QTemporaryDir used;
    ASSERT_TRUE(QDir(used.path()).mkpath(QStringLiteral("Ravelin Software")));
    const QByteArray stored = "[TfrmKestrane]\nrbIP_Checked=True\n";
    {
        QFile file(SettingsPath(used.path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    QTemporaryDir fresh;
    const QString fixture = QStringLiteral(KESTRANE_FIXTURES "/screenshot-network.txt");

    struct Case {
        const char *name;
        QString fakeNetwork; // "<unset>": not given
        QString configHome;
        const char *says;
    };
    const Case cases[] = {
        {"no fake network", "<unset>", fresh.path(), "KESTRANE_FAKE_NETWORK"},
        {"no settings folder", fixture, "<unset>", "XDG_CONFIG_HOME"},
        {"a relative folder", fixture, "config", "absolute"},
        {"a folder that is not there", fixture, fresh.path() + "/missing", "no folder"},
        {"the user's own config folder", fixture, home.path() + "/.config", "own folder"},
        {"the home folder", fixture, home.path(), "own folder"},
        {"a folder others may write in", fixture, open.path(), "others may write"},
        {"a folder holding settings", fixture, used.path(), "already holds settings"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        const QString png = out.filePath(QStringLiteral("window.png"));
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("KESTRANE_SCREENSHOT"), png);
        env.insert(QStringLiteral("KESTRANE_FAKE_NETWORK"), c.fakeNetwork);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), c.configHome);
        // Without a fake network a broken check would search the real network: that case
        // runs in a network namespace of its own, which has no way out.
        QStringList prefix;
        if (c.fakeNetwork == QLatin1String("<unset>")) {
            if (QProcess::execute(QStringLiteral("unshare"), {"-rn", "true"}) != 0) {
                std::printf("skipped \"%s\": no network namespace for it\n", c.name);
                continue;
            }
            prefix = QStringList{QStringLiteral("unshare"), QStringLiteral("-rn")};
        }
        QProcess program;
        Start(program, env, prefix);
        const ProgramRun run = Finish(program, 30000);
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
        EXPECT_TRUE(run.output.startsWith("kestrane: KESTRANE_SCREENSHOT needs ")) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QLatin1String(c.says))) << run.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(png));
    }
    QFile file(SettingsPath(used.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == stored);
    EXPECT_FALSE(QFileInfo::exists(SettingsPath(home.path() + "/.config")));
}

// Whether the process has a handler of its own for the signal (Linux: /proc/PID/status).
bool Catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask >> (signal - 1)) & 1U;
        }
    }
    return false;
}

// kill -TERM, the terminal going away, Ctrl+C: the program closes as Exit closes it, so the
// settings are saved (restored values included) and the other sections kept.
TEST(Program, ATerminationSignalEndsThroughTheCloseAndSavesTheSettings)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir config;
        ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("Ravelin Software")));
        {
            QFile file(SettingsPath(config.path()));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[Other]\nkeep=1\n[TfrmKestrane]\nrbIP_Checked=True\nedFilterDomain_Text=LAB\n");
        }
        QProcessEnvironment env;
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("KESTRANE_FAKE_NETWORK"),
                   QStringLiteral(KESTRANE_FIXTURES "/screenshot-network.txt"));
        env.insert(QStringLiteral("KESTRANE_SCREENSHOT"), QStringLiteral("<unset>"));
        QProcess program;
        Start(program, env);
        ASSERT_TRUE(program.waitForStarted(10000));
        QElapsedTimer timer;
        timer.start();
        while (!Catches(program.processId(), signal) && timer.elapsed() < 30000 && program.state() == QProcess::Running)
            QTest::qWait(20);
        ASSERT_TRUE(Catches(program.processId(), signal)) << "no handler for the signal";
        ::kill(static_cast<pid_t>(program.processId()), signal);
        const ProgramRun run = Finish(program, 30000);
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        EXPECT_EQ(run.exitCode, 0) << "ended by the signal, not by its close: " << run.output.toStdString();

        QFile file(SettingsPath(config.path()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const char *line : {"keep=1", "FormVersion=0", "Visible=0", "rbIP_Checked=True", "rbName_Checked=False",
                                 "edFilterDomain_Text=LAB", "cbResolveIpAddr_Checked=True"})
            EXPECT_TRUE(text.contains(QLatin1String(line))) << line << " missing in:\n" << text.toStdString();
    }
}

// A termination signal in each phase of a search whose calls never return (lookups hung on the
// pool, browse opens hung until they hear the Cancel): the program ends through its close, the
// settings saved, without waiting for the stuck calls.
TEST(Program, ATerminationSignalDuringASearchWithStuckCallsEndsAndSavesTheSettings)
{
    struct Phase {
        const char *name;
        bool fullMode;
        QString network; // the made-up network's file
        int stuck;       // threads the stuck calls hold once the run is in its phase, at least
    };
    QString quick = QStringLiteral("[resolver]\n");
    QString quickItems = QStringLiteral("[search]\n");
    QString walk = QStringLiteral("[browser]\nWindows Network (SMB)\n");
    QString walkStuck = QStringLiteral("[resolver]\n");
    QString walkItems = QStringLiteral("[search]\n*\n");
    QString matching = QStringLiteral("[browser]\nWindows Network (SMB)\n  OFFICE\n");
    QString matchingStuck = QStringLiteral("[resolver]\n");
    for (int i = 1; i <= 200; ++i) {
        const QString address = QStringLiteral("10.9.0.%1").arg(i);
        quick += QStringLiteral("hang %1\n").arg(address);
        quickItems += address + QLatin1Char('\n');
        matching += QStringLiteral("    \\\\PC%1\n").arg(i);
        matchingStuck += QStringLiteral("hang pc%1\n").arg(i);
    }
    for (int i = 1; i <= 12; ++i) {
        walk += QStringLiteral("  GROUP%1 [hang]\n    \\\\PC%1\n").arg(i);
        walkStuck += QStringLiteral("hang 10.9.1.%1\n").arg(i);
        walkItems += QStringLiteral("10.9.1.%1\n").arg(i);
    }
    const Phase phases[] = {
        {"quick: 200 lookups", false, quick + quickItems, 60},
        {"walk: opens and lookups", true, walk + walkStuck + walkItems, 16},
        {"matching: 200 lookups", true, matching + matchingStuck + QStringLiteral("[search]\n*\n"), 60},
    };
    for (const Phase &phase : phases) {
        for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(std::string(phase.name) + ", signal " + std::to_string(signal));
            QTemporaryDir config;
            ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("Ravelin Software")));
            {
                QFile file(SettingsPath(config.path()));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(phase.fullMode ? "[TfrmKestrane]\ncbResolveIpAddr_Checked=True\n"
                                          : "[TfrmKestrane]\ncbResolveIpAddr_Checked=False\n");
            }
            const QString networkFile = config.filePath(QStringLiteral("network.txt"));
            {
                QFile file(networkFile);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(phase.network.toUtf8());
            }
            QProcessEnvironment env;
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
            env.insert(QStringLiteral("KESTRANE_FAKE_NETWORK"), networkFile);
            env.insert(QStringLiteral("KESTRANE_SCREENSHOT"), QStringLiteral("<unset>"));
            QProcess program;
            Start(program, env);
            ASSERT_TRUE(program.waitForStarted(10000));
            const qint64 pid = program.processId();
            // The search starts; then its stuck calls hold threads of the pool.
            QByteArray output;
            const int stuck = kestrane::test::AwaitStuckSearch(program, phase.stuck, 30000, output);
            ASSERT_GE(stuck, phase.stuck)
                << "the search did not start or its calls did not get stuck: " << output.toStdString();
            ASSERT_TRUE(Catches(pid, signal));
            ::kill(static_cast<pid_t>(pid), signal);
            const ProgramRun run = Finish(program, 30000);
            ASSERT_TRUE(run.finished) << "the program waited for its stuck calls: " << run.output.toStdString();
            EXPECT_EQ(run.exitCode, 0) << "ended by the signal, not by its close: " << run.output.toStdString();

            QFile file(SettingsPath(config.path()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (const char *line :
                 {"Visible=0", phase.fullMode ? "cbResolveIpAddr_Checked=True" : "cbResolveIpAddr_Checked=False"})
                EXPECT_TRUE(text.contains(QLatin1String(line))) << line << " missing in:\n" << text.toStdString();
        }
    }
}

} // namespace
