#pragma once

// The model runner: ticks of the model's contract queued as bars by the strategy data thread,
// drained one per round by the model thread, which wakes when one arrives.

#include <condition_variable>
#include <deque>
#include <string>

#include "records/tick_record.h"
#include "strategy/policy_manager.h"

class RunPolicyClass : public PolicyManagerBaseClass {
public:
    RunPolicyClass() = default;
    ~RunPolicyClass() override;

    void Run() override;
    void UpdateData(const BarRecord& record) override;
    bool PushData(const TickRecord& tick);
    // 1 when the parameters were applied or there are none, else 0.
    int SetVar(const std::string& text);

private:
    std::deque<BarRecord> m_queue; // guarded by m_lock
    std::condition_variable m_arrived;
};

// The model thread's pass and the per-record update's pass over a model view, under the engine lock.
bool Pm_UpdateModelPolicy(ViewKey key, const BarRecord& bar);
bool Pm_UpdateModelFromStore(ViewKey key, const BarRecord& record);
