// Returns Unit when Value is greater than 1, otherwise an empty string.
string UnitText::Calculate(Numeric  Value,String  Unit)
{
	CALCULATE_INIT
if(Double_Compare(Value,1,COMPARE_GREATER))
return Unit;
return "";
		return "";
};
