#pragma once

// A strategy model's engine side: a view of its own holding the strategy and the K-line pseudo
// entry, bound to the model's contract and period, calculated over history and then fed by the
// derived runner. The view is released only after the model thread is joined.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "records/bar_record.h"
#include "strategy/policy_info.h"
#include "trading/orders/auto_trade_model.h"

// Run modes of the formulas.
inline constexpr std::int32_t kHisData = 1;
inline constexpr std::int32_t kRealData = 2;
// The model kind that runs live on a thread of its own.
inline constexpr std::int32_t kLiveModelKind = 2;

// The trade mode of a running strategy, as its model's ChangeRunMode last recorded it (0: none).
void Pm_SetPolicyTradeMode(std::int32_t policyId, std::int32_t mode);
std::int32_t Pm_GetPolicyTradeMode(std::int32_t policyId);

struct ModelPolicyRecord {
    std::string name;
    ViewKey view = 0;
    std::int32_t position = -1;
    IndicatorInfo* info = nullptr;
    std::uint8_t created = 0;
    std::string code;
    std::int32_t period = 0;
};

struct ModelFormulaInfo {
    std::string name;
    IndicatorInfo* policyInfo = nullptr;
    IndicatorInfo* klineInfo = nullptr;
    std::string code;
    std::int32_t period = 0;
};

class PolicyManagerBaseClass {
public:
    PolicyManagerBaseClass();
    virtual ~PolicyManagerBaseClass();
    PolicyManagerBaseClass(const PolicyManagerBaseClass&) = delete;
    PolicyManagerBaseClass& operator=(const PolicyManagerBaseClass&) = delete;

    // The model thread's loop and the per-record update.
    virtual void Run() = 0;
    virtual void UpdateData(const BarRecord& record) = 0;

    void Reset();
    // The policy id (1 or more); -1 or -2 on failure.
    std::int32_t CreateFormula(const std::string& name, std::int32_t period);
    void ModifyData(const std::string& code, std::int32_t period);
    // True when a model thread was started.
    bool StartPolicy(const std::string& startText, const std::string& endText);
    void ChangeRunMode(std::int32_t mode);
    ModelFormulaInfo GetModelInfo() const;
    std::int32_t GetPolicyId() const;

    ViewKey Key() const { return m_viewKey; }
    bool HasImports() const { return m_hasImports; }

    std::string m_code;
    std::string m_name;
    std::int32_t m_hrType = kLiveModelKind;
    std::int32_t m_tradeMode = 0;
    trading::AutoTradeModel m_settings;
    std::int32_t m_hisBarCount = 1000;
    bool m_barFeed = false;

protected:
    // Stops and joins the model thread (owners call it before the view goes).
    void StopThread();
    // Set while the thread should keep running.
    std::atomic<bool> m_run{false};
    std::mutex m_lock; // guards the derived class's bar queue

    std::string m_klineKey;
    std::int32_t m_policyId = -1;
    ModelPolicyRecord m_current;

private:
    const ViewKey m_viewKey;
    std::thread m_thread;
    std::map<std::int32_t, ModelPolicyRecord> m_formulas;
    std::int32_t m_formulaCount = 0;
    std::string m_startText, m_endText;
    std::int64_t m_startTime = 0, m_endTime = 0;
    IndicatorInfo* m_policyInfo = nullptr;
    IndicatorInfo* m_klineInfo = nullptr;
    bool m_hasImports = false;
};
