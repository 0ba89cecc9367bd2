/*
 * Checks that a screenshot run's environment keeps it away from the real network and the user's
 * settings, and drives the main window through its own controls once the event loop runs. Both
 * runs find controls by their objectName and paste lines through the search list controller from a
 * built QMimeData rather than the clipboard. The screenshot run fills the window after 300 ms,
 * grabs it 300 ms later and reports through `done`; the made-up search only pastes and presses
 * Search.
 */
#include "ScreenshotRun.h"

#include "UnitMain.h"
#include "platform/desktop/SettingsFile.h"
#include "views/SearchListController.h"
#include "views/SearchListView.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane {

QString ScreenshotRunRefusal(const QString &fakeNetworkPath, const QString &configHome)
{
    // Checked first, so no folder test runs unless a made-up network is named.
    if (fakeNetworkPath.isEmpty())
        return QStringLiteral("KESTRANE_SCREENSHOT needs KESTRANE_FAKE_NETWORK: a screenshot run never searches "
                              "the real network");
    const QString why = QStringLiteral("KESTRANE_SCREENSHOT needs XDG_CONFIG_HOME set to a private folder "
                                       "(such as one made by mktemp -d): ");
    // An empty or relative path is refused before any call to stat.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        return why + QStringLiteral("it is not set to an absolute path");
    struct stat info {};
    const QByteArray local = QFile::encodeName(configHome);
    if (::stat(local.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return why + QStringLiteral("'%1' is no folder").arg(configHome);
    if (info.st_uid != ::geteuid())
        return why + QStringLiteral("'%1' belongs to another user").arg(configHome);
    // Group or others' write bits refuse the folder: mode 0775 fails here, 0700 passes.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return why + QStringLiteral("others may write in '%1'").arg(configHome);
    // canonicalFilePath resolves links and "..", so a path that reaches the home folder by another
    // spelling still matches; ownConfig is empty when ~/.config does not exist, hence its check.
    const QString folder = QFileInfo(configHome).canonicalFilePath();
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QString ownConfig = QFileInfo(QDir::homePath() + QStringLiteral("/.config")).canonicalFilePath();
    if (folder == home || (!ownConfig.isEmpty() && folder == ownConfig))
        return why + QStringLiteral("'%1' is the user's own folder").arg(configHome);
    // The settings file this program would write inside the folder; finding one means the folder
    // already holds them.
    const QString settings = configHome + QStringLiteral("/Ravelin Software/Kestrane.conf");
    if (QFileInfo::exists(settings))
        return why + QStringLiteral("'%1' already holds settings").arg(configHome);
    return {};
}

namespace {

// What the paste button does, from the lines instead of the clipboard.
void PasteLines(SearchListController &listController, const QStringList &lines)
{
    // The data lives only for the PasteFrom call.
    QMimeData data;
    data.setText(lines.join(QLatin1Char('\n')));
    listController.PasteFrom(&data);
}

} // namespace

void StartScreenshotRun(TfrmKestrane *window, const QStringList &pasteLines, const QString &pngPath,
                        std::function<void(int)> done)
{
    // The timer fires from the running event loop; with the window as context, Qt drops the call
    // if the window is destroyed first.
    QTimer::singleShot(300, window, [window, pasteLines, pngPath, done] {
        // The window's controls, as a user finds them.
        auto *hostname = window->findChild<QLineEdit *>(QStringLiteral("edHostname"));
        auto *add = window->findChild<QAbstractButton *>(QStringLiteral("rxsbAdd"));
        auto *search = window->findChild<QAbstractButton *>(QStringLiteral("bbSearch"));
        auto *list = window->findChild<SearchListView *>(QStringLiteral("clbItems"));
        auto *listController = window->findChild<SearchListController *>();
        // Any missing control ends the run with status 1 before any control is used.
        if (!hostname || !add || !search || !list || !listController) {
            std::fprintf(stderr, "the window lacks a control the screenshot run uses\n");
            if (done)
                done(1);
            return;
        }
        hostname->setText(QStringLiteral("*print*, fileserver"));
        add->click();
        PasteLines(*listController, pasteLines);
        search->click();
        // The second item selected, as a click on it would.
        list->setCurrentIndex(list->model()->index(1, 0));
        QTimer::singleShot(300, window, [window, pngPath, done] {
            // Status 0 only when the pixmap was saved; QPixmap::save picks the format from the
            // file's suffix.
            const bool saved = window->grab().save(pngPath);
            std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(pngPath));
            if (done)
                done(saved ? 0 : 1);
        });
    });
}

void StartFakeSearch(TfrmKestrane *window, const QStringList &lines)
{
    // A zero delay runs this at the event loop's first turn; a missing control only prints a
    // message, with no status reported.
    QTimer::singleShot(0, window, [window, lines] {
        auto *search = window->findChild<QAbstractButton *>(QStringLiteral("bbSearch"));
        auto *listController = window->findChild<SearchListController *>();
        if (!search || !listController) {
            std::fprintf(stderr, "kestrane: the window lacks a control the made-up search uses\n");
            return;
        }
        PasteLines(*listController, lines);
        std::fprintf(stderr, "kestrane: searching the made-up network\n");
        search->click();
    });
}

} // namespace kestrane
