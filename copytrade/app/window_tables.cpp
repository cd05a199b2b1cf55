/*
 * Builds the text tables for the records pane and the lists pane of the window. Each of the two
 * public build functions clears the caller's table, picks a builder by the tab's label, and lets
 * it push a header row followed by one row per record. The builders leave out the leading "序号"
 * cell, so data rows are one cell narrower than the header until Number fills it in as the last
 * step. No state is kept here between calls: the rows are fetched anew from the engine, the server
 * records or the shared order map each time.
 */
#include "copytrade/app/window_tables.h"

#include <mutex>

#include "copytrade/copy_engine.h"
#include "copytrade/records/server_records.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"

namespace {

// Row 0 is skipped because the header already carries its "序号" caption; row i gets the text of i,
// so the first record reads "1". It must run once, after the last row is in, since a second run
// would shift every data cell again. An empty table passes through unchanged.
void Number(WindowTable& table) {
    for (std::size_t i = 1; i < table.size(); ++i)
        table[i].insert(table[i].begin(), std::to_string(i));
}

// Pushes exactly one row per record in list order, so list[i] sits at table[i + 1]; the copy
// records rely on that when they append their state column.
void TradeRecords(const std::vector<CopyTradeRecord>& list, const char* accountCaption, WindowTable& table) {
    table.push_back({"序号", accountCaption, "合约", "方向", "成交号", "价格", "手数", "成交时间"});
    for (const CopyTradeRecord& r : list)
        table.push_back({r.strUserId, r.strCode, Copy_DirectionText(r.direction), r.strTradeNo,
                         Fun_DoubleToString(2, r.tradePrice), std::to_string(r.tradedVolume), r.tradeTime});
}

// A contract the catalogue doesn't find gives an empty name, so its row still appears.
std::string ContractName(const std::string& code) {
    InstrumentRecord record;
    return CFuturesInstrumentInfo::GetInstrumentInfo(code, record) ? record.displayName : std::string();
}

std::string OrNone(const std::string& text) {
    return text.empty() ? "无" : text;
}

// A zero time stands for "not set" and ends up as "无" through OrNone.
void Runs(const std::string& key, WindowTable& table) {
    table.push_back({"序号", "合约", "名称", "模型编号", "模型名", "仓位", "周期", "状况", "提示", "启动时间", "交易时段",
                     "清仓时间"});
    std::vector<ServerRunRecord> runs;
    Trade_GetServerModelRuns(runs, key);
    for (const ServerRunRecord& r : runs) {
        const std::string start = r.startTime != 0 ? Fun_TimeToString(r.startTime, kTimeDateTime) : "";
        // The test is on the period's end, so a period that starts at 0 is still shown.
        const std::string period = r.periodEnd != 0 ? Fun_TimeToString(r.periodStart, kTimeClock) + "-" +
                                                          Fun_TimeToString(r.periodEnd, kTimeClock)
                                                    : "";
        const std::string flatten = r.flattenTime != 0 ? ">= " + Fun_TimeToString(r.flattenTime, kTimeClock) : "";
        table.push_back({r.strCode, r.strName, OrNone(r.strModelNo), r.strModelName, std::to_string(r.nPosition),
                         Copy_CycleText(r.nCycle, r.nCycleUnit), Copy_RunModeText(r.nRunMode), "无", OrNone(start),
                         OrNone(period), OrNone(flatten)});
    }
}

// The list is copied while the lock is held and formatted after it is released. The lookup uses
// find, because indexing the map would add an empty entry for an unknown account.
void Orders(const std::string& key, WindowTable& table) {
    table.push_back({"序号", "合约", "名称", "买卖", "开平", "价格", "手数", "有效期", "状况", "委托号", "委托时间"});
    std::vector<EntrustDetailRecord> orders;
    {
        std::lock_guard guard(Qry_AccountOrdersLock());
        if (auto it = g_mapAccountOrders.find(key); it != g_mapAccountOrders.end()) orders = it->second;
    }
    // The catalogue is asked outside the order-list lock.
    for (const EntrustDetailRecord& o : orders) {
        // The direction numbers are those of Copy_DirectionText: 1 open short, 2 close short, 3
        // open long, 4 close long. Closing a short is a purchase, so 2 gives "买" with "平", while 1
        // gives "卖" with "开".
        const bool buy = o.direction == 2 || o.direction == 3;
        const bool open = o.direction == 1 || o.direction == 3;
        // The empty validity cell has to stay: without it the later cells would slide one column
        // to the left.
        table.push_back({o.strCode, ContractName(o.strCode), buy ? "买" : "卖", open ? "开" : "平",
                         Fun_DoubleToString(2, o.price), Fun_DoubleToString(0, o.totalVolume), "", "委托",
                         o.strOrderSysId, o.strEntrustTime});
    }
}

void Conditions(const std::string& key, WindowTable& table) {
    table.push_back({"序号", "合约", "名称", "买卖", "开平", "价格", "手数", "有效期", "条件", "状况", "报单时间"});
    std::vector<ServerConditionRow> rows;
    Trade_GetServerConditionOrders(rows, key);
    for (const ServerConditionRow& r : rows)
        table.push_back({r.strCode, r.strName, r.strBuySell, r.strOpenClose, r.strPrice, r.strVolume, r.strValidity,
                         r.strCondition, r.strState, r.strOrderTime});
}

void Positions(const std::string& key, WindowTable& table) {
    table.push_back({"序号", "合约", "名称", "多空", "手数", "昨仓", "今仓", "开仓均价", "持仓均价"});
    std::vector<PositionRow> rows;
    Qry_GetPositionRows(rows, key);
    // Walks backwards, so the last row delivered is shown first and is numbered 1.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const PositionRow& p = *it;
        table.push_back({p[0], p[1], p[2], p[3], p[10], p[11], p[13], p[5]});
    }
}

