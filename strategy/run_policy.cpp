#include "strategy/run_policy.h"

#include <chrono>
#include <vector>

#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "marketstore/tick_conversion.h"
#include "strategy/import_indicators.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"

namespace {

constexpr const char* kTag = "RunPolicyClass";

// One pass over the live entries of a model view: the bars each main record's series gained are
// appended (a finished bar) or replace the open one, and Execute runs with `latest` as the quote.
bool ModelPass(ViewKey key, const BarRecord& latest, const wchar_t* caller) {
    PmLockGuard lock(caller);
    if (!Pm_HasView(key)) return false;
    const auto store = Pm_KlineStore();
    if (!store) return false;
    for (int position : Pm_LivePositions(key)) {
        PolicyInfo* entry = Pm_FindEntry(key, position);
        if (entry == nullptr || !Pm_EntryHasData(*entry, 2) || entry->bound.empty()) continue;
        DataSourceRecord& main = *entry->bound[0];
        std::vector<BarRecord> gained;
        store->UpdateKLine(main, gained);
        for (const BarRecord& bar : gained) {
            if (!main.newBar && !main.bars.empty()) {
                main.bars.back() = bar;
            } else {
                main.bars.push_back(bar);
                main.newBar = 1;
            }
            if (entry->pExecute == nullptr || !entry->HasModule()) continue;
            main.latest = latest;
            Pm_RunExecute(*entry);
        }
    }
    return true;
}

} // namespace

bool Pm_UpdateModelPolicy(ViewKey key, const BarRecord& bar) {
    return ModelPass(key, bar, L"Pm_UpdateModelPolicy");
}

bool Pm_UpdateModelFromStore(ViewKey key, const BarRecord& record) {
    return ModelPass(key, record, L"Pm_UpdateModelFromStore");
}

RunPolicyClass::~RunPolicyClass() {
    StopThread();
}

bool RunPolicyClass::PushData(const TickRecord& tick) {
    if (TickRecord_Text(tick.code) != m_code) return true;
    BarRecord bar{};
    Data_TickToKbar(tick, bar);
    std::lock_guard lock(m_lock);
    m_queue.push_back(bar);
    return true;
}

void RunPolicyClass::Run() {
    while (m_run) {
        BarRecord bar;
        bool have = false;
        {
            std::lock_guard lock(m_lock);
            if (!m_queue.empty()) {
                bar = m_queue.front();
                m_queue.pop_front();
                have = true;
            }
        }
        if (have)
            Pm_UpdateModelPolicy(Key(), bar);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void RunPolicyClass::UpdateData(const BarRecord& record) {
    if (const auto store = Pm_KlineStore()) store->FeedSeries(m_klineKey, record, m_barFeed);
    // The imports compute on their own periods before the strategy reads them.
    if (HasImports()) {
        Pm_ImportOnTick(m_policyId, record);
        Pm_UpdatePolicyByEnv(record);
    }
    Pm_UpdateModelFromStore(Key(), record);
}

int RunPolicyClass::SetVar(const std::string& text) {
    File_Log(kTag, "智能加载策略参数=%s", text.c_str());
    if (text.empty()) {
        File_Log(kTag, "智能加载策略参数为空");
        return 0;
    }
    const ModelFormulaInfo info = GetModelInfo();
    if (info.policyInfo == nullptr) return 0;
    {
        PmLockGuard lock(L"RunPolicyClass::SetVar");
        const int count = info.policyInfo->parameterCount;
        if (count == 0) return 1;
        std::vector<std::string> pieces;
        Fun_SplitString(text, "/", pieces);
        if (static_cast<int>(pieces.size()) != count) {
            File_Log(kTag, "智能加载策略参数和指标的个数不一致 外部参数=%s nParam=%d", text.c_str(), count);
            return 0;
        }
        // Parameters keep their fractions, as the indicator settings do.
        for (int i = 0; i < count; ++i)
            info.policyInfo->parameters[static_cast<std::size_t>(i)].value = Fun_StringToDouble(pieces[i]);
    }
    ModifyData(m_settings.strCode, info.period);
    return 1;
}
