#pragma once
// The services a window test hands the window: a scripted resolver, a made-up network, a
// recording feedback, a fake folder opener, a pool and an (unfilled) address book of its own.
#include "app/ApplicationSetup.h"
#include "app/KestraneServices.h"
#include "platform/DiscoveredAddressBook.h"
#include "platform/MemoryBrowser.h"
#include "platform/ScriptedResolver.h"
#include "search/WorkerPool.h"
#include "tests/support/FakeFolderOpener.h"
#include "tests/support/RecordingFeedback.h"

#include <QApplication>
#include <memory>

namespace kestrane::testing {

inline KestraneServices WindowServices(std::shared_ptr<Resolver> resolver, const QString &network,
                                       std::shared_ptr<RecordingFeedback> feedback,
                                       std::shared_ptr<FakeFolderOpener> opener = std::make_shared<FakeFolderOpener>())
{
    // What main() sets up for the whole application before it makes the window.
    SetUpApplication(*qApp);
    KestraneServices services;
    services.resolver = std::move(resolver);
    services.browser = std::make_shared<MemoryBrowser>(network);
    services.feedback = std::move(feedback);
    services.folderOpener = std::move(opener);
    services.workers = WorkerPool::Create();
    services.discovered = std::make_shared<DiscoveredAddressBook>();
    services.deadlines.lookupMs = 5000;
    return services;
}

} // namespace kestrane::testing
