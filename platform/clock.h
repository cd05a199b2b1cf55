#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

namespace platform {

// Source of "now"; every reading of the time goes through the installed clock.
class Clock {
public:
    virtual ~Clock();
    virtual std::chrono::system_clock::time_point Now() const = 0;
};

// The environment variable naming a file whose number is the seconds every program of a run
// keeps its clock ahead of the system's (the sample market's clock set for a test).
inline constexpr const char* kClockOffsetFileVariable = "ZEPHDESK_CLOCK_OFFSET_FILE";

// The installed clock, else the system clock (moved by the file of kClockOffsetFileVariable when
// the environment names one at the first reading).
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

// The system clock moved ahead by the seconds a file holds. The file is read again at most once a
// second, so that a change to it moves the clock; an unreadable file keeps the last offset.
class OffsetFileClock : public Clock {
public:
    explicit OffsetFileClock(std::string path);
    std::chrono::system_clock::time_point Now() const override;

private:
    void ReadOffset() const;

    std::string path_;
    mutable std::mutex readMutex_;
    mutable std::atomic<long long> offsetSeconds_{0};
    mutable std::atomic<std::chrono::steady_clock::rep> nextRead_{0};
};

// Sets the computer's clock (needs the right to do so); false when refused.
bool SetSystemTime(std::chrono::system_clock::time_point t);

// Test seam: SetSystemTime calls `setter` in place of the system; an empty function restores it.
void SetSystemTimeSetterForTesting(std::function<bool(std::chrono::system_clock::time_point)> setter);

} // namespace platform
