/*
 * Ties one model to a private engine view: it loads a formula and a K-line entry there, feeds them
 * history and, for the live kind, runs a thread over them. The view key is made once per manager
 * and passed to the engine calls that load, modify, run or clear its entries. Creating a formula
 * needs a code to be set first; starting calculates history before the thread begins. Resetting
 * joins the thread before it releases the view's entries. Trade modes sit in a process-wide table
 * by policy id, under a mutex of its own.
 */
#include "strategy/policy_manager.h"

#include <chrono>

#include "foundation/formula_catalogue.h"
#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"
#include "strategy/history_calc.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"

namespace {

constexpr const char* kTag = "PolicyManagerBaseClass";
constexpr double kModelFunds = 100000000;
constexpr std::int32_t kLastPrice = 3;

// The millisecond tick count, moved on where two managers are made in the same millisecond:
// two models must never share a view.
ViewKey NewViewKey() {
    static std::atomic<ViewKey> last{0};
    const auto now = static_cast<ViewKey>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    // A failed exchange reloads `previous`, so the key is worked out again from the newest value.
    // With `last` at 5000 and the clock also at 5000, the key is 5001.
    ViewKey previous = last.load();
    ViewKey key;
    do {
        key = now > previous ? now : previous + 1;
        // The imported-indicator view has this fixed key, so a model steps past it to 9569076.
        if (key == kImportViewKey) ++key;
    } while (!last.compare_exchange_weak(previous, key));
    return key;
}

std::mutex g_tradeModesLock;
std::map<std::int32_t, std::int32_t> g_tradeModes;

} // namespace

void Pm_SetPolicyTradeMode(std::int32_t policyId, std::int32_t mode) {
    std::lock_guard lock(g_tradeModesLock);
    g_tradeModes[policyId] = mode;
}

std::int32_t Pm_GetPolicyTradeMode(std::int32_t policyId) {
    std::lock_guard lock(g_tradeModesLock);
    const auto it = g_tradeModes.find(policyId);
    // An id with no stored mode reads as 0.
    return it == g_tradeModes.end() ? 0 : it->second;
}

PolicyManagerBaseClass::PolicyManagerBaseClass() : m_viewKey(NewViewKey()) {
    File_Log(kTag, "对象生成的Key m_formulaPtr=%lld ", static_cast<long long>(m_viewKey));
    Reset();
}

PolicyManagerBaseClass::~PolicyManagerBaseClass() {
    // The thread is joined before its view is cleared, so no pass runs on a cleared view.
    const bool threaded = m_thread.joinable();
    // Joining makes the thread unjoinable, which is why `threaded` is read beforehand. The view is
    // cleared here with the current kind, before Reset puts the live kind back.
    StopThread();
    if (threaded) Pm_ClearData(m_viewKey, m_hrType);
    Reset();
}

void PolicyManagerBaseClass::StopThread() {
    // The flag is lowered before the join, which blocks until Run returns; the model's own thread
    // must therefore not call this. Without a thread it only lowers the flag.
    m_run = false;
    if (m_thread.joinable()) m_thread.join();
}

void PolicyManagerBaseClass::Reset() {
    StopThread();
    m_hisBarCount = 1000;
    m_hrType = kLiveModelKind;
    // With the code empty, CreateFormula answers -1 until a code is set again.
    m_code.clear();
    m_formulaCount = 0;
    m_formulas.clear();
    m_hasImports = false;
    m_policyId = -1;
    Pm_ClearData(m_viewKey, 0);
    Pm_ReleaseViewPolicies(m_viewKey);
}

