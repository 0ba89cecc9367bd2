// Kestrane: finds computers on a Windows-style local network.
//
// Environment, for screenshots and trying the program out only:
//   KESTRANE_FAKE_NETWORK=<file>  use the made-up network of the file instead of the real one
//                                 (format in app/FakeNetwork.h)
//   KESTRANE_SCREENSHOT=<file>    fill the window, save a PNG picture of it and quit
#include "FakeNetwork.h"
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
    KestraneApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrane"));

    KestraneServices services;
    // The one pool of worker threads for the platform calls of every search.
    services.workers = WorkerPool::Create();
    FakeNetwork fake;
    const QString fakePath = qEnvironmentVariable("KESTRANE_FAKE_NETWORK");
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
        window->show();
        const QString screenshot = qEnvironmentVariable("KESTRANE_SCREENSHOT");
        if (!screenshot.isEmpty())
            StartScreenshotRun(window.get(), fake.pasteLines, screenshot);
        status = QApplication::exec();
    }

    // A name lookup or browse call that is still stuck on a worker thread is not waited for.
    if (services.workers->Busy() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
