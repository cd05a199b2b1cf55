/*
 * Checks the decision whether a server can be reached, and what a failure sets off. A check looks
 * up the server's address in the table, sends an echo and falls back to a TCP connection when
 * echoes are not permitted. A failure is logged, and the first one may also play a sound. Most
 * tests replace the echo with a fixed answer and record the addresses asked, while the last one
 * uses the machine's real ICMP sockets. Market edition, login state, sound player and
 * first-failure mark belong to the whole process, so the fixture sets or clears them around each
 * test.
 */
#include "foundation/network_check.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "foundation/broker_login_flag.h"
#include "foundation/order_sound.h"
#include "foundation/order_sound_flag.h"
#include "foundation/request_paths.h"
#include "foundation/server_table.h"
#include "install_tree.h"

namespace {

using platform::IcmpEchoReply;
using platform::IcmpEchoStatus;

TEST(NetworkCheckTradeTime, DomesticEditionAnswersWhetherTimeLiesStrictlyInsideAWindow) {
    // In edition 0 the time alone decides. Both ends of a window are outside: 090000 fails and
    // 090001 passes, 113059 passes and 113100 fails. The night session is two windows that meet at
    // midnight, so 235959 and 000000 both fail while 000001 passes.
    Data_SetMarketEdition(0);
    const std::pair<const char*, bool> cases[] = {
        {"090000", false}, {"090001", true}, {"113059", true},  {"113100", false}, {"120000", false},
        {"130000", false}, {"151559", true}, {"151600", false}, {"210001", true},  {"235959", false},
        {"000000", false}, {"000001", true}, {"020059", true},  {"020100", false},
    };
    for (const auto& [time, inside] : cases)
        EXPECT_EQ(SysNetSpace::Sys_CheckNetInTradeTime(time), inside) << time;
    // Edition 1 is also what the fixture below restores, so the following tests find the same
    // state.
    Data_SetMarketEdition(1);
}

// A listening TCP socket on a free loopback port.
class Listener {
public:
    // The port in the zeroed address is 0, which lets the system choose a free one.
    Listener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // getsockname reads back the chosen port. If any of the three calls fails, port_ stays 0,
        // and the test checks for that before using it. No accept is needed, since the system
        // completes connections to a listening socket by itself.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

class NetworkCheckTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        UseBusinessServer("127.0.0.1", 8080);
        // The mark for the first failure outlives a test, so without this reset the sound test
        // would depend on which tests ran before it.
        SysNet_ResetFirstFailureForTesting();
        UI_SetOrderSoundPlayer([this](const std::string& path) { sounds_.push_back(path); });
        g_bOrderSoundOn = true;
        Trade_SetBrokerLoggedIn(false);
    }
    void TearDown() override {
        // The echo function and the sound player both hold a pointer to this fixture and must be
        // removed before it is destroyed.
        SysPing_SetEchoForTesting({});
        UI_SetOrderSoundPlayer({});
        g_bOrderSoundOn = false;
        Trade_SetBrokerLoggedIn(false);
        Data_SetMarketEdition(1);
    }

    void UseBusinessServer(const std::string& ip, int port) {
        WriteFile("config/config.ini", "[BusinessServer]\nIP=" + ip + "\nPort=" + std::to_string(port) +
                                           "\n[MqttServer]\nIP=m\nPort=1\n[DataServer]\nIP=d\nPort=2\n");
        // The server table is read from the file, so a new address counts only after another
        // File_Init.
        ASSERT_TRUE(File_Init());
    }

    // Every echo answers like this one; the addresses asked are recorded.
    void EchoAnswers(IcmpEchoReply reply) {
        // The reply is captured by value because the function is called long after EchoAnswers has
        // returned.
        SysPing_SetEchoForTesting([this, reply](const std::string& address) {
            asked_.push_back(address);
            return reply;
        });
    }

    static int FailureLines() {
        const std::string log = LogText();
        int count = 0;
        for (std::size_t at = log.find("<SysNetSpace::Sys_CheckNetIsError>:网络链接失败");
             at != std::string::npos; at = log.find("<SysNetSpace::Sys_CheckNetIsError>:", at + 1))
            ++count;
        return count;
    }

    std::vector<std::string> asked_;
    std::vector<std::string> sounds_;
};

TEST_F(NetworkCheckTest, EchoMustComeBackWithin200Milliseconds) {
    const std::pair<int, bool> cases[] = {{0, true}, {199, true}, {200, false}, {250, false}};
    for (const auto& [roundTrip, reachable] : cases) {
        EchoAnswers({IcmpEchoStatus::kAnswered, roundTrip, 64});
        // The check answers true when the server is reachable, so a caller must not read the
        // result as an error flag. A round trip of 199 passes and 200 already fails.
        EXPECT_EQ(SysNetSpace::Sys_CheckNetIsError(kBusinessServer), reachable) << roundTrip;
    }
    // The answers after 200 and 250 milliseconds each leave one line, and the two good ones leave
    // none.
    EXPECT_EQ(FailureLines(), 2);
}

