#pragma once

// The header moved to records/auto_trade_param.h; this path stays while
// branches that include it are merged.
#include "records/auto_trade_param.h"
