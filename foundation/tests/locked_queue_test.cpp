// The locked FIFO: order across the ring's wrap and growth, and the waiting consumer.

#include <gtest/gtest.h>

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

} // namespace
