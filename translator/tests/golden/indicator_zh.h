/*
 * Declares a formula with three parameters, an averaged series and the values worked out from it.
 * IntoValueInit gives the parameters their defaults, and SetFormlaVar can replace two of them by
 * position. InitVar resets the working values, while Bars is reset only in FirstInitVar, which
 * ClearFormulaData also calls.
 */
#include "common.h"
#include "standardFun.h"
#include "userformula.h"

class GapAverage:public FormulaTemplate
{
public:
	void OutputVar()
	{
		time_Value_type_map["MA1"].clear();
		time_Value_type_map["Gap"].clear();
		m_strIndicatorVec.push_back("Avgline@Ref1");
	}
public:
	Numeric  Length;
	Bool  ShowGap;
	Numeric  Offset;
	void IntoValueInit()
	{
		Length = 5;
		ShowGap = true;
		Offset = 2;
	}
	void SetFormlaVarString()
	{
		SET_VAR_STRING("Length",5);
		SET_VAR_STRING("Offset",2);
	}
	void SetFormlaVar(Numeric varValue)
	{
		PUSH_VAR_VALUE(varValue);
		/* The positions follow the order of SetFormlaVarString: Length is 0 and Offset is 1, as
		   ShowGap is in neither list. */
		ADD_VAR_VALUE(Length,0);
		ADD_VAR_VALUE(Offset,1);
	}
public:
	NumericSeries  Avg;
	Numeric  Gap;
	Numeric  Bars;
	String  Label;
	Numeric  averagefc1_;
	Numeric  pow_1;
	Numeric  pow_2;
	void InitVar()
	{
		Gap = 0;
		Label = "C:\\path";
		averagefc1_ = 0;
		pow_1 = 0.0;
		pow_2 = 0.0;
		if(GetUpdateStatus())
		{
		INSERT_DATA_AUTO(Avg,0.0);
		}
	}
	void FirstInitVar()
	{
		Bars = 0;
	}
public:
	AverageFC  averagefc1;
	void USE_MAP
	{
		SET_PTR(averagefc1);
	}
void ClearFormulaData()
	{
		Avg.clear();
		averagefc1.ClearFormulaData();
	
FirstInitVar();}
public:
	GapAverage()
	{
		FORMULA_INIT
		m_strCompileEngineVer="V1.1";
	}
	~GapAverage()
	{
		ClearFormulaData();
	}
	void SetFormulaName()
	{
		m_fomulaName="GapAverage";
		m_fomulaChName="\262\342\312\324\326\270\261\352";
	}
	Numeric Calculate();
};
