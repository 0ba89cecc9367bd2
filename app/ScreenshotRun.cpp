#include "ScreenshotRun.h"

#include "UnitMain.h"
#include "views/SearchListController.h"
#include "views/SearchListView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

namespace kestrane {

void StartScreenshotRun(TfrmKestrane *window, const QStringList &pasteLines, const QString &pngPath)
{
    QTimer::singleShot(300, window, [window, pasteLines, pngPath] {
        window->edHostname->setText(QStringLiteral("*print*, fileserver"));
        window->rxsbAddClick();
        QApplication::clipboard()->setText(pasteLines.join(QLatin1Char('\n')));
        window->rxsbPasteClick();
        window->bbSearch->click();
        window->Items().SetSelected(1, true);
        window->ListController().Flush();
        window->ListController().Click();
        QTimer::singleShot(300, window, [window, pngPath] {
            const bool saved = window->grab().save(pngPath);
            std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(pngPath));
            QApplication::exit(saved ? 0 : 1);
        });
    });
}

} // namespace kestrane
