// The data thread's wait for quote-list codes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "terminal/app/background_duties.h"
#include "tools/testing/test_deadline.h"

namespace {

using namespace std::chrono_literals;

// A list that sets codes, or the stop, wakes the waiting thread long before its wait runs out.
TEST(DataThreadWaitTest, TheWaitEndsForCodesAndForTheStop) {
    const auto bound = suite_testing::Scaled(3s);
    for (const bool stop : {false, true}) {
        const auto start = std::chrono::steady_clock::now();
        std::atomic<bool> woken{false};
        std::thread waiter([&] {
            DataHandle_WaitForCodes(3 * bound);
            woken = true;
        });
        // A wake given before the wait began is not kept (the stop repeats it, as here).
        while (!woken && std::chrono::steady_clock::now() - start < bound) {
            std::this_thread::sleep_for(20ms);
            if (stop)
                DataHandle_Wake();
            else
                UI_SetQuoteListCodes({"rb2405"});
        }
        waiter.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, bound) << (stop ? "stop" : "codes");
        UI_TakeQuoteListCodes();
    }
}

} // namespace
