#pragma once

// The header moved to trading/realaccount/real_account_session.h; this path stays while
// branches that include it are merged.
#include "trading/realaccount/real_account_session.h"
