#pragma once

// The header moved to trading/books/trading_core.h; this path stays while
// branches that include it are merged.
#include "trading/books/trading_core.h"
