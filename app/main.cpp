// Kestrane: finds computers on a Windows-style local network.
//
// Environment, for screenshots and trying the program out only:
//   KESTRANE_FAKE_NETWORK=<file>  use the made-up network of the file instead of the real one
//                                 (format in app/FakeNetwork.h)
//   KESTRANE_SCREENSHOT=<file>    fill the window, save a PNG picture of it and quit; only with
//                                 KESTRANE_FAKE_NETWORK and XDG_CONFIG_HOME set to a private
//                                 folder (app/ScreenshotRun.h), and the settings stay unsaved
#include "EndRequests.h"
#include "FakeNetwork.h"
#include "FormStorage.h"
#include "GeneralErrorBox.h"
#include "ScreenshotRun.h"
#include "UnitMain.h"
#include "search/WorkerPool.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char **argv)
{
    using namespace kestrane;
    // Checked before anything starts, a display included.
    const QString fakePath = qEnvironmentVariable("KESTRANE_FAKE_NETWORK");
    const QString screenshot = qEnvironmentVariable("KESTRANE_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        const QString refusal = ScreenshotRunRefusal(fakePath, qEnvironmentVariable("XDG_CONFIG_HOME"));
        if (!refusal.isEmpty()) {
            std::fprintf(stderr, "kestrane: %s\n", qPrintable(refusal));
            return 2;
        }
    }

    KestraneApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrane"));

    KestraneServices services;
    // The one pool of worker threads for the platform calls of every search.
    services.workers = WorkerPool::Create();
    FakeNetwork fake;
    if (!fakePath.isEmpty()) {
        try {
            fake = LoadFakeNetwork(fakePath);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "kestrane: %s\n", error.what());
            return 2;
        }
        services.resolver = fake.resolver;
        services.browser = fake.browser;
    }

    int status = 0;
    {
        auto window = std::make_unique<TfrmKestrane>(services);
        // kill, logout, Ctrl+C: the normal close path, so that the settings are saved.
        EndRequests endRequests([&window](int) { window->EndOnRequest(); });
        if (!screenshot.isEmpty())
            window->FormStorage1->SetReadOnly(true);
        window->show();
        if (!screenshot.isEmpty())
            StartScreenshotRun(window.get(), fake.pasteLines, screenshot, [](int code) { QApplication::exit(code); });
        status = QApplication::exec();
    }

    // A name lookup or browse call that is still stuck on a worker thread is not waited for.
    if (services.workers->Busy() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
