/*
 * Brings the terminal's logic up and takes it down again. LogicInit runs LoginPreInit when the
 * loader has not, starts the quote adapter, and only then opens the tick intake and starts the
 * workers. StopWorkers and LogicRelease go the other way: ticks and threads stop before the
 * stores, the trading core and the adapter they use are released. The loaded adapter and the names
 * of set-aside databases are process-wide, each behind its own mutex.
 */
#include "terminal/app/terminal_logic.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include "foundation/crash_handler.h"
#include "foundation/debug_settings.h"
#include "foundation/default_settings.h"
#include "foundation/edition.h"
#include "foundation/event_records.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/launcher.h"
#include "foundation/log_writer.h"
#include "foundation/server_table.h"
#include "foundation/str_convert.h"
#include "foundation/user_databases.h"
#include "marketstore/kline_store.h"
#include "marketstore/tick_store.h"
#include "platform/debug_output.h"
#include "platform/loaded_library.h"
#include "platform/process.h"
#include "refdata/history_files.h"
#include "refdata/instrument_info.h"
#include "refdata/replay_db.h"
#include "strategy/models.h"
#include "strategy/playback.h"
#include "strategy/policy_engine.h"
#include "terminal/app/run_flag.h"
#include "terminal/app/tick_road.h"
#include "trading/books/trading_core.h"
#include "trading/ctp/ctp_trader.h"
#include "trading/orders/trade_env.h"
#include "trading/realaccount/real_account_session.h"
#include "trading/realaccount/real_order_routing.h"
#include "trading/sp/sp_trader.h"

namespace {

constexpr char kReleaseTag[] = "CZephdeskDlg::LogicRelease";
constexpr int kMqttServerType = 2;

// The default state, null pointers and not loaded, is also what a release puts back.
struct BoundAdapter {
    Hq_InitFunc init = nullptr;
    Hq_DeleteFunc destroy = nullptr;
    Hq_Sub_CodeFunc sub = nullptr;
    Hq_UnSub_CodeFunc unsub = nullptr;
    bool loaded = false;
};

std::mutex g_adapterLock;
BoundAdapter g_adapter;

// The damaged databases the login's loader set aside, told once the main window runs.
std::mutex g_setAsideLock;
std::vector<std::string> g_setAsideDbs;

void Report(LoginProgress progress, void* data, const wchar_t* text) {
    if (progress != nullptr) progress(text, data);
}

void ReleaseStep(const char* text) {
    File_Log(kReleaseTag, "%s", text);
}

} // namespace

bool LoginPreInit(LoginProgress progress, void* data) {
    File_Log("LoginPreInit", "LogicInit 调试开始");
    Report(progress, data, L"配置文件初始化");
    // This branch sets the user id that is read further down for the databases and the log
    // folders, so it has to stay ahead of them.
    if (progress == nullptr) {
        std::vector<std::string> names;
        std::vector<std::string> addresses;
        CFuturesInstrumentInfo::GetHqIpList(names, addresses);
        CFuturesInstrumentInfo::Goods_Data_Init();
        UserIdentity::SetUserId(DefaultPreLoginAccount(), DefaultPreLoginPassword(), "", 0, "");
        CFuturesInstrumentInfo::ZepMqttAndHisServerInit();
    }
    // A quote front chosen at login other than the first: log in to it.
    if (UserIdentity::GetQuoteFrontIndex() > 0) CFuturesInstrumentInfo::ZepMqttAndHisServerInit();
    Report(progress, data, L"期货数据文件初始化");
    Report(progress, data, L"期货合约数据文件下载");
    const std::string user = UserIdentity::GetUserId();
    CFuturesInstrumentInfo::ReadAccuntInfoInit();
    {
        std::vector<std::string> kept = File_InitUserDb(user);
        const std::lock_guard guard(g_setAsideLock);
        // Appended, so names from an earlier preparation that LogicInit has not yet told are kept.
        g_setAsideDbs.insert(g_setAsideDbs.end(), kept.begin(), kept.end());
    }
    Trade_RegisterCtpTrader();
    Trade_RegisterSpTrader();
    Trade_InstallRealOrderRouting();
    Trade_InstallRealAccountSession();
    Trade_Init();
    Report(progress, data, L"期货合约数据文件计算初始化");
    Kline_InitStore();
    Report(progress, data, L"K线数据文件下载");
    Pm_Init("main");
    Modal_InstallHooks();
    Report(progress, data, L"交易数据文件下载");
    File_CreateLogFile("system/user/" + user + "/UpdatePolicy");
    File_CreateLogFile("system/user/" + user + "/RunPolicy");
    Report(progress, data, L"云服务初始化完毕");
    File_Log("LoginPreInit", "云服务初始化完毕");
    return true;
}

bool HqAdapter_Init(const std::string& host, std::int32_t port) {
    // The lock is held until the adapter's own start returns. Code that runs inside that start on
    // this thread must not ask AdapterLoaded or release the adapter, because the mutex is not
    // recursive.
    std::lock_guard lock(g_adapterLock);
    const LoadedLibrary* library = LoadedLibrary::Load(File_GetAppPath() + "Quoteport.so");
    if (library == nullptr) {
        File_Log("HqAdapter_Init", "加载Quoteport失败 %s", LoadedLibrary::LastError().c_str());
        return false;
    }
    // The entry points are gathered in a local record first; a missing one returns before the
    // shared record is touched.
    BoundAdapter bound;
    if (!library->Bind("Hq_Init", bound.init) || !library->Bind("Hq_Delete", bound.destroy) ||
        !library->Bind("Hq_Sub_Code", bound.sub) || !library->Bind("Hq_UnSub_Code", bound.unsub)) {
        File_Log("HqAdapter_Init", "Quoteport缺少导出函数");
        return false;
    }
    Crash_ReassertHandler();
    bound.loaded = true;
    // The record is stored before the start is tried, so an adapter whose start fails still counts
    // as loaded and gets its Hq_Delete at the release. The tick store likewise has its
    // subscription functions before the callbacks can deliver anything.
    g_adapter = bound;
    Tv_TickStore().BindAdapter(bound.sub, bound.unsub);
    return bound.init(Tv_Hq_DataCallBack, Tv_Hq_MsgCallBack, host.c_str(), port);
}

