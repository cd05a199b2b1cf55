#pragma once

// The evaluation runner: one strategy model loaded for one contract and period, back-tested on a
// thread of its own (one for all its runs) over the K-line history of a date range or, record by record, over
// the tick day files of the range. The strategy books its simulated trades in its formula; the caller reads
// them through the runner once the run has ended.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "formula/runtime/formula_records.h"
#include "strategy/policy_engine.h"
#include "strategy/policy_info.h"
#include "strategy/run_policy.h"
#include "trading/orders/auto_trade_model.h"

// One simulated trade: contract, direction (1 open short, 2 close short, 3 open long, 4 close
// long), price, volume, time (the bar's), and the fee the caller fills in.
using ModalTradeInfo = FormulaFill;

// What a runner's model is, for its callers; the pointers stay owned by the engine and the runner
// and are valid while the runner lives.
struct ModalInfo {
    std::string name;
    IndicatorInfo* policyInfo = nullptr;
    IndicatorInfo* klineInfo = nullptr;
    std::string code;
    std::string paramText;
    std::int32_t period = 0;
    std::vector<ModalTradeInfo>* trades = nullptr;
};

// The engine kind of the runner's entries: a series of their own, fed by the runner alone, which
// no live pass of the terminal's views touches; calculated without the engine lock.
inline constexpr std::int32_t kEvaluationKind = kPmRunnerKind;

class RunModalClass {
public:
    // Loads the strategy named by the settings for their contract and period; see Status().
    explicit RunModalClass(const trading::AutoTradeModel& settings);
    // Stops and joins the run's thread before the model goes.
    ~RunModalClass();
    RunModalClass(const RunModalClass&) = delete;
    RunModalClass& operator=(const RunModalClass&) = delete;

    // The strategy's policy id (1 or more), -1 when it does not exist or lacks an entry point,
    // -2 when it was built for another engine version.
    std::int32_t Status() const { return m_status; }

    // New settings for the model (strategy name, contract, period, modes), bound anew; the
    // runner's own copy of its creation settings stays.
    void ResetSetting(const trading::AutoTradeModel& settings);
    // The parameter values as the strategy's parameters, "5,20"; empty without a description,
    // without parameters or with fewer values than parameters (then nothing changes).
    std::string SetVar(const std::vector<std::int32_t>& values);
    // Starts a run over the dates (YYYYMMDD) unless the model's trade mode is other than 1;
    // whether it started.
    bool Start(const std::string& startTime, const std::string& endTime, int initCapital, bool klineMode);
    // Clears the run flag and waits for the thread to end. A K-line calculation runs to its end.
    void Stop();
    // Done and total of the run; `text` the day file in work of a tick evaluation.
    void Progress(int& done, int& total, std::string& text);

    bool IsRunning() const { return m_run.load(); }
    // Whether the last run skipped a day file, could not open one or had no read buffer: its
    // trades then cover part of the range only.
    bool Incomplete() const { return m_incomplete.load(); }
    // The days (YYYYMMDD) of the range whose tick file the last run could not use, oldest first;
    // read once the run has ended, or from its end notice.
    const std::vector<std::string>& SkippedDays() const { return m_skippedDays; }
    // The skipped days as the user reads them (GBK): stretches of days that follow each other
    // in the range as "first至last", joined by "、"; empty when none was skipped.
    std::string SkippedDaysText() const;
    // The model's description; its trades once the run has ended, or from the run's end notice.
    ModalInfo GetModalInfo();
    const std::string& StrategyName() const { return m_model.m_name; }
    const trading::AutoTradeModel& ModelSettings() const { return m_model.m_settings; }
    std::int32_t TradeMode() const { return m_model.m_tradeMode; }
    ViewKey Key() const { return m_model.Key(); }
    // Called once at the end of every run with `value`, on the run's thread, while the run flag
    // is still set; GetModalInfo gives it the run's trades.
    void SetEndNotification(std::function<void(std::int32_t)> notify, std::int32_t value);
    // Called after the end notice once the run flag is clear, on the run's thread with the same
    // value: a Start from another thread may follow at once (it waits until this returns).
    void SetIdleNotification(std::function<void(std::int32_t)> notify);

private:
    // The runner's thread: one run after another as Start hands them over, until the runner goes.
    void Work();
    void Handle();
    void KlineEvaluation();
    void TickEvaluation();
    // Marks the run incomplete and names the days of the files from index `newest` down to
    // `oldest` (the whole rest by default).
    void SkipDays(std::int32_t newest, std::int32_t oldest = 0);
    // Waits until the run started last has ended.
    void Join();
    std::int32_t PeriodSeconds() const;
    void ApplySettings(const trading::AutoTradeModel& settings);

    std::vector<std::string> m_allFileVec;
    RunPolicyClass m_model;
    trading::AutoTradeModel m_settings;
    std::thread m_thread;
    std::mutex m_workLock;
    std::condition_variable m_workChanged;
    bool m_pending = false; // a run was handed to the thread and has not ended
    bool m_quit = false;
    std::atomic<bool> m_run{false};
    std::vector<ModalTradeInfo> m_trades;
    std::atomic<std::int32_t> m_runCount{0};
    std::atomic<std::int32_t> m_total{0};
    std::int32_t m_cycleCount = 1;
    char m_cycleLetter = 'f';
    bool m_klineMode = false;
    std::atomic<std::int32_t> m_testIndex{0};
    std::int32_t m_status = -1;
    std::function<void(std::int32_t)> m_notify;
    std::function<void(std::int32_t)> m_idleNotify;
    std::int32_t m_notifyValue = 0;
    std::string m_paramText;
    std::string m_startTime, m_endTime;
    // Set when a tick evaluation could not use every day file it was given.
    std::atomic<bool> m_incomplete{false};
    std::vector<std::string> m_skippedDays;
    std::vector<std::pair<std::string, std::string>> m_skippedStretches;
    std::int32_t m_lastSkipped = -2;
};

// The letter of the cycle seconds: 1 's', 60 'f', 3600 'h', 86400 'd'; 'f' for any other.
char Evaluation_CycleLetter(std::int32_t cycleSeconds);