TEST_F(NetworkCheckTest, UnansweredServerIsTriedTwiceThenLogged) {
    EchoAnswers({IcmpEchoStatus::kNoAnswer, 0, 0});
    EXPECT_FALSE(SysNetSpace::Sys_CheckNetIsError(kBusinessServer));
    // One check asks the same address a second time before giving up, but the two attempts
    // together make a single log line.
    EXPECT_EQ(asked_, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
    EXPECT_EQ(FailureLines(), 1);
}

TEST_F(NetworkCheckTest, ServerWithoutAddressIsNotReachable) {
    WriteFile("config/config.ini", "[BusinessServer]\nIP=b\nPort=8080\n[MqttServer]\nIP=m\nPort=1\n"
                                   "[DataServer]\nIP=\nPort=2\n");
    File_Init();
    EchoAnswers({IcmpEchoStatus::kAnswered, 1, 64});
    EXPECT_FALSE(SysNetSpace::Sys_CheckNetIsError(kDataServer));
    // Without an address the check fails before any echo is sent, although the echo would have
    // answered.
    EXPECT_TRUE(asked_.empty());
    EXPECT_FALSE(SysPing_IsReachable(""));
}

TEST_F(NetworkCheckTest, FirstFailureWhileLoggedInPlaysOrderErrorSoundOnce) {
    EchoAnswers({IcmpEchoStatus::kNoAnswer, 0, 0});
    Trade_SetBrokerLoggedIn(true);
    EXPECT_FALSE(SysNetSpace::Sys_CheckNetIsError(kBusinessServer));
    EXPECT_FALSE(SysNetSpace::Sys_CheckNetIsError(kBusinessServer));
    // Two checks failed and one sound was played. The log has no such limit and gets a line for
    // each failure.
    EXPECT_EQ(sounds_,
              std::vector<std::string>{PathOf("resource/sound/") + UI_GetOrderSoundName(kSoundOrderError)});
    EXPECT_EQ(FailureLines(), 2);
}

TEST_F(NetworkCheckTest, FirstFailureWhileLoggedOutPlaysNothingEver) {
    EchoAnswers({IcmpEchoStatus::kNoAnswer, 0, 0});
    // This failure uses up the first-failure mark while nobody is logged in, so the one after the
    // login stays silent as well.
    EXPECT_FALSE(SysNetSpace::Sys_CheckNetIsError(kBusinessServer));
    Trade_SetBrokerLoggedIn(true);
    EXPECT_FALSE(SysNetSpace::Sys_CheckNetIsError(kBusinessServer));
    EXPECT_TRUE(sounds_.empty());
}

TEST_F(NetworkCheckTest, ForeignEditionChecksTheBusinessServer) {
    Data_SetMarketEdition(1);
    EchoAnswers({IcmpEchoStatus::kAnswered, 3, 64});
    // At 120000 the domestic edition would answer false. Here the time does not matter, and the
    // result comes from one echo to the business server.
    EXPECT_TRUE(SysNetSpace::Sys_CheckNetInTradeTime("120000"));
    EXPECT_EQ(asked_, std::vector<std::string>{"127.0.0.1"});
}

TEST_F(NetworkCheckTest, WithoutIcmpRightTheServerPortIsTriedInstead) {
    EchoAnswers({IcmpEchoStatus::kNotPermitted, 0, 0});
    Listener listener;
    ASSERT_NE(listener.Port(), 0);
    // The listener has to exist first, because its port is known only once the system has chosen
    // it.
    UseBusinessServer("127.0.0.1", listener.Port());
    EXPECT_TRUE(SysNetSpace::Sys_CheckNetIsError(kBusinessServer));

    // The connection is refused on this port, which shows that the fallback really tries the
    // configured port and does not just answer true.
    UseBusinessServer("127.0.0.1", 1); // nobody listens there
    EXPECT_FALSE(SysNetSpace::Sys_CheckNetIsError(kBusinessServer));
}

TEST_F(NetworkCheckTest, PingRecordKeepsTheMeasurement) {
    EchoAnswers({IcmpEchoStatus::kAnswered, 7, 64});
    SysPing ping(SysPing::NoStartup{});
    EXPECT_EQ(ping.PingHost(""), -2);
    // The empty host before it left no address to measure, so this call fails without sending an
    // echo.
    EXPECT_EQ(ping.Ping(), -1);
    EXPECT_EQ(ping.PingHost("127.0.0.1"), 7);
    EXPECT_EQ(ping.tries, 1);
    ping.tries = 2;
    // PingHost returns the round trip itself, while Ping returns 0 for success and leaves the time
    // in roundTrip.
    EXPECT_EQ(ping.Ping(), 0);
    EXPECT_EQ(ping.roundTrip, 7);
    // One echo came from PingHost with a single try and two from Ping after tries was set to 2.
    EXPECT_EQ(asked_.size(), 3u);
    asked_.clear();
    EXPECT_EQ(ping.PingHost("no.such.host.invalid"), -1);
    EXPECT_TRUE(asked_.empty()) << "an unresolvable name sends no echo";
}

// The real ICMP sockets of this machine.
TEST(NetworkCheckIcmp, LoopbackAnswersAnEcho) {
    // Opening ICMP sockets may need rights that a test machine does not give, so the test is
    // skipped there instead of failing.
    if (!SysPing_LoadIcmp())
        GTEST_SKIP() << "this process may open neither a ping socket nor a raw ICMP socket";
    // The preset -1 cannot pass the check for 0 or more, so passing proves that the echo wrote a
    // measured value.
    int average = -1;
    EXPECT_TRUE(SysPing_Echo("127.0.0.1", 1, average));
    EXPECT_GE(average, 0);
    EXPECT_LT(average, 200);
    EXPECT_TRUE(SysPing_IsReachable("localhost"));
    const IcmpEchoReply reply =
        platform::IcmpEcho("127.0.0.1", "payload", 128, std::chrono::milliseconds(1000));
    EXPECT_EQ(reply.status, IcmpEchoStatus::kAnswered);
    EXPECT_GT(reply.ttl, 0);
}

} // namespace
