/*
 * Tells the time from the first source there is: the clock set for testing, else the offset-file
 * clock named by the environment, else the system clock. The offset-file clock adds the file's
 * seconds to the system time and rereads the file from within Now, about once a second. Setting
 * the time goes to the test setter when there is one, else to the system's real-time clock.
 */
#include "platform/clock.h"

#include <time.h>

#include <cstdlib>
#include <fstream>
#include <utility>

namespace platform {
namespace {

std::atomic<const Clock*> g_clock{nullptr};

std::mutex g_setterMutex;
std::function<bool(std::chrono::system_clock::time_point)> g_setter;

const Clock* EnvironmentClock() {
    // Never destroyed: a plug-in's threads may ask the time until the process ends.
    static const OffsetFileClock* const clock = []() -> const OffsetFileClock* {
        // Looked up once, at the first use; a later change of the variable has no effect.
        const char* path = std::getenv(kClockOffsetFileVariable);
        if (path == nullptr || *path == '\0') return nullptr;
        return new OffsetFileClock(path);
    }();
    return clock;
}

} // namespace

Clock::~Clock() = default;

std::chrono::system_clock::time_point Now() {
    const Clock* clock = g_clock.load(std::memory_order_acquire);
    if (clock == nullptr) clock = EnvironmentClock();
    return clock ? clock->Now() : std::chrono::system_clock::now();
}

std::time_t NowSeconds() {
    return std::chrono::system_clock::to_time_t(Now());
}

void SetClockForTesting(const Clock* clock) {
    // The pointer is not owned, so the clock must outlive its use; null brings the other sources
    // back. The release pairs with the acquire in Now.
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

OffsetFileClock::OffsetFileClock(std::string path) : path_(std::move(path)) {
    ReadOffset();
}

std::chrono::system_clock::time_point OffsetFileClock::Now() const {
    // Steady time, so a change of the system time neither delays nor hastens the next read.
    const auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
    if (steady >= nextRead_.load(std::memory_order_relaxed)) {
        // One reader at a time; the others go on with the offset read last.
        std::unique_lock lock(readMutex_, std::try_to_lock);
        if (lock.owns_lock()) ReadOffset();
    }
    return std::chrono::system_clock::now() +
           std::chrono::seconds(offsetSeconds_.load(std::memory_order_relaxed));
}

void OffsetFileClock::ReadOffset() const {
    std::ifstream file(path_);
    long long seconds = 0;
    // A missing or unreadable file leaves the last offset in place.
    if (file >> seconds) offsetSeconds_.store(seconds, std::memory_order_relaxed);
    const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // Set after a failed read too, so a missing file is not tried on every call.
    nextRead_.store(next.time_since_epoch().count(), std::memory_order_relaxed);
}

bool SetSystemTime(std::chrono::system_clock::time_point t) {
    {
        std::lock_guard lock(g_setterMutex);
        // Called with the mutex held, so a setter must not replace itself from within.
        if (g_setter) return g_setter(t);
    }
    auto since = t.time_since_epoch();
    // Splits the time into whole seconds and the rest: 10.25 s gives 10 and 250000000 ns.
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
