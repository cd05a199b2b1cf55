#pragma once

#include <functional>
#include <string>

#include "platform/net_probe.h"

// Whether the network reaches a server, by ICMP echo ("ping") to its address; asked before a
// reconnection of the broker account and before history downloads. An echo must come back
// within 200 ms: the check judges the connection good enough for trading, not merely present.
// Where this process may open no ICMP socket (a container without the right), the check of a
// server falls back to a TCP connection to the server's port within the same 200 ms.

// One echo record, as the checks and the settings pages use it.
class SysPing {
public:
    struct NoStartup {};

    SysPing(); // probes the ICMP sockets (SysPing_Startup)
    explicit SysPing(NoStartup);
    ~SysPing();

    // Ends the record's use: forgets the host and the last measurement.
    void Close();
    // Measures the stored host with the stored number of tries: -1 when the host is empty, else
    // 0; the round trip then holds the average in ms, or -1 when a try failed.
    int Ping();
    // Stores the host and measures it with one echo: the round trip in ms, -1 on failure, -2 for
    // an empty host.
    int PingHost(const std::string& host);
    // Whether the last measurement failed because no ICMP socket may be opened.
    bool IcmpRefused() const { return icmpRefused_; }

    int tries = 0;
    int reserved = 0; // kept at 0
    std::string host;
    int roundTrip = -1;

private:
    bool icmpRefused_ = false;
};

// Whether an ICMP socket of either kind (datagram ping socket, raw socket) may be opened.
bool SysPing_Startup();
bool SysPing_LoadIcmp();

// Sends `echoes` echo requests (32 bytes of "E", time-to-live 128, 5000 ms each) to `host`
// (dotted or a name), one second apart, printing each answer to the standard output. True
// when every echo was answered; `averageMs` then holds the average round trip (0 otherwise).
bool SysPing_Echo(const std::string& host, int echoes, int& averageMs);

// One measurement of `host` through a fresh record: true when it answered within 200 ms. An
// empty host is not reachable. When no ICMP socket may be opened and `tcpPort` is given, a
// TCP connection to that port within 200 ms answers instead.
bool SysPing_IsReachable(const std::string& host, int tcpPort = 0);

namespace SysNetSpace {

// True when the server of `serverType` (SERVER_TYPE) answered within 200 ms, at most two
// tries. After two failures the line "网络链接失败" is logged; the first failure of the process
// plays the order-error sound while the broker account is logged in.
bool Sys_CheckNetIsError(int serverType);

// Foreign market edition: the check of the business server. Domestic edition: no echo, true when
// the time of day `hhmmss` lies strictly inside a domestic trading window.
bool Sys_CheckNetInTradeTime(const std::string& hhmmss);

// Called by the terminal's network thread in every round; nothing to do.
void Sys_NetThreadStep();

} // namespace SysNetSpace

// Test seams: replaces the platform's single echo (an empty function restores it), and forgets
// the first failure of the process.
void SysPing_SetEchoForTesting(std::function<platform::IcmpEchoReply(const std::string& address)> echo);
void SysNet_ResetFirstFailureForTesting();
