// The services of the window, as main() and the tests build them: what BuildServices makes,
// keeps and refuses, and a window refusing services that are not complete.
#include "WindowServices.h"
#include "tests/support/Printers.h"

#include "app/KestraneServices.h"
#include "app/UnitMain.h"
#include "platform/DiscoveredAddressBook.h"
#include "platform/MemoryBrowser.h"
#include "platform/ScriptedResolver.h"
#include "platform/HardwareAddresses.h"
#include "search/WorkerPool.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace kestrane {
namespace {

// A HardwareAddresses that records nothing and answers every query with an empty account. It is
// handed in only to check that BuildServices keeps the caller's own hardware object.
class NoHardwareAddresses final : public HardwareAddresses {
public:
    void Clear() override {}
    void Record(uint32_t, const QByteArray &, const QString &) override {}
    HardwareAccount Of(const QString &) override { return {}; }
};

// Every part BuildServices refuses to go without, and nothing more. The book, the pool and the
// hardware addresses stay unset so the first test can see which of them BuildServices fills in.
KestraneServices GivenParts()
{
    KestraneServices parts;
    parts.resolver = ScriptedResolver::FromText(QString());
    parts.browser = std::make_shared<MemoryBrowser>(QString());
    parts.feedback = std::make_shared<testing::RecordingFeedback>();
    parts.folderOpener = std::make_shared<FakeFolderOpener>();
    parts.settingsPath = QStringLiteral("/nowhere/Ravelin Software/Kestrane.conf");
    return parts;
}

TEST(BuildServices, MakesTheBookAndThePoolAndKeepsWhatIsGiven)
{
    KestraneServices parts = GivenParts();
    // Values that stand out, so that equality afterwards shows the deadlines and the look-ahead
    // were carried over from the parts.
    parts.deadlines.lookupMs = 1234;
    parts.lookAhead.lookups = 7;
    const KestraneServices made = BuildServices(parts);
    EXPECT_NE(made.discovered, nullptr);
    EXPECT_NE(made.workers, nullptr);
    EXPECT_EQ(made.resolver, parts.resolver);
    EXPECT_EQ(made.browser, parts.browser);
    EXPECT_EQ(made.feedback, parts.feedback);
    EXPECT_EQ(made.folderOpener, parts.folderOpener);
    EXPECT_EQ(made.settingsPath, parts.settingsPath);
    EXPECT_EQ(made.deadlines.lookupMs, 1234);
    EXPECT_EQ(made.lookAhead.lookups, 7);
    EXPECT_EQ(made.hardware, nullptr); // a made-up network has no hardware addresses

    // A book and a pool of the caller's own (the real network's) are kept.
    parts.discovered = std::make_shared<DiscoveredAddressBook>();
    // Given parts: the second call must hand back these same pointers, compared by identity, not
    // objects of its own.
    parts.workers = WorkerPool::Create();
    parts.hardware = std::make_shared<NoHardwareAddresses>();
    const KestraneServices kept = BuildServices(parts);
    EXPECT_EQ(kept.discovered, parts.discovered);
    EXPECT_EQ(kept.workers, parts.workers);
    EXPECT_EQ(kept.hardware, parts.hardware);
}

TEST(BuildServices, RefusesAMissingPartByName)
{
    // The name is also the tail of the expected message, so it must match the text BuildServices
    // throws for that part.
    struct Case {
        const char *name;
        std::function<void(KestraneServices &)> remove;
    };
    const Case cases[] = {
        {"resolver", [](KestraneServices &s) { s.resolver.reset(); }},
        {"browser", [](KestraneServices &s) { s.browser.reset(); }},
        {"feedback", [](KestraneServices &s) { s.feedback.reset(); }},
        {"folder opener", [](KestraneServices &s) { s.folderOpener.reset(); }},
        {"settings path", [](KestraneServices &s) { s.settingsPath.clear(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KestraneServices parts = GivenParts();
        // One part is removed per case, so an exception can only come from that part's check.
        c.remove(parts);
        try {
            BuildServices(parts);
            // Reached only if BuildServices returned normally. An exception of another type
            // escapes the try, and gtest fails the test for it.
            ADD_FAILURE() << "built without a " << c.name;
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(std::string(error.what()), std::string("the window needs a ") + c.name);
        }
    }
}

TEST(BuildServices, TheWindowRefusesServicesThatAreNotComplete)
{
    KestraneServices services = BuildServices(GivenParts());
    services.workers.reset();
    // The window checks its services itself: a part BuildServices made, removed afterwards, still
    // makes the constructor throw.
    EXPECT_THROW(TfrmKestrane window(services), std::invalid_argument);
    // Rebuilt from fresh parts, so the second check lacks only the book and not the pool as well.
    services = BuildServices(GivenParts());
    services.discovered.reset();
    EXPECT_THROW(TfrmKestrane window(services), std::invalid_argument);
}

} // namespace
} // namespace kestrane
