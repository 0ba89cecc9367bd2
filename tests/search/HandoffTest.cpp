// The hand-off between the window's thread and a worker: how each wait ends, what the worker
// may still do afterwards, and that a late worker touches nothing of the waiting side.
#include "search/Handoff.h"
#include "search/testing/InMemorySearchWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kestrane;

namespace {

// Far above any sane run, sanitizer builds included.
constexpr auto Bound = std::chrono::seconds(20);

// Picks what the Call's thread does; with NeverStarts the constructor makes no thread at all, so
// the hand-off can only end by the wait's own rules.
enum class Worker {
    Answers,     // starts and answers at once
    Hangs,       // starts, then answers only when the test releases it
    NeverStarts, // no worker takes it up
};

// A worker on a thread of its own that makes its call through the hand-off.
class Call {
public:
    // Starts the worker at once. Start must succeed before any Report. A Hangs worker polls
    // m_released every 2 ms and gives up after Bound, so a failing case cannot block the test for
    // ever.
    Call(std::shared_ptr<Handoff<int>> handoff, Worker worker) : m_handoff(std::move(handoff))
    {
        if (worker == Worker::NeverStarts)
            return;
        m_thread = std::thread([this, worker] {
            if (!m_handoff->Start())
                return;
            const auto start = std::chrono::steady_clock::now();
            while (worker == Worker::Hangs && !m_released && std::chrono::steady_clock::now() - start < Bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Report returns false once the waiting side has already ended the hand-off, and that
            // is counted as a late answer.
            if (!m_handoff->Report([](int &answer) { answer = 7; }))
                ++lateAnswers; // the answer is the worker's to clean up
        });
    }
    // Joining here keeps the thread from outliving the object whose this it captured.
    ~Call() { Finish(); }
    // Setting m_released before the join lets a Hangs worker leave its loop; without it the join
    // would wait out the whole Bound. A second call finds the thread no longer joinable and does
    // nothing.
    void Finish()
    {
        m_released = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Atomic because the worker thread writes it while the test thread reads it.
    std::atomic<int> lateAnswers{0};

private:
    std::shared_ptr<Handoff<int>> m_handoff;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

} // namespace

TEST(Handoff, EachWaitEndsAsItsRulesSay)
{
    struct Case {
        const char *name;
        Worker worker;
        int deadlineMs;
        bool stopAtFirstWait;
        bool takeBack;
        HandoffEnd end;
        HandoffState state;
        int lateAnswers;
        int atLeastMs; // the wait lasts at least this long (a deadline counts from the call's start)
    };
    // Traced for the Cancel case: stop rises at the first wait, so the 60 s deadline never
    // matters. After the 80 ms grace the call is abandoned. Finish then releases the worker, whose
    // Report fails, giving one late answer.
    const Case cases[] = {
        {"an answer within the deadline", Worker::Answers, 20000, false, false, HandoffEnd::Ready, HandoffState::Done,
         0, 0},
        {"a call past its deadline is abandoned; its answer comes late", Worker::Hangs, 50, false, false,
         HandoffEnd::Abandoned, HandoffState::Abandoned, 1, 0},
        {"Cancel gives up a call that does not listen after the grace", Worker::Hangs, 60000, true, false,
         HandoffEnd::Abandoned, HandoffState::Abandoned, 1, 80},
        {"no deadline runs while no worker has started it", Worker::NeverStarts, 1, true, false, HandoffEnd::Abandoned,
         HandoffState::Abandoned, 0, 80},
        {"work no worker started is taken back", Worker::NeverStarts, -1, false, true, HandoffEnd::TakenBack,
         HandoffState::TakenBack, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh window and hand-off, so no state carries over from the case
        // before.
        InMemorySearchWindow window;
        auto handoff = std::make_shared<Handoff<int>>(window);
        std::atomic<bool> stop{false};
        window.onWait = [&] {
            if (c.stopAtFirstWait)
                stop = true;
        };
        HandoffPatience patience;
        patience.deadlineMs = c.deadlineMs;
        patience.stop = &stop;
        patience.stopGraceMs = 80;
        patience.takeBackWhenIdle = c.takeBack;

        Call call(handoff, c.worker);
        // A hanging call is under way before the wait begins, so that it answers late.
        const auto begun = std::chrono::steady_clock::now();
        // Waits until the worker's Start has moved the state off Queued, bounded by Bound.
        while (c.worker == Worker::Hangs && handoff->State() == HandoffState::Queued
               && std::chrono::steady_clock::now() - begun < Bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto start = std::chrono::steady_clock::now();
        // The ready test never holds, so Ready can only come from the worker's own final answer.
        const HandoffEnd end = handoff->Await([](const int &) { return false; }, patience);
        const auto waited = std::chrono::steady_clock::now() - start;
        // Read before Finish, so that a wake-up caused by the worker's late Report after its
        // release shows up in the check below.
        const int wakeUps = window.WakeUps();
        call.Finish();

        EXPECT_EQ(end, c.end);
        EXPECT_EQ(handoff->State(), c.state);
        EXPECT_EQ(call.lateAnswers.load(), c.lateAnswers);
        // For NeverStarts with a 1 ms deadline, waiting at least 80 ms shows that the deadline
        // never ran and only stop plus the grace ended the wait.
        EXPECT_GE(waited, std::chrono::milliseconds(c.atLeastMs));
        EXPECT_EQ(window.WakeUps(), wakeUps) << "a worker done after the wait woke the window";
        if (c.end == HandoffEnd::Ready) {
            EXPECT_EQ(handoff->Locked([](int &answer) { return answer; }), 7);
        }
        // After Abandoned or TakenBack the hand-off refuses any new Start.
        if (c.state != HandoffState::Done) {
            EXPECT_FALSE(handoff->Start()) << "a worker that comes now makes no call";
        }
    }
}

TEST(Handoff, ASeriesOfCallsReportsEachAnswerUntilTheLastOrUntilGivenUp)
{
    InMemorySearchWindow window;
    Handoff<std::vector<int>> series(window);
    // Ready as soon as any answer has been reported.
    const auto ready = [](const std::vector<int> &answers) { return !answers.empty(); };
    HandoffPatience patience;
    patience.deadlineMs = 20000;

    ASSERT_TRUE(series.Start());
    // A Report whose second argument is false is not the last one, so the state stays Queued.
    EXPECT_TRUE(series.Report([](std::vector<int> &a) { a.push_back(1); }, false));
    EXPECT_EQ(series.State(), HandoffState::Queued) << "between two calls no deadline runs";
    EXPECT_EQ(series.Await(ready, patience), HandoffEnd::Ready);
    // Clearing the answers makes the next Await wait for the worker's new answer instead of seeing
    // the old 1.
    series.Locked([](std::vector<int> &a) { a.clear(); });

    std::thread worker([&series] {
        if (series.Start())
            series.Report([](std::vector<int> &a) { a.push_back(2); }, true);
    });
    EXPECT_EQ(series.Await(ready, patience), HandoffEnd::Ready);
    worker.join();
    EXPECT_EQ(series.State(), HandoffState::Done);
    EXPECT_EQ(series.Locked([](std::vector<int> &a) { return a; }), std::vector<int>{2});
    EXPECT_EQ(series.Await(ready, patience), HandoffEnd::Ready) << "Done: nothing more will come";
    EXPECT_FALSE(series.Abandon()) << "what is done stays done";

    Handoff<std::vector<int>> givenUp(window);
    ASSERT_TRUE(givenUp.Start());
    EXPECT_TRUE(givenUp.Report([](std::vector<int> &a) { a.push_back(1); }, false));
    // Abandon succeeds while a call is under way. Afterwards both Start and Report refuse, and the
    // answer reported before it is kept.
    EXPECT_TRUE(givenUp.Abandon());
    EXPECT_FALSE(givenUp.Start()) << "the worker stops before its next call";
    EXPECT_FALSE(givenUp.Report([](std::vector<int> &a) { a.push_back(2); }));
    EXPECT_EQ(givenUp.Locked([](std::vector<int> &a) { return a; }), std::vector<int>{1});
}
