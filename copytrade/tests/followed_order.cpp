// One order of an investor at the simulated exchange server, in a session of its own, as the
// investor's own trading program places it:
//
//   followed_order --front 127.0.0.1:PORT --broker ID --user ID --exchange ID --code CODE
//                     --kind N --volume N --price P   (the password on standard input)
//
// Prints "traded <trade number>" once the order has traded and ends 0; ends 1 when the login or
// the trade does not come within 30 seconds.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>

#include "trading/ctp/ctp_trader.h"

namespace {

std::mutex g_lock;
std::condition_variable g_wake;
bool g_loggedIn = false;
std::int32_t g_orderRef = 0;
std::string g_tradeNo;

void OnReport(RspMsg* msg) {
    std::lock_guard guard(g_lock);
    if (msg->rspMsgType == MSG_LOGIN) {
        g_loggedIn = true;
        g_orderRef = msg->orderRef;
    } else if (msg->rspMsgType == MSG_TRADER && g_tradeNo.empty()) {
        g_tradeNo = msg->strTradeNo;
    }
    g_wake.notify_all();
}

template <class Done> bool WaitFor(Done done) {
    std::unique_lock guard(g_lock);
    return g_wake.wait_for(guard, std::chrono::seconds(30), done);
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];
    for (const char* name : {"--front", "--broker", "--user", "--exchange", "--code", "--kind", "--volume", "--price"})
        if (!options.count(name)) {
            std::fprintf(stderr, "usage: %s --front ADDRESS --broker ID --user ID --exchange ID --code CODE --kind N "
                                 "--volume N --price P (password on standard input)\n", argv[0]);
            return 2;
        }
    std::string password;
    std::getline(std::cin, password);

    CTPTrader trader;
    trader.SetCallBack(&OnReport);
    trader.Init(options["--front"], options["--broker"], options["--user"], password);
    if (!WaitFor([] { return g_loggedIn; })) {
        std::fprintf(stderr, "followed_order: no login\n");
        return 1;
    }
    TradeCommand order;
    order.commandType = std::atoi(options["--kind"].c_str());
    order.strExchangeId = options["--exchange"];
    order.strCode = options["--code"];
    order.volume = std::atoi(options["--volume"].c_str());
    order.price = std::atof(options["--price"].c_str());
    {
        std::lock_guard guard(g_lock);
        order.orderRef = g_orderRef + 1;
    }
    trader.SendCommand(order);
    const bool traded = WaitFor([] { return !g_tradeNo.empty(); });
    trader.Stop();
    if (!traded) {
        std::fprintf(stderr, "followed_order: the order did not trade\n");
        return 1;
    }
    std::printf("traded %s\n", g_tradeNo.c_str());
    return 0;
}
