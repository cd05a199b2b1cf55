#include "platform/large_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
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

TEST(LargePages, FaultedInRoomIsResidentBeforeItIsWritten) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t kPages = 64;
    void* map = mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    const std::unique_ptr<void, std::function<void(void*)>> unmap(map,
                                                                  [&](void* p) { munmap(p, kPages * page); });
    std::vector<unsigned char> resident(kPages);
    ASSERT_EQ(mincore(map, kPages * page, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }), 0);
    if (!FaultInPages(map, kPages * page)) GTEST_SKIP() << "the kernel does not map pages in on request";
    ASSERT_EQ(mincore(map, kPages * page, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }),
              static_cast<std::ptrdiff_t>(kPages));

    std::vector<std::int64_t> items{3, 4, 5};
    ReserveFaultedIn(items, 500'000);
    ASSERT_GE(items.capacity(), 500'000u);
    EXPECT_EQ(items, (std::vector<std::int64_t>{3, 4, 5}));
}

} // namespace
} // namespace platform
