#pragma once
// The services a window test hands the window: a scripted resolver, a made-up network, a
// recording feedback, a fake folder opener, a settings file of the test's own, and the pool and
// (unfilled) address book that BuildServices makes.
#include "app/ApplicationSetup.h"
#include "app/KestraneServices.h"
#include "platform/MemoryBrowser.h"
#include "platform/ScriptedResolver.h"
#include "tests/support/FakeFolderOpener.h"
#include "tests/support/Patience.h"
#include "tests/support/RecordingFeedback.h"

#include <QApplication>
#include <memory>

namespace kestrane::testing {

inline KestraneServices WindowServices(std::shared_ptr<Resolver> resolver, const QString &network,
                                       std::shared_ptr<RecordingFeedback> feedback, const QString &settingsPath,
                                       std::shared_ptr<FakeFolderOpener> opener = std::make_shared<FakeFolderOpener>())
{
    // What main() sets up for the whole application before it makes the window.
    SetUpApplication(*qApp);
    KestraneServices parts;
    parts.resolver = std::move(resolver);
    parts.browser = std::make_shared<MemoryBrowser>(network);
    parts.feedback = std::move(feedback);
    parts.folderOpener = std::move(opener);
    parts.settingsPath = settingsPath;
    parts.deadlines.lookupMs = 5000;
    // A close during a run waits for the run to return; the tests of the close's grace set
    // their own.
    parts.deadlines.closeGraceMs = test::Slack();
    return BuildServices(std::move(parts));
}

} // namespace kestrane::testing
