#include "platform/clock.h"

#include <time.h>

#include <mutex>

namespace platform {
namespace {

std::atomic<const Clock*> g_clock{nullptr};

std::mutex g_setterMutex;
std::function<bool(std::chrono::system_clock::time_point)> g_setter;

} // namespace

Clock::~Clock() = default;

std::chrono::system_clock::time_point Now() {
    const Clock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? clock->Now() : std::chrono::system_clock::now();
}

std::time_t NowSeconds() {
    return std::chrono::system_clock::to_time_t(Now());
}

void SetClockForTesting(const Clock* clock) {
    g_clock.store(clock, std::memory_order_release);
}

FakeClock::FakeClock() : FakeClock(std::chrono::system_clock::time_point{}) {}

FakeClock::FakeClock(std::chrono::system_clock::time_point start) : now_(start.time_since_epoch().count()) {}

std::chrono::system_clock::time_point FakeClock::Now() const {
    return std::chrono::system_clock::time_point(std::chrono::system_clock::duration(now_.load()));
}

void FakeClock::Set(std::chrono::system_clock::time_point t) {
    now_.store(t.time_since_epoch().count());
}

void FakeClock::Advance(std::chrono::system_clock::duration d) {
    now_.fetch_add(d.count());
}

bool SetSystemTime(std::chrono::system_clock::time_point t) {
    {
        std::lock_guard lock(g_setterMutex);
        if (g_setter) return g_setter(t);
    }
    auto since = t.time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec ts{};
    ts.tv_sec = seconds.count();
    ts.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

void SetSystemTimeSetterForTesting(std::function<bool(std::chrono::system_clock::time_point)> setter) {
    std::lock_guard lock(g_setterMutex);
    g_setter = std::move(setter);
}

} // namespace platform
