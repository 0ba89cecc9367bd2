#include "FolderOpener.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace kestrane {

bool IsValidFolderHostName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar ch : name) {
        switch (ch.unicode()) {
        case '/':
        case '\\':
        case '@':
        case '?':
        case '#':
        case ':':
            return false;
        default:
            break;
        }
        if (ch.unicode() <= 0x20 || ch.unicode() == 0x7f || ch.isSpace() || ch.category() == QChar::Other_Control
            || ch.category() == QChar::Other_Format)
            return false;
    }
    return true;
}

QString NetworkFolderUrl(const QString &name)
{
    if (!IsValidFolderHostName(name))
        return {};
    return QStringLiteral("smb://") + QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('/');
}

namespace {

// Waits for the opener to end, at most `timeoutMs`. The window keeps repainting meanwhile, but
// takes no user input, so nothing can start a second request in the middle of this one.
bool WaitForExit(QProcess &process, int timeoutMs)
{
    if (QCoreApplication::instance() == nullptr)
        return process.waitForFinished(timeoutMs);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return process.state() == QProcess::NotRunning;
}

} // namespace

DesktopFolderOpener::DesktopFolderOpener(int answerTimeoutMs) : m_answerTimeoutMs(answerTimeoutMs) {}

QStringList DesktopFolderOpener::OpenerCommand(const QString &url)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty())
        return {gio, QStringLiteral("open"), url};
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        return {xdgOpen, url};
    return {};
}

bool DesktopFolderOpener::OpenNetworkFolder(const QString &name)
{
    const QString url = NetworkFolderUrl(name);
    if (url.isEmpty())
        return false;
    QStringList command = OpenerCommand(url);
    if (command.isEmpty())
        return false;

    auto *process = new QProcess;
    process->setProgram(command.takeFirst());
    process->setArguments(command);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    if (!WaitForExit(*process, m_answerTimeoutMs)) {
        if (process->state() != QProcess::NotRunning) {
            // Still busy showing the folder: leave it running and clean up when it ends. The
            // application owns it meanwhile, so nothing is left behind when the program quits.
            process->setParent(QCoreApplication::instance());
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            return true;
        }
    }
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return ok;
}

} // namespace kestrane
