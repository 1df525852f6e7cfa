#include "core/AsyncTaskPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace gale {
namespace {

using TaskType = AsyncTaskPool::TaskType;

TEST(AsyncTaskPoolTest, DestroyWithoutInstanceIsHarmless) {
    AsyncTaskPool::destroyInstance();
    AsyncTaskPool::destroyInstance();
    // A pool made after that is a fresh one and goes the same way.
    ASSERT_NE(AsyncTaskPool::getInstance(), nullptr);
    AsyncTaskPool::destroyInstance();
    AsyncTaskPool::destroyInstance();
}

TEST(AsyncTaskPoolThreadTest, CallbacksComeBackOnTheCallingThreadInOrder) {
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    std::vector<std::uintptr_t> delivered;
    std::vector<std::thread::id> threads;
    auto record = [&](void* param) {
        delivered.push_back(reinterpret_cast<std::uintptr_t>(param));
        threads.push_back(std::this_thread::get_id());
    };
    std::atomic<int> ran{0};
    for (std::uintptr_t i = 1; i <= 3; ++i) {
        pool->enqueue(TaskType::TASK_OTHER, [&ran] { ++ran; }, record, reinterpret_cast<void*>(i));
    }
    // The worker queues a callback before it takes its next task, so once the marker has
    // started the three callbacks are waiting.
    std::promise<void> markerStarted;
    pool->enqueue(TaskType::TASK_OTHER, [&markerStarted] { markerStarted.set_value(); });
    markerStarted.get_future().wait();

    EXPECT_EQ(ran.load(), 3);
    EXPECT_TRUE(delivered.empty()); // nothing is called until asked
    pool->performCallbacks();
    EXPECT_EQ(delivered, (std::vector<std::uintptr_t>{1, 2, 3}));
    for (std::thread::id id : threads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
    AsyncTaskPool::destroyInstance();
}

// Releases a blocked task when it is destroyed, which happens when the pool discards it.
struct ReleaseOnDrop {
    explicit ReleaseOnDrop(std::promise<void>* promise) : release(promise) {}
    std::promise<void>* release;
    ~ReleaseOnDrop() { release->set_value(); }
};

TEST(AsyncTaskPoolThreadTest, TeardownDropsQueuedWorkAndJoinsBusyWorkers) {
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    std::promise<void> release;
    std::promise<void> blockerStarted;
    std::atomic<bool> blockerFinished{false};
    std::atomic<bool> blockerTimedOut{false};
    std::atomic<int> droppedRan{0};
    std::atomic<int> callbacksCalled{0};
    auto countCallback = [&callbacksCalled](void*) { ++callbacksCalled; };

    // Queue 0: a task that blocks until the pool discards the task queued behind it.
    pool->enqueue(
        TaskType::TASK_IO,
        [&, released = release.get_future().share()] {
            blockerStarted.set_value();
            blockerTimedOut = released.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
            blockerFinished = true;
        },
        countCallback);
    blockerStarted.get_future().wait();
    auto guard = std::make_shared<ReleaseOnDrop>(&release);
    pool->enqueue(TaskType::TASK_IO, [&droppedRan, guard] { ++droppedRan; }, countCallback);
    guard.reset(); // the queued task holds the last reference

    // Queue 1: a finished task whose callback is never delivered.
    pool->enqueue(TaskType::TASK_NETWORK, [] {}, countCallback);
    std::promise<void> markerStarted;
    pool->enqueue(TaskType::TASK_NETWORK, [&markerStarted] { markerStarted.set_value(); });
    markerStarted.get_future().wait();

    AsyncTaskPool::destroyInstance();
    EXPECT_TRUE(blockerFinished.load()); // the busy worker was joined, not abandoned
    EXPECT_FALSE(blockerTimedOut.load());
    EXPECT_EQ(droppedRan.load(), 0);
    EXPECT_EQ(callbacksCalled.load(), 0);
}

} // namespace
} // namespace gale
