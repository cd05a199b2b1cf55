#include "trading/realaccount/real_account_relogin.h"

#include <array>
#include <cstdio>
#include <exception>
#include <set>
#include <vector>

#include "foundation/event_records.h"
#include "foundation/log_writer.h"
#include "foundation/network_check.h"
#include "foundation/server_table.h"
#include "foundation/time_helpers.h"
#include "marketstore/tick_store.h"
#include "trading/books/strategy_seam.h"
#include "trading/books/trading_core.h"
#include "trading/broker/command_sender.h"
#include "trading/broker/trade_base.h"
#include "trading/realaccount/real_account_session.h"

namespace {

constexpr const char* kTag = "Trade_ReLogin";
constexpr std::uint32_t kGateMs = 300001;
constexpr std::uint32_t kReloginConfirmMs = 30000;
constexpr std::int32_t kMaxRetries = 30;

struct TimeWindow {
    const char* from;
    const char* to;
};
// The times a broker session should be up: night session to 02:35, the pre-opening logins, the
// day sessions and the evening.
constexpr std::array<TimeWindow, 6> kTradeTimeWindows = {{
    {"000000", "023500"},
    {"084900", "085430"},
    {"085500", "120000"},
    {"124000", "153000"},
    {"204900", "205430"},
    {"205500", "235959"},
}};
// A fresh login is forced at the first check at or after each of these.
constexpr std::array<const char*, 4> kForcedLoginTimes = {"084900", "085500", "204900", "235959"};

bool Between(const std::string& t, const char* from, const char* to) {
    return t >= from && t <= to;
}

// No session runs from Saturday after Friday's night session until Monday.
bool WeekendPause(std::int64_t now, const std::string& strTime) {
    const std::string day = Fun_FormatDateWeekday(now);
    if (day == "星期0") return true;
    return day == "星期6" && strTime > kTradeTimeWindows[0].to;
}

std::string NowText() {
    return Fun_TimeToString(Fun_GetCurTime(), kTimeLog);
}

// A reconnection is confirmed only by Trade_IsLogin; one not confirmed in time is started again,
// up to kMaxRetries times. True while one is pending (the check ends there).
bool HandlePendingReconnection() {
    const std::uint32_t started = g_sendReloginTime.load();
    if (started == 0) return false;
    if (Trade_TickCount() - started > kReloginConfirmMs) {
        File_Log(kTag, "重登超时,再次重登 次数=%d", g_retryReloginNum.load() + 1);
        g_sendReloginTime.store(0);
        const std::int32_t retries = ++g_retryReloginNum;
        if (retries > kMaxRetries) {
            char text[160];
            std::snprintf(text, sizeof text, "重登CTP次数超过限定次数%d,请查看网络或交易账号是否异常",
                          retries);
            File_Log(kTag, "%s", text);
            Event_AddMessage("交易事件", text, NowText(), 2);
            g_retryReloginNum.store(0);
        } else {
            Trade_ReconnectRealAccount();
        }
    }
    return true;
}

// Running strategies: their quotes again after each market opening, and a warning for a contract
// whose last trading date is one to three days away.
void CheckStrategies(const std::string& strTime) {
    const trading::StrategyHooks hooks = Trade_GetStrategyHooks();
    if (hooks.getAllData == nullptr) return;
    std::vector<trading::AutoTradeModel> models;
    hooks.getAllData(models);
    std::set<std::string> warned;
    const bool resubscribe = Between(strTime, "090000", "091000") || Between(strTime, "133000", "134000") ||
                             Between(strTime, "210000", "211000");
    const bool deliveryCheck = Between(strTime, "085500", "090000");
    for (const trading::AutoTradeModel& model : models) {
        File_Log(kTag, "正在运行的策略 合约=%s 名称=%s", model.strCode.c_str(), model.strPolicyModel.c_str());
        if (resubscribe) {
            File_Log(kTag, "后台重新订阅 合约=%s", model.strCode.c_str());
            Tv_Hq_Sub_Code(model.strCode);
        }
        if (!deliveryCheck) continue;
        const std::int32_t days = Trade_Core().instruments->DaysToLastDate(model.strCode);
        File_Log(kTag, "合约=%s 距最后交易日=%d天", model.strCode.c_str(), days);
        if (days < 1 || days > 3 || !warned.insert(model.strCode).second) continue;
        char text[256];
        std::snprintf(text, sizeof text,
                      "%s策略交易的%s合约还有%d天就要交割,请再交割前切换合约,以免交易出错.",
                      model.strPolicyModel.c_str(), model.strCode.c_str(), days);
        Event_AddMessage("交易事件", text, NowText(), 2);
    }
}

// The window holding the time, and whether one of the forced-login instants passed since the
// previous check. Only the first window holding the time is looked at.
bool ScanWindows(const std::string& strTime, const std::string& lastTime, bool& inWindow) {
    for (const TimeWindow& window : kTradeTimeWindows) {
        if (!Between(strTime, window.from, window.to)) continue;
        File_Log(kTag, "在交易时间段 %s-%s", window.from, window.to);
        inWindow = true;
        for (const char* instant : kForcedLoginTimes) {
            if (strTime >= instant && !lastTime.empty() && lastTime < instant) {
                File_Log(kTag, "无条件重新登录");
                return true;
            }
        }
        return false;
    }
    return false;
}

} // namespace

