// The program itself: started on a made-up network, it fills its window, searches, writes
// its picture and ends, also when a name lookup is still stuck on a worker thread.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    bool finished = false;
    qint64 ms = 0;
    QImage picture;
    QString output;
};

ProgramRun RunProgram(const char *fixture)
{
    QTemporaryDir dir;
    ProgramRun run;
    if (!dir.isValid())
        return run;
    const QString png = dir.filePath(QStringLiteral("window.png"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("KESTRANE_FAKE_NETWORK"), QString::fromUtf8(fixture));
    env.insert(QStringLiteral("KESTRANE_SCREENSHOT"), png);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    program.start(QStringLiteral(KESTRANE_BIN), {});
    run.finished = program.waitForFinished(90000);
    run.ms = timer.elapsed();
    if (!run.finished) {
        program.kill();
        program.waitForFinished();
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.output = QString::fromLocal8Bit(program.readAll());
    run.picture.load(png);
    return run;
}

TEST(Program, FillsSearchesAndWritesItsPicture)
{
    const ProgramRun run = RunProgram(KESTRANE_FIXTURES "/screenshot-network.txt");
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.picture.isNull());
    EXPECT_EQ(run.picture.size(), QSize(742, 435));
}

TEST(Program, EndsAtOnceWhileALookupIsStuck)
{
    // The stuck lookup holds up the search for its deadline (10 s); after that the window
    // closes and the program must end without waiting for the stuck worker.
    const ProgramRun run = RunProgram(KESTRANE_FIXTURES "/hung-lookup.txt");
    ASSERT_TRUE(run.finished) << "the program hung: " << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.picture.isNull());
    EXPECT_LT(run.ms, 60000);
}

} // namespace
