// Opening network folders: which names may reach an opener, the URL they become, and the exact
// argument list a stub opener first on PATH receives.
#include "platform/desktop/FolderOpener.h"
#include "tests/support/Patience.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestrane;

namespace {

TEST(FolderOpenerTest, RefusesNamesThatAreNoHostNames)
{
    struct Case {
        QString name;
        QString url; // empty: refused
    } cases[] = {
        {"SRV01", "smb://SRV01/"},
        {"srv-01.example.lan", "smb://srv-01.example.lan/"},
        {"PC_7", "smb://PC_7/"},
        {"PRINT$", "smb://PRINT%24/"},
        {"a%2fb", "smb://a%252fb/"},
        {"x[1]", "smb://x%5B1%5D/"},
        {"Büro", "smb://B%C3%BCro/"},
        {"'quote\"", "smb://%27quote%22/"},
        {"", ""},
        {"-rf", ""},
        {"--help", ""},
        {"a/b", ""},
        {"a\\b", ""},
        {"user@host", ""},
        {"a?b", ""},
        {"a#b", ""},
        {"host:445", ""},
        {"two words", ""},
        {"tab\there", ""},
        {"line\nbreak", ""},
        {QString("nul") + QChar(0) + "x", ""},
        {QString("del") + QChar(0x7f), ""},
        {QString("nbsp") + QChar(0xa0) + "x", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsValidFolderHostName(c.name), !c.url.isEmpty()) << c.name.toStdString();
        EXPECT_EQ(NetworkFolderUrl(c.name), c.url) << c.name.toStdString();
    }
}

// Puts a directory of stub programs in place of PATH for one scope.
class StubPath {
public:
    StubPath() : m_old(qgetenv("PATH")) { qputenv("PATH", m_dir.path().toLocal8Bit()); }
    ~StubPath() { qputenv("PATH", m_old); }
    StubPath(const StubPath &) = delete;
    StubPath &operator=(const StubPath &) = delete;

    // A stub that writes its arguments, one per line, to <name>.args and exits with `code`.
    void AddStub(const QString &name, int code)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.args'\nexit %2\n")
                       .arg(path)
                       .arg(code)
                       .toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A stub that answers only after `seconds`, successfully.
    void AddSlowStub(const QString &name, const char *seconds)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n/bin/sleep ") + seconds + "\nexit 0\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList ArgsOf(const QString &name) const
    {
        QFile file(m_dir.filePath(name) + ".args");
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<not run>")};
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        lines.removeLast();
        return lines;
    }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

TEST(FolderOpenerTest, StartsGioWithAnArgumentList)
{
    StubPath path;
    path.AddStub("gio", 0);
    path.AddStub("xdg-open", 0);
    DesktopFolderOpener opener;
    EXPECT_TRUE(opener.OpenNetworkFolder(QStringLiteral("FILES$ 'x'").remove(' ')));
    EXPECT_EQ(path.ArgsOf("gio"), (QStringList{"open", "smb://FILES%24%27x%27/"}));
    EXPECT_EQ(path.ArgsOf("xdg-open"), QStringList{"<not run>"});
    EXPECT_EQ(DesktopFolderOpener::OpenerCommand("smb://A/"), (QStringList{path.Path("gio"), "open", "smb://A/"}));
}

TEST(FolderOpenerTest, FallsBackToXdgOpenAndReportsFailures)
{
    {
        StubPath path;
        path.AddStub("xdg-open", 0);
        DesktopFolderOpener opener;
        EXPECT_TRUE(opener.OpenNetworkFolder(QStringLiteral("SRV01")));
        EXPECT_EQ(path.ArgsOf("xdg-open"), QStringList{"smb://SRV01/"});
        // A refused name is never handed to the opener.
        EXPECT_FALSE(opener.OpenNetworkFolder(QStringLiteral("-n;x")));
        EXPECT_FALSE(opener.OpenNetworkFolder(QStringLiteral("--help")));
        EXPECT_EQ(path.ArgsOf("xdg-open"), QStringList{"smb://SRV01/"});
    }
    {
        StubPath path;
        path.AddStub("gio", 2); // the opener exits with an error
        DesktopFolderOpener opener;
        EXPECT_FALSE(opener.OpenNetworkFolder(QStringLiteral("GHOST")));
        EXPECT_EQ(path.ArgsOf("gio"), (QStringList{"open", "smb://GHOST/"}));
    }
    {
        StubPath path; // no opener at all
        DesktopFolderOpener opener;
        EXPECT_FALSE(opener.OpenNetworkFolder(QStringLiteral("SRV01")));
        EXPECT_TRUE(DesktopFolderOpener::OpenerCommand("smb://SRV01/").isEmpty());
    }
}

} // namespace

// Waiting for the opener keeps the window's timers and repaints going; an opener that has not
// answered by the deadline is left running and counts as not failed.
TEST(FolderOpenerTest, WaitingForASlowOpenerKeepsTheEventLoopGoing)
{
    StubPath path;
    path.AddSlowStub("gio", "0.6");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(DesktopFolderOpener(kestrane::test::Bound(30000)).OpenNetworkFolder(QStringLiteral("SLOW")));
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_GE(ticks, 4);

    path.AddSlowStub("gio", "3");
    clock.restart();
    EXPECT_TRUE(DesktopFolderOpener(300).OpenNetworkFolder(QStringLiteral("SLOWER")));
    EXPECT_LT(clock.elapsed(), 3000) << "the opener's end was waited for, not the deadline";

    // The opener left running is cleaned up once it ends.
    const auto leftover = [] {
        return QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly);
    };
    ASSERT_EQ(leftover().size(), 1);
    QElapsedTimer wait;
    wait.start();
    while (!leftover().isEmpty() && wait.elapsed() < kestrane::test::Bound(10000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(leftover().isEmpty());
}
