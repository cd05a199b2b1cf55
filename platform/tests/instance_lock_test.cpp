/*
 * Checks that a named lock has one holder at a time, within one process and between two, and that
 * messages sent to the name reach the holder's handler. The probe program plays the second process
 * and reports through its exit code. An Inbox gathers what the handler receives on another thread,
 * and the test reads it with a timed wait.
 */
#include "platform/instance_lock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "tools/testing/test_deadline.h"

namespace platform {
namespace {

const std::string kProbe = PLATFORM_PROBE;

// Collects what the listener thread hands over.
class Inbox {
public:
    // The handler keeps a pointer to this Inbox, so the Inbox must outlive the lock that calls it.
    // The tests declare it before the lock, which is therefore destroyed first.
    InstanceLock::MessageHandler Handler() {
        return [this](const std::string& message) {
            std::lock_guard lock(mutex_);
            messages_.push_back(message);
            arrived_.notify_all();
        };
    }
    // Returns once count messages are in or the deadline passes. After a timeout it gives what has
    // arrived, so the caller's comparison fails instead of hanging. Messages that came before the
    // call count too.
    std::vector<std::string> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, suite_testing::Scaled(std::chrono::seconds(10)),
                          [&] { return messages_.size() >= count; });
        return messages_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> messages_;
};

// The process id keeps test processes running at the same time from taking each other's locks.
std::string UniqueName(const char* what) {
    return std::string("lock-test-") + what + std::to_string(getpid());
}

TEST(InstanceLock, SecondProcessFindsTheLockAndReachesTheFirst) {
    const std::string name = UniqueName("a");
    Inbox inbox;
    auto lock = InstanceLock::Acquire(name, inbox.Handler());
    ASSERT_TRUE(lock);
    EXPECT_FALSE(InstanceLock::Acquire(name, nullptr));
    EXPECT_EQ(RunProgramAndWait(kProbe, {"acquire", name}), 2);

    // The bytes after the first bar are not valid UTF-8, so they must pass through unconverted.
    const std::string message = "u1|\xCE\xC2\xDC\xB0|policy";
    EXPECT_EQ(RunProgramAndWait(kProbe, {"send", name, message}), 0);
    EXPECT_EQ(inbox.WaitFor(1), std::vector<std::string>{message});
}

TEST(InstanceLock, ReleasedWithItsHolder) {
    const std::string name = UniqueName("b");
    {
        auto lock = InstanceLock::Acquire(name, nullptr);
        ASSERT_TRUE(lock);
    }
    EXPECT_FALSE(InstanceLock::SendToRunningInstance(name, "nobody listens"));
    EXPECT_EQ(RunProgramAndWait(kProbe, {"acquire", name}), 0);
    // The probe's own hold ended with its process, so the name is free again.
    EXPECT_TRUE(InstanceLock::Acquire(name, nullptr));
}

TEST(InstanceLock, NamesAreSeparateLocks) {
    auto first = InstanceLock::Acquire(UniqueName("Scribwell"), nullptr);
    auto second = InstanceLock::Acquire(UniqueName("Scribwell_Sp"), nullptr);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_FALSE(InstanceLock::Acquire("", nullptr));
}

TEST(InstanceLock, SeveralSendersAllArrive) {
    const std::string name = UniqueName("c");
    Inbox inbox;
    auto lock = InstanceLock::Acquire(name, inbox.Handler());
    ASSERT_TRUE(lock);
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i) {
        senders.emplace_back(
            [&name, i] { EXPECT_TRUE(InstanceLock::SendToRunningInstance(name, std::to_string(i))); });
    }
    for (auto& sender : senders)
        sender.join();
    auto messages = inbox.WaitFor(4);
    // The senders run at once and may arrive in any order.
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST(InstanceLock, StalledPeerDoesNotBlockTheListener) {
    const std::string name = UniqueName("d");
    Inbox inbox;
    auto lock = InstanceLock::Acquire(name, inbox.Handler());
    ASSERT_TRUE(lock);

    // A peer that connects and never finishes its message.
    const std::string path = "futures-suite/" + std::to_string(getuid()) + "/" + name;
    // The zero first byte of sun_path selects Linux's abstract socket names. The name starts at
    // the second byte, and the length passed to connect covers exactly that byte and the name,
    // because trailing zeros would count as part of it.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    int stalled = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(stalled, reinterpret_cast<sockaddr*>(&address),
                      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())),
              0);
    ASSERT_EQ(write(stalled, "half", 4), 4);

    EXPECT_TRUE(InstanceLock::SendToRunningInstance(name, "whole"));
    // The unfinished "half" is still open here and has not been handed over.
    EXPECT_EQ(inbox.WaitFor(1), std::vector<std::string>{"whole"});
    close(stalled);
}

} // namespace
} // namespace platform
