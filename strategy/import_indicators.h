#pragma once

// Indicators a formula imports at periods of their own. Each one is an entry of the engine's
// import view, known by its import key (reference name "_" policy id of the importing formula).
// Lock order: the engine lock, then the import lock.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "formula/runtime/formula_records.h"
#include "strategy/policy_info.h"

struct ImportIndicatorDesc {
    std::string name;        // "K线" stands for the bars themselves
    std::int32_t period = 0; // seconds
    std::string referenceName;
    std::string parameters; // comma-separated, may be empty
};

class RunImportClass {
public:
    RunImportClass();

    // Records "name|period|reference|parameters" joined by "@"; missing fields are empty.
    static void SplitImportIndicator(const std::string& importText, std::vector<ImportIndicatorDesc>& out);
    // Loads each import into the import view; true when at least one was added.
    bool AddIndicator(const std::vector<ImportIndicatorDesc>& imports, std::int32_t kind,
                      std::int32_t policyId);
    // Sets the parameters of each added import and binds it to `code` at its own period.
    void ModifyIndicator(const std::vector<ImportIndicatorDesc>& imports, const std::string& code,
                         std::int32_t policyId);

    // Hands the live bar to the series of every import of the formula.
    void OnTick(std::int32_t policyId, const BarRecord& live);
    double ReadValue(const std::string& outputName, int offset, const std::string& referenceName,
                     std::int32_t policyId);
    void ReleasePolicy(std::int32_t policyId);
    void ClearPolicyData(std::int32_t policyId);
    void ReleaseEntries();
    void ClearTables();

private:
    struct Outputs {
        bool kline = false;
        const std::vector<BarRecord>* bars = nullptr;
        std::map<std::string, const std::vector<PlotPoint>*> lines;
    };
    std::recursive_mutex lock_;
    std::map<std::string, int> keys_;
    std::map<std::int32_t, std::vector<int>> owners_;
    std::map<std::string, Outputs> outputs_;
    std::map<int, std::string> feeds_; // entry position -> K-line key of its binding
};

// The process's one import manager.
RunImportClass& Pm_ImportManager();

std::string Pm_ImportKey(const std::string& referenceName, std::int32_t policyId);
// The live bar into the K-line series of the formula's imports, before the import view's pass.
void Pm_ImportOnTick(std::int32_t policyId, const BarRecord& live);
void Pm_ReleaseImportPolicy(std::int32_t policyId);
void Pm_ClearImportPolicyData(std::int32_t policyId);
void Pm_ReleaseImportEntries();
void Pm_ClearImportTables();
// NaN when the import, its output or the bar `offset` back does not exist.
double Pm_ReadImportValue(const std::string& outputName, int offset, const std::string& referenceName,
                          std::int32_t policyId);
// The formulas' value callback: `key` is the reference name, "@" and the output name.
double Pm_GetImportValue(std::string key, int offset, int policyId);
