#include "quoteport/record_fifo.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace quoteport {
namespace {

// Pushes, appends and takes in a random mix against a plain deque: the buffer is reused,
// closes the gap of taken records and grows, and the records always come out in order.
TEST(RecordFifoTest, KeepsOrderWhileItsBufferIsReused) {
    RecordFifo<int> fifo;
    std::deque<int> model;
    std::mt19937 random(7);
    int next = 0;
    for (int step = 0; step < 20000; ++step) {
        const unsigned what = random() % 3;
        if (what == 0) {
            fifo.Push(next);
            model.push_back(next++);
        } else if (what == 1) {
            std::vector<int> batch(random() % 40);
            for (int& value : batch)
                value = next++;
            fifo.Append(batch);
            model.insert(model.end(), batch.begin(), batch.end());
        } else {
            const std::size_t n = random() % 50;
            const auto front = fifo.Front(n);
            ASSERT_EQ(front.size(), std::min(n, model.size()));
            for (std::size_t i = 0; i < front.size(); ++i)
                ASSERT_EQ(front[i], model[i]) << "step " << step;
            fifo.Drop(n);
            model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(front.size()));
        }
        ASSERT_EQ(fifo.Size(), model.size());
        ASSERT_EQ(fifo.Empty(), model.empty());
    }
    fifo.Clear();
    EXPECT_TRUE(fifo.Empty());
    EXPECT_TRUE(fifo.Front(5).empty());
}

} // namespace
} // namespace quoteport
