// Whole runs through SearchEngine, with an in-memory window, resolver and network.
#include "EngineRig.h"
#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <stdexcept>

using namespace kestrane;
using kestrane::testing::ResolverCalls;
using kestrane::testing::Rig;
using kestrane::testing::SecondsSince;

namespace {

const QString Office = QStringLiteral(R"(
Windows Network (SMB)
  OFFICE | main office
    \\SRV01 | File Server
    \\PC01 | alice
  LAB [open-fail]
Web Services | wsd
  HOME
    \\NAS | storage
)");

const QString OfficeNames = QStringLiteral("SRV01=10.0.0.1; NAS=10.0.2.2; 10.0.0.3>pc01.office.example");

} // namespace

TEST(SearchRun, FrameStepsInOrder)
{
    Rig<> rig(OfficeNames);
    rig.Run(false);
    EXPECT_EQ(rig.window.Log(),
              (QStringList{
                  "group off",
                  "search off",
                  "cancel on",
                  "cursor wait",
                  "clear",
                  "yield",
                  "panel 3 found # :",
                  "panel 4 not found # :",
                  "panel 3 found # : 0",
                  "panel 4 not found # : 0",
                  "repaint list",
                  "expand",
                  "group on",
                  "sort",
                  "search on",
                  "cancel off",
                  "cursor default",
              }));
    EXPECT_FALSE(rig.window.WaitCursor());
    EXPECT_TRUE(rig.window.SearchGroupEnabled());
    EXPECT_TRUE(rig.window.SearchButtonEnabled());
    EXPECT_FALSE(rig.window.CancelButtonEnabled());
    EXPECT_FALSE(rig.engine.IsRunning());
}

TEST(SearchRun, QuickModeRowsMarksAndCounters)
{
    Rig<> rig(QStringLiteral("pc01=10.0.0.5; srv.corp=10.0.0.7; back=10.0.0.9;"
                             "10.0.0.5>pc01.corp.example; 10.0.0.6>nodot"));
    rig.Add(QStringLiteral("pc01"), KindHostName);
    rig.Add(QStringLiteral("10.0.0.5"), KindIPAddress);
    rig.Add(QStringLiteral("10.0.0.6"), KindIPAddress);
    rig.Add(QStringLiteral("srv.corp"), KindHostName);                  // dots of a host name item stay
    rig.Add(QStringLiteral("pc*"), KindHostName);                       // no wildcards in quick mode
    rig.Add(QStringLiteral("10.0.0.8"), KindIPAddress | NotFoundMark);  // still not found
    rig.Add(QStringLiteral("old"), KindHostName | NotFoundMark, false); // unchecked: left alone
    rig.Add(QStringLiteral("back"), KindHostName | NotFoundMark);       // found again
    rig.Add(QStringLiteral("10.0.0.10"), 1 | NotFoundMark, false);

    rig.Run(false, QStringLiteral("IGNORED"));

    EXPECT_EQ(rig.window.RootTexts(),
              (QStringList{"PC01;10.0.0.5", "PC01;10.0.0.5", "NODOT;10.0.0.6", "SRV.CORP;10.0.0.7", "BACK;10.0.0.9"}));
    EXPECT_EQ(rig.Counters(), QStringLiteral("found # : 5|not found # : 2"));
    EXPECT_EQ(rig.Tags(),
              (QStringList{"pc01=0", "10.0.0.5=1", "10.0.0.6=1", "srv.corp=0", "pc*=ff00", "10.0.0.8=ff01", "old=ff00",
                           "back=0", "10.0.0.10=ff01"}));
    // Each checked item is looked up once; the lookups run side by side, in no set order.
    QStringList calls = rig.resolver->CallLog();
    calls.sort();
    EXPECT_EQ(calls,
              (QStringList{"fwd back", "fwd pc*", "fwd pc01", "fwd srv.corp", "rev 10.0.0.5", "rev 10.0.0.6",
                           "rev 10.0.0.8"}));
    // One yield for the frame, one per checked item.
    EXPECT_EQ(rig.window.Yields(), 1 + 7);
    EXPECT_EQ(rig.browser->CallLog(), QStringList()) << "quick mode never browses";
}

