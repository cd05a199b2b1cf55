/*
 * Turns the trading books, the broker's last funds reply and the trade database into display texts
 * and rows. Trade_FillAccountInfo picks a view by broker kind, and the view picks its source by
 * trading environment: the stored reply with the books' profits, or the books alone. Building a
 * view also records the net asset, so Trade_GetAccountNetAsset is only as fresh as the last one
 * built.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trading/orders/broker_records.h"
#include "trading/tradedb/trade_db.h"

// The broker's last funds reply (copies under a lock of their own).
RspAccountMsg Trade_GetLastAccountReply();
void Trade_SetLastAccountReply(const RspAccountMsg& reply);

// What the account panel shows, already formatted.
struct RealAccountInfo {
    std::string strSpare;
    std::string strBuyPower = "0";
    std::string strNetAsset = "0";
    std::string strStartMoney = "0";
    std::string strMarginCall = "0";
    std::string strCommodityPL = "0";
    std::string strBaseMargin = "0";
    std::string strKeepMargin = "0";
    std::string strMarginRatio = "0";
    // The CTP view of a real account writes neither this, strPeriod nor strMarginRatio, so a fresh
    // struct shows these defaults there.
    std::string strMaxMargin = "无限制";
    std::string strPeriod = "当日";
    std::string strCashBalance = "0";
    std::string strCommission = "0";
    std::string strCreditLimit = "0";
    std::string strControlLevel = "0";
    std::string strMarginClass = "0";
    std::string strBroker = "0";
    std::string strCompany = "雀弓远帆";
    std::string strMarketType = "测试账户";
    std::string strAccount;
    // Plain numbers that only the simulated view fills; after a real one they keep their earlier
    // values.
    double dAssetNet = 0;
    double dCostTotal = 0;
    double dProfitLoss = 0;
    double dPreMoney = 0;
    std::string strFloatingPL;
    std::string strClosedPL;
    std::string strFloatingPLByOpen;
    std::string strLoginState = "未登入";
};

// Filled by TradeList_FormatOrderRows. Trade_GetEntrustRows fills OptionRowRecord, and
// TradeList_FormatEntrustRows fills ContractRowRecord.
struct EntrustRecord {
    std::string strCode, strName, strBuySell, strKaiPing, strPrice, strVol, strValidity, strStatus,
        strReportNo, strEntrustTime;
    std::int32_t orderRef = 0;
};

struct OptionRowRecord {
    std::string strCode, strName, strBuySell, strKaiPing, strPrice, strVol, strValidity, strMemo, strStatus,
        strCreateTime, strGuid;
};

struct PositionRowRecord {
    std::string strCode, strName, strSide, strVol, strCanUseVol, strAveragePrice, strProfitByOpen, strValue,
        strMargin, strZepMargin, strYesterdayVol, strTodayVol, strReturnRateByOpen, strOpenAveragePrice,
        strProfit;
};

struct ContractRowRecord {
    std::string strCode, strName, strCloseVol, strProfit, strCommission, strTurnover, strMargin,
        strLongAverage, strShortAverage, strZepMargin;
};

// "%.2f"; empty beyond +-1e9.
std::string& Trade_FormatNumber(std::string& out, double value);
// The number and the broker kind's currency word (Data_MoneyUnit: "HKD" Devir Izedo, "RMB" CTP).
std::string& Trade_FormatMoney(std::string& out, double value);
// The value is already in percent: 12.5 gives "12.50%".
std::string& Trade_FormatPercent(std::string& out, double value);
// Buy/sell and open/close texts of a direction; other directions leave both unchanged.
void Trade_DirectionTexts(std::int32_t direction, bool closeToday, std::string& buySell,
                          std::string& kaiPing);

// A view writes only some fields, so a reused struct keeps old texts in the others.
void Trade_FillAccountInfo(RealAccountInfo& info);
void Trade_CtpAccountView(RealAccountInfo& info);
void Trade_SpAccountView(RealAccountInfo& info);
// The net asset written by the last account view.
double Trade_GetAccountNetAsset();

// Like the two functions after it, returns the number of records read, which can exceed the rows
// added.
std::int32_t TradeList_FormatOrderRows(std::vector<EntrustRecord>& out, const std::string& modelName);
std::int32_t Trade_GetEntrustRows(std::vector<OptionRowRecord>& out);
std::int32_t Trade_GetPositionRows(std::vector<PositionRowRecord>& out);
std::int32_t TradeList_FormatEntrustRows(std::vector<ContractRowRecord>& out);
std::int32_t Trade_ReadTradeRecords(std::vector<TradeRecord>& out, std::int32_t shown);
std::string& Trade_GetProfitText(std::string& out);
double Trade_PointsToMoney(const std::string& code, double points);
