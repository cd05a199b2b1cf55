/*
 * Lets a formula read indicators computed at other periods: imports are parsed from a text, loaded
 * as entries of one shared view, bound to their own K-line series, fed with live bars and read
 * back by reference name. AddIndicator fills the tables the later calls look in: the position by
 * import key, the positions by importing formula, and pointers to each entry's output lists.
 * ModifyIndicator then adds the series key, without which OnTick has nothing to feed. Reading and
 * releasing take the engine lock before the import lock, because the pointers lead into formulas
 * the engine owns.
 */
#include "strategy/import_indicators.h"

#include <algorithm>
#include <charconv>

#include "foundation/formula_catalogue.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"

namespace {

// A decimal integer; 0 when the text holds none.
int ReadInt(const std::string& text) {
    // The result code is not looked at: without digits, or on overflow, from_chars leaves the 0 in
    // place, while "60x" still gives 60. A leading space or plus sign also ends in 0.
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The value `offset` back from the newest of `list`, or NaN.
template <typename T, typename Field> double Back(const std::vector<T>& list, int offset, Field field) {
    // Offset 0 is the newest value: in a list of 5, offset 1 reads index 3, and offset 5 lies past
    // the oldest and gives NaN. The check also covers an empty list, where the subtraction below
    // would wrap round.
    if (offset < 0 || offset >= static_cast<int>(list.size())) return kFormulaInvalid;
    return field(list[list.size() - 1 - static_cast<std::size_t>(offset)]);
}

} // namespace

RunImportClass::RunImportClass() {
    File_Log("RunImportClass", "后台装载指标的 m_importClassPtr=%d\r\n", static_cast<int>(kImportViewKey));
}

void RunImportClass::SplitImportIndicator(const std::string& importText,
                                          std::vector<ImportIndicatorDesc>& out) {
    File_Log("SplitImportIndicator", "多周期指标strImportData=%s\r\n", importText.c_str());
    out.clear();
    std::vector<std::string> records;
    Fun_SplitString(importText, "@", records);
    for (const std::string& record : records) {
        std::vector<std::string> fields;
        Fun_SplitString(record, "|", fields);
        // Grows short records to four fields so that the indexing below stays in bounds; fields
        // beyond the fourth are not read.
        fields.resize(std::max<std::size_t>(fields.size(), 4));
        out.push_back({fields[0], ReadInt(fields[1]), fields[2], fields[3]});
    }
}

// An import that fails to load is skipped and the rest still go in, so true does not mean that all
// were added. Pm_GetIndicatorInfo takes the engine lock again inside the loop, so this relies on
// that lock allowing nesting.
bool RunImportClass::AddIndicator(const std::vector<ImportIndicatorDesc>& imports, std::int32_t kind,
                                  std::int32_t policyId) {
    PmLockGuard engine(L"import");
    std::lock_guard guard(lock_);
    bool added = false;
    for (const ImportIndicatorDesc& desc : imports) {
        // The bars entry is not looked up as a formula; its name is passed as the path too.
        const std::string dllPath = desc.name == kKlineEntry ? desc.name : File_GetFormulaDllPath(desc.name);
        File_Log("AddIndicator", "加入多周期指标 strIndicatorName=%s strDllPath=%s\r\n", desc.name.c_str(),
                 dllPath.c_str());
        const int position = Pm_CreateIndicatorFun(kind, kImportViewKey, nullptr, dllPath, desc.name);
        if (position < 0) continue;
        const std::string key = Pm_ImportKey(desc.referenceName, policyId);
        // A key holds one position, while owners_ collects them all, so when a reference name
        // repeats, the earlier entry is still released with its formula.
        keys_[key] = position;
        owners_[policyId].push_back(position);
        added = true;

        Outputs outputs;
        // The first request also builds the block. Without a block the outputs stay empty, and
        // ReadValue answers NaN for them.
        if (const IndicatorInfo* info = Pm_GetIndicatorInfo(kImportViewKey, position)) {
            if (desc.name == kKlineEntry) {
                outputs.kline = true;
                if (info->outputCount > 0) outputs.bars = info->outputs[0].kline;
            } else {
                // Outputs that are not lines are entered with a null pointer, which ReadValue
                // checks for.
                for (int i = 0; i < info->outputCount; ++i)
                    outputs.lines[info->outputs[i].name] = info->outputs[i].line;
            }
        }
        outputs_[key] = std::move(outputs);
        File_Log("AddIndicator", "加入多周期指标 strIndicatorName=%s strDllPath=%s 成功\r\n",
                 desc.name.c_str(), dllPath.c_str());
    }
    return added;
}

void RunImportClass::ModifyIndicator(const std::vector<ImportIndicatorDesc>& imports, const std::string& code,
                                     std::int32_t policyId) {
    PmLockGuard engine(L"import");
    std::lock_guard guard(lock_);
    for (const ImportIndicatorDesc& desc : imports) {
        const auto found = keys_.find(Pm_ImportKey(desc.referenceName, policyId));
        if (found == keys_.end()) continue;
        const int position = found->second;
        if (!desc.parameters.empty()) {
            File_Log("ModifyIndicator", "设置多周期指标的参数%s\r\n", desc.parameters.c_str());
            std::vector<std::string> values;
            Fun_SplitString(desc.parameters, ",", values);
            IndicatorInfo* info = Pm_GetIndicatorInfo(kImportViewKey, position);
            // A list of the wrong length is dropped whole: with three parameters, "5,10" changes
            // no value and Pm_SetVar is not called.
            if (info && static_cast<int>(values.size()) == info->parameterCount) {
                // Parameters keep their fractions, as the indicator settings do.
                for (std::size_t i = 0; i < values.size(); ++i)
                    info->parameters[i].value = Fun_StringToDouble(values[i]);
                Pm_SetVar(kImportViewKey, position);
            }
            File_Log("ModifyIndicator", "设置多周期指标的参数%s 结束\r\n", desc.parameters.c_str());
        }
        // A rebind to the data the entry already has answers no key and keeps its series.
        if (std::string klineKey = Pm_ModifyDataToPolicy(kImportViewKey, position, desc.period, 3, 100000000, code);
            !klineKey.empty())
            feeds_[position] = std::move(klineKey);
    }
}

void RunImportClass::OnTick(std::int32_t policyId, const BarRecord& live) {
    // Runs on a model's thread while the interface thread may add imports: the tables are read
    // under the import lock; the series take the store's own lock inside it.
    std::lock_guard guard(lock_);
    const auto owned = owners_.find(policyId);
    if (owned == owners_.end()) return;
    const auto store = Pm_KlineStore();
    if (!store) return;
    // The bar goes in as unfinished. An import that ModifyIndicator has not bound yet has no feed
    // and is passed over.
    for (const int position : owned->second)
        if (const auto feed = feeds_.find(position); feed != feeds_.end())
            store->FeedSeries(feed->second, live, false);
}

double RunImportClass::ReadValue(const std::string& outputName, int offset, const std::string& referenceName,
                                 std::int32_t policyId) {
    // The line points live in the formulas, which the engine lock guards.
    PmLockGuard engine(L"import");
    std::lock_guard guard(lock_);
    const auto found = outputs_.find(Pm_ImportKey(referenceName, policyId));
    // The key must be in both tables: ClearTables empties keys_ but leaves outputs_, so finding
    // outputs alone does not show that the import still counts.
    if (found == outputs_.end() || !keys_.count(found->first)) return kFormulaInvalid;
    const Outputs& outputs = found->second;
    if (outputs.kline) {
        if (!outputs.bars) return kFormulaInvalid;
        if (outputName == "Close")
            return Back(*outputs.bars, offset, [](const BarRecord& b) { return b.close; });
        if (outputName == "Open")
            return Back(*outputs.bars, offset, [](const BarRecord& b) { return b.open; });
        if (outputName == "High")
            return Back(*outputs.bars, offset, [](const BarRecord& b) { return b.high; });
        if (outputName == "Low") return Back(*outputs.bars, offset, [](const BarRecord& b) { return b.low; });
        return kFormulaInvalid;
    }
    const auto line = outputs.lines.find(outputName);
    if (line == outputs.lines.end() || !line->second) return kFormulaInvalid;
    return Back(*line->second, offset, [](const PlotPoint& p) { return p.value; });
}

void RunImportClass::ReleasePolicy(std::int32_t policyId) {
    PmLockGuard engine(L"import");
    std::lock_guard guard(lock_);
    const auto owned = owners_.find(policyId);
    if (owned == owners_.end()) return;
    // Moved out first, because the erase destroys the vector held in the table.
    const std::vector<int> positions = std::move(owned->second);
    owners_.erase(owned);
    // Policy ids are not reused, so the formula's keys go with its entries: their outputs
    // pointed into the released formulas.
    std::erase_if(keys_, [&](const auto& key) {
        // Keys are matched by position, so the policy id need not be parsed back out of the key
        // text.
        if (std::find(positions.begin(), positions.end(), key.second) == positions.end()) return false;
        outputs_.erase(key.first);
        return true;
    });
    for (const int position : positions) {
        feeds_.erase(position);
        Pm_ReleasePolicyFun(kImportViewKey, position);
    }
}

// Works on the entries only. The tables stay as they are, so live bars and reads still find the
// imports afterwards.
void RunImportClass::ClearPolicyData(std::int32_t policyId) {
    PmLockGuard engine(L"import");
    std::lock_guard guard(lock_);
    const auto owned = owners_.find(policyId);
    if (owned == owners_.end()) return;
    for (const int position : owned->second)
        Pm_ClearImportData(kImportViewKey, position);
}

// Both locks are held until the tables are empty, so no reader can follow a pointer into an entry
// already released.
void RunImportClass::ReleaseEntries() {
    PmLockGuard engine(L"import");
    std::lock_guard guard(lock_);
    Pm_ReleaseViewPolicies(kImportViewKey);
    owners_.clear();
    keys_.clear();
    outputs_.clear();
    feeds_.clear();
}

// Forgets the imports without releasing their entries: from here on OnTick and ReleasePolicy find
// no owner and ReadValue finds no key.
void RunImportClass::ClearTables() {
    std::lock_guard guard(lock_);
    keys_.clear();
    owners_.clear();
}

RunImportClass& Pm_ImportManager() {
    // Built on the first call; the language makes that initialisation thread-safe.
    static RunImportClass manager;
    return manager;
}

// Reference "D1" of formula 12 gives "D1_12". The id follows the last underscore, so references
// that contain underscores themselves stay distinct.
std::string Pm_ImportKey(const std::string& referenceName, std::int32_t policyId) {
    return referenceName + "_" + std::to_string(policyId);
}

void Pm_ImportOnTick(std::int32_t policyId, const BarRecord& live) {
    Pm_ImportManager().OnTick(policyId, live);
}

void Pm_ReleaseImportPolicy(std::int32_t policyId) {
    Pm_ImportManager().ReleasePolicy(policyId);
}

void Pm_ClearImportPolicyData(std::int32_t policyId) {
    Pm_ImportManager().ClearPolicyData(policyId);
}

void Pm_ReleaseImportEntries() {
    Pm_ImportManager().ReleaseEntries();
}

void Pm_ClearImportTables() {
    Pm_ImportManager().ClearTables();
}

double Pm_ReadImportValue(const std::string& outputName, int offset, const std::string& referenceName,
                          std::int32_t policyId) {
    return Pm_ImportManager().ReadValue(outputName, offset, referenceName, policyId);
}

double Pm_GetImportValue(std::string key, int offset, int policyId) {
    std::vector<std::string> parts;
    Fun_SplitString(key, "@", parts);
    // For "D1@MA5" the reference is the first part, but Pm_ReadImportValue takes the output name
    // first, hence the swapped indexes. With fewer than two parts there is no output to name.
    if (parts.size() < 2) return kFormulaInvalid;
    return Pm_ReadImportValue(parts[1], offset, parts[0], policyId);
}
