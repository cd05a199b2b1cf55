#pragma once

// The seven plain functions every formula plug-in exports, as a host looks them up.

#include "formula_base.h"

// The engine version every formula carries in m_strCompileEngineVer; hosts refuse any other.
inline constexpr char kFormulaEngineVersion[] = "V1.1";

using CreateFormulaFn = FormulaBase* (*)(FormulaHostContext* host);
using DeleteFormulaFn = bool (*)(FormulaBase* formula);
using BindDataFn = DataSourceRecord* (*)(DataSourceRecord* source, FormulaBase* formula);
using UnBindDataFn = void (*)(DataSourceRecord* bound, FormulaBase* formula);
using ExecuteFn = int (*)(FormulaBase* formula);
using FormulaClearFn = bool (*)(FormulaBase* formula);
using SetFormlaVarFn = void (*)(FormulaBase* formula, double value);

// The export names in the order a host looks them up.
inline constexpr const char* kFormulaExportNames[] = {
    "CreateFormula", "DeleteFormula", "BindData", "Execute", "UnBindData", "FormulaClear", "SetFormlaVar"};