bool trading::ReloginCheck::PassGate() {
    const std::uint32_t now = Trade_TickCount();
    if (!m_gateArmed) {
        m_gateArmed = true;
        m_gateTick = now;
        return false;
    }
    if (now - m_gateTick < kGateMs) return false;
    m_gateTick = now;
    return true;
}

void trading::ReloginCheck::Run() {
    const std::int64_t now = Fun_GetCurTime();
    const std::string strTime = Fun_TimeToString(now, kTimeCompactClock);
    if (WeekendPause(now, strTime)) return;
    if (HandlePendingReconnection()) return;
    if (!PassGate()) return;
    if (const TradeVarManager* manager = Trade_GetTradeVarManager()) manager->PrintRuningOption();
    CheckStrategies(strTime);
    if (g_tradeEnv.load() != ENV_REAL) return;

    TradeBaseClass* adapter = Trade_GetTradeObj();
    const bool adapterLogin = adapter != nullptr && adapter->IsLogin();
    const bool isReal = g_userInfoType.isReal.load();
    const bool isDisconnect = g_userInfoType.isDisconnect.load();
    try {
        File_Log(kTag, "isReal=%d isDisconnect=%d IsLogin=%d strLastTime=%s strTime=%s", isReal, isDisconnect,
                 adapterLogin, m_lastTime.c_str(), strTime.c_str());
    } catch (const std::exception&) {
        File_Log(kTag, "打印信息异常错误");
    }
    bool inWindow = false;
    bool reconnect = false;
    try {
        reconnect = ScanWindows(strTime, m_lastTime, inWindow);
    } catch (const std::exception&) {
        File_Log(kTag, "计算当前是否有效的时间区间错误");
    }
    if (!reconnect && isDisconnect && !isReal && inWindow) {
        File_Log(kTag, "中途断线了,需要重登吗?");
        if (!adapterLogin) {
            File_Log(kTag, "中途断线了,需要重登!");
            reconnect = true;
        }
    }
    m_lastTime = strTime;
    if (!reconnect) {
        File_Log(kTag, "%s", isReal ? "网络正常,无需重登" : "不在交易时间段,CTP强制退出");
        return;
    }
    if (!SysNetSpace::Sys_CheckNetIsError(kDataServer)) {
        File_Log(kTag, "无法访问网络,退出重登");
        return;
    }
    File_Log(kTag, "符合条件重新登录");
    Trade_ReconnectRealAccount();
}

void Trade_ReLogin() {
    // The network thread alone runs the check.
    static trading::ReloginCheck check;
    check.Run();
}
