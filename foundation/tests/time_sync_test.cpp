/*
 * Tests setting the clock over SNTP against a UDP responder that runs inside the test process. A
 * test starts the responder on loopback, writes its port to config/config.ini and runs the query,
 * which the responder answers from an Answer record. The fixture puts its own function in place of
 * the system clock setter, so a test reads from Set() what would have been set and plays a refusal
 * through allowed_. The responder has to come before the config, because its port is known only
 * once the socket is bound.
 */
#include "foundation/time_sync.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "install_tree.h"
#include "platform/clock.h"

namespace {

using std::chrono::system_clock;

// Seconds from 1900, where NTP time starts, to 1970: 70 years with 17 leap days are 25567 days of
// 86400 seconds.
constexpr std::uint32_t kNtpEpochOffset = 2208988800u;

// Writes the highest byte first: with size 4 the shifts are 24, 16, 8 and 0. Bytes are replaced by
// index, so the packet must already hold offset + size bytes.
void PutBigEndian(std::string& packet, std::size_t offset, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        packet[offset + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
}

// How the responder answers.
struct Answer {
    unsigned char first = 0x24; // leap 0, version 4, mode 4 (server)
    unsigned char stratum = 2;
    bool echoOriginate = true;
    std::size_t size = 48;
    // The sum is 3692188800, which still fits an unsigned 32-bit field.
    std::uint32_t seconds = 1483200000u + kNtpEpochOffset;
    // Counted in 1/2^32 of a second, so this is half a second.
    std::uint32_t fraction = 0x80000000u;
};

// A tiny SNTP server on a free loopback port, answering every query as told.
class SntpResponder {
public:
    explicit SntpResponder(Answer answer) : answer_(answer), fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // Binding to port 0 makes the system pick a free port, which getsockname then reports.
        // port_ stays 0 if either call fails.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        // Started in the body, once all members exist: thread_ is declared ahead of mutex_ and
        // requests_, which Serve uses.
        thread_ = std::thread([this] { Serve(); });
    }
    ~SntpResponder() {
        // The order matters: the descriptor may be closed only after the join, since Serve still
        // polls it until it sees stop_.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    int Port() const { return port_; }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd wait{fd_, POLLIN, 0};
            // The 50 ms limit lets the loop look at stop_ again when no query comes, so the
            // destructor's join does not hang.
            if (::poll(&wait, 1, 50) <= 0) continue;
            std::string request(512, '\0');
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            const ssize_t got = ::recvfrom(fd_, request.data(), request.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 0) continue;
            request.resize(static_cast<std::size_t>(got));
            {
                // Recorded before the reply goes out, so a client that has its answer finds its
                // query in Requests().
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            std::string reply(48, '\0');
            reply[0] = static_cast<char>(answer_.first);
            reply[1] = static_cast<char>(answer_.stratum);
            // A client knows its own answer by this echo: bytes 40 to 47 of the query, its
            // transmit time, come back in bytes 24 to 31.
            if (answer_.echoOriginate && request.size() >= 48) reply.replace(24, 8, request, 40, 8);
            PutBigEndian(reply, 40, answer_.seconds, 4);
            PutBigEndian(reply, 44, answer_.fraction, 4);
            // Cut last, because the writes above need all 48 bytes. A size of 40 drops the whole
            // transmit time.
            reply.resize(answer_.size);
            ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    Answer answer_;
    int fd_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

class TimeSyncTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        // Never the machine's clock: every setting lands here.
        platform::SetSystemTimeSetterForTesting([this](system_clock::time_point t) {
            // The time is recorded even when allowed_ is false, so Set() lists attempts, not
            // successes.
            std::lock_guard lock(mutex_);
            set_.push_back(t);
            return allowed_;
        });
    }
    // The setter holds a pointer to this fixture, so it must be gone before the fixture is.
    void TearDown() override { platform::SetSystemTimeSetterForTesting({}); }

    // Each setting in `lines` needs its own newline, as Port= is appended straight after.
    void UseServers(const std::string& lines, int port) {
        WriteFile("config/config.ini", "[TimeServer]\n" + lines + "Port=" + std::to_string(port) + "\n");
    }
    std::vector<system_clock::time_point> Set() {
        std::lock_guard lock(mutex_);
        return set_;
    }

    std::mutex mutex_;
    std::vector<system_clock::time_point> set_;
    bool allowed_ = true;
};

TEST_F(TimeSyncTest, AnswerSetsTheClockToTheServerTransmitTime) {
    SntpResponder server(Answer{});
    UseServers("Server1=127.0.0.1\n", server.Port());
    EXPECT_EQ(NTP_QueryAndSetTime("127.0.0.1"), kNtpClockSet);
    ASSERT_EQ(Set().size(), 1u);
    EXPECT_EQ(Set()[0],
              system_clock::time_point(std::chrono::seconds(1483200000) + std::chrono::milliseconds(500)));

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].size(), 48u);
    // 0x0B is leap 0, version 1, mode 3 (client).
    EXPECT_EQ(static_cast<unsigned char>(requests[0][0]), 0x0B);
    EXPECT_EQ(requests[0].substr(1, 39), std::string(39, '\0'));
}

