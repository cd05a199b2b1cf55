// The locked FIFO: order across the ring's wrap and growth, and the waiting consumer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "foundation/locked_queue.h"
#include "tools/testing/test_deadline.h"

namespace {

using namespace std::chrono_literals;

TEST(LockedQueueTest, ElementsLeaveInTheirOrderAcrossWrapAndGrowth) {
    LockedQueue<int> queue;
    std::deque<int> expected; // a second, plain FIFO
    int next = 0;
    const auto push = [&](int n) {
        for (int k = 0; k < n; ++k) {
            queue.Push(next);
            expected.push_back(next++);
        }
    };
    const auto pop = [&](int n) {
        for (int k = 0; k < n; ++k) {
            int out = -1;
            ASSERT_TRUE(queue.TryPop(out));
            EXPECT_EQ(out, expected.front());
            expected.pop_front();
        }
    };
    push(12);
    pop(10);  // the head moves on
    push(30); // wraps, then grows while wrapped
    queue.PushFront(-7);
    expected.push_front(-7);
    pop(20);
    push(5);
    EXPECT_EQ(queue.Size(), expected.size());
    pop(static_cast<int>(expected.size()));
    int out = 99;
    EXPECT_FALSE(queue.TryPop(out));
    EXPECT_EQ(out, 99);
}

TEST(LockedQueueTest, AWaitingConsumerWakesForAPushAndForWake) {
    LockedQueue<int> queue;
    std::vector<int> taken;
    EXPECT_EQ(queue.WaitTakeAll(taken, 1ms), 0u) << "nothing comes: the wait ends";
    std::thread producer([&] {
        std::this_thread::sleep_for(20ms);
        queue.Push(5);
        queue.Push(6);
    });
    producer.join();
    queue.Push(7);
    EXPECT_EQ(queue.WaitTakeAll(taken, suite_testing::Scaled(10s)), 3u);
    EXPECT_EQ(taken, (std::vector<int>{5, 6, 7}));

    std::thread late([&] {
        std::this_thread::sleep_for(20ms);
        queue.Push(8);
    });
    EXPECT_EQ(queue.WaitTakeAll(taken, suite_testing::Scaled(10s)), 1u) << "woken by the push";
    late.join();

    std::thread batch([&] {
        std::this_thread::sleep_for(20ms);
        queue.PushAll({9, 10});
    });
    EXPECT_EQ(queue.WaitTakeAll(taken, suite_testing::Scaled(10s)), 2u) << "woken once for the whole batch";
    batch.join();
    EXPECT_EQ(taken, (std::vector<int>{5, 6, 7, 8, 9, 10}));

    const auto start = std::chrono::steady_clock::now();
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        queue.Wake();
    });
    EXPECT_EQ(queue.WaitTakeAll(taken, suite_testing::Scaled(10s)), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, suite_testing::Scaled(5s))
        << "woken long before the time-out";
    stopper.join();
}

// A taker's pause lets an early push pass and ends at the first push from its earliest time on;
// Wake ends it too. A push that ended it early would cut every batch short, one that never
// ended it would leave the pause to its latest time.
TEST(LockedQueueTest, APauseEndsAtTheFirstPushFromItsEarliestTimeOrForWake) {
    using Clock = QueueWaits::Clock;
    LockedQueue<int> queue;
    const auto start = Clock::now();
    const auto earliest = start + 200ms;
    const auto latest = start + suite_testing::Scaled(30s);
    std::thread producer([&] {
        std::this_thread::sleep_for(50ms); // the taker pauses meanwhile
        queue.Push(1);
        std::this_thread::sleep_until(earliest + 50ms);
        queue.Push(2);
    });
    queue.Pause(earliest, latest);
    const auto ended = Clock::now();
    producer.join();
    EXPECT_GE(ended, earliest) << "the push before the earliest time ended the pause";
    EXPECT_LT(ended, start + suite_testing::Scaled(30s) / 2) << "the push after it did not";
    EXPECT_EQ(queue.Size(), 2u);

    // Woken until the pause is over, as the workers' stop does: a wake may come before it.
    std::atomic<bool> paused{true};
    std::thread stopper([&] {
        while (paused) {
            queue.Wake();
            std::this_thread::sleep_for(5ms);
        }
    });
    const auto pause = Clock::now();
    queue.Pause(pause + 1h, pause + 1h);
    paused = false;
    EXPECT_LT(Clock::now() - pause, suite_testing::Scaled(5s)) << "Wake ends the pause";
    stopper.join();
}

// A pass that took the start of a burst (a push after a quiet gap) pauses until a push from one
// stretch after that start, not after the pass: bursts at even intervals keep ending the pauses
// when the taker woke late for one. Counted from the late pass, the next burst, due before the
// pass's earliest time, would not end the pause.
TEST(LockedQueueTest, APauseAfterABurstCountsFromTheBurstsStart) {
    using Clock = QueueWaits::Clock;
    LockedQueue<int> queue;
    std::this_thread::sleep_for(10ms); // quiet before the burst
    const auto burst = Clock::now();
    queue.Push(1);
    const auto late = suite_testing::Scaled(400ms);
    const auto earliest = late + 100ms; // of the pause, counted from the burst
    std::this_thread::sleep_until(burst + late);
    std::vector<int> taken;
    ASSERT_EQ(queue.TakeAll(taken), 1u);
    const auto pass = Clock::now();
    // The next bursts, one every 10 ms from the pause's earliest time on, until it has ended.
    std::atomic<bool> paused{true};
    std::thread feed([&] {
        std::this_thread::sleep_until(burst + earliest);
        for (int n = 2; paused; ++n) {
            queue.Push(n);
            std::this_thread::sleep_for(10ms);
        }
    });
    queue.PauseAfterPass(earliest + 1h, 1h);
    const auto ended = Clock::now();
    paused = false;
    feed.join();
    EXPECT_GE(ended, burst + earliest);
    EXPECT_LT(ended, pass + earliest) << "the pause counted from the pass";
}

} // namespace
