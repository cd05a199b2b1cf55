/* Keeps two inputs as series so that Calculate can look one bar back, and empties both when the
   formula data is cleared or the object destroyed. */
class CrossOver:public FunTemplate
{
public:
	NumericSeries  Price1;
	NumericSeries  Price2;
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
		Price1.clear();
		Price2.clear();
	
FirstInitVar();}
public:
	CrossOver()
	{
		FUN_INIT
	}
	~CrossOver()
	{
		ClearFormulaData();
	}
	void SetFormulaName()
	{
		m_fomulaName="CrossOver";
		m_fomulaChName="\262\342\312\324\326\270\261\352";
	}
	Bool Calculate(Numeric Price10,Numeric Price21);
};
