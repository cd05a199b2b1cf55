#include "editor/evaluation/run_modal.h"

#include <cstring>
#include <fstream>
#include <map>

#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/mem_pool.h"
#include "platform/debug_output.h"
#include "refdata/history_download.h"
#include "refdata/instrument_info.h"
#include "refdata/periods.h"
#include "strategy/history_calc.h"
#include "strategy/policy_engine.h"
#include "strategy/progress_map.h"
#include "strategy/view_manager.h"

namespace {

constexpr std::size_t kCodeField = 10; // the contract code at the head of every record
constexpr std::size_t kBlockRecords = 40000;

// The runner whose end notice this thread is running.
thread_local const RunModalClass* t_endingRunner = nullptr;

std::int32_t ProgressKey(ViewKey key) {
    return static_cast<std::int32_t>(key);
}

// The view's own series in the K-line store start empty, so a second run does not continue the
// bars of the first.
void ClearOwnSeries(ViewKey key) {
    const auto store = Pm_KlineStore();
    if (!store) return;
    PmViewLockGuard lock(key, L"RunModalClass::Start");
    for (int position : Pm_LivePositions(key))
        if (const PolicyInfo* entry = Pm_FindEntry(key, position))
            for (const DataSourceRecord* record : entry->bound)
                if (!record->text3.empty()) store->ClearData(record->text3);
}

// The strategy starts from the capital: as its initial and its current funds.
void SetInitCapital(ViewKey key, int capital) {
    PmViewLockGuard lock(key, L"Pm_SetInitCapital");
    PolicyInfo* entry = Pm_FindEntry(key, 0);
    if (!entry || entry->IsKlineEntry() || !entry->formula) return;
    entry->formula->m_initialFunds = capital;
    entry->formula->m_availableFunds = capital;
}

// The day file lists give full paths; the download takes them relative to the program folder.
std::string RelativeToProgram(const std::string& path) {
    const std::string program = File_GetAppPath();
    return path.starts_with(program) ? path.substr(program.size()) : path;
}

// The day of a tick day file "<code>-t-YYYYMMDD.dat"; empty for another name.
std::string DayOfTickFile(const std::string& path) {
    const auto at = path.rfind("-t-");
    if (at == std::string::npos || path.size() < at + 11) return {};
    return path.substr(at + 3, 8);
}

} // namespace

char Evaluation_CycleLetter(std::int32_t cycleSeconds) {
    switch (cycleSeconds) {
    case 1:
        return 's';
    case 3600:
        return 'h';
    case 86400:
        return 'd';
    default:
        return 'f';
    }
}

RunModalClass::RunModalClass(const trading::AutoTradeModel& settings) : m_settings(settings) {
    ApplySettings(settings);
    // The records carry a 10-byte code field; a longer code would not fit it.
    if (settings.strCode.size() >= kCodeField) {
        File_Log("RunModalClass::RunModalClass", "合约代码过长 strCode=%s", settings.strCode.c_str());
        return;
    }
    m_status = m_model.CreateFormula(settings.strPolicyModel, PeriodSeconds());
    if (m_status < 0) return;
    if (!settings.strParam.empty()) m_model.SetVar(settings.strParam);
    AutoTradeParam applied = settings;
    InstrumentRecord instrument;
    if (CFuturesInstrumentInfo::GetInstrumentInfo(settings.strCode, instrument))
        applied.dAddPrice = settings.addJump * instrument.minChange;
    Pm_SetPolicyAutoFilterTime(m_model.Key(), 0, applied);
    // One thread serves every run of the runner, waiting for the next between them.
    m_thread = std::thread([this] { Work(); });
}

RunModalClass::~RunModalClass() {
    Stop();
    {
        std::lock_guard guard(m_workLock);
        m_quit = true;
    }
    m_workChanged.notify_all();
    if (m_thread.joinable()) m_thread.join();
    m_trades.clear();
    m_allFileVec.clear();
}

void RunModalClass::ApplySettings(const trading::AutoTradeModel& settings) {
    m_model.m_name = settings.strPolicyModel;
    m_model.m_settings = settings;
    m_model.m_code = settings.strCode;
    m_model.m_hrType = kEvaluationKind;
    m_model.m_tradeMode = settings.emTradeMode;
    m_cycleLetter = Evaluation_CycleLetter(settings.emCycleType);
    m_cycleCount = settings.nCycle;
}

std::int32_t RunModalClass::PeriodSeconds() const {
    return Data_GetPeriodSeconds(m_cycleCount, m_cycleLetter);
}

void RunModalClass::ResetSetting(const trading::AutoTradeModel& settings) {
    if (IsRunning()) return;
    ApplySettings(settings);
    m_model.ModifyData(settings.strCode, PeriodSeconds());
}

