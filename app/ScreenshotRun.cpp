#include "ScreenshotRun.h"

#include "UnitMain.h"
#include "platform/desktop/SettingsFile.h"
#include "views/SearchListController.h"
#include "views/SearchListView.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane {

QString ScreenshotRunRefusal(const QString &fakeNetworkPath, const QString &configHome)
{
    if (fakeNetworkPath.isEmpty())
        return QStringLiteral("KESTRANE_SCREENSHOT needs KESTRANE_FAKE_NETWORK: a screenshot run never searches "
                              "the real network");
    const QString why = QStringLiteral("KESTRANE_SCREENSHOT needs XDG_CONFIG_HOME set to a private folder "
                                       "(such as one made by mktemp -d): ");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        return why + QStringLiteral("it is not set to an absolute path");
    struct stat info {};
    const QByteArray local = QFile::encodeName(configHome);
    if (::stat(local.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return why + QStringLiteral("'%1' is no folder").arg(configHome);
    if (info.st_uid != ::geteuid())
        return why + QStringLiteral("'%1' belongs to another user").arg(configHome);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return why + QStringLiteral("others may write in '%1'").arg(configHome);
    const QString folder = QFileInfo(configHome).canonicalFilePath();
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QString ownConfig = QFileInfo(QDir::homePath() + QStringLiteral("/.config")).canonicalFilePath();
    if (folder == home || (!ownConfig.isEmpty() && folder == ownConfig))
        return why + QStringLiteral("'%1' is the user's own folder").arg(configHome);
    const QString settings = configHome + QStringLiteral("/Ravelin Software/Kestrane.conf");
    if (QFileInfo::exists(settings))
        return why + QStringLiteral("'%1' already holds settings").arg(configHome);
    return {};
}

void StartScreenshotRun(TfrmKestrane *window, const QStringList &pasteLines, const QString &pngPath,
                        std::function<void(int)> done)
{
    QTimer::singleShot(300, window, [window, pasteLines, pngPath, done] {
        window->edHostname->setText(QStringLiteral("*print*, fileserver"));
        window->rxsbAddClick();
        QMimeData lines;
        lines.setText(pasteLines.join(QLatin1Char('\n')));
        window->ListController().PasteFrom(&lines);
        window->bbSearch->click();
        window->Items().SetSelected(1, true);
        window->ListController().Flush();
        window->ListController().Click();
        QTimer::singleShot(300, window, [window, pngPath, done] {
            const bool saved = window->grab().save(pngPath);
            std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(pngPath));
            if (done)
                done(saved ? 0 : 1);
        });
    });
}

} // namespace kestrane
