#pragma once

// The formula runtime as generated formula code includes it: the class family and its macros, the
// script types and series helpers, the plain library functions and the seven plug-in exports. Self-contained:
// a plug-in is built from the installed copy of these headers with nothing else on the include path.

#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "formula_base.h"
#include "formula_library.h"
#include "plugin_exports.h"
#include "script_types.h"
