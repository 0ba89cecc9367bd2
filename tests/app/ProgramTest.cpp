// The program itself: started on a made-up network, it fills its window, searches, writes
// its picture and ends, also when a name lookup is still stuck on a worker thread; a
// termination signal ends it through its normal close, which saves the settings.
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
        env.insert(QStringLiteral("KESTRANE_FAKE_NETWORK"), QStringLiteral(KESTRANE_FIXTURES "/screenshot-network.txt"));
        env.insert(QStringLiteral("KESTRANE_SCREENSHOT"), QStringLiteral("<unset>"));
        QProcess program;
        Start(program, env);
        ASSERT_TRUE(program.waitForStarted(10000));
        QElapsedTimer timer;
        timer.start();
        while (!Catches(program.processId(), signal) && timer.elapsed() < 30000
               && program.state() == QProcess::Running)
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

} // namespace
