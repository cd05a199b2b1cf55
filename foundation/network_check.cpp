/*
 * Judges whether a server is reachable by averaging its echo round trips, with a TCP connection
 * standing in when ICMP is refused. The record class and the free functions both end in Measure,
 * which resolves the host and sends its echoes through EchoOnce. A server check runs from
 * Sys_CheckNetIsError through SysPing_IsReachable and PingHost down to it. Shared between threads
 * are a replaceable echo function behind a mutex and an atomic flag that limits the failure sound
 * to the first failure.
 */
#include "foundation/network_check.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "foundation/broker_login_flag.h"
#include "foundation/debug_print.h"
#include "foundation/log_writer.h"
#include "foundation/order_sound.h"
#include "foundation/request_paths.h"
#include "foundation/server_table.h"

namespace {

using std::chrono::milliseconds;

constexpr int kEchoTtl = 128;
constexpr int kEchoDataBytes = 32;
constexpr milliseconds kEchoTimeout{5000};
constexpr milliseconds kEchoPause{1000};
constexpr int kReachableBelowMs = 200;
constexpr int kCheckTries = 2;

struct Seams {
    std::mutex mutex;
    std::function<platform::IcmpEchoReply(const std::string&)> echo;
};

Seams& TheSeams() {
    static Seams seams;
    return seams;
}

std::atomic<bool> g_failedBefore{false};

platform::IcmpEchoReply EchoOnce(const std::string& address) {
    std::function<platform::IcmpEchoReply(const std::string&)> echo;
    {
        std::lock_guard lock(TheSeams().mutex);
        // Copied under the lock and called outside it, so an echo waiting for its time-out does
        // not block SysPing_SetEchoForTesting.
        echo = TheSeams().echo;
    }
    if (echo) return echo(address);
    return platform::IcmpEcho(address, std::string(kEchoDataBytes, 'E'), kEchoTtl, kEchoTimeout);
}

// A refused socket is kept apart from an ordinary failure because only it permits the TCP
// fallback.
enum class Measured { kAnswered, kFailed, kIcmpRefused };

// The echoes of SysPing_Echo; the average in `averageMs` when every one was answered.
Measured Measure(const std::string& host, int echoes, int& averageMs) {
    averageMs = 0;
    const std::string address = platform::ResolveIpv4(host);
    if (address.empty() || echoes <= 0) return Measured::kFailed;
    int total = 0;
    for (int i = 1; i <= echoes; ++i) {
        const platform::IcmpEchoReply reply = EchoOnce(address);
        if (reply.status != platform::IcmpEchoStatus::kAnswered) {
            Sys_DebugPrint("主机不存在，或者目标主机禁用了ICMP...");
            // The first unanswered echo ends the measurement, and averageMs keeps the 0 set at the
            // top.
            return reply.status == platform::IcmpEchoStatus::kNotPermitted ? Measured::kIcmpRefused
                                                                           : Measured::kFailed;
        }
        Sys_DebugPrint("Ping测试返回的结果: Time=%dms TTL=%d ", reply.roundTripMs, reply.ttl);
        total += reply.roundTripMs;
        // Spaced one second apart; no wait behind the last echo.
        if (i < echoes) std::this_thread::sleep_for(kEchoPause);
    }
    // Integer division drops the fraction: answers of 10, 11 and 11 ms total 32 and give 10.
    averageMs = total / echoes;
    return Measured::kAnswered;
}

bool StrictlyInside(const std::string& time, const char* after, const char* before) {
    // Text order equals time order only while both sides are six digits, so an hour needs its
    // leading zero. With "090000" as the lower end, "090000" fails and "090001" passes.
    return time > after && time < before;
}

} // namespace

SysPing::SysPing() {
    SysPing_Startup();
}

SysPing::SysPing(NoStartup) {}

SysPing::~SysPing() = default;

void SysPing::Close() {
    host.clear();
    roundTrip = -1;
}

int SysPing::Ping() {
    if (host.empty()) return -1;
    int average = 0;
    const Measured measured = Measure(host, tries, average);
    icmpRefused_ = measured == Measured::kIcmpRefused;
    roundTrip = measured == Measured::kAnswered ? average : -1;
    return 0;
}

int SysPing::PingHost(const std::string& pingHost) {
    host = pingHost;
    tries = 1;
    if (host.empty()) return -2;
    Ping();
    return roundTrip;
}

bool SysPing_Startup() {
    return SysPing_LoadIcmp();
}

bool SysPing_LoadIcmp() {
    return platform::IcmpEchoPermitted();
}

bool SysPing_Echo(const std::string& host, int echoes, int& averageMs) {
    return Measure(host, echoes, averageMs) == Measured::kAnswered;
}

bool SysPing_IsReachable(const std::string& host, int tcpPort) {
    // A fresh record ensures that the refused flag read below comes from this measurement;
    // NoStartup skips the constructor's socket probe.
    SysPing ping(SysPing::NoStartup{});
    const int roundTrip = ping.PingHost(host);
    if (ping.IcmpRefused() && tcpPort > 0)
        return platform::TcpConnectsWithin(platform::ResolveIpv4(host), tcpPort,
                                           milliseconds(kReachableBelowMs));
    // The lower bound keeps out the failure values -1 and -2, which would otherwise count as very
    // fast answers. An average of 199 passes, 200 does not.
    return roundTrip >= 0 && roundTrip < kReachableBelowMs;
}

namespace SysNetSpace {

bool Sys_CheckNetIsError(int serverType) {
    std::string address;
    int port = 0;
    // A server without an address fails every try (it is not reachable).
    File_GetSeverValue(address, port, serverType);
    for (int i = 0; i < kCheckTries; ++i) {
        if (SysPing_IsReachable(address, port)) return true;
    }
    File_Log("SysNetSpace::Sys_CheckNetIsError", "网络链接失败");
    // The exchange is evaluated first, so the first failure sets the flag even while the broker is
    // logged out, and later failures then stay silent.
    if (!g_failedBefore.exchange(true) && Trade_IsBrokerLoggedIn()) UI_PlayOrderSound(kSoundOrderError);
    return false;
}

bool Sys_CheckNetInTradeTime(const std::string& hhmmss) {
    if (Data_GetMarketEdition() != 0) return Sys_CheckNetIsError(kBusinessServer);
    // The night session crosses midnight and is split in two, as a plain text comparison cannot
    // wrap around.
    return StrictlyInside(hhmmss, "090000", "113100") || StrictlyInside(hhmmss, "130000", "151600") ||
           StrictlyInside(hhmmss, "210000", "235959") || StrictlyInside(hhmmss, "000000", "020100");
}

void Sys_NetThreadStep() {}

} // namespace SysNetSpace

void SysPing_SetEchoForTesting(std::function<platform::IcmpEchoReply(const std::string& address)> echo) {
    std::lock_guard lock(TheSeams().mutex);
    TheSeams().echo = std::move(echo);
}

void SysNet_ResetFirstFailureForTesting() {
    g_failedBefore.store(false);
}
