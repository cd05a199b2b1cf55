#pragma once

#include <vector>

#include "records/position_class.h"

// The money curve of the current trading environment: kind 0 one point per closed trade, any
// other kind one point per day.
std::vector<records::CurvePoint> MoneyCurve_Points(int kind);
