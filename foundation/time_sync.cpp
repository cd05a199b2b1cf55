/*
 * Sets the system clock from the time servers listed in the configuration file. A detached thread
 * reads the list and sends each server a small UDP request holding a random number. An answer is
 * used only if it echoes that number and passes the header checks; its transmit time then goes to
 * the platform clock. Each outcome ends up in the log, since nobody waits for the thread.
 */
#include "foundation/time_sync.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string_view>
#include <thread>

#include "foundation/log_writer.h"
#include "foundation/server_table.h"
#include "platform/clock.h"
#include "platform/net_probe.h"
#include "platform/udp_query.h"

namespace {

constexpr const char* kSection = "TimeServer";
constexpr int kMaxServers = 260;
constexpr std::size_t kMaxHostLength = 259;
constexpr int kDefaultPort = 123;
constexpr std::size_t kPacketSize = 48;
constexpr std::chrono::milliseconds kTimeout{5000};
// 70 years with 17 leap days: 25567 days of 86400 seconds.
constexpr std::uint32_t kSecondsFrom1900To1970 = 2208988800u;

// Leap indicator 0, version 1, mode 3 (client).
constexpr unsigned char kRequestFirstByte = 0x0B;
constexpr int kModeServer = 4;
constexpr int kLeapAlarm = 3;
constexpr std::size_t kOriginateOffset = 24;
// The transmit time is the last 8 bytes of the packet: 4 bytes of whole seconds, then 4 of binary
// fraction.
constexpr std::size_t kTransmitOffset = 40;

// The caller must make sure that the bytes exist and that `size` is at most 8. The bytes 01 02
// give 258.
std::uint64_t ReadBigEndian(std::string_view bytes, std::size_t offset, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// The request: zero but for its first byte and a random transmit time, which a server copies
// into its answer's originate time, so an answer to somebody else's query is never taken.
std::string Request(std::uint64_t nonce) {
    std::string request(kPacketSize, '\0');
    request[0] = static_cast<char>(kRequestFirstByte);
    // Highest byte first, the order in which ReadBigEndian reads the echo; any other order would
    // make every answer fail the comparison.
    for (std::size_t i = 0; i < 8; ++i)
        request[kTransmitOffset + i] = static_cast<char>(nonce >> (56 - 8 * i) & 0xFF);
    return request;
}

std::optional<std::chrono::system_clock::time_point> ServerTime(std::string_view reply, std::uint64_t nonce) {
    if (reply.size() < kPacketSize) return std::nullopt;
    const auto first = static_cast<unsigned char>(reply[0]);
    const auto stratum = static_cast<unsigned char>(reply[1]);
    // The low three bits hold the mode and the top two the leap indicator: 0x0C is mode 4 with
    // leap 0 and passes. Leap 3 marks an unsynchronised server, and only strata 1 to 15 are
    // accepted.
    if ((first & 0x07) != kModeServer || (first >> 6) == kLeapAlarm || stratum == 0 || stratum > 15)
        return std::nullopt;
    if (ReadBigEndian(reply, kOriginateOffset, 8) != nonce) return std::nullopt;
    const auto seconds = static_cast<std::uint32_t>(ReadBigEndian(reply, kTransmitOffset, 4));
    const std::uint64_t fraction = ReadBigEndian(reply, kTransmitOffset + 4, 4);
    if (seconds == 0) return std::nullopt;
    // Modulo 2^32: correct from 1970 until early 2106.
    const std::uint32_t unixSeconds = seconds - kSecondsFrom1900To1970;
    // The fraction counts units of 1/2^32 second: 0x80000000 * 1000 >> 32 is 500. The 64-bit type
    // holds the product.
    const auto milliseconds = static_cast<std::int64_t>(fraction * 1000 >> 32);
    return std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds) +
                                                 std::chrono::milliseconds(milliseconds));
}

std::uint64_t RandomNonce() {
    std::random_device random;
    const std::uint64_t nonce = static_cast<std::uint64_t>(random()) << 32 | random();
    // Zero is avoided because an answer with an empty originate field would match it.
    return nonce != 0 ? nonce : 1;
}

} // namespace

// Returns string literals, which the caller must not free. An unknown outcome reads as a network
// error.
const char* NTP_OutcomeText(int outcome) {
    switch (outcome) {
    case kNtpNotPermitted:
        return "自动校正系统时间失败，错误原因: 权限不足.";
    case kNtpClockSet:
        return "自动校正系统时间成功！";
    default:
        return "自动校正系统时间失败，错误原因: 网络错误.";
    }
}

std::vector<std::string> NTP_TimeServerList() {
    const std::string ini = File_GetConfigIniPath();
    std::vector<std::string> servers;
    for (int i = 1; i <= kMaxServers; ++i) {
        const std::string host = File_ReadProfileString(kSection, "Server" + std::to_string(i), ini);
        // The first missing number ends the list: with Server1 and Server3 only Server1 is found.
        // An overlong name is merely skipped.
        if (host.empty()) break;
        if (host.size() <= kMaxHostLength) servers.push_back(host);
    }
    return servers;
}

int NTP_TimeServerPort() {
    const std::string text = File_ReadProfileString(kSection, "Port", File_GetConfigIniPath());
    const int port = std::atoi(text.c_str());
    // atoi gives 0 for a missing or non-numeric entry, so that too falls back to port 123.
    return port > 0 && port <= 65535 ? port : kDefaultPort;
}

void NTP_StartSyncThread() {
    // The null pointer fills the unused parameter of NTP_InitSystemTime.
    std::thread(NTP_InitSystemTime, nullptr).detach();
}

// Asks the servers one after another, and a success does not end the loop. The return value is 0
// whatever happens; only the log tells the outcomes.
int NTP_InitSystemTime(void*) {
    for (const std::string& server : NTP_TimeServerList()) {
        const int outcome = NTP_QueryAndSetTime(server);
        File_Log("NTP_InitSystemTime", "同步时间服务器=%s 信息=%s\n", server.c_str(),
                 NTP_OutcomeText(outcome));
    }
    return 0;
}

int NTP_QueryAndSetTime(const std::string& host) {
    const std::string address = platform::ResolveIpv4(host);
    if (address.empty()) return kNtpNetworkError;
    // Drawn anew for each query and kept here, because ServerTime compares the answer with it.
    const std::uint64_t nonce = RandomNonce();
    const std::optional<std::string> reply =
        platform::UdpQuery(address, NTP_TimeServerPort(), Request(nonce), kPacketSize, kTimeout);
    if (!reply) return kNtpNetworkError;
    const std::optional<std::chrono::system_clock::time_point> time = ServerTime(*reply, nonce);
    if (!time) return kNtpNetworkError;
    return platform::SetSystemTime(*time) ? kNtpClockSet : kNtpNotPermitted;
}
