#pragma once

// The threads of the test process as /proc lists them. A joined thread can stay listed a moment
// after its join, so a count is compared by waiting for it to settle, and the first thread a
// test starts (which also starts a sanitizer's helper thread) is waited out of the list.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "platform/process.h"
#include "tools/testing/test_deadline.h"
#include "tools/testing/thread_cpu.h"

namespace suite_testing {

// The threads listed, but those whose name starts with `skip` when it is given (a pool that a
// library starts and keeps).
inline std::size_t ProcessThreadCount(std::string_view skip = {}) {
    std::size_t n = 0;
    for (pid_t id : testsupport::CurrentThreadIds())
        n += !skip.empty() && testsupport::ThreadName(id).starts_with(skip) ? 0 : 1;
    return n;
}

// Starts and joins a thread and waits until it has left the list; false when it stays listed.
inline bool SettleThreadList() {
    int made = 0;
    std::thread([&made] { made = platform::CurrentThreadId(); }).join();
    const std::filesystem::path listed = "/proc/self/task/" + std::to_string(made);
    return WaitUntil([&] { return !std::filesystem::exists(listed); }, std::chrono::seconds(2));
}

// Whether the count comes to `expected`, given the moment a joined thread stays listed.
inline bool ThreadsSettleAt(std::size_t expected, std::string_view skip = {}) {
    return WaitUntil([&] { return ProcessThreadCount(skip) == expected; }, std::chrono::seconds(2));
}

// The names of the threads listed, for a failure's message.
inline std::string ProcessThreadNames() {
    std::string names;
    for (pid_t id : testsupport::CurrentThreadIds()) names += testsupport::ThreadName(id) + " ";
    return names;
}

} // namespace suite_testing