std::string RunModalClass::SetVar(const std::vector<std::int32_t>& values) {
    const ModelFormulaInfo info = m_model.GetModelInfo();
    File_Log("RunModalClass::SetVar", "policyHandleExtern.indicatorInfoPtr=%p",
             static_cast<void*>(info.policyInfo));
    if (info.policyInfo == nullptr || IsRunning()) return {};
    std::string text;
    {
        PmViewLockGuard lock(m_model.Key(), L"RunModalClass::SetVar");
        const int count = info.policyInfo->parameterCount;
        File_Log("RunModalClass::SetVar", "nParam=%d", count);
        // Fewer values than parameters would read past the list: nothing changes.
        if (values.size() < static_cast<std::size_t>(count)) return {};
        m_paramText.clear();
        if (count == 0) return {};
        for (int i = 0; i < count; ++i) {
            info.policyInfo->parameters[static_cast<std::size_t>(i)].value =
                values[static_cast<std::size_t>(i)];
            text += std::to_string(values[static_cast<std::size_t>(i)]) + ",";
        }
    }
    text.pop_back();
    m_paramText = text;
    m_model.ModifyData(m_settings.strCode, PeriodSeconds());
    return text;
}

bool RunModalClass::Start(const std::string& startTime, const std::string& endTime, int initCapital,
                          bool klineMode) {
    if (m_model.m_tradeMode != 1 || m_status < 0 || IsRunning()) return false;
    Join();
    const std::string& code = m_model.m_code;
    m_klineMode = klineMode;
    m_incomplete = false;
    m_skippedDays.clear();
    m_skippedStretches.clear();
    m_allFileVec.clear();
    if (!klineMode) {
        // Newest day first: the thread takes them from the back, so the days run forwards.
        Data_GetDataFromServer(1, 't', m_allFileVec, true, code, startTime, endTime);
        m_total = static_cast<std::int32_t>(m_allFileVec.size());
    } else {
        std::vector<std::string> days;
        std::map<std::string, std::vector<std::string>> contracts;
        CFuturesInstrumentInfo::CalValidateTradeDayFromDay(code, startTime, endTime, days, contracts);
        if (!days.empty()) m_total = static_cast<std::int32_t>(days.size()) + 10;
    }
    const ViewKey key = m_model.Key();
    Pm_ClearData(key, kEvaluationKind);
    ClearOwnSeries(key);
    // History mode: the strategy books its trades and sends no order to the trading core.
    Pm_SetPolicyRunMode(key, kHisData);
    SetInitCapital(key, initCapital);
    m_runCount = 0;
    m_testIndex = static_cast<std::int32_t>(m_allFileVec.size()) - 1;
    m_model.m_barFeed = klineMode;
    m_startTime = startTime;
    m_endTime = endTime;
    m_run = true;
    {
        std::lock_guard guard(m_workLock);
        m_pending = true;
    }
    m_workChanged.notify_all();
    return true;
}

void RunModalClass::Work() {
    std::unique_lock guard(m_workLock);
    for (;;) {
        m_workChanged.wait(guard, [this] { return m_pending || m_quit; });
        if (!m_pending) return;
        guard.unlock();
        Handle();
        guard.lock();
        m_pending = false;
        m_workChanged.notify_all();
    }
}

void RunModalClass::Handle() {
    if (m_klineMode)
        KlineEvaluation();
    else
        TickEvaluation();
    // The end notice runs while the run flag is still set: the run's trades are collected here,
    // on its own thread, for the notice to read through GetModalInfo.
    m_trades.clear();
    Pm_GetPolicyFills(m_model.Key(), 0, m_trades);
    t_endingRunner = this;
    if (m_notify) m_notify(m_notifyValue);
    t_endingRunner = nullptr;
    File_Log("RunModalClass::Handle", "评测退出了\r\n");
    m_run = false;
    if (m_idleNotify) m_idleNotify(m_notifyValue);
}

void RunModalClass::KlineEvaluation() {
    const ViewKey key = m_model.Key();
    Pm_SetProgressMax(ProgressKey(key), m_total);
    Pm_ScaleMapCount(ProgressKey(key), 0);
    // Loads the range into the store, then calculates the strategy over it (progress to 75 %
    // before and 87 % after); it does not look at the run flag.
    Pm_CalcViewFromHis(key, m_startTime, m_endTime, kEvaluationKind, 0);
    Pm_ScaleMapCount(ProgressKey(key), 1);
}