TEST_F(TimeSyncTest, ClockRefusedGivesOutcomeOne) {
    allowed_ = false;
    SntpResponder server(Answer{});
    UseServers("Server1=localhost\n", server.Port());
    EXPECT_EQ(NTP_QueryAndSetTime("localhost"), kNtpNotPermitted);
    EXPECT_STREQ(NTP_OutcomeText(kNtpNotPermitted), "自动校正系统时间失败，错误原因: 权限不足.");
}

TEST_F(TimeSyncTest, NoServerOrAnUntrustworthyAnswerLeavesTheClock) {
    UseServers("", 1);
    EXPECT_EQ(NTP_QueryAndSetTime("127.0.0.1"), kNtpNetworkError); // nobody at the port
    EXPECT_EQ(NTP_QueryAndSetTime("no.such.host.invalid"), kNtpNetworkError);

    // Each record differs from a good answer in one field. 0x23 is mode 3 instead of 4, and 0xE4
    // sets both leap bits, the mark of a clock that is not synchronised.
    Answer notOurs, clientMode, kissOfDeath, cut, alarm;
    notOurs.echoOriginate = false;
    clientMode.first = 0x23;
    kissOfDeath.stratum = 0;
    cut.size = 40;
    alarm.first = 0xE4;
    const std::pair<const char*, Answer> cases[] = {
        {"answer to another query", notOurs}, {"client mode", clientMode},
        {"stratum 0", kissOfDeath},           {"short answer", cut},
        {"unsynchronised server", alarm},
    };
    for (const auto& [what, answer] : cases) {
        SntpResponder server(answer);
        UseServers("", server.Port());
        EXPECT_EQ(NTP_QueryAndSetTime("127.0.0.1"), kNtpNetworkError) << what;
        // One request shows that the query did reach the responder, so the error comes from the
        // answer, and that it was not repeated.
        EXPECT_EQ(server.Requests().size(), 1u) << what;
    }
    EXPECT_TRUE(Set().empty());
}

TEST_F(TimeSyncTest, EveryServerOfTheListIsAskedAndLogged) {
    SntpResponder server(Answer{});
    // The empty Server3 ends the list, so Server4 is not in it although it has a name.
    UseServers("Server1=127.0.0.1\nServer2=localhost\nServer3=\nServer4=never.asked\n", server.Port());
    EXPECT_EQ(NTP_TimeServerList(), (std::vector<std::string>{"127.0.0.1", "localhost"}));
    EXPECT_EQ(NTP_InitSystemTime(), 0);
    // Both names lead to the same responder, and a first success does not stop the second query.
    EXPECT_EQ(Set().size(), 2u);
    const std::string log = LogText();
    for (const char* host : {"127.0.0.1", "localhost"}) {
        const std::string line =
            std::string("<NTP_InitSystemTime>:同步时间服务器=") + host + " 信息=自动校正系统时间成功！\r\n";
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
}

TEST_F(TimeSyncTest, PortIs123UnlessSet) {
    WriteFile("config/config.ini", "[TimeServer]\nServer1=x\n");
    EXPECT_EQ(NTP_TimeServerPort(), 123);
}

} // namespace
