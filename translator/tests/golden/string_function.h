/* Declares a text function that keeps no series, so clearing it only runs its empty FirstInitVar
   again. */
class UnitText:public FunTemplate
{
public:
public:
	void InitVar()
	{
		if(GetUpdateStatus())
		{
		}
	}
	void FirstInitVar()
	{
	}
public:
	void USE_MAP
	{
	}
void ClearFormulaData()
	{
	
FirstInitVar();}
public:
	UnitText()
	{
		FUN_INIT
	}
	~UnitText()
	{
		ClearFormulaData();
	}
	void SetFormulaName()
	{
		m_fomulaName="UnitText";
		m_fomulaChName="\262\342\312\324\326\270\261\352";
	}
	String Calculate(Numeric  Value,String  Unit);
};
