/*
 * Checks that reserving large room keeps a vector's elements, and that pages can be made resident
 * before anything is written to them. Residency is measured on fresh anonymous mappings. The tests
 * that measure it are skipped where FaultInPages reports failure.
 */
#include "platform/large_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace platform {
namespace {

TEST(LargePages, ReserveKeepsTheElementsInOrderAndGivesTheRoom) {
    // 8 MB of room: whole large pages lie inside it.
    std::vector<std::int64_t> items(1000);
    // Element i holds i + 7, from 7 to 1006, so a lost or shifted element shows.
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

// unique_ptr cannot be copied, so this compiles only while the function moves the elements.
TEST(LargePages, ReserveWithinTheRoomLeavesTheBufferAndMovesOnlyElements) {
    std::vector<std::unique_ptr<int>> owned;
    owned.reserve(8);
    owned.push_back(std::make_unique<int>(41));
    const auto* buffer = owned.data();
    // The capacity is already at least 8, so the buffer must stay where it is.
    ReserveLargePages(owned, 8);
    EXPECT_EQ(owned.data(), buffer);

    // This exceeds the room and forces a new buffer; the pointer must still own its 41.
    ReserveLargePages(owned, 300'000);
    ASSERT_EQ(owned.size(), 1u);
    ASSERT_TRUE(owned[0]);
    EXPECT_EQ(*owned[0], 41);
}

// An anonymous mapping of `pages` pages, unmapped at the end of the scope.
class FreshMapping {
public:
    explicit FreshMapping(std::size_t pages)
        : bytes_(pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
          map_(mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~FreshMapping() {
        if (map_ != MAP_FAILED) munmap(map_, bytes_);
    }
    // A copy would unmap the same range twice.
    FreshMapping(const FreshMapping&) = delete;
    FreshMapping& operator=(const FreshMapping&) = delete;
    bool Valid() const { return map_ != MAP_FAILED; }
    char* Data() const { return static_cast<char*>(map_); }
    std::size_t Bytes() const { return bytes_; }
    // mincore fills one byte for each page, and its lowest bit tells whether the page is resident.
    // A failure gives -1, which equals no count the tests expect.
    std::ptrdiff_t ResidentPages() const {
        std::vector<unsigned char> resident(bytes_ / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
        if (mincore(map_, bytes_, resident.data()) != 0) return -1;
        return std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
    }

private:
    // Must stay declared before map_: members are initialized in this order, and mmap takes its
    // length from bytes_.
    std::size_t bytes_;
    void* map_;
};

TEST(LargePages, FaultedInRoomIsResidentBeforeItIsWritten) {
    constexpr std::size_t kPages = 64;
    const FreshMapping map(kPages);
    ASSERT_TRUE(map.Valid());
    // An anonymous page gets its memory at the first touch, and nothing has touched these yet.
    EXPECT_EQ(map.ResidentPages(), 0);
    if (!FaultInPages(map.Data(), map.Bytes())) GTEST_SKIP() << "the kernel does not map pages in on request";
    EXPECT_EQ(map.ResidentPages(), static_cast<std::ptrdiff_t>(kPages));
}

// A room mapped in ahead is whole once the object ends, also where the owner wrote meanwhile, and
// keeps what the owner wrote: a small room at once, a large one (5000 pages) on the thread.
TEST(LargePages, RoomFaultedInAheadIsWholeAndKeepsTheOwnersWrites) {
    // A single page finds out whether the request works at all, and is unmapped again when the if
    // statement ends.
    if (const FreshMapping probe(1); !probe.Valid() || !FaultInPages(probe.Data(), probe.Bytes()))
        GTEST_SKIP() << "the kernel does not map pages in on request";
    for (const std::size_t pages : {std::size_t{64}, std::size_t{5000}}) {
        SCOPED_TRACE(pages);
        const FreshMapping map(pages);
        ASSERT_TRUE(map.Valid());
        {
            // The inner block ends this object before the checks, while the write below may
            // overlap its work.
            const PagesFaultedInAhead ahead(map.Data(), map.Bytes());
            std::fill(map.Data(), map.Data() + map.Bytes() / 2, 'w');
        }
        EXPECT_EQ(map.ResidentPages(), static_cast<std::ptrdiff_t>(pages));
        // With 4096-byte pages, 64 pages are 262144 bytes, of which exactly 131072 must be 'w'.
        EXPECT_EQ(std::count(map.Data(), map.Data() + map.Bytes(), 'w'),
                  static_cast<std::ptrdiff_t>(map.Bytes() / 2));
    }

    std::vector<std::int64_t> items{3, 4, 5};
    // Declared after items, so it is destroyed first and its work has ended before the vector
    // frees the buffer.
    std::optional<PagesFaultedInAhead> ahead;
    ReserveFaultedInAhead(items, 1'000'000, ahead);
    ASSERT_GE(items.capacity(), 1'000'000u);
    EXPECT_TRUE(ahead.has_value());
    EXPECT_EQ(items, (std::vector<std::int64_t>{3, 4, 5}));
}

} // namespace
} // namespace platform
