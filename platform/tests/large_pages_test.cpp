#include "platform/large_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace platform {
namespace {

TEST(LargePages, ReserveKeepsTheElementsInOrderAndGivesTheRoom) {
    // 8 MB of room: whole large pages lie inside it.
    std::vector<std::int64_t> items(1000);
    std::iota(items.begin(), items.end(), 7);
    ReserveLargePages(items, 1'000'000);
    ASSERT_GE(items.capacity(), 1'000'000u);
    ASSERT_EQ(items.size(), 1000u);
    for (std::size_t i = 0; i < items.size(); ++i)
        ASSERT_EQ(items[i], static_cast<std::int64_t>(i) + 7) << i;
    // The room is usable: filling it does not move the buffer.
    const std::int64_t* buffer = items.data();
    items.resize(1'000'000, -1);
    EXPECT_EQ(items.data(), buffer);
    EXPECT_EQ(items.back(), -1);
}

TEST(LargePages, ReserveWithinTheRoomLeavesTheBufferAndMovesOnlyElements) {
    std::vector<std::unique_ptr<int>> owned;
    owned.reserve(8);
    owned.push_back(std::make_unique<int>(41));
    const auto* buffer = owned.data();
    ReserveLargePages(owned, 8);
    EXPECT_EQ(owned.data(), buffer);

    ReserveLargePages(owned, 300'000);
    ASSERT_EQ(owned.size(), 1u);
    ASSERT_TRUE(owned[0]);
    EXPECT_EQ(*owned[0], 41);
}

} // namespace
} // namespace platform
