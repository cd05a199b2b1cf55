// The account panel's figures and the rows of the trading lists, as ready-made texts.
#include "trading/books/account_view.h"

#include <atomic>
#include <cmath>

#include "foundation/locked_value.h"
#include "foundation/text_helpers.h"
#include "refdata/instrument_info.h"
#include "trading/books/trading_core.h"
#include "trading/orders/code_position_info.h"

namespace {

// Margins closer to 0 than this count as none: RealView then writes 无限制 for the maximum margin,
// and SimulatedView a ratio of 0 instead of dividing by almost nothing.
constexpr double kEps = 0.00001;
// The provisional capital set while orders are synchronised from the server: never shown.
constexpr double kSyncStartMoney = 50000000;

// The static lives inside the function so that it is built at the first call, whichever file makes
// it, even during static initialisation.
foundation::LockedValue<RspAccountMsg>& Reply() {
    static foundation::LockedValue<RspAccountMsg> reply;
    return reply;
}

// Written by SetNetAsset and read through Trade_GetAccountNetAsset, possibly on different threads,
// hence atomic. It stays 0 until an account view has been built.
std::atomic<double> g_accountNetAsset{0};

std::string Number(double value) {
    std::string text;
    return Trade_FormatNumber(text, value);
}
// A price with the contract's decimals (1.13815, not 1.14).
std::string Price(const std::string& code, double value) {
    // The same limits as Trade_FormatNumber, tested before the instrument lookup: a price beyond
    // them becomes an empty text.
    if (value < -1e9 || value > 1e9) return {};
    return Fun_DoubleToString(trading::Trade_PriceDecimals(*Trade_Core().instruments, code), value);
}
std::string Money(double value) {
    std::string text;
    return Trade_FormatMoney(text, value);
}
std::string Percent(double value) {
    std::string text;
    return Trade_FormatPercent(text, value);
}

// The hook may be unset, so it is tested before the call; the test login flag is enough by itself.
bool LoggedIn() {
    const trading::RealAccountHooks hooks = Trade_GetRealAccountHooks();
    return (hooks.isLogin != nullptr && hooks.isLogin()) || g_bTestLogin.load();
}

// Both views set the net asset through here, so the panel's text and the number
// Trade_GetAccountNetAsset returns come from the same value.
void SetNetAsset(RealAccountInfo& info, double value) {
    info.strNetAsset = Money(value);
    g_accountNetAsset = value;
}

// With `ctp` false only the broker and market type are written, and the credit limit, control
// level and margin class keep what the caller gives them.
void PlatformFields(RealAccountInfo& info, const UserAccountInfo& u, bool ctp) {
    if (ctp) {
        info.strCreditLimit = Money(u.creditLimit);
        info.strControlLevel = std::to_string(u.controlLevel);
        info.strMarginClass = u.marginClass;
    }
    info.strBroker = u.broker;
    info.strMarketType = u.marketType;
}

// Takes the funds from the broker's last reply and the profits from the books. With PreBalance
// 100000, Commission 50, c 300 and f -100, the cash is 99950, the commodity profit 200 and the net
// asset 100150. The plain numbers (dAssetNet and its neighbours) are not written here.
void RealView(RealAccountInfo& info, bool ctp, const TradeListManager::MoneyFigures& m, double closed) {
    const RspAccountMsg r = Trade_GetLastAccountReply();
    const UserAccountInfo u = CFuturesInstrumentInfo::GetAccountInfo();
    const trading::RealAccountHooks hooks = Trade_GetRealAccountHooks();
    const double c = m.totalProfitLoss, f = m.dynamicProfitLoss;
    // The fees are money spent in either edition; the net asset is the cash and the commodity
    // profit, as the panel's tip says.
    const double cash = r.PreBalance - r.Commission;
    info.strBuyPower = Money(r.Available);
    SetNetAsset(info, cash + c + f);
    info.strStartMoney = Money(r.PreBalance);
    // Shows the available funds themselves once they are 0 or below, so a call appears as a
    // negative amount; otherwise 0.
    info.strMarginCall = Money(r.Available <= 0 ? r.Available : 0);
    info.strCommodityPL = Money(c + f);
    info.strBaseMargin = Money(r.CurrMargin);
    info.strKeepMargin = Money(r.ExchangeMargin);
    info.strCashBalance = Money(cash);
    info.strCommission = Money(r.Commission);
    PlatformFields(info, u, ctp);
    // Must follow PlatformFields, which has just written strBroker from the instrument info: here
    // the reply's AEId replaces it.
    if (!ctp) {
        // Funds with the credit limit included, as a percentage of the margin in use: credit
        // 10000, balance 90000 and no profit over a margin of 50000 give 200.00%. Without margin
        // the ratio is 0, which also avoids the division.
        info.strMarginRatio =
            Percent(r.CurrMargin != 0 ? (r.CreditLimit + r.PreBalance + c + f) * 100 / r.CurrMargin : 0);
        info.strMaxMargin = std::fabs(r.MaxMargin) < kEps ? "无限制" : Money(r.MaxMargin);
        info.strPeriod = r.TradingDay;
        info.strCreditLimit = Money(r.CreditLimit);
        info.strControlLevel = r.ControlLevel;
        info.strMarginClass = r.MarginClass;
        info.strBroker = r.AEId;
    }
    // Both hooks are optional; when one is unset, the field keeps the value it had in `info`.
    if (hooks.loginCompany) info.strCompany = hooks.loginCompany();
    if (hooks.loginAccount) info.strAccount = hooks.loginAccount();
    info.strFloatingPL = Money(f);
    // For CTP the closed profit is the separate figure `closed`, not c, so the closed and floating
    // texts need not add up to strCommodityPL, which is c + f.
    info.strClosedPL = Money(ctp ? closed : c);
    if (ctp) info.strFloatingPLByOpen = Money(m.dynamicProfitLossByOpen);
}

// Derives the whole panel from the books' figures, without the broker's reply. With a start of
// 100000, fees of 20, c 500, f -200 and a margin of 30000, the cash is 99980, the net asset n
// 100280 and the buying power b 70280.
void SimulatedView(RealAccountInfo& info, bool ctp, const TradeListManager::MoneyFigures& m) {
    const UserAccountInfo u = CFuturesInstrumentInfo::GetAccountInfo();
    // While the provisional capital is in place it counts as 0, and the cash, net asset and buying
    // power below follow from that 0. The exact comparison works because the constant is a whole
    // number that a double holds exactly.
    const double s = (ctp && m.startMoney == kSyncStartMoney) ? 0 : m.startMoney;
    const double c = m.totalProfitLoss, f = m.dynamicProfitLoss, k = m.totalCommision;
    // The fees are money spent in either edition; the net asset is the cash and the commodity
    // profit, as the panel's tip says.
    const double cash = s - k;
    const double n = cash + c + f;
    const double b = n - m.totalMargin;
    info.strBuyPower = Money(b);
    SetNetAsset(info, n);
    info.strStartMoney = Money(s);
    info.strMarginCall = Money(b <= 0 ? b : 0);
    info.strCommodityPL = Money(c + f);
    info.strBaseMargin = Money(m.totalMargin);
    info.strKeepMargin = Money(m.totalZepMargin);
    // The two editions define the ratio in opposite senses. CTP shows the margin as a share of the
    // position value (8000 on 100000 is 8.00%), so it rises with the margin; the other shows the
    // net asset over the margin (100280 on 30000 is 334.27%), so it falls. Both guard the divisor.
    if (ctp)
        info.strMarginRatio = Percent(m.totalValue != 0 ? m.totalMargin / m.totalValue * 100 : 0);
    else
        info.strMarginRatio = Percent(std::fabs(m.totalMargin) < kEps ? 0 : n / m.totalMargin * 100);
    info.strMaxMargin = "无限制";
    info.strPeriod = ctp ? "当日" : "即日交易";
    info.strCashBalance = Money(cash);
    info.strCommission = Money(k);
    if (ctp) {
        PlatformFields(info, u, true);
    } else {
        info.strCreditLimit = Money(0);
        info.strControlLevel = "正常";
        info.strMarginClass = "STD";
        PlatformFields(info, u, false);
    }
    info.strCompany = u.company;
    info.strAccount = Trade_Core().instruments->GetUserId();
    // The same figures unformatted, for callers that calculate with them; dCostTotal is the fees
    // and dProfitLoss leaves out the floating part f.
    info.dAssetNet = n;
    info.dCostTotal = k;
    info.dProfitLoss = c;
    info.dPreMoney = s;
    info.strFloatingPL = Money(f);
    info.strClosedPL = Money(c);
    if (ctp) info.strFloatingPLByOpen = Money(f);
}

// The environment is read once, so the figures and the view chosen for them belong together even
// if g_tradeEnv changes meanwhile. Any value other than ENV_REAL gets the simulated view.
void AccountView(RealAccountInfo& info, bool ctp) {
    const std::int32_t env = g_tradeEnv.load();
    const TradeListManager& books = Trade_Core().books;
    const TradeListManager::MoneyFigures m = books.GetMoney(env);
    if (env == ENV_REAL)
        RealView(info, ctp, m, books.GetAccountCloseProfit());
    else
        SimulatedView(info, ctp, m);
}

} // namespace

