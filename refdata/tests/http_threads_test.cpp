/*
 * Runs eight complete server downloads at once against one scripted server, each thread writing to
 * its own slot of two vectors sized beforehand.
 */
#include <thread>

#include "refdata/http_transfer.h"
#include "transfer_fixture.h"

namespace refdata_test {
namespace {

using ThreadsTest = TransferTest;

TEST_F(ThreadsTest, DownloadsRunFromManyThreadsAtOnce) {
    server_.Script({standin::Rule::For("/a.json").Body("{\"a\":1}"),
                    standin::Rule::For("/b.json").Times(8).Status(503),
                    standin::Rule::For("/b.json").Body("{\"b\":2}")});
    constexpr int kThreads = 8;
    std::vector<std::string> replies(kThreads);
    // Plain ints give each thread its own memory location; vector<bool> packs its flags into
    // shared words.
    std::vector<int> done(kThreads, 0);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                // Half of them first meet error answers and a round of retries.
                done[i] =
                    Data_GetJsonDataToMemFromServer(i % 2 ? "b.json" : "a.json", replies[i], kBusinessServer);
            });
    }
    // Leaving the block above joined the jthreads, so the slots can be read without a lock.
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(done[i]) << i;
        EXPECT_EQ(replies[i], i % 2 ? "{\"b\":2}" : "{\"a\":1}") << i;
    }
    EXPECT_EQ(server_.RequestsTo("/a.json").size(), 4u);
    // The sum holds for any scheduling: even one thread meeting all eight errors has twelve tries.
    EXPECT_EQ(server_.RequestsTo("/b.json").size(), 12u) << "eight error answers and four good ones";
}

} // namespace
} // namespace refdata_test
