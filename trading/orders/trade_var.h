#pragma once

#include <cstdint>
#include <string>

namespace trading {
class TradeInstrumentSource;
} // namespace trading

// Result codes of order entry and of adding to the trade lists.
enum TradeResult : std::int32_t {
    TRADE_NOT_ENOUGH_POSITION = 0,
    TRADE_NO_POSITION = 1,
    TRADE_NO_ENV = 2,
    TRADE_BAD_VOLUME = 3,
    TRADE_NOT_TRADE_DAY = 4,
    TRADE_NOT_TRADE_TIME = 5,
    TRADE_PRICE_OUT_OF_RANGE = 6,
    TRADE_NOT_ENOUGH_MONEY = 7,
    TRADE_CHOSEN_NOT_TRADE_DAY = 8,
    TRADE_CHOSEN_NOT_TRADE_TIME = 9,
    TRADE_NO_REAL_POSITION = 10,
    TRADE_OK = 11,
};

// Direction codes: buys are 3 and 2, sells 1 and 4; closes 4 and 2.
enum TradeDirection : std::int32_t {
    DIR_NONE = 0,
    DIR_OPEN_SHORT = 1,
    DIR_CLOSE_SHORT = 2,
    DIR_OPEN_LONG = 3,
    DIR_CLOSE_LONG = 4,
    DIR_CANCEL = 5,
    DIR_STOP = 6,
};

constexpr std::int32_t kConditionImmediate = 13;
constexpr std::int32_t kConditionReverse = 11;
constexpr std::int32_t kConditionTimed = 7;
constexpr std::int32_t kDrawOrderNone = 9;

// GBK texts of the tables; an index out of range gives an empty text.
const char* Trade_DirectionText(std::int32_t direction);
const char* Trade_ResultText(std::int32_t result);
const char* Trade_ConditionKindText(std::int32_t index);

bool Trade_IsClose(std::int32_t direction);
bool Trade_IsOpen(std::int32_t direction);
// The close that a netting broker's fill makes when it offsets the other side: a buy (3, 2)
// closes a short (2), a sell (1, 4) a long (4).
std::int32_t Trade_OffsetCloseOf(std::int32_t openDirection);

// One order request; a plain value, copied whole by every holder.
struct TradeVar {
    TradeVar();

    std::string strCode;
    std::string strCodeChName;
    std::int32_t tradeDirection = 0;
    std::int32_t vol = 0;
    double price = 0;
    std::int32_t addPrice = 0;
    double addPriceValue = 0;
    std::int32_t tradeListType = 0;
    std::int32_t trade_price_type = 2;
    std::int32_t conditionType = kConditionImmediate;
    std::string strMemo;
    std::int32_t policyId = 0;
    std::string strGuid;
    std::int32_t orderRef = -1;
    double dVar1 = 0, dVar2 = 0, dVar3 = 0, dVar4 = 0;
    std::string strVar1, strVar2;
    bool bIsValid = true;
    double quoteTime = 0;
    std::string strPolicyId;
    double createTime = 0;
    std::int32_t drawOrderType = kDrawOrderNone;
    // The one-byte flag that follows createTime in the record; the manual order box sets 1.
    std::uint8_t entryFlag = 0;

    // Result code of a timed order (kind 7): 8 off trading days, 9 outside sessions, else 11;
    // asks the catalogue, or the given source.
    std::int32_t CheckOrderTime() const;
    std::int32_t CheckOrderTime(const trading::TradeInstrumentSource& source) const;
    // Queues a copy on the chart order-line queue.
    void PushDrawLineOrder() const;
};

// `wanted`, or the next hundredth of a second after the last time this gave when that is not
// later: stored conditional orders are found by their creation time (to the hundredth), so two
// made in one second must not share it.
double Trade_UniqueCreateTime(double wanted);

struct TransferInfo {
    std::string strFuturesPassword;
    std::string strBankPassword;
    double amount = 0;
    std::string strCurrencyId;
    std::string strOldPassword;
    std::string strNewPassword;
};

// Command kinds for the broker adapter.
enum TradeCommandType : std::int32_t {
    CMD_NONE = 0,
    CMD_OPEN_LONG = 1,
    CMD_CLOSE_LONG = 2,
    CMD_OPEN_SHORT = 3,
    CMD_CLOSE_SHORT = 4,
    CMD_CANCEL = 5,
    CMD_QRY_ACCOUNT = 6,
    CMD_QRY_CODE_POSITION = 7,
    CMD_QRY_POSITION_DETAIL = 8,
    CMD_QRY_ENTRUST = 9,
    CMD_QRY_TRADE = 10,
    CMD_QRY_COMMISSION = 11,
    CMD_QRY_MARGIN = 12,
    CMD_QRY_BANK_ACCOUNT = 13,
    CMD_QRY_CONTRACT_BANK = 14,
    CMD_QRY_BANK_BALANCE = 15,
    CMD_QRY_TRANSFER_SERIAL = 16,
    CMD_FUTURE_TO_BANK = 17,
    CMD_BANK_TO_FUTURE = 18,
    CMD_LOGOUT = 19,
    CMD_USER_PASSWORD = 20,
    CMD_ACCOUNT_PASSWORD = 21,
};

struct TradeCommand {
    std::int32_t commandType = CMD_NONE;
    std::string strExchangeId;
    std::string strCode;
    std::string strOrderSysId;
    std::int32_t volume = 0;
    double price = 0;
    std::int32_t orderRef = -1;
    std::uint8_t bCloseToday = 0;
    std::uint8_t priceDecimals = 0;
    std::uint8_t bNextSession = 0;
    TransferInfo transfer;
};

// Command kind of an order direction: 3->1, 4->2, 1->3, 2->4; anything else 0.
std::int32_t Trade_DirectionToCommandType(std::int32_t direction);

// Local order ("B") and trade ("T") numbers of the simulated environments: the prefix and a
// decimal number, at most 14 characters, unique within the process.
std::string Trade_MakeLocalNumber(const std::string& prefix);