RspAccountMsg Trade_GetLastAccountReply() {
    return Reply().Get();
}

void Trade_SetLastAccountReply(const RspAccountMsg& reply) {
    Reply().Set(reply);
}

// Returns `out` itself, so the money and percent formatters can append their unit and callers can
// return the result directly. At the limits the longest text is "-1000000000.00", well within the
// buffer.
std::string& Trade_FormatNumber(std::string& out, double value) {
    if (value < -1e9 || value > 1e9) {
        out.clear();
        return out;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    out = text;
    return out;
}

// 12.5 becomes "12.50HKD" for broker kind 1 and "12.50RMB" for any other. The unit is appended
// even when the number is out of range and its text empty.
std::string& Trade_FormatMoney(std::string& out, double value) {
    Trade_FormatNumber(out, value);
    out += Trade_Core().instruments->BrokerKind() == 1 ? "HKD" : "RMB";
    return out;
}

std::string& Trade_FormatPercent(std::string& out, double value) {
    Trade_FormatNumber(out, value);
    out += "%";
    return out;
}

void Trade_DirectionTexts(std::int32_t direction, bool closeToday, std::string& buySell,
                          std::string& kaiPing) {
    // A range test, so it relies on the DIR_ constants from DIR_OPEN_SHORT to DIR_CANCEL being
    // consecutive, both ends included. The row builders pass fresh strings, which therefore stay
    // empty for a direction outside it.
    if (direction < DIR_OPEN_SHORT || direction > DIR_CANCEL) return;
    buySell = Trade_BuySellText(direction);
    kaiPing = Trade_KaiPingText(direction, closeToday);
}

void Trade_CtpAccountView(RealAccountInfo& info) {
    AccountView(info, true);
}

void Trade_SpAccountView(RealAccountInfo& info) {
    AccountView(info, false);
}

void Trade_FillAccountInfo(RealAccountInfo& info) {
    info.strLoginState = LoggedIn() ? "已登入" : "未登入";
    // The same test on the broker kind picks the currency in Trade_FormatMoney, so layout and unit
    // change together.
    if (Trade_Core().instruments->BrokerKind() == 1)
        Trade_SpAccountView(info);
    else
        Trade_CtpAccountView(info);
}

double Trade_GetAccountNetAsset() {
    return g_accountNetAsset.load();
}

// Appends to `out` without clearing it. An empty `modelName` takes every order. The result counts
// the orders read, not the rows added: with 5 orders of which 2 belong to the model, `out` grows
// by 2 and 5 is returned.
std::int32_t TradeList_FormatOrderRows(std::vector<EntrustRecord>& out, const std::string& modelName) {
    std::vector<TradeListClass> entries;
    Trade_Core().books.ReadOrderData(entries, "");
    for (const TradeListClass& t : entries) {
        if (!modelName.empty() && modelName != t.m_tradeVar.strPolicyId) continue;
        EntrustRecord r;
        r.strCode = t.strCode;
        r.strName = t.m_tradeVar.strCodeChName;
        Trade_DirectionTexts(t.m_tradeVar.tradeDirection, t.isCloseToday != 0, r.strBuySell, r.strKaiPing);
        r.strPrice = Price(t.strCode, t.m_tradeVar.price);
        r.strVol = std::to_string(t.SurplusVolume);
        r.strValidity = "即日";
        r.strStatus = Trade_StatusText(t.tradeStatus);
        r.strReportNo = t.strReportNo;
        r.strEntrustTime = t.strEntrustTime;
        r.orderRef = t.OrderRef;
        out.push_back(r);
    }
    return static_cast<std::int32_t>(entries.size());
}

std::int32_t Trade_GetEntrustRows(std::vector<OptionRowRecord>& out) {
    std::vector<TradeListClass> entries;
    Trade_Core().books.ReadLimitOrderData(entries);
    for (const TradeListClass& t : entries) {
        // Cancelled orders get no row but are still part of the returned count.
        if (t.tradeStatus == STATUS_CANCELLED) continue;
        OptionRowRecord r;
        r.strCode = t.strCode;
        r.strName = t.m_tradeVar.strCodeChName;
        // Limit orders pass false for closeToday, where TradeList_FormatOrderRows passes the
        // order's own flag.
        Trade_DirectionTexts(t.m_tradeVar.tradeDirection, false, r.strBuySell, r.strKaiPing);
        r.strPrice = Price(t.strCode, t.m_tradeVar.price);
        r.strVol = std::to_string(t.SurplusVolume);
        r.strValidity = "即日";
        r.strMemo = t.strMemo;
        r.strStatus = Trade_StatusText(t.tradeStatus);
        r.strCreateTime = t.strOrderTime;
        r.strGuid = t.strGuid;
        out.push_back(r);
    }
    return static_cast<std::int32_t>(entries.size());
}

std::int32_t Trade_GetPositionRows(std::vector<PositionRowRecord>& out) {
    std::vector<PositionClass> records;
    Trade_Core().books.ReadPositionData(records);
    for (const PositionClass& p : records) {
        // A position with no volume left gets no row, though the returned count includes it.
        if (p.vol == 0) continue;
        const bool isLong = p.direction == DIR_OPEN_LONG;
        // The counts cover both sides of the contract, so the yesterday and today volumes below
        // are picked by this row's side. Any direction other than DIR_OPEN_LONG is treated as
        // short.
        const CodePositionInfo counts = Trade_GetCodePositionInfo(p.strCode);
        PositionRowRecord r;
        r.strCode = p.strCode;
        r.strName = p.strCodeChName;
        r.strSide = isLong ? "多" : "空";
        r.strVol = std::to_string(p.vol);
        r.strCanUseVol = std::to_string(p.canUseVol);
        r.strAveragePrice = Price(p.strCode, p.positionAveragePrice);
        r.strProfitByOpen = Number(p.profitLossByOpen);
        r.strValue = Number(p.value);
        r.strMargin = Number(p.margin);
        r.strZepMargin = Number(p.zepMargin);
        r.strYesterdayVol =
            std::to_string(isLong ? counts.yesterdayLongPosition : counts.yesterdayShortPosition);
        r.strTodayVol = std::to_string(isLong ? counts.todayLongPosition : counts.todayShortPosition);
        r.strReturnRateByOpen = Percent(p.returnRateByOpen);
        r.strOpenAveragePrice = Price(p.strCode, p.openAveragePrice);
        r.strProfit = Number(p.profitLoss);
        out.push_back(r);
    }
    return static_cast<std::int32_t>(records.size());
}

std::int32_t TradeList_FormatEntrustRows(std::vector<ContractRowRecord>& out) {
    std::vector<TradeContractData> records;
    Trade_Core().books.ReadTradeContractData(records);
    for (const TradeContractData& d : records) {
        ContractRowRecord r;
        r.strCode = d.strCode;
        r.strName = d.strCodeChName;
        r.strCloseVol = std::to_string(d.closeVol);
        r.strProfit = Number(d.profitLoss);
        r.strCommission = Number(d.commision);
        r.strTurnover = Number(d.openValue);
        r.strMargin = Number(d.margin);
        r.strLongAverage = Price(d.strCode, d.longOpenAveragePrice);
        r.strShortAverage = Price(d.strCode, d.shortOpenAveragePrice);
        r.strZepMargin = Number(d.zepMargin);
        out.push_back(r);
    }
    // Here the result is the size of `out`, so rows it held before the call count too.
    return static_cast<std::int32_t>(out.size());
}

// `shown` is passed on to the database for ENV_HIS_SIM; in other environments it is the number of
// leading records to drop after the read. With 10 records and `shown` 7, the first 7 go and 3 are
// returned; with 0 or less nothing is dropped.
std::int32_t Trade_ReadTradeRecords(std::vector<TradeRecord>& out, std::int32_t shown) {
    const std::int32_t env = g_tradeEnv.load();
    TradeDbClass& db = Trade_Core().db;
    if (env == ENV_HIS_SIM) {
        db.ReadHisTradeData(out, shown);
    } else {
        db.ReadTradeData(out, env, "", 0, 0);
        const auto count = static_cast<std::int32_t>(out.size());
        // std::min keeps the erase inside the vector when `shown` exceeds the number of records
        // read.
        if (count > 0 && shown > 0 && shown != count)
            out.erase(out.begin(), out.begin() + std::min(shown, count));
    }
    return static_cast<std::int32_t>(out.size());
}

// Writes the number without a currency word, and "0.00" when Trade_IsListEnv refuses the
// environment.
std::string& Trade_GetProfitText(std::string& out) {
    const std::int32_t env = g_tradeEnv.load();
    const TradeListManager::MoneyFigures m = Trade_Core().books.GetMoney(env);
    // The top bar calls it 商品盈亏: the account panel's figure of that name, in every
    // environment.
    const double value = Trade_IsListEnv(env) ? m.totalProfitLoss + m.dynamicProfitLoss : 0;
    return Trade_FormatNumber(out, value);
}

double Trade_PointsToMoney(const std::string& code, double points) {
    InstrumentRecord inst;
    // An unknown contract has no point value, so the result is 0, the same as for 0 points.
    // Otherwise 5 points at a point value of 10 give 50.
    if (!Trade_Core().instruments->GetInstrument(code, inst)) return 0;
    return points * Trade_PointValue(inst);
}
