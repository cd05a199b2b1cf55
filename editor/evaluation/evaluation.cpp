/*
 * Keeps the evaluation runners in one list and passes each call on to the runner at an index or to
 * the whole list. A runner joins through Evaluation_CreatModal, is started, polled until idle,
 * read for its trades and then deleted or released. The runs go on in the runners' own threads,
 * while the list itself has no lock and relies on its callers staying on one thread.
 */
#include "editor/evaluation/evaluation.h"

#include <memory>

#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "platform/freed_memory.h"

namespace {

// Held by pointer because each runner's thread captures the runner's address, which must not
// change when the list grows or closes a gap.
std::vector<std::unique_ptr<RunModalClass>>& Runners() {
    static std::vector<std::unique_ptr<RunModalClass>> runners;
    return runners;
}

} // namespace

RunModalClass* Evaluation_GetModal(unsigned index) {
    return index < Runners().size() ? Runners()[index].get() : nullptr;
}

void Evaluation_Init() {
    // Every evaluation allocates its series anew; freed ones stay in the process for the next.
    platform::KeepFreedMemory();
    Evaluation_Release();
    std::vector<FormulaCategory> catalogue;
    File_LoadFormulaList(catalogue, UserIdentity::GetUserId());
}

int Evaluation_CreatModal(const trading::AutoTradeModel& settings) {
    auto runner = std::make_unique<RunModalClass>(settings);
    File_Log("Evaluation_CreatModal", "runModalClass1=%p\r\n", static_cast<void*>(runner.get()));
    const int status = runner->Status();
    // The status is read before the move, which leaves the local pointer null. A refused runner is
    // destroyed on return, so the indexes in use stay as they were.
    if (status >= 0) Runners().push_back(std::move(runner));
    return status;
}

bool Evaluation_ResetSetting(const trading::AutoTradeModel& settings, unsigned index) {
    RunModalClass* runner = Evaluation_GetModal(index);
    if (!runner) return false;
    runner->ResetSetting(settings);
    return true;
}

std::string Evaluation_SetVar(const std::vector<std::int32_t>& values, unsigned index) {
    RunModalClass* runner = Evaluation_GetModal(index);
    // Empty also when the runner refuses: during a run, with too few values or without parameters.
    // Values 5 and 20 for two parameters give "5,20".
    return runner ? runner->SetVar(values) : std::string();
}

bool Evaluation_GetOutputTexts(std::vector<std::pair<std::string, std::string>>& out, unsigned index) {
    RunModalClass* runner = Evaluation_GetModal(index);
    if (!runner) return false;
    const ModalInfo info = runner->GetModalInfo();
    if (!info.policyInfo) return false;
    for (int i = 0; i < info.policyInfo->parameterCount; ++i) {
        const auto& parameter = info.policyInfo->parameters[static_cast<std::size_t>(i)];
        out.emplace_back(parameter.name, Fun_DoubleToString(0, parameter.value));
    }
    return true;
}

int Evaluation_NameEquals(const std::string& name, unsigned index) {
    RunModalClass* runner = Evaluation_GetModal(index);
    if (!runner) return -1;
    return runner->StrategyName() == name ? 1 : 0;
}

void Evaluation_StartAll(const std::string& startTime, const std::string& endTime, int initCapital,
                         bool klineMode) {
    File_Log("Evaluation_StartAll", "评测开始 起始时间strStartTime=%s strEndTime=%s", startTime.c_str(),
             endTime.c_str());
    // A refused Start is passed over, so one runner still busy does not keep the others from
    // starting.
    for (const auto& runner : Runners())
        if (runner->TradeMode() != 7) runner->Start(startTime, endTime, initCapital, klineMode);
}

bool Evaluation_StartOnePolicy(const std::string& startTime, const std::string& endTime, int initCapital,
                               bool klineMode, unsigned index) {
    RunModalClass* runner = Evaluation_GetModal(index);
    if (!runner) return false;
    File_Log("Evaluation_StartOnePolicy", "评测开始 起始时间strStartTime=%s strEndTime=%s", startTime.c_str(),
             endTime.c_str());
    return runner->Start(startTime, endTime, initCapital, klineMode);
}

// Waits for the runners one after another. A K-line calculation does not look at the run flag, so
// the wait lasts until it has finished.
void Evaluation_StopAll() {
    for (const auto& runner : Runners())
        runner->Stop();
}

bool Evaluation_IsAllIdle() {
    for (const auto& runner : Runners())
        if (runner->IsRunning()) return false;
    return true;
}

void Evaluation_GetProgress(int& done, int& total, std::wstring& text) {
    done = 0;
    total = 0;
    for (const auto& runner : Runners()) {
        // Progress leaves the count done untouched when a tick run has no files, so it must start
        // at zero.
        int runnerDone = 0, runnerTotal = 0;
        std::string file;
        runner->Progress(runnerDone, runnerTotal, file);
        done += runnerDone;
        total += runnerTotal;
        // Skips the three characters of "-t-" and takes the day: "rb2405-t-20170103.dat" gives
        // "20170103". With several runners the last match stays.
        if (const std::size_t at = file.find("-t-"); at != std::string::npos)
            text = Fun_GbkToUnicode("正在评测 " + file.substr(at + 3, 8) + " 的数据");
    }
}

ModalInfo& Evaluation_GetModalInfo(ModalInfo& out, unsigned index) {
    out = ModalInfo{};
    // The trades pointer leads into the runner's own list: it is null during a run, and must not
    // be used after the runner is deleted.
    if (RunModalClass* runner = Evaluation_GetModal(index)) out = runner->GetModalInfo();
    return out;
}

bool Evaluation_DeleteModal(unsigned index) {
    if (!Evaluation_GetModal(index)) return false;
    // The runner's destructor stops and joins its thread first.
    Runners().erase(Runners().begin() + index);
    return true;
}

void Evaluation_Release() {
    Evaluation_StopAll();
    Runners().clear();
}
