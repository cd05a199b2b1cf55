#pragma once

#include <cstdint>
#include <string>

#include "records/auto_trade_param.h"

namespace trading {

// The automatic-trading record of a strategy model as the trading core reads it: the stored
// parameters plus the model's identity and its position book. A new record has the defaults
// of a new model.
struct AutoTradeModel : AutoTradeParam {
    AutoTradeModel() {
        emTradeMode = 1;
        emBuyType = 5; // fixed hands
        nCancelOrder = 3;
        emRepeat = 3;
        nMaxPosition = 10;
        nSameDirectionPosition = 10;
    }

    std::string strCode;
    std::string strCodeName;
    std::string strPolicyModel;
    std::string strParam; // the strategy's parameter values, "/"-separated; no column of its own
    std::int32_t nCycle = 1;
    std::int32_t hrType = 0;
    std::int32_t emCycleType = 60;
    std::int32_t nModalLongPosition = 0;
    std::int32_t nModalShortPosition = 0;
    std::int32_t ModalLongPosition = 0;
    std::int32_t ModalShortPosition = 0;
    std::int32_t ModalTotalPosition = 0;
    double ModalLongPositionAvgPrice = 0;
    double ModalShortPositionAvgPrice = 0;
    std::int32_t nLogicLongPosition = 0;
    std::int32_t nLogicShortPosition = 0;
    double dLogicLongPositionAvgPrice = 0;
    double dLogicShortPositionAvgPrice = 0;
};

} // namespace trading
