/*
 * Turns a strategy's settings into the texts of one list row and names the columns above them.
 * Desk_StrategyRow fills its cells by position in the order of the titles, so a change to one
 * needs the same change in the other.
 */
#include "evaluation/desk/strategy_rows.h"

#include "foundation/time_helpers.h"

namespace {

const char* UnitText(std::int32_t cycleSeconds) {
    switch (cycleSeconds) {
    case 1:
        return "秒";
    case 60:
        return "分钟";
    case 3600:
        return "小时";
    case 86400:
        return "日";
    default:
        return "";
    }
}

} // namespace

const std::array<const char*, kStrategyColumns>& Desk_StrategyColumnTitles() {
    // Static, so the returned reference stays valid after the call.
    static const std::array<const char*, kStrategyColumns> titles = {
        "序号", "合约", "名称", "策略名", "仓位", "周期", "状况", "评测数据", "评测方式", "启动时间"};
    return titles;
}

StrategyRow Desk_StrategyRow(const trading::AutoTradeModel& settings, int number) {
    StrategyRow row;
    row[0] = std::to_string(number);
    row[1] = settings.strCode;
    row[2] = settings.strCodeName;
    row[3] = settings.strPolicyModel;
    row[4] = std::to_string(settings.nBuyNum);
    // A cycle of 5 with type 60 reads "5 分钟". A type outside the four known ones leaves the number
    // and a trailing space.
    row[5] = std::to_string(settings.nCycle) + " " + UnitText(settings.emCycleType);
    row[6] = settings.emTradeMode == 1 ? "全自动" : "无效";
    row[7] = "无";
    row[8] = "无";
    row[9] = settings.startTime == 0 ? "无" : Fun_TimeToString(settings.startTime, kTimeDateTime);
    return row;
}

std::string Desk_RunRangeText(std::int64_t startDate, std::int64_t endDate) {
    return Fun_TimeToString(startDate, kTimeDate) + " 至 " + Fun_TimeToString(endDate, kTimeDate);
}

const char* Desk_RunKindText(bool klineMode) {
    return klineMode ? "K线" : "Tick";
}
