#pragma once

// First include of every generated formula source.

#include "common.h"