void Trades(const std::string& key, WindowTable& table) {
    table.push_back({"序号", "合约", "名称", "买卖", "开平", "价格", "手数", "手续费", "下单时间", "报单时间", "成交时间",
                     "报单号", "成交号", "条件"});
    std::vector<ServerTradeRow> rows;
    Trade_GetServerTrades(rows, key);
    for (const ServerTradeRow& r : rows)
        table.push_back({r.strCode, r.strName, r.strBuySell, r.strOpenClose, r.strPrice, r.strVolume, r.strCommission,
                         r.strPlaceTime, r.strOrderTime, r.strTradeTime, r.strOrderNo, r.strTradeNo,
                         r.strCondition});
}

} // namespace

const char* Copy_DirectionText(int direction) {
    switch (direction) {
    case 1:
        return "开空";
    case 2:
        return "平空";
    case 3:
        return "开多";
    case 4:
        return "平多";
    default:
        return "无信号";
    }
}

// A count of 5 with unit 60 gives "5 分钟"; a unit outside the four, such as 2 with 120, gives "2
// 120秒".
std::string Copy_CycleText(int count, int unitSeconds) {
    const char* unit = unitSeconds == 1      ? "秒"
                       : unitSeconds == 60    ? "分钟"
                       : unitSeconds == 3600  ? "小时"
                       : unitSeconds == 86400 ? "日"
                                              : nullptr;
    // Another unit is shown by its length.
    return std::to_string(count) + " " + (unit ? unit : std::to_string(unitSeconds) + "秒");
}

const char* Copy_RunModeText(int mode) {
    return mode == 1 ? "全自动" : mode == 2 ? "半自动" : "无效";
}

void Copy_BuildRecordsTable(const std::string& label, WindowTable& table) {
    table.clear();
    if (label == "运行情况") {
        table.push_back({"序号", "交易账户", "上日结余", "基本保证金", "可用资金", "平仓盈亏", "持仓盈亏", "总盈亏", "手续费",
                         "静态权益", "动态权益", "跟单方向"});
        std::vector<AccountRow> rows;
        Qry_GetAccountRows(rows);
        // The engine row's key, pre-balance, margin, available funds, close, position and total
        // profit, commission, static and dynamic equity and copy direction.
        static constexpr int kColumns[] = {0, 3, 6, 1, 22, 23, 5, 12, 11, 2, 17};
        // kColumns picks cells by position, so its order must follow the header after "序号", and a
        // row needs at least 24 cells because the highest index is 23.
        for (const AccountRow& row : rows) {
            std::vector<std::string> shown;
            for (int c : kColumns)
                shown.push_back(row[c]);
            table.push_back(std::move(shown));
        }
    } else if (label == "账号成交纪录") {
        std::vector<CopyTradeRecord> list;
        Qry_GetRevTradeData(list);
        TradeRecords(list, "交易账户", table);
    } else {
        std::vector<CopyTradeRecord> list;
        Qry_GetSendTradeData(list);
        TradeRecords(list, "跟单账户", table);
        // What became of each copy: a refused one is not read as a copy made.
        table[0].push_back("状态");
        // The state goes on the end before Number inserts at the front, so it lands under the "状态"
        // caption just added to the header.
        for (std::size_t i = 0; i < list.size(); ++i)
            table[i + 1].push_back(Copy_StateText(list[i]));
    }
    Number(table);
}

// Any status outside the four named ones reads as "已发送". Only a refusal carries its message, and
// without one the bare "已拒绝" is returned.
std::string Copy_StateText(const CopyTradeRecord& copy) {
    const char* state = copy.nStatus == kCopyAccepted    ? "未成交"
                        : copy.nStatus == kCopyRefused   ? "已拒绝"
                        : copy.nStatus == kCopyFilled    ? "已成交"
                        : copy.nStatus == kCopyCancelled ? "已撤单"
                                                         : "已发送";
    if (copy.nStatus == kCopyRefused && !copy.strStatusMsg.empty()) return std::string(state) + ":" + copy.strStatusMsg;
    return state;
}

// A label that matches no branch leaves the table without even a header, and Number then has
// nothing to do.
void Copy_BuildListsTable(const std::string& label, const std::string& key, WindowTable& table) {
    table.clear();
    if (label == "模型运行")
        Runs(key, table);
    else if (label == "委托单")
        Orders(key, table);
    else if (label == "条件单")
        Conditions(key, table);
    else if (label == "持仓明细")
        Positions(key, table);
    else if (label == "成交记录")
        Trades(key, table);
    Number(table);
}
