#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>

namespace platform {

// Source of "now"; every reading of the time goes through the installed clock.
class Clock {
public:
    virtual ~Clock();
    virtual std::chrono::system_clock::time_point Now() const = 0;
};

std::chrono::system_clock::time_point Now();
std::time_t NowSeconds();

// Installs `clock` for every later Now(); nullptr restores the system clock.
// The clock must outlive its installation.
void SetClockForTesting(const Clock* clock);

// A clock that stands still until told otherwise; safe to read while a test moves it.
class FakeClock : public Clock {
public:
    FakeClock();
    explicit FakeClock(std::chrono::system_clock::time_point start);
    std::chrono::system_clock::time_point Now() const override;
    void Set(std::chrono::system_clock::time_point t);
    void Advance(std::chrono::system_clock::duration d);

private:
    std::atomic<std::chrono::system_clock::rep> now_;
};

// Sets the computer's clock (needs the right to do so); false when refused.
bool SetSystemTime(std::chrono::system_clock::time_point t);

// Test seam: SetSystemTime calls `setter` in place of the system; an empty function restores it.
void SetSystemTimeSetterForTesting(std::function<bool(std::chrono::system_clock::time_point)> setter);

} // namespace platform