void RunModalClass::TickEvaluation() {
    foundation::PoolBuffer buffer(CMemPoolFix::Instance(), "Pm_GetBigBuffer", CMemPoolFix::kReaderWait);
    if (!buffer) {
        File_Log("RunModalClass::Handle", "没有可用的缓冲区");
        SkipDays(m_testIndex);
        return;
    }
    char code[kCodeField] = {};
    m_model.m_code.copy(code, kCodeField - 1);
    for (; m_testIndex >= 0 && m_run; --m_testIndex) {
        const std::string& path = m_allFileVec[static_cast<std::size_t>(m_testIndex.load())];
        ++m_runCount;
        File_Log("RunModalClass::Handle", "===========m_allFileVec[%d]=%s ==========\r\n", m_testIndex.load(),
                 path.c_str());
        const bool present = Data_DownloadFileFromFileName(RelativeToProgram(path));
        File_Log("RunModalClass::Handle", "===========m_allFileVec[%d]结束 ==========\r\n",
                 m_testIndex.load());
        if (!present) {
            File_Log("RunModalClass::Handle", "%s 不存在,跳过", path.c_str());
            SkipDays(m_testIndex, m_testIndex);
            continue;
        }
        std::ifstream in(File_GetFullPath(RelativeToProgram(path)), std::ios::binary);
        if (!in) {
            platform::DebugOutput("<RunModalClass::Handle>: 文件打开错误\r\n");
            File_Log("RunModalClass::Handle", "%s 文件打开错误", path.c_str());
            m_runCount = m_total.load();
            SkipDays(m_testIndex);
            return;
        }
        while (m_run) {
            in.read(buffer.get(), static_cast<std::streamsize>(kBlockRecords * sizeof(BarRecord)));
            const auto records = static_cast<std::size_t>(in.gcount()) / sizeof(BarRecord);
            if (records == 0) {
                platform::DebugOutput("<RunModalClass::Handle>: 一个文件评测完毕\r\n");
                break;
            }
            for (std::size_t i = 0; i < records && m_run; ++i) {
                char* record = buffer.get() + i * sizeof(BarRecord);
                std::memcpy(record, code, kCodeField);
                m_model.UpdateData(*reinterpret_cast<const BarRecord*>(record));
            }
        }
    }
}

void RunModalClass::SkipDays(std::int32_t newest, std::int32_t oldest) {
    m_incomplete = true;
    const auto compact = [](std::string text) {
        std::erase(text, '-');
        return text;
    };
    const std::string first = compact(m_startTime), last = compact(m_endTime);
    // Files are listed newest first; a day outside the range (the next Monday's) is not named.
    for (std::int32_t i = newest; i >= oldest && i >= 0; --i) {
        const std::string day = DayOfTickFile(m_allFileVec[static_cast<std::size_t>(i)]);
        if (day.empty() || day < first || day > last) continue;
        // A day right after the last skipped one in the list lengthens its stretch.
        if (!m_skippedStretches.empty() && m_lastSkipped == i + 1)
            m_skippedStretches.back().second = day;
        else
            m_skippedStretches.emplace_back(day, day);
        m_skippedDays.push_back(day);
        m_lastSkipped = i;
    }
}

std::string RunModalClass::SkippedDaysText() const {
    std::string text;
    for (const auto& [from, to] : m_skippedStretches)
        text += (text.empty() ? "" : "、") + (from == to ? from : from + "至" + to);
    return text;
}

void RunModalClass::Progress(int& done, int& total, std::string& text) {
    total = m_total;
    if (m_klineMode) {
        const strategy::ProgressEntry progress = Pm_GetProgress(ProgressKey(m_model.Key()));
        const int current = progress.maximum == 0 ? 0 : progress.current;
        if (total * 0.75 > current) {
            // The displayed progress moves on by one per poll while the history loads, short of
            // the point the engine reaches next.
            if (m_runCount + 1 < total * 0.75) ++m_runCount;
            done = m_runCount;
        } else {
            done = current;
        }
        return;
    }
    if (m_allFileVec.empty()) return;
    const int index = m_testIndex < 0 ? 0 : m_testIndex.load();
    if (index >= static_cast<int>(m_allFileVec.size())) {
        File_Log("RunModalClass::Progress", "m_testIndex=%d m_runCount=%d m_allFileVec.size=%d", index,
                 m_runCount.load(), static_cast<int>(m_allFileVec.size()));
        return;
    }
    text = m_allFileVec[static_cast<std::size_t>(index)];
    done = m_runCount;
}

ModalInfo RunModalClass::GetModalInfo() {
    const ModelFormulaInfo model = m_model.GetModelInfo();
    ModalInfo info{model.name,  model.policyInfo, model.klineInfo, model.code,
                   m_paramText, model.period,     nullptr};
    // The trades are read only from a run that has ended, or by its end notice.
    if (t_endingRunner == this) {
        info.trades = &m_trades;
    } else if (!IsRunning()) {
        Join();
        m_trades.clear();
        Pm_GetPolicyFills(m_model.Key(), 0, m_trades);
        info.trades = &m_trades;
    }
    return info;
}

void RunModalClass::SetEndNotification(std::function<void(std::int32_t)> notify, std::int32_t value) {
    m_notify = std::move(notify);
    m_notifyValue = value;
}

void RunModalClass::SetIdleNotification(std::function<void(std::int32_t)> notify) {
    m_idleNotify = std::move(notify);
}

void RunModalClass::Stop() {
    m_run = false;
    Join();
}

void RunModalClass::Join() {
    std::unique_lock guard(m_workLock);
    m_workChanged.wait(guard, [this] { return !m_pending; });
}
