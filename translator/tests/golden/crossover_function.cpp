// Stores both inputs as series and returns true when the first is above the second now but was not
// one bar earlier.
Bool CrossOver::Calculate(Numeric Price10,Numeric Price21)
{
	CALCULATE_INIT
SET_VALUE_TO_NS(Price10,Price1);
SET_VALUE_TO_NS(Price21,Price2);
if(Double_Compare(NsRight(Price1,0),NsRight(Price2,0),COMPARE_GREATER) && Double_Compare(NsRight(Price1,1),NsRight(Price2,1),COMPARE_LESS_EQUAL))
	{
	return true;
	}
return false;
		return false;
};