std::int32_t PolicyManagerBaseClass::CreateFormula(const std::string& name, std::int32_t period) {
    if (m_code.empty() || m_formulaCount > 1 || name.empty()) return -1;
    const std::string dllPath = File_GetFormulaDllPath(name);
    if (dllPath.empty()) {
        File_Log(kTag, "模型=%s strDllPath=%s 指标不存在", name.c_str(), dllPath.c_str());
        return -1;
    }
    const int position = Pm_CreatePolicy(dllPath, m_viewKey, m_hrType);
    if (position != -1) {
        // The entry pointer may be used only under the engine lock, so the import flag is copied
        // out within this scope. A position of -2 also gets here, finds no entry and leaves the
        // flag false.
        PmLockGuard lock(L"PolicyManagerBaseClass::CreateFormula");
        const PolicyInfo* entry = Pm_FindEntry(m_viewKey, position);
        m_hasImports = entry != nullptr && !entry->importText.empty();
    }
    File_Log(kTag, "policyIndex=%d", position);
    if (position < 0) return position;

    IndicatorInfo* info = Pm_GetIndicatorInfo(m_viewKey, position);
    FormulaInfo catalogued;
    if (info != nullptr && File_GetFormulaInfo(name, catalogued) && !catalogued.isMain) info->numShowRect = 1;
    m_klineKey = Pm_ModifyIndicator(m_viewKey, position, period, kLastPrice, kModelFunds, m_code);

    m_policyId = GetPolicyId();
    m_name = name;
    m_current = {name, m_viewKey, position, info, 1, m_code, period};
    m_formulas[position] = m_current;
    ++m_formulaCount;
    m_policyInfo = info;
    if (name == kKlineEntry) {
        m_klineInfo = info;
    } else {
        // The engine does not fill the id for a K-line entry, so it goes unused.
        std::int32_t id = 0;
        const int kline = Pm_CreateIndicatorFun(m_hrType, m_viewKey, &id, kKlineEntry, "");
        m_klineInfo = Pm_GetIndicatorInfo(m_viewKey, kline);
        Pm_ModifyIndicator(m_viewKey, kline, period, kLastPrice, kModelFunds, m_code);
    }
    return m_policyId;
}

void PolicyManagerBaseClass::ModifyData(const std::string& code, std::int32_t period) {
    m_code = code;
    m_current.code = code;
    Pm_SetVar(m_viewKey, 0);
    // An empty key keeps the previous `m_klineKey`.
    if (std::string key = Pm_ModifyDataToPolicy(m_viewKey, 0, period, kLastPrice, kModelFunds, code);
        !key.empty())
        m_klineKey = std::move(key);
    // Position 1 is the separate K-line entry, made only when the formula at position 0 is not the
    // K-line itself.
    if (m_name != kKlineEntry) Pm_ModifyDataToPolicy(m_viewKey, 1, period, kLastPrice, kModelFunds, code);
}

bool PolicyManagerBaseClass::StartPolicy(const std::string& startText, const std::string& endText) {
    // Assigning to a thread that is still joinable would terminate the process, so an earlier run
    // is joined first. `m_run` is raised afterwards because StopThread lowers it.
    StopThread();
    m_run = true;
    m_startText = startText;
    m_endText = endText;
    m_startTime = Fun_ParseDateCompact(startText);
    m_endTime = Fun_ParseDateCompact(endText);
    File_Log(kTag, "<<<<<<<导入模型数据 ");
    Pm_UseHisCalPolicyFromKbarNum(m_startTime, m_hisBarCount, m_hrType, m_viewKey);
    // Other kinds stop after the history calculation and return false.
    const bool started = m_hrType == kLiveModelKind;
    if (started) m_thread = std::thread([this] { Run(); });
    ChangeRunMode(m_tradeMode);
    return started;
}

void PolicyManagerBaseClass::ChangeRunMode(std::int32_t mode) {
    Pm_SetPolicyTradeMode(m_policyId, mode);
    // Modes other than 1, 2 and 7 are recorded but leave the view's run mode as it was: 7 followed
    // by 3 stays on history data.
    if (mode == 1 || mode == 2) {
        File_Log(kTag, "切换状态 REAL_DATA");
        Pm_SetPolicyRunMode(m_viewKey, kRealData);
    } else if (mode == 7) {
        File_Log(kTag, "切换状态 HIS_DATA");
        Pm_SetPolicyRunMode(m_viewKey, kHisData);
    }
    m_settings.emTradeMode = mode;
    m_tradeMode = mode;
}

ModelFormulaInfo PolicyManagerBaseClass::GetModelInfo() const {
    // The two description pointers refer to blocks owned by the engine's entries and are valid
    // only while those entries live.
    return {m_current.name, m_policyInfo, m_klineInfo, m_current.code, m_current.period};
}

std::int32_t PolicyManagerBaseClass::GetPolicyId() const {
    PmLockGuard lock(L"PolicyManagerBaseClass::GetPolicyId");
    const PolicyInfo* entry = Pm_FindEntry(m_viewKey, 0);
    return entry != nullptr ? entry->id : -1;
}
