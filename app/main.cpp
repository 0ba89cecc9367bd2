// Kestrane: finds computers on a Windows-style local network.
//
// main() is the one place that builds the program's services and hands them to the window
// (KestraneServices, through BuildServices): the name resolver, the network browser, the user
// feedback, the folder opener, the settings path, the worker pool, and the book of the addresses
// that the discovery providers found in the current run, which the resolver reads.
//
// Environment, for screenshots and trying the program out only:
//   KESTRANE_FAKE_NETWORK=<file>  use the made-up network of the file instead of the real one
//                                 (format in app/FakeNetwork.h; its [search] lines start a
//                                 search as the window shows)
//   KESTRANE_SCREENSHOT=<file>    fill the window, save a PNG picture of it and quit; only with
//                                 KESTRANE_FAKE_NETWORK and XDG_CONFIG_HOME set to a private
//                                 folder (app/ScreenshotRun.h), and the settings stay unsaved
#include "ApplicationSetup.h"
#include "EndRequests.h"
#include "FakeNetwork.h"
#include "FormStorage.h"
#include "KestraneApplication.h"
#include "KestraneServices.h"
#include "RealNetwork.h"
#include "ScreenshotRun.h"
#include "UnitMain.h"
#include "platform/HardwareAddresses.h"
#include "platform/desktop/FolderOpener.h"
#include "platform/desktop/SettingsFile.h"
#include "search/WorkerPool.h"
#include "views/QtUserFeedback.h"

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

    KestraneServices parts;
    parts.feedback = std::make_shared<QtUserFeedback>();
    // An error that escapes every handler ends in the general error box.
    KestraneApplication app(argc, argv, [feedback = parts.feedback](const QString &message) {
        feedback->GeneralErrorBox(QApplication::activeWindow(), message);
    });
    QApplication::setApplicationName(QStringLiteral("kestrane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrane"));
    SetUpApplication(app);

    parts.folderOpener = std::make_shared<DesktopFolderOpener>();
    parts.settingsPath = SettingsFile::DefaultPath();
    FakeNetwork fake;
    if (!fakePath.isEmpty()) {
        try {
            fake = LoadFakeNetwork(fakePath);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "kestrane: %s\n", error.what());
            return 2;
        }
        parts.resolver = fake.resolver;
        parts.browser = fake.browser;
    } else {
        RealNetwork net = MakeRealNetwork();
        parts.resolver = std::move(net.resolver);
        parts.browser = std::move(net.browser);
        parts.discovered = std::move(net.discovered);
        parts.hardware = std::move(net.hardware);
        parts.workers = std::move(net.workers);
        parts.lookAhead = net.lookAhead;
    }
    const KestraneServices services = BuildServices(std::move(parts));
    if (services.hardware) {
        // The makers' registry is read once; on a worker, so no search waits for it.
        try {
            services.workers->Submit([hardware = services.hardware] { hardware->Prepare(); });
        } catch (...) {
            // Without a thread, the first row with a hardware address reads it.
        }
    }

    int status = 0;
    {
        auto window = std::make_unique<TfrmKestrane>(services);
        // kill, logout, Ctrl+C: the normal close path, so that the settings are saved.
        EndRequests endRequests([&window](int) { window->EndOnRequest(); });
        if (!screenshot.isEmpty())
            window->FormStorage1().SetReadOnly(true);
        window->show();
        if (!screenshot.isEmpty())
            StartScreenshotRun(window.get(), fake.pasteLines, screenshot, [](int code) { QApplication::exit(code); });
        else if (!fake.searchLines.isEmpty())
            StartFakeSearch(window.get(), fake.searchLines);
        status = QApplication::exec();
    }

    // A name lookup or browse call that is still stuck on a worker thread is not waited for.
    if (services.workers->Busy() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
