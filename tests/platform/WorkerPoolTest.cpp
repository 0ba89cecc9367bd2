// The worker pool's nested jobs: calls that a job of the pool starts and waits for run on
// threads of their own, so a job waiting for its nested call never waits for itself; they keep
// to their own cap, and the pool's threads, of both kinds, to the pool's.
#include "platform/WorkerPool.h"
#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

using namespace kestrane;

namespace {

const auto PatientWait = std::chrono::milliseconds(kestrane::test::Bound(30000));

// Jobs that wait until the test lets them go.
struct Gate {
    void Wait()
    {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool WaitForWaiting(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, PatientWait, [&] { return waiting >= count; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    bool open = false;
};

} // namespace

TEST(WorkerPool, AJobThatWaitsForItsNestedJobAtTheCapIsNotStuck)
{
    auto pool = WorkerPool::Create({1, std::chrono::milliseconds(20000), 1});
    std::promise<int> outer;
    pool->Submit([&pool, &outer] {
        std::promise<int> inner;
        pool->SubmitNested([&inner] { inner.set_value(7); });
        outer.set_value(inner.get_future().get() + 1);
    });
    auto result = outer.get_future();
    ASSERT_EQ(result.wait_for(PatientWait), std::future_status::ready);
    EXPECT_EQ(result.get(), 8);
    EXPECT_TRUE(pool->WaitIdle(kestrane::test::Bound(30000)));
    EXPECT_EQ(pool->PeakThreads(), 2);
}

TEST(WorkerPool, NestedJobsKeepToTheirCapQueueAndCountAsBusy)
{
    auto pool = WorkerPool::Create({4, std::chrono::milliseconds(20000), 2});
    Gate gate;
    for (int i = 0; i < 2; ++i)
        pool->SubmitNested([&gate] { gate.Wait(); });
    ASSERT_TRUE(gate.WaitForWaiting(2));

    // Every nested thread is busy: a try gets nothing, a submission waits in the queue.
    std::atomic<bool> tried{false};
    EXPECT_FALSE(pool->TrySubmitNested([&tried] { tried = true; }));
    std::mutex mutex;
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        pool->SubmitNested([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
    }
    EXPECT_EQ(pool->Busy(), 5);
    EXPECT_FALSE(pool->WaitIdle(0));
    // Ordinary jobs still run meanwhile.
    std::promise<void> ordinary;
    pool->Submit([&ordinary] { ordinary.set_value(); });
    EXPECT_EQ(ordinary.get_future().wait_for(PatientWait), std::future_status::ready);

    gate.Open();
    EXPECT_TRUE(pool->WaitIdle(kestrane::test::Bound(30000)));
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(tried);
    EXPECT_EQ(pool->PeakNestedRunning(), 2);
    EXPECT_LE(pool->PeakThreads(), pool->Cap());
    EXPECT_EQ(pool->Cap(), 6);

    // A free thread: a try runs at once.
    std::promise<void> now;
    EXPECT_TRUE(pool->TrySubmitNested([&now] { now.set_value(); }));
    EXPECT_EQ(now.get_future().wait_for(PatientWait), std::future_status::ready);
}
