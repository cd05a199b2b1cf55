/*
 * Lets a host create, feed, run and destroy one formula object through plain C-named functions.
 * The templates and inline functions hold the work, and the macro at the end wraps them for one
 * class, so the object travels as a FormulaBase pointer and is cast back to that class where its
 * own methods are needed. State kept between calls lives in the formula, including the list that
 * owns its bound data records. Creation comes first because the other calls take its pointer, and
 * after deletion neither the formula nor its bound records may be used.
 */
#pragma once

// The seven exports of a formula plug-in for its one formula class. A plug-in's source ends with
// FORMULA_PLUGIN_EXPORTS(ClassName); the class template of generated code does the same. No
// exception leaves an export: a failure becomes the export's failure value.

#include <algorithm>
#include <memory>
#include <utility>

#include "plugin_interface.h"

// Only construction sits inside the try block. Whatever is added after it must not throw, since
// noexcept turns an escaping exception into std::terminate instead of a null result.
template <class Formula> FormulaBase* FormulaPlugin_Create(FormulaHostContext* host) noexcept {
    std::unique_ptr<Formula> formula;
    try {
        formula = std::make_unique<Formula>();
    } catch (...) {
        return nullptr;
    }
    // Own tables in use, then shared with every nested function object.
    formula->m_pValueMap = &formula->time_Value_type_map;
    formula->m_pKlineMap = &formula->m_klineMap;
    formula->m_pTextMap = &formula->m_textMap;
    formula->m_pBoundData = &formula->m_boundData;
    formula->m_pNewBar = &formula->m_newBar;
    formula->m_pPerBarList = &formula->m_perBarList;
    formula->m_pKeyedTable = &formula->m_keyedTable;
    formula->m_pHostContext = host;
    // Runs after the assignments above because it is handed the pointers they set. The argument
    // order differs from the assignment order, so check each position when adding a table.
    formula->BindSharedTables(formula->m_pKeyedTable, formula->m_pTextMap, formula->m_pValueMap,
                              formula->m_pKlineMap, formula->m_pBoundData, formula->m_pNewBar, host,
                              formula->m_pPerBarList);
    // Ownership passes to the caller here; the pointer has to come back once through
    // FormulaPlugin_Delete for the same class.
    return formula.release();
}

template <class Formula> bool FormulaPlugin_Delete(FormulaBase* formula) noexcept {
    if (!formula) return false;
    std::unique_ptr<Formula> owned(static_cast<Formula*>(formula)); // destroys the bound copies too
    return true;
}

// The plug-in's own copy of the host's record: identity and settings only; the host fills bars,
// quotes and the instrument record into the copy afterwards.
inline DataSourceRecord* FormulaPlugin_BindData(DataSourceRecord* source, FormulaBase* formula) noexcept {
    if (!source || !formula) return nullptr;
    try {
        auto copy = std::make_unique<DataSourceRecord>();
        copy->code = source->code;
        copy->kind = source->kind;
        copy->priceSource = source->priceSource;
        copy->newBar = source->newBar;
        copy->text2 = source->text2;
        copy->text3 = source->text3;
        // The address is taken before the move, which leaves `copy` empty. It stays valid as the
        // list grows, because the list holds pointers and not the records themselves.
        DataSourceRecord* bound = copy.get();
        formula->m_boundData.push_back(std::move(copy));
        return bound;
    } catch (...) {
        return nullptr;
    }
}

// Matches by the address FormulaPlugin_BindData returned. Passing the host's source record finds
// nothing and changes nothing.
inline void FormulaPlugin_UnBindData(DataSourceRecord* bound, FormulaBase* formula) noexcept {
    if (!formula) return;
    auto& list = formula->m_boundData;
    const auto found =
        std::find_if(list.begin(), list.end(), [bound](const auto& record) { return record.get() == bound; });
    // Erasing end() would be undefined, hence the test. After a match, `bound` must not be used
    // again.
    if (found != list.end()) list.erase(found);
}

template <class Formula> int FormulaPlugin_Execute(FormulaBase* formula) noexcept {
    try {
        if (formula) static_cast<Formula*>(formula)->Execute();
    } catch (...) {
        // A pass that ran out of memory leaves the outputs as far as it got.
    }
    // The result is 1 for a finished pass, a pass cut short by an exception and a null formula
    // alike, so it tells the caller nothing about success.
    return 1;
}

template <class Formula> bool FormulaPlugin_Clear(FormulaBase* formula) noexcept {
    try {
        if (formula) static_cast<Formula*>(formula)->ClearAll();
    } catch (...) {
    }
    return true;
}

template <class Formula> void FormulaPlugin_SetVar(FormulaBase* formula, double value) noexcept {
    try {
        if (formula) static_cast<Formula*>(formula)->SetFormlaVar(value);
    } catch (...) {
    }
}

// C linkage keeps the names unmangled for lookup by plain name, and default visibility exports
// them even when the library is built with hidden visibility.
#define FORMULA_EXPORT extern "C" __attribute__((visibility("default")))

// Expand it once per library, at namespace scope, as a second expansion would define the same
// functions again. A class name containing a comma, such as a template with two arguments, needs
// an alias first, because the preprocessor would split it.
#define FORMULA_PLUGIN_EXPORTS(Formula)                                                                      \
    FORMULA_EXPORT FormulaBase* CreateFormula(FormulaHostContext* host) {                                    \
        return FormulaPlugin_Create<Formula>(host);                                                          \
    }                                                                                                        \
    FORMULA_EXPORT bool DeleteFormula(FormulaBase* formula) {                                                \
        return FormulaPlugin_Delete<Formula>(formula);                                                       \
    }                                                                                                        \
    FORMULA_EXPORT DataSourceRecord* BindData(DataSourceRecord* source, FormulaBase* formula) {              \
        return FormulaPlugin_BindData(source, formula);                                                      \
    }                                                                                                        \
    FORMULA_EXPORT void UnBindData(DataSourceRecord* bound, FormulaBase* formula) {                          \
        FormulaPlugin_UnBindData(bound, formula);                                                            \
    }                                                                                                        \
    FORMULA_EXPORT int Execute(FormulaBase* formula) {                                                       \
        return FormulaPlugin_Execute<Formula>(formula);                                                      \
    }                                                                                                        \
    FORMULA_EXPORT bool FormulaClear(FormulaBase* formula) {                                                 \
        return FormulaPlugin_Clear<Formula>(formula);                                                        \
    }                                                                                                        \
    FORMULA_EXPORT void SetFormlaVar(FormulaBase* formula, double value) {                                   \
        FormulaPlugin_SetVar<Formula>(formula, value);                                                       \
    }
