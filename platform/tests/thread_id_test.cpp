/*
 * Compares thread ids with the process id on two threads.
 */
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/process.h"

namespace platform {
namespace {

TEST(ThreadId, EachThreadHasItsOwnAndTheMainThreadsIsThePid) {
    EXPECT_EQ(CurrentProcessId(), getpid());
    int other = 0;
    // join() makes the write to other visible before it is read.
    std::thread([&] { other = CurrentThreadId(); }).join();
    EXPECT_NE(other, CurrentThreadId());
    EXPECT_EQ(CurrentThreadId(), CurrentProcessId());
}

} // namespace
} // namespace platform
