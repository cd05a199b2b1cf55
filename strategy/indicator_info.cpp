/*
 * Turns a loaded formula into a description block that other code can read: name, outputs,
 * parameters and position. The block is built on the first request and handed out as it is
 * afterwards. Its outputs point straight into the formula's own tables, so it must not be used
 * once the formula is gone. Parameter values come from a settings file beside the plug-in where
 * there is one. Callers that need the data beyond the engine lock take a snapshot, which copies
 * names, lines and parameters.
 */
#include <cstdio>

#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "foundation/user_settings.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"

namespace {

IndicatorOutput Output(const std::string& name, IndicatorTargetStyle style) {
    IndicatorOutput output;
    Pm_SetText(output.name, name);
    output.targetStyle = style;
    return output;
}

// The formula's settings file beside the plug-in: "<plug-in>.json".
std::string SettingsPath(const std::string& dllPath) {
    std::string path = dllPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    // Only a dot after the last slash starts an extension: "x.y/ma.dll" becomes "x.y/ma.json", and
    // "x.y/ma" keeps its folder name and gives the same.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path + ".json";
}

// The parameter values of the settings file's strParam ("5/10/2.5"), else the formula's own.
std::vector<double> ParameterValues(const PolicyInfo& entry) {
    std::vector<double> values = entry.formula->m_paramValues;
    const std::string settings = SettingsPath(entry.dllPath);
    if (!File_IsAppFileExist(settings)) return values;
    CPreviewKlineFileToJson file;
    PreviewKlineParam param;
    // A file that does not load or has an empty strParam counts as no file at all.
    if (!file.Load(settings, param) || param.strParam.empty()) return values;
    std::vector<std::string> pieces;
    Fun_SplitString(param.strParam, "/", pieces);
    // A settings file with fewer values than parameters leaves the rest at their defaults.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // With defaults 5, 10, 20 and the text "8/12" the result is 8, 12, 20. Surplus values are
        // appended, but BuildInfo reads only as many as there are parameter names.
        if (i < values.size())
            values[i] = Fun_StringToDouble(pieces[i]);
        else
            values.push_back(Fun_StringToDouble(pieces[i]));
    }
    return values;
}

// Expects a block not yet built and a loaded formula. The order is lines, bars, texts, so a full
// table loses texts first; the import manager also reads the bars entry's series from output 0.
void BuildInfo(PolicyInfo& entry, int position) {
    IndicatorInfo& info = *entry.info;
    FormulaBase& formula = *entry.formula;
    Pm_SetText(info.name, entry.displayName);
    Pm_SetText(info.chName, entry.displayName);
    File_Log("Pm_GetIndicatorInfo", "指标名称%s\r\n", entry.displayName.c_str());
    // Two slots stay for the marker list and the fills: a formula with more outputs is cut.
    constexpr int kTableOutputs = IndicatorInfo::kMaxOutputs - 2;
    for (const auto& [name, points] : formula.time_Value_type_map) {
        if (info.outputCount >= kTableOutputs) break;
        IndicatorOutput output = Output(name, kStyleLine);
        // Points at the formula's own list instead of a copy, so points added later show without a
        // rebuild.
        output.line = &points;
        info.AddOutput(output);
    }
    for (const auto& [name, bars] : formula.m_klineMap) {
        if (info.outputCount >= kTableOutputs) break;
        IndicatorOutput output = Output(name, kStyleKline);
        output.kline = &bars;
        info.AddOutput(output);
    }
    for (const auto& [name, texts] : formula.m_textMap) {
        if (info.outputCount >= kTableOutputs) break;
        IndicatorOutput output = Output(name, kStyleText);
        output.text = &texts;
        info.AddOutput(output);
    }
    IndicatorOutput perBar = Output("图标", kStylePerBar);
    perBar.perBar = formula.m_pPerBarList;
    info.AddOutput(perBar);
    IndicatorOutput fills = Output("成交数据", kStyleFills);
    fills.fills = &formula.m_fills;
    info.AddOutput(fills);
    const std::vector<double> values = ParameterValues(entry);
    for (std::size_t i = 0; i < formula.m_paramNames.size(); ++i)
        info.AddParameter(formula.m_paramNames[i], i < values.size() ? values[i] : 0.0);
    Pm_ClearFormula(entry);
    info.index = position;
    File_Log("Pm_GetIndicatorInfo", "重新赋值 pInfo.indicatorInfo->name=%s policyIndex=%d\r\n", info.name,
             position);
}

} // namespace

IndicatorInfo* Pm_GetIndicatorInfo(ViewKey key, int position) {
    // The block is built from the formula's tables, which the data thread changes: under the
    // engine lock.
    PmLockGuard lock(L"Pm_GetIndicatorInfo");
    PolicyInfo* entry = Pm_FindEntry(key, position);
    IndicatorInfo* info = entry ? entry->info.get() : nullptr;
    // An empty name marks a block not yet built, so the build has to set it. An entry without a
    // formula answers its block unbuilt; a missing entry answers null.
    if (info && info->name[0] == '\0' && entry->formula) {
        Pm_ReturnLentBars(key, *entry); // the build clears the formula and its records
        BuildInfo(*entry, position);
    }
    return info;
}

// Keeps the lock while copying, since the data thread may change the lines. `out` stays untouched
// when there is no block.
bool Pm_SnapshotIndicator(ViewKey key, int position, strategy::IndicatorSnapshot& out) {
    PmLockGuard lock(L"Pm_SnapshotIndicator");
    IndicatorInfo* info = Pm_GetIndicatorInfo(key, position);
    if (info) {
        out = strategy::IndicatorSnapshot{};
        out.name = info->name;
        for (int i = 0; i < info->outputCount; ++i) {
            const IndicatorOutput& output = info->outputs[static_cast<std::size_t>(i)];
            out.outputNames.emplace_back(output.name);
            // Outputs without a line get an empty one, so names and lines share the same indexes.
            out.lines.push_back(output.line ? *output.line : std::vector<PlotPoint>{});
        }
        for (int i = 0; i < info->parameterCount; ++i)
            out.parameters.emplace_back(info->parameters[static_cast<std::size_t>(i)].name,
                                        info->parameters[static_cast<std::size_t>(i)].value);
    }
    return info != nullptr;
}
