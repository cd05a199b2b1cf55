// A formula plug-in for the engine's tests: the runtime's probe formula, with the engine version
// PROBE_VERSION, counting its Execute calls in its keyed table ("executions"), and without the
// SetFormlaVar export when PROBE_NO_SETVAR is defined. With PROBE_IMPORTS it imports the minute
// bars as "k" (at the period PROBE_IMPORT_PERIOD, 60 when not given) and keeps the newest close
// they answer in its keyed table ("importClose").

#include "formula/runtime/plugin_exports.h"
#include "formula/runtime/tests/probe_formula.h"

FORMULA_EXPORT FormulaBase* CreateFormula(FormulaHostContext* host) {
    FormulaBase* formula = FormulaPlugin_Create<ProbeFormula>(host);
    if (formula) formula->m_strCompileEngineVer = PROBE_VERSION;
#ifdef PROBE_IMPORTS
#ifndef PROBE_IMPORT_PERIOD
#define PROBE_IMPORT_PERIOD "60"
#endif
    if (formula) formula->m_strDescription = "K\xcf\xdf|" PROBE_IMPORT_PERIOD "|k|"; // "K线" in GBK
#endif
    return formula;
}
FORMULA_EXPORT bool DeleteFormula(FormulaBase* formula) {
    return FormulaPlugin_Delete<ProbeFormula>(formula);
}
FORMULA_EXPORT DataSourceRecord* BindData(DataSourceRecord* source, FormulaBase* formula) {
    return FormulaPlugin_BindData(source, formula);
}
FORMULA_EXPORT void UnBindData(DataSourceRecord* bound, FormulaBase* formula) {
    FormulaPlugin_UnBindData(bound, formula);
}
FORMULA_EXPORT int Execute(FormulaBase* formula) {
    formula->m_keyedTable["executions"] += 1;
#ifdef PROBE_IMPORTS
    formula->m_keyedTable["importClose"] = formula->GetIndicatorValue("k@Close", 0, formula->m_PolicyId);
#endif
    if (formula->m_pHostContext && formula->m_pHostContext->callbacks->tradeOrder)
        formula->m_pHostContext->callbacks->tradeOrder("rb2405", 3, 1, 3500, 999); // claims another id
    return FormulaPlugin_Execute<ProbeFormula>(formula);
}
FORMULA_EXPORT bool FormulaClear(FormulaBase* formula) {
    return FormulaPlugin_Clear<ProbeFormula>(formula);
}
#ifndef PROBE_NO_SETVAR
FORMULA_EXPORT void SetFormlaVar(FormulaBase* formula, double value) {
    FormulaPlugin_SetVar<ProbeFormula>(formula, value);
}
#endif
