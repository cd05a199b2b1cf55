// Workers as the process's evaluation runners: the runner at index k is worker k; its end notice
// collects the run's trades on the run's thread, its idle notice is the completion callback.

#include "editor/evaluation/evaluation.h"
#include "optimiser/worker_pool.h"

namespace optimiser {
namespace {

class RunnerPool final : public WorkerPool {
public:
    ~RunnerPool() override { Release(); }

    int Create(const trading::AutoTradeModel& settings, std::int32_t count, Done done) override {
        Release();
        results_.assign(static_cast<std::size_t>(count), OptimizeResult{});
        for (std::int32_t k = 0; k < count; ++k) {
            const int status = Evaluation_CreatModal(settings);
            if (status < 0) {
                Release();
                return status;
            }
            RunModalClass* runner = Evaluation_GetModal(static_cast<unsigned>(k));
            // The run's result is taken while its run flag is set, and reported once it is clear.
            runner->SetEndNotification(
                [this](std::int32_t worker) {
                    ModalInfo info;
                    Evaluation_GetModalInfo(info, static_cast<unsigned>(worker));
                    OptimizeResult& result = results_[static_cast<std::size_t>(worker)];
                    result = OptimizeResult{};
                    result.paramText = info.paramText;
                    if (info.trades) result.trades = std::move(*info.trades); // the formula keeps its own
                    if (const RunModalClass* ending = Evaluation_GetModal(static_cast<unsigned>(worker)))
                        result.skippedDays = ending->SkippedDaysText();
                },
                k);
            runner->SetIdleNotification([this, done](std::int32_t worker) {
                done(worker, std::move(results_[static_cast<std::size_t>(worker)]));
            });
        }
        return 0;
    }

    bool IsBusy(std::int32_t worker) const override {
        const RunModalClass* runner = Evaluation_GetModal(static_cast<unsigned>(worker));
        return runner && runner->IsRunning();
    }

    bool Start(std::int32_t worker, const std::vector<std::int32_t>& values, const RunDates& dates) override {
        const auto index = static_cast<unsigned>(worker);
        RunModalClass* runner = Evaluation_GetModal(index);
        if (!runner || runner->IsRunning()) return false;
        Evaluation_SetVar(values, index);
        return Evaluation_StartOnePolicy(dates.start, dates.end, dates.capital, dates.kline, index);
    }

    void StopAll() override { Evaluation_StopAll(); }
    void Release() override { Evaluation_Release(); }

private:
    // Per worker: its last run's result, from the end notice to the idle one.
    std::vector<OptimizeResult> results_;
};

} // namespace

std::unique_ptr<WorkerPool> Optimise_RunnerPool() {
    return std::make_unique<RunnerPool>();
}

} // namespace optimiser
