/*
 * Checks that the current time can be faked, shifted by an offset file and set through a
 * replaceable setter. The fake clock and the setter are installed globally, so their tests take
 * them out again at the end; the offset test runs against real time and a temporary file.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

using std::chrono::system_clock;

TEST(Clock, InstalledFakeClockIsNowUntilRemoved) {
    FakeClock fake(system_clock::from_time_t(1483200000));
    SetClockForTesting(&fake);
    EXPECT_EQ(NowSeconds(), 1483200000);
    fake.Advance(std::chrono::seconds(90));
    EXPECT_EQ(NowSeconds(), 1483200090);
    fake.Set(system_clock::from_time_t(1700000000) + std::chrono::milliseconds(250));
    EXPECT_EQ(Now(), system_clock::from_time_t(1700000000) + std::chrono::milliseconds(250));

    // Removed while `fake` still exists, since the installed pointer refers to this local.
    SetClockForTesting(nullptr);
    auto before = system_clock::now();
    auto now = Now();
    EXPECT_GE(now, before);
    EXPECT_LE(now - before, std::chrono::seconds(5));
}

// Seconds between the clock and the system's, rounded.
long long AheadOf(const Clock& clock) {
    // The two clocks are read one after the other, so the difference is off by a tiny gap;
    // rounding brings it back to the whole offset, such as -17782.
    return std::chrono::round<std::chrono::seconds>(clock.Now() - system_clock::now()).count();
}

TEST(Clock, OffsetFileClockFollowsItsFileAndKeepsTheLastOffsetOfAnUnreadableOne) {
    TempDir dir;
    const std::string file = dir.File("clock-offset");
    std::ofstream(file) << "-17782\n";
    OffsetFileClock clock(file);
    EXPECT_EQ(AheadOf(clock), -17782);

    // A change to the file moves the clock within about a second.
    std::ofstream(file) << "-17722\n";
    // Polling ends as soon as the new offset shows, and only a failing run uses up the 30 seconds.
    // The steady clock keeps the deadline independent of system time changes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (AheadOf(clock) != -17722 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(AheadOf(clock), -17722);

    // Text that is no number, then no file: the clock keeps the offset read last.
    std::ofstream(file) << "soon\n";
    // Longer than the second or so a change needs to be noticed, so an unchanged offset is not
    // merely a late read.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(AheadOf(clock), -17722);
    std::filesystem::remove(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(AheadOf(clock), -17722);
}

TEST(Clock, SystemTimeGoesThroughTheSetterSeam) {
    system_clock::time_point asked{};
    SetSystemTimeSetterForTesting([&](system_clock::time_point t) {
        asked = t;
        // Refusing lets the test see that SetSystemTime passes the setter's answer on, and the
        // real time is left alone.
        return false;
    });
    const auto wanted = system_clock::from_time_t(1483200000);
    EXPECT_FALSE(SetSystemTime(wanted));
    EXPECT_EQ(asked, wanted);
    // Drops the lambda before `asked`, which it captured by reference, goes out of scope.
    SetSystemTimeSetterForTesting({});
}

} // namespace
} // namespace platform