void HqAdapter_Release() {
    BoundAdapter bound;
    {
        std::lock_guard lock(g_adapterLock);
        // Taking the record out under the lock makes a second release find nothing loaded, and
        // leaves the lock free while the adapter shuts down.
        bound = std::exchange(g_adapter, {});
    }
    if (!bound.loaded) return;
    // The tick store loses its subscription functions first, so it cannot call into an adapter
    // that is gone.
    Tv_TickStore().BindAdapter(nullptr, nullptr);
    bound.destroy();
}

bool StartNotehub(const std::function<void(const std::string& gbkText)>& tell) {
    const std::string path = File_GetAppPath() + Str_MakeString(Sys_GetNotehubExeName());
    if (!std::filesystem::exists(path)) {
        tell("无法找到消息中心程序:" + path);
        return false;
    }
    const pid_t pid = platform::StartProgram(path, {}, File_GetAppPath());
    platform::DebugOutput("zepdebug:StartNotehub," + path);
    File_Log("CZephdeskDlg::StartNotehub", "调用Notehub.exe hID=%d", pid > 0 ? kStartedProgram : 0);
    if (pid <= 0) {
        tell("消息中心程序:" + path + "启动失败");
        return false;
    }
    return true;
}

TerminalLogic::~TerminalLogic() {
    LogicRelease();
}

bool TerminalLogic::AdapterLoaded() const {
    std::lock_guard lock(g_adapterLock);
    return g_adapter.loaded;
}

bool TerminalLogic::LogicInit(const LogicHost& host) {
    constexpr char kTag[] = "CZephdeskDlg::LogicInit";
    Data_CountTime(1000);
    if (!DebugSettings::Instance().openLoader) LoginPreInit(nullptr, nullptr);
    std::string quoteHost;
    int quotePort = 0;
    File_GetSeverValue(quoteHost, quotePort, kMqttServerType);
    File_Log(kTag, "行情服务器 ip=%s port=%d", quoteHost.c_str(), quotePort);
    // Installed before the adapter is tried, so it is set even when this start fails; LogicRelease
    // clears it.
    Pm_SetPlaybackStopPump(host.pump);
    if (!HqAdapter_Init(quoteHost, quotePort)) {
        host.tell("行情适配器初始化失败,服务器不存在或者失去连接。");
        return false;
    }
    TradeSetEnv(ENV_REAL_SIM);
    {
        std::vector<std::string> kept;
        {
            const std::lock_guard guard(g_setAsideLock);
            // The names are swapped out under the lock and told after it is dropped, so a message
            // box does not hold it and a file is told once.
            kept.swap(g_setAsideDbs);
        }
        if (std::string trades = Trade_Core().db.TakeSetAsideFile(); !trades.empty())
            kept.push_back(std::move(trades));
        for (const std::string& file : kept)
            host.tell(File_SetAsideNotice(file));
    }
    Data_CountTime(1001);
    Tv_SetTickIntake(true, Kline_AddData);
    workers_.Start(host.quoteOwner);
    Data_CountTime(1002);
    const std::string user = UserIdentity::GetUserId();
    std::vector<FormulaCategory> formulas;
    File_LoadFormulaList(formulas, user);
    // The result is not used: without the message centre the user is told, but the start goes on.
    StartNotehub(host.tell);
    Event_InitMessageDb(user);
    Data_CountTime(1003);
    return true;
}

// The order matters. Closing the intake stops new ticks, the cleared flags wake sleeping workers,
// and the queues are emptied after the join, when no worker can still be reading them.
void TerminalLogic::StopWorkers() {
    Tv_SetTickIntake(false, nullptr);
    g_policyFunQuit.Set(0);
    g_simTradeQuit.Set(0);
    workers_.Join();
    TickRoad_ClearQueues();
    File_Log("CZephdeskDlg::OnClose", " OnClose  g_policyFunQuit=%d\r\n", g_policyFunQuit.Get());
}

bool TerminalLogic::LogicRelease() {
    // Set at once, so the destructor's call does nothing after an explicit release.
    if (released_) return true;
    released_ = true;
    // After a normal close the flag is down and the workers are joined, so this block is skipped;
    // it serves a release that comes without one.
    if (g_policyFunQuit || workers_.Count() > 0) {
        Pm_StopPlayback(Pm_CurrentPlaybackKey());
        StopWorkers();
    }
    Modal_Release();
    ReleaseStep("Sleep");
    workers_.Join();
    ReleaseStep("CloseHandle(g_hThreadData);");
    ReleaseStep("Pm_Release");
    Pm_Release();
    ReleaseStep("Kline_Release");
    Kline_Release();
    ReleaseStep("UI_FileSettingRelease");
    File_ClearFormulaCatalogue();
    ReleaseStep("TradeRelease");
    Trade_Release();
    ReleaseStep("DataRelease");
    ReleaseStep("HqAdapter_Release");
    HqAdapter_Release();
    if (Data_IsHisDbOpen()) Data_CloseHisDb();
    // The pump runs the messages of the window being torn down, so no later playback stop may find
    // it. It stays until here because the stop above may still need it.
    Pm_SetPlaybackStopPump(nullptr);
    return true;
}
