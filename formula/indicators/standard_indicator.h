#pragma once

// What the standard indicators share: names, numeric parameters and line outputs declared by one
// table, with the parameter and output operations that generated code spells out per formula.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/runtime/common.h"
#include "formula/runtime/standardFun.h"

struct IndicatorParam {
    const char* name;
    double defaultValue;
};

struct IndicatorTraits {
    const char* name;
    const char* chName;
    std::span<const IndicatorParam> params;    // registered in this order
    std::span<const std::string_view> outputs; // created empty in this order
};

class StandardIndicator : public FormulaTemplate {
public:
    // Indicators without scalar variables; their nested functions are bound and cleared as a list.
    void InitVar() override {}
    void USE_MAP {
        for (FormulaBase* function : m_functions)
            SET_PTR(*function);
    }
    void ClearFormulaData() override {
        for (FormulaBase* function : m_functions)
            function->ClearFormulaData();
    }
    void SetFormulaName() override {
        m_fomulaName = m_traits.name;
        m_fomulaChName = m_traits.chName;
    }
    void SetFormlaVar(double varValue) override {
        PUSH_VAR_VALUE(varValue);
        for (std::size_t i = 0; i < m_params.size(); ++i)
            ADD_VAR_VALUE(m_params[i], i);
    }

protected:
    explicit StandardIndicator(const IndicatorTraits& traits)
        : m_traits(traits), m_params(traits.params.size()) {}
    ~StandardIndicator() = default;

    // The pieces of FORMULA_INIT that the table gives.
    void IntoValueInit() {
        for (std::size_t i = 0; i < m_params.size(); ++i)
            m_params[i] = m_traits.params[i].defaultValue;
    }
    void SetFormlaVarString() {
        for (const IndicatorParam& param : m_traits.params)
            SET_VAR_STRING(param.name, param.defaultValue);
    }
    void OutputVar() {
        for (std::string_view output : m_traits.outputs)
            time_Value_type_map[std::string(output)].clear();
    }
    // Writes output i of the table for the current bar.
    void PlotOutput(std::size_t i, double value) { PlotNumeric(m_traits.outputs[i], value); }
    // Registers a nested series function; every one is registered before FORMULA_INIT runs.
    void Nest(FormulaBase& function) { m_functions.push_back(&function); }

    const IndicatorTraits& m_traits;
    std::vector<double> m_params; // the parameter members, in table order

private:
    std::vector<FormulaBase*> m_functions;
};

// The constructor body of a standard indicator.
#define STANDARD_INDICATOR_INIT                                                                              \
    FORMULA_INIT                                                                                             \
    m_strCompileEngineVer = kFormulaEngineVersion;

// Five lines, each an average of the close over the length of its parameter (a line word of
// indicator_lines.h).
template <class Lines> class CloseAverages : public StandardIndicator {
public:
    double Calculate() override {
        CALCULATE_INIT
        if (DataSize() <= 0) return 0;
        double lines[5] = {};
        m_lines.Calculate(m_params[0], m_params[1], m_params[2], m_params[3], m_params[4], lines[0], lines[1],
                          lines[2], lines[3], lines[4]);
        for (std::size_t i = 0; i < 5; ++i)
            PlotOutput(i, lines[i]);
        return 1;
    }

protected:
    explicit CloseAverages(const IndicatorTraits& traits) : StandardIndicator(traits) { Nest(m_lines); }
    ~CloseAverages() { ClearFormulaData(); }

private:
    Lines m_lines;
};
