#include "stdafx.h"
#include "GapAverage.h"

// The seven plug-in exports of GapAverage. CreateFormula also writes the formula's import text,
// which the engine reads from m_strDescription: one record "name|period|reference|parameters" per
// imported indicator, records joined by "@". Create_Indicator(name, reference[, period]) gives
// the name, the reference and the period in seconds (m_strIndicatorVec holds "name@reference" or
// "name|period@reference"); the period 0 stands for the formula's own period and the parameters
// are empty, the indicator's defaults. A text already put into m_strDescription by the
// constructor (the editor's import block) is kept as it is.
namespace {

std::string FormulaImport_Text(const std::vector<std::string>& imports) {
    std::string text;
    for (const std::string& entry : imports) {
        const std::string::size_type at = entry.rfind('@');
        if (at == std::string::npos)
            continue;
        const std::string head = entry.substr(0, at);
        const std::string::size_type bar = head.find('|');
        const std::string period = bar == std::string::npos ? "0" : head.substr(bar + 1);
        if (!text.empty())
            text += "@";
        text += head.substr(0, bar) + "|" + period + "|" + entry.substr(at + 1) + "|";
    }
    return text;
}

}  // namespace

FORMULA_EXPORT FormulaBase* CreateFormula(FormulaHostContext* host) {
    FormulaBase* formula = FormulaPlugin_Create<GapAverage>(host);
    if (!formula || !formula->m_strDescription.empty())
        return formula;
    try {
        formula->m_strDescription = FormulaImport_Text(static_cast<GapAverage*>(formula)->m_strIndicatorVec);
    } catch (...) {
        FormulaPlugin_Delete<GapAverage>(formula);
        return nullptr;
    }
    return formula;
}
FORMULA_EXPORT bool DeleteFormula(FormulaBase* formula) { return FormulaPlugin_Delete<GapAverage>(formula); }
FORMULA_EXPORT DataSourceRecord* BindData(DataSourceRecord* source, FormulaBase* formula) {
    return FormulaPlugin_BindData(source, formula);
}
FORMULA_EXPORT void UnBindData(DataSourceRecord* bound, FormulaBase* formula) { FormulaPlugin_UnBindData(bound, formula); }
FORMULA_EXPORT int Execute(FormulaBase* formula) { return FormulaPlugin_Execute<GapAverage>(formula); }
FORMULA_EXPORT bool FormulaClear(FormulaBase* formula) { return FormulaPlugin_Clear<GapAverage>(formula); }
FORMULA_EXPORT void SetFormlaVar(FormulaBase* formula, double value) { FormulaPlugin_SetVar<GapAverage>(formula, value); }

Numeric GapAverage::Calculate()
{
	CALCULATE_INIT
if(DataSize()>0)
{
snprintf(g_callBackInfo.m_strExternVar,sizeof g_callBackInfo.m_strExternVar,"Length =%.2f;ShowGap =%d;Offset =%.2f;",Length,ShowGap,Offset);printfInlineVar();
g_callBackInfo.m_lineNo=14;printfInlineVar();if(m_DebugFunPtr!=NULL){m_DebugFunPtr(&g_callBackInfo);}clearCallBackInfo(g_callBackInfo);
{
averagefc1_=averagefc1.Calculate(Data(0).Close(0),Length);
;
NsLeft(Avg,0)=averagefc1_;
};
snprintf(g_callBackInfo.m_strVarArray,sizeof g_callBackInfo.m_strVarArray,"Avg[%d]=%.2f",(int)Avg.size(),Avg.empty()?0.0:Avg.back());
g_callBackInfo.m_lineNo=15;printfInlineVar();if(m_DebugFunPtr!=NULL){m_DebugFunPtr(&g_callBackInfo);}clearCallBackInfo(g_callBackInfo);
Bars=Bars + 1;
snprintf(g_callBackInfo.m_strVarArray,sizeof g_callBackInfo.m_strVarArray,"Bars=%.2f",Bars);
if(ShowGap && Double_Compare(NsRight(Avg,1),0,COMPARE_GREATER))
	{
	g_callBackInfo.m_lineNo=18;printfInlineVar();if(m_DebugFunPtr!=NULL){m_DebugFunPtr(&g_callBackInfo);}clearCallBackInfo(g_callBackInfo);
Gap=GetIndicatorValue("Ref1@MA1",1,m_PolicyId) - NsRight(Avg,1);
snprintf(g_callBackInfo.m_strVarArray,sizeof g_callBackInfo.m_strVarArray,"Gap=%.2f",Gap);
	}
else
{
g_callBackInfo.m_lineNo=22;printfInlineVar();if(m_DebugFunPtr!=NULL){m_DebugFunPtr(&g_callBackInfo);}clearCallBackInfo(g_callBackInfo);
Gap=0;
snprintf(g_callBackInfo.m_strVarArray,sizeof g_callBackInfo.m_strVarArray,"Gap=%.2f",Gap);
}
g_callBackInfo.m_lineNo=24;printfInlineVar();if(m_DebugFunPtr!=NULL){m_DebugFunPtr(&g_callBackInfo);}clearCallBackInfo(g_callBackInfo);
PlotNumeric("MA1",NsRight(Avg,0));
g_callBackInfo.m_lineNo=25;printfInlineVar();if(m_DebugFunPtr!=NULL){m_DebugFunPtr(&g_callBackInfo);}clearCallBackInfo(g_callBackInfo);
pow_1=pow(Gap,2);
pow_2=pow(Offset,2);
PlotNumeric("Gap",pow_1 + pow_2);
g_callBackInfo.m_lineNo=999999;if(m_DebugFunPtr!=NULL){m_DebugFunPtr(&g_callBackInfo);}
	return 1;
	}
	else
	{
	return 0.0;
	}
};
