/*
 * Checks a pool that hands out buffers of one size up to a fixed maximum and takes them back for
 * reuse. Get answers at once, with null when everything is taken, while Wait gives another thread
 * time to release a buffer. Released buffers are used again before new ones are made, and a
 * release is accepted only for a buffer that is currently out.
 */
#include "foundation/mem_pool.h"

#include <gmock/gmock.h>

#include <set>
#include <thread>

#include "install_tree.h"

namespace {

class MemPoolTest : public InstallTreeTest {};

int CountOf(const std::string& text, const std::string& piece) {
    int n = 0;
    // The search goes on one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

TEST_F(MemPoolTest, TheCallAfterTheMaximumAnswersNull) {
    CMemPoolFix pool(64, 30);
    std::vector<char*> held;
    for (int i = 0; i < 30; ++i)
        held.push_back(pool.Get("test"));
    EXPECT_EQ(std::set<char*>(held.begin(), held.end()).size(), 30u);
    EXPECT_EQ(pool.Get("test"), nullptr);
    // The refused call is not counted as an allocation.
    EXPECT_EQ(pool.Allocated(), 30);
    EXPECT_EQ(pool.Release(held.back()), 0);
    EXPECT_EQ(pool.Get("test"), held.back());
}

TEST_F(MemPoolTest, ReleasedBufferIsHandedOutAgainLastInFirstOut) {
    CMemPoolFix pool(64, 30);
    char* a = pool.Get("a");
    char* b = pool.Get("b");
    pool.Release(a);
    pool.Release(b);
    EXPECT_EQ(pool.Get("c"), b);
    EXPECT_EQ(pool.Get("d"), a);
    // Four calls to Get needed just two buffers, because the last two were served from the free
    // ones.
    EXPECT_EQ(pool.Allocated(), 2);
}

TEST_F(MemPoolTest, OnlyReleasesBeyondThreeFreeBuffersAreLogged) {
    CMemPoolFix pool(64, 30);
    std::vector<char*> held;
    for (int i = 0; i < 5; ++i)
        held.push_back(pool.Get("x"));
    for (char* p : held)
        pool.Release(p);
    // The number in the text is the count of free buffers including the one just returned.
    // Releases one to three stay silent, and the fourth and fifth log 4 and 5.
    EXPECT_EQ(CountOf(LogText(), "Release释放 大数据分配的个数m_blocks =4 ptr="), 1);
    EXPECT_EQ(CountOf(LogText(), "Release释放 大数据分配的个数m_blocks =5 ptr="), 1);
    EXPECT_EQ(CountOf(LogText(), "Release释放"), 2);
}

TEST_F(MemPoolTest, DoubleOrForeignReleaseIsRefused) {
    CMemPoolFix pool(64, 30);
    char* a = pool.Get("a");
    char foreign[64];
    EXPECT_EQ(pool.Release(a), 0);
    EXPECT_EQ(pool.Release(a), -1);
    EXPECT_EQ(pool.Release(foreign), -1);
    // Had the second release been accepted, the same buffer would be free twice and two later
    // callers would share it.
    EXPECT_EQ(pool.FreeCount(), 1);
    EXPECT_EQ(pool.Get("b"), a);
    EXPECT_EQ(pool.Get("c") == a, false);
}

TEST_F(MemPoolTest, ThreadsNeverShareABuffer) {
    CMemPoolFix pool(64, 8);
    std::vector<std::thread> threads;
    std::atomic<int> clashes{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pool, &clashes, t] {
            for (int i = 0; i < 2000; ++i) {
                // The holder returns its buffer at the end of each pass. Each thread therefore has
                // one at most, and four threads never need more than four of the eight allowed.
                foundation::PoolBuffer buffer(pool, "thread");
                if (!buffer) continue;
                buffer.get()[0] = static_cast<char>(t);
                // Giving up the processor between write and read invites another thread to
                // overwrite a wrongly shared buffer.
                std::this_thread::yield();
                if (buffer.get()[0] != static_cast<char>(t)) ++clashes;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(clashes, 0);
    EXPECT_LE(pool.Allocated(), 4);
}

// A reader that finds every buffer taken waits for one to come back, or fails after its wait.
TEST_F(MemPoolTest, AWaitingReaderGetsTheNextReleasedBufferOrNothing) {
    CMemPoolFix pool(64, 1);
    char* held = pool.Get("holder");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(pool.Wait("late", std::chrono::milliseconds(20)), nullptr);
    char* got = nullptr;
    // Before or while the reader waits, the holder gives its buffer back.
    std::thread reader([&] { got = pool.Wait("reader", std::chrono::minutes(1)); });
    // Either order works: a buffer released before the wait starts is taken from the free ones,
    // and a later release wakes the reader. The minute is just an upper bound.
    EXPECT_EQ(pool.Release(held), 0);
    reader.join();
    EXPECT_EQ(got, held);
    EXPECT_EQ(pool.Allocated(), 1);
}

} // namespace
