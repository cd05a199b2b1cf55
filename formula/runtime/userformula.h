#pragma once

// The user's series functions. The script editor appends the classes of every compiled function
// script to the installed copy of this file; formula headers include it after the runtime.

#include "common.h"
#include "standardFun.h"
