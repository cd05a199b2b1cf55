#pragma once

// The engine's records: one policy entry (a loaded formula of a view, or the K-line pseudo
// entry) and the description block the charts and dialogs read.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formula/runtime/plugin_interface.h"
#include "platform/plugin_module.h"

// A view of the engine: a chart's own address, a strategy manager's tick count, or the
// imported-indicator view. Addresses are 64-bit, so the key is too.
using ViewKey = std::intptr_t;
inline constexpr ViewKey kImportViewKey = 9569075;

// The K-line pseudo entry's path, names and output.
inline constexpr char kKlineEntry[] = "K线";
inline constexpr char kPolicyTypeName[] = "VRLN_POLICY";

enum IndicatorTargetStyle : std::int32_t {
    kStyleLine = 1,
    kStyleKline = 2,
    kStyleText = 3,
    kStylePerBar = 4,
    kStyleFills = 5,
};

// One output of a description; one data reference is used, by its target style. The references
// point into the formula (or the pseudo entry's record) and die with the entry.
struct IndicatorOutput {
    char name[50] = {};
    std::int32_t targetStyle = 0;
    std::int32_t lcolor = 65535;
    std::int32_t lwidth = 1;
    std::int32_t lstyle = 0;
    std::int32_t kColorUp = 255;
    std::int32_t KColorDown = 65280;
    const std::vector<PlotPoint>* line = nullptr;
    const std::vector<BarRecord>* kline = nullptr;
    const std::vector<PlotText>* text = nullptr;
    const PerBarList* perBar = nullptr;
    const std::vector<FormulaFill>* fills = nullptr;
};

namespace strategy {

struct IndicatorParameter {
    char name[50] = {};
    double value = 0;
};

} // namespace strategy

struct IndicatorInfo {
    static constexpr int kMaxOutputs = 10;
    static constexpr int kMaxParameters = 50;

    char name[50] = {};
    char chName[50] = {};
    char paramName[50] = {};
    std::array<IndicatorOutput, kMaxOutputs> outputs{};
    std::int32_t outputCount = 0;
    std::array<strategy::IndicatorParameter, kMaxParameters> parameters{};
    std::int32_t parameterCount = 0;
    std::int32_t numShowRect = 0;
    std::int32_t valCycle = 60;
    std::int32_t unitCycle = 1;
    std::int32_t index = -1;
    ViewKey view = 0;

    // Copies the output into the next free slot; false when the block is full.
    bool AddOutput(const IndicatorOutput& output);
    bool AddParameter(const std::string& parameterName, double value);
};

// Copies text into a fixed field, cut to fit with its terminating zero.
template <std::size_t N> void Pm_SetText(char (&field)[N], const std::string& text) {
    const std::size_t n = std::min(text.size(), N - 1);
    text.copy(field, n);
    field[n] = '\0';
}

struct PolicyInfo {
    std::string dllPath;
    std::string displayName;
    std::string typeName;
    std::int32_t id = 0;
    std::int32_t isPolicy = 0;
    std::int32_t kind = 0;
    std::string loadPath; // the private copy the library was loaded from
    std::unique_ptr<platform::PluginModule> module;
    bool pseudoModule = false; // the K-line entry's stand-in for a module
    FormulaBase* formula = nullptr;
    std::vector<DataSourceRecord*> bound;                      // the first is the main data source
    std::vector<std::unique_ptr<DataSourceRecord>> ownRecords; // the pseudo entry's records
    CreateFormulaFn pCreateFormula = nullptr;
    DeleteFormulaFn pDeleteFormula = nullptr;
    ExecuteFn pExecute = nullptr;
    BindDataFn pBindData = nullptr;
    UnBindDataFn pUnBindData = nullptr;
    FormulaClearFn pFormulaClear = nullptr;
    SetFormlaVarFn pSetFormlaVar = nullptr;
    std::unique_ptr<IndicatorInfo> info;
    std::uint8_t valid = 1;
    std::string importText;
    // The main record holds its series' own bars, lent by the store (Pm_ReturnLentBars gives
    // them back); the formula has run on the first lentSeen of them.
    bool lentBars = false;
    std::size_t lentSeen = 0;
    // A K-line pseudo entry whose output shows the bars lent to another entry's record, its own
    // record left empty.
    bool showsLentBars = false;

    bool HasModule() const { return module != nullptr || pseudoModule; }
    bool IsKlineEntry() const { return dllPath == kKlineEntry; }
    // Frees the description block and unloads the library (the formula must be gone).
    void ReleaseModule();
};