// A run whose lookups start at once tells the resolver its checked addresses first, so that it
// may ask the LAN about them together; a run of one call at a time asks item by item.
TEST(SearchRun, AnnouncesItsAddressesWhenItLooksAhead)
{
    const struct {
        const char *what;
        bool fullMode;
        SearchLookAhead lookAhead;
        QStringList announced;
    } cases[] = {
        {"quick, looking ahead", false, {}, {"10.0.0.5,10.0.0.8"}},
        {"full, looking ahead", true, {}, {"10.0.0.5,10.0.0.8"}},
        {"quick, one at a time", false, SearchLookAhead::OneAtATime(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Rig<> rig(QStringLiteral("10.0.0.5>pc05"), Office, {}, c.lookAhead);
        rig.Add(QStringLiteral("10.0.0.5"), KindIPAddress);
        rig.Add(QStringLiteral("pc01"), KindHostName);
        rig.Add(QStringLiteral("10.0.0.7"), KindIPAddress, false);
        rig.Add(QStringLiteral("10.0.0.8"), KindIPAddress | NotFoundMark);
        rig.Run(c.fullMode);
        EXPECT_EQ(rig.resolver->Announced(), c.announced);
    }
}

TEST(SearchRun, FullModeTreeMarksAndCounters)
{
    Rig<> rig(OfficeNames, Office);
    rig.Add(QStringLiteral("*srv*"), KindHostName);
    rig.Add(QStringLiteral("10.0.0.3"), KindIPAddress);
    rig.Add(QStringLiteral("nas"), KindHostName | NotFoundMark);
    rig.Add(QStringLiteral("missing"), KindHostName);
    rig.Add(QStringLiteral("*"), KindHostName | NotFoundMark, false);

    rig.Run(true);

    EXPECT_EQ(rig.window.Dump(),
              QStringLiteral("Windows Network (SMB) (#2)\n"
                             "  OFFICE (#2)\n"
                             "    SRV01;10.0.0.1;File Server\n"
                             "    PC01;10.0.0.3;alice\n"
                             "  LAB\n"
                             "Web Services (#1)\n"
                             "  HOME (#1)\n"
                             "    NAS;10.0.2.2;storage\n"));
    EXPECT_EQ(rig.Counters(), QStringLiteral("found # : 3|not found # : 1"));
    EXPECT_EQ(rig.Tags(), (QStringList{"*srv*=0", "10.0.0.3=1", "nas=0", "missing=ff00", "*=ff00"}));
    EXPECT_EQ(rig.browser->OpenHandles(), 0);
    EXPECT_EQ(rig.browser->Violations(), QStringList());
    // Frame, walk start, 8 records, 4 checked items.
    EXPECT_EQ(rig.window.Yields(), 1 + 1 + 8 + 4);
}

TEST(SearchRun, FullModeWithFilterAndWithoutCheckedItems)
{
    Rig<> filtered(OfficeNames, Office);
    filtered.Add(QStringLiteral("*srv*"), KindHostName);
    filtered.Add(QStringLiteral("nas"), KindHostName);
    filtered.Run(true, QStringLiteral(" home"));
    EXPECT_EQ(filtered.window.Dump(),
              QStringLiteral("Windows Network (SMB)\n"
                             "Web Services (#1)\n"
                             "  HOME (#1)\n"
                             "    NAS;10.0.2.2;storage\n"));
    EXPECT_EQ(filtered.Counters(), QStringLiteral("found # : 1|not found # : 1"));

    Rig<> unchecked(OfficeNames, Office);
    unchecked.Add(QStringLiteral("*"), KindHostName, false);
    unchecked.Run(true);
    EXPECT_EQ(unchecked.window.Dump(),
              QStringLiteral("Windows Network (SMB) (#2)\n  OFFICE\n  LAB\n"
                             "Web Services (#1)\n  HOME\n"));
    EXPECT_EQ(unchecked.Counters(), QStringLiteral("found # : 0|not found # : 0"));

    // An unreachable network: every checked item is not found, the tree stays empty.
    Rig<> dark(OfficeNames, QStringLiteral("@root [open-fail]\nP\n  D"));
    dark.Add(QStringLiteral("*"), KindHostName);
    dark.Add(QStringLiteral("10.0.0.3"), KindIPAddress);
    dark.Run(true);
    EXPECT_EQ(dark.window.RootCount(), 0);
    EXPECT_EQ(dark.Counters(), QStringLiteral("found # : 0|not found # : 2"));
}

TEST(SearchRun, CancelDuringTheWalkBuildsTheTreeFromWhatWasGathered)
{
    Rig<> rig(OfficeNames, Office);
    rig.Add(QStringLiteral("*"), KindHostName);
    // Yields: 1 frame, 2 walk start, 3 provider, 4 OFFICE, 5 SRV01, 6 before PC01.
    rig.window.onYield = [&](int n) {
        if (n == 6)
            rig.engine.Cancel();
    };
    rig.Run(true);
    EXPECT_EQ(rig.window.Dump(),
              QStringLiteral("Windows Network (SMB) (#1)\n"
                             "  OFFICE (#1)\n"
                             "    SRV01;10.0.0.1;File Server\n"));
    EXPECT_EQ(rig.Counters(), QStringLiteral("found # : 3|not found # : 0"));
    EXPECT_TRUE(rig.engine.SearchCancelled()) << "not reset at the end of a run";
    // Reads ahead that the Cancel gave up close their handles as their calls return.
    EXPECT_TRUE(rig.workers->WaitIdle(test::Bound(10000)));
    EXPECT_EQ(rig.browser->OpenHandles(), 0);
    EXPECT_EQ(rig.window.Log().mid(rig.window.Log().size() - 5),
              (QStringList{"group on", "sort", "search on", "cancel off", "cursor default"}));

    // The next run starts with the flag cleared.
    rig.window.onYield = nullptr;
    rig.Run(true);
    EXPECT_FALSE(rig.engine.SearchCancelled());
    EXPECT_EQ(rig.window.RootCount(), 2);
}

// Cancel, and End (a closing program's Cancel), in each phase of a run whose stuck calls never
// return by themselves: the lookups' calls hang on the pool (two threads each), a browse call
// hangs until it hears the Cancel. The deadlines lie far beyond the test's bound, so only the
// Cancel (and its grace) can end the run; should it not, the hung calls are let go at the bound and the run
// ends with other rows. Both with and without look-ahead.
TEST(SearchRun, CancelAndEndInEachPhaseOfARunWithStuckCalls)
{
    struct Case {
        const char *name;
        bool fullMode;
        QString network;
        QString names;
        QStringList hung; // names and addresses whose lookups never return
        std::vector<std::pair<QString, int32_t>> items;
        bool end; // End instead of Cancel
        // When to press: at this yield (counted from 1), or else at the first wait once this
        // call is in the resolver's or the browser's log (in quick mode, once a row is there:
        // the wait is then for the next item's lookup, the stuck one).
        int atYield;
        QString atCall;
        QString tree;
        QStringList tags;
        QString counters;
        QString neverCalled = {}; // a lookup the run must not make
    };
    const QString office = QStringLiteral("P\n  D\n    \\\\SRV01\n    \\\\SRV02\n    \\\\PC01\n  E\n    \\\\SRV03");
    const QString officeNames = QStringLiteral("SRV01=10.0.0.1; SRV02=10.0.0.2; SRV03=10.0.0.3; 10.0.0.9>pc01");
    // clang-format off
    const std::vector<Case> cases = {
        {"quick: Cancel while a lookup is stuck", false, {}, officeNames, {"srv02"},
         {{"srv01", KindHostName}, {"srv02", KindHostName}, {"srv03", KindHostName | NotFoundMark},
          {"10.0.0.9", KindIPAddress}},
         false, 0, "fwd srv02",
         "SRV01;10.0.0.1\n", {"srv01=0", "srv02=ff00", "srv03=ff00", "10.0.0.9=1"}, "found # : 1|not found # : 1"},
        {"quick: End while a lookup is stuck", false, {}, officeNames, {"srv02"},
         {{"srv01", KindHostName}, {"srv02", KindHostName}, {"srv03", KindHostName | NotFoundMark},
          {"10.0.0.9", KindIPAddress}},
         true, 0, "fwd srv02",
         "SRV01;10.0.0.1\n", {"srv01=0", "srv02=ff00", "srv03=ff00", "10.0.0.9=1"}, "found # : 1|not found # : 1"},
        {"quick: Cancel before the first item", false, {}, officeNames, {"srv01", "srv02"},
         {{"srv01", KindHostName | NotFoundMark}, {"srv02", KindHostName}},
         false, 1, {},
         "", {"srv01=ff00", "srv02=0"}, "found # : 0|not found # : 0"},
        {"walk: Cancel while a domain's open hangs", true, "P\n  D [hang]\n    \\\\SRV01\n  E\n    \\\\SRV03",
         officeNames, {}, {{"*", KindHostName}},
         false, 0, "open D",
         "P (#1)\n  D\n", {"*=0"}, "found # : 2|not found # : 0"},
        {"walk: Cancel while a domain's read hangs", true, "P\n  D [hang-read]\n    \\\\SRV01\n  E\n    \\\\SRV03",
         officeNames, {}, {{"*", KindHostName}},
         false, 0, "open D",
         "P (#1)\n  D\n", {"*=0"}, "found # : 2|not found # : 0"},
        // Yields: 1 frame, 2 walk start, 3 P, 4 D, 5 SRV01, 6 SRV02: Cancel there. The match's
        // forward lookup is made after the Cancel; the reverse lookup queued before is given up.
        {"walk: Cancel while an address's lookup is stuck", true, office, officeNames, {"10.0.0.9"},
         {{"10.0.0.9", KindIPAddress}, {"*srv*", KindHostName}},
         false, 6, {},
         "P (#1)\n  D (#1)\n    SRV01;10.0.0.1;\n", {"10.0.0.9=ff01", "*srv*=0"}, "found # : 1|not found # : 1"},
        {"walk: Cancel while every lookup is stuck: the matches' lookups get the Cancel's grace", true, office,
         officeNames, {"10.0.0.9", "SRV01"},
         {{"10.0.0.9", KindIPAddress}, {"*srv*", KindHostName}},
         false, 6, {},
         "P (#1)\n  D (#1)\n    SRV01;;\n", {"10.0.0.9=ff01", "*srv*=0"}, "found # : 1|not found # : 1"},
        {"walk: End gives up the matches' lookups too", true, office, officeNames, {"10.0.0.9"},
         {{"10.0.0.9", KindIPAddress}, {"*srv*", KindHostName}},
         true, 6, {},
         "P (#1)\n  D (#1)\n    SRV01;;\n", {"10.0.0.9=ff01", "*srv*=0"}, "found # : 1|not found # : 1", "fwd SRV01"},
        {"matching: Cancel while a match's lookup is stuck", true, office, officeNames, {"SRV01", "SRV02", "SRV03"},
         {{"*srv*", KindHostName}},
         false, 0, "fwd SRV01",
         "P (#2)\n  D (#2)\n    SRV01;;\n    SRV02;;\n  E (#1)\n    SRV03;;\n",
         {"*srv*=0"}, "found # : 3|not found # : 0"},
        {"matching: End while a match's lookup is stuck", true, office, officeNames, {"SRV01", "SRV02", "SRV03"},
         {{"*srv*", KindHostName}},
         true, 0, "fwd SRV01",
         "P (#2)\n  D (#2)\n    SRV01;;\n    SRV02;;\n  E (#1)\n    SRV03;;\n",
         {"*srv*=0"}, "found # : 3|not found # : 0"},
    };
    // clang-format on
    SearchDeadlines deadlines;
    deadlines.lookupMs = 3600 * 1000;
    deadlines.browseMs = 3600 * 1000;
    deadlines.cancelGraceMs = 200;
    for (const Case &c : cases) {
        for (const SearchLookAhead &lookAhead : {SearchLookAhead{}, SearchLookAhead::OneAtATime()}) {
            SCOPED_TRACE(std::string(c.name) + (lookAhead.lookups > 0 ? ", looking ahead" : ", one at a time"));
            Rig<> rig(c.names, c.network, deadlines, lookAhead, ResolverCalls::OnThePool);
            for (const QString &key : c.hung)
                rig.resolver->Hang(key);
            for (const auto &[text, tag] : c.items)
                rig.Add(text, tag);
            bool pressed = false;
            bool letGo = false;
            const auto start = std::chrono::steady_clock::now();
            const auto press = [&] {
                pressed = true;
                c.end ? rig.engine.End() : rig.engine.Cancel();
            };
            // Past the bound the stuck calls are let go: the run then ends, with other rows.
            const auto watch = [&] {
                if (!letGo && SecondsSince(start) * 1000 > test::Bound(20000)) {
                    letGo = true;
                    rig.resolver->Release();
                    rig.browser->ReleaseHangs();
                }
            };
            rig.window.onYield = [&](int n) {
                if (!pressed && n == c.atYield)
                    press();
                watch();
            };
            rig.window.onWait = [&] {
                if (!pressed && !c.atCall.isEmpty()
                    && (rig.resolver->CallLog().contains(c.atCall) || rig.browser->CallLog().contains(c.atCall))
                    && (c.fullMode || rig.window.RootCount() > 0))
                    press();
                watch();
            };
            rig.Run(c.fullMode);

            EXPECT_TRUE(pressed);
            EXPECT_FALSE(letGo) << "the run waited for its stuck calls";
            EXPECT_EQ(rig.window.Dump(), c.tree);
            EXPECT_EQ(rig.Tags(), c.tags);
            EXPECT_EQ(rig.Counters(), c.counters);
            EXPECT_TRUE(rig.engine.SearchCancelled());
            if (!c.neverCalled.isEmpty()) {
                EXPECT_FALSE(rig.resolver->CallLog().contains(c.neverCalled));
            }
            // The frame ends as every run ends.
            const QStringList log = rig.window.Log();
            EXPECT_EQ(log.mid(log.size() - 6),
                      (QStringList{"expand", "group on", "sort", "search on", "cancel off", "cursor default"}));
            EXPECT_FALSE(rig.engine.IsRunning());

            // The calls given up return when let go and touch nothing of the run.
            const int wakeUps = rig.window.WakeUps();
            rig.resolver->Release();
            rig.browser->ReleaseHangs();
            EXPECT_TRUE(rig.workers->WaitIdle(test::Bound(10000)));
            EXPECT_EQ(rig.window.WakeUps(), wakeUps);
            EXPECT_EQ(rig.window.Dump(), c.tree);
            EXPECT_EQ(rig.browser->OpenHandles(), 0);
            EXPECT_EQ(rig.browser->Violations(), QStringList());
        }
    }
}

TEST(SearchRun, ALookupPastItsDeadlineCountsAsNotFound)
{
    SearchDeadlines deadlines;
    deadlines.lookupMs = 500;
    Rig<> rig(QStringLiteral("slow=10.0.0.1; fast=10.0.0.2"), {}, deadlines);
    rig.resolver->Hang(QStringLiteral("slow"));
    rig.Add(QStringLiteral("slow"), KindHostName);
    rig.Add(QStringLiteral("fast"), KindHostName);

    const auto start = std::chrono::steady_clock::now();
    rig.Run(false);
    EXPECT_LT(SecondsSince(start), 3.0);
    EXPECT_EQ(rig.window.RootTexts(), QStringList{"FAST;10.0.0.2"});
    EXPECT_EQ(rig.Tags(), (QStringList{"slow=ff00", "fast=0"}));
    EXPECT_GT(rig.window.Waits(), 0) << "the window kept processing events meanwhile";

    // The stuck lookup still runs; when it returns it touches nothing of the run.
    EXPECT_GE(rig.workers->Busy(), 1);
    const int wakeUps = rig.window.WakeUps();
    rig.resolver->Release();
    EXPECT_TRUE(rig.workers->WaitIdle(5000));
    EXPECT_EQ(rig.window.WakeUps(), wakeUps);
    EXPECT_EQ(rig.workers->Busy(), 0);
}

TEST(SearchRun, BrowseCallsPastTheirDeadlineFailAndTheirHandlesAreClosedLater)
{
    SearchDeadlines deadlines;
    deadlines.browseMs = 500;
    Rig<> rig({}, QStringLiteral(R"(
P
  D | stuck open [hang]
    \\A
  E | stuck read [hang-read]
    \\B
  F
    \\C
)"),
              deadlines);
    rig.Add(QStringLiteral("*"), KindHostName);
    rig.Run(true);
    EXPECT_EQ(rig.window.Dump(), QStringLiteral("P (#3)\n  D\n  E\n  F (#1)\n    C;;\n"));
    EXPECT_EQ(rig.Counters(), QStringLiteral("found # : 5|not found # : 0"));

    rig.browser->ReleaseHangs();
    EXPECT_TRUE(rig.workers->WaitIdle(5000));
    EXPECT_EQ(rig.browser->OpenHandles(), 0) << "the late open and the stuck read's handle are closed";
    EXPECT_EQ(rig.browser->Violations(), QStringList());
}

TEST(SearchRun, CancelStopsALongBrowseCall)
{
    Rig<> rig({}, QStringLiteral("P\n  D | slow [slow=20000]\n    \\\\A\n  E"));
    rig.Add(QStringLiteral("*"), KindHostName);
    rig.window.onWait = [&] {
        if (rig.browser->CallLog().contains(QStringLiteral("open D")))
            rig.engine.Cancel();
    };
    const auto start = std::chrono::steady_clock::now();
    rig.Run(true);
    EXPECT_LT(SecondsSince(start), 5.0);
    // D keeps its own comment: it was not unreachable, the walk was stopped.
    EXPECT_EQ(rig.window.Dump(), QStringLiteral("P (#1)\n  D\n"));
    EXPECT_EQ(rig.Counters(), QStringLiteral("found # : 2|not found # : 0"));
    EXPECT_TRUE(rig.workers->WaitIdle(5000));
    EXPECT_EQ(rig.browser->OpenHandles(), 0);
}

namespace {

// Opens every container as the in-memory network does, but stalls over one until released
// (for 20 s at most) and does not listen to cancel meanwhile.
class DeafBrowser : public NetworkBrowser {
public:
    explicit DeafBrowser(std::shared_ptr<MemoryBrowser> inner) : m_inner(std::move(inner)) {}
    BrowseStatus Open(const NetResource *container, EnumHandle &handle, const std::atomic<bool> *) override
    {
        if (container != nullptr && container->remoteName == QLatin1String("D")) {
            stalling = true;
            const auto start = std::chrono::steady_clock::now();
            while (!released && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_inner->Open(container, handle, nullptr);
    }
    BrowseStatus Read(EnumHandle handle, int count, std::vector<NetResource> &records,
                      const std::atomic<bool> *) override
    {
        return m_inner->Read(handle, count, records, nullptr);
    }
    void Close(EnumHandle handle) override { m_inner->Close(handle); }

    std::atomic<bool> stalling{false};
    std::atomic<bool> released{false};

private:
    std::shared_ptr<MemoryBrowser> m_inner;
};

} // namespace

TEST(SearchRun, CancelGivesUpOnACallThatDoesNotListen)
{
    auto network = std::make_shared<MemoryBrowser>(QStringLiteral("P\n  D\n    \\\\A\n  E"));
    SearchList list;
    list.AddItem(QStringLiteral("*"), KindHostName, true);
    InMemorySearchWindow window;
    SearchDeadlines deadlines;
    deadlines.cancelGraceMs = 200;
    auto deaf = std::make_shared<DeafBrowser>(network);
    SearchEngine engine(list, window, std::make_shared<ScriptedResolver>(), deaf, deadlines, {}, WorkerPool::Create());
    window.onWait = [&] {
        if (deaf->stalling)
            engine.Cancel(); // waiting for D's open
    };
    const auto start = std::chrono::steady_clock::now();
    SearchRequest request;
    request.fullMode = true;
    engine.Search(request);
    // Given up after the grace of 0.2 s; waiting for the call would take the full 20 s.
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(window.Dump(), QStringLiteral("P (#1)\n  D\n"));
    // The open of D returns later; its worker closes the handle it got.
    deaf->released = true;
    EXPECT_TRUE(engine.Workers()->WaitIdle(5000));
    EXPECT_EQ(network->OpenHandles(), 0);
    EXPECT_EQ(network->Violations(), QStringList());
}

namespace {

class FailingWindow : public InMemorySearchWindow {
public:
    RowHandle AddRootRow(const QString &) override { throw std::runtime_error("out of rows"); }
};

} // namespace

TEST(SearchRun, AnErrorStillRunsBothCleanUps)
{
    Rig<FailingWindow> rig(QStringLiteral("a=10.0.0.1"));
    rig.Add(QStringLiteral("a"), KindHostName);
    rig.Add(QStringLiteral("b"), KindHostName);
    EXPECT_THROW(rig.Run(false), std::runtime_error);
    const QStringList log = rig.window.Log();
    EXPECT_FALSE(log.contains(QStringLiteral("expand")));
    EXPECT_EQ(log.mid(log.size() - 8),
              (QStringList{"panel 3 found # : 1", "panel 4 not found # : 0", "repaint list", "group on", "sort",
                           "search on", "cancel off", "cursor default"}));
    EXPECT_FALSE(rig.engine.IsRunning());
    // The item that was cut short keeps its cleared mark; the next one was never visited.
    EXPECT_EQ(rig.Tags(), (QStringList{"a=0", "b=0"}));
}
