#include "platform/clock.h"

#include <gtest/gtest.h>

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

    SetClockForTesting(nullptr);
    auto before = system_clock::now();
    auto now = Now();
    EXPECT_GE(now, before);
    EXPECT_LE(now - before, std::chrono::seconds(5));
}

TEST(Clock, SystemTimeGoesThroughTheSetterSeam) {
    system_clock::time_point asked{};
    SetSystemTimeSetterForTesting([&](system_clock::time_point t) {
        asked = t;
        return false;
    });
    const auto wanted = system_clock::from_time_t(1483200000);
    EXPECT_FALSE(SetSystemTime(wanted));
    EXPECT_EQ(asked, wanted);
    SetSystemTimeSetterForTesting({});
}

} // namespace
} // namespace platform
