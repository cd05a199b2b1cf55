#pragma once

// What the tests and benchmarks of the runners run (a strategy on one-minute bars of a contract,
// in run mode 1: a back-test) and the trades of a run as they compare them.

#include <ostream>
#include <string>
#include <vector>

#include "editor/evaluation/run_modal.h"
#include "trading/orders/auto_trade_model.h"

namespace evaluation_test {

inline trading::AutoTradeModel MinuteSettings(const std::string& code, const std::string& strategy) {
    trading::AutoTradeModel s;
    s.strCode = code;
    s.strPolicyModel = strategy;
    s.nCycle = 1;
    s.emCycleType = 60;
    s.hrType = 1;
    return s;
}

struct Trade {
    int type;
    double price;
    int quantity;
    double time;
    bool operator==(const Trade&) const = default;
};

inline void PrintTo(const Trade& t, std::ostream* os) {
    *os << "{" << t.type << ", " << t.price << ", " << t.quantity << ", " << std::fixed << t.time << "}";
}

inline std::vector<Trade> Trades(const std::vector<ModalTradeInfo>& records) {
    std::vector<Trade> trades;
    for (const ModalTradeInfo& r : records)
        trades.push_back({r.type, r.price, r.quantity, r.time});
    return trades;
}

} // namespace evaluation_test
