#pragma once

// A clock for tests of code that spaces its steps by the clock (a broker's queries 1.2 s apart):
// the wall clock, moved on a little at each poll of a wait, so the spacing passes about as fast
// as the steps themselves. Install it with platform::SetClockForTesting.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace suite_testing {

class WaitingClock : public platform::Clock {
public:
    std::chrono::system_clock::time_point Now() const override {
        return std::chrono::system_clock::now() + std::chrono::milliseconds(ahead_.load());
    }
    // Called as WaitUntil's step, between two polls 5 ms apart.
    void MoveOn() { ahead_ += 25; }

private:
    std::atomic<std::int64_t> ahead_{0};
};

} // namespace suite_testing
