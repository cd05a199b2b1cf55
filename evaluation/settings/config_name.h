#pragma once

#include <QString>

// A configuration name: not empty, every ASCII character a letter or a digit, and none of the
// full-width marks the desk refuses.
enum class ConfigNameCheck { Valid, Empty, HasSymbol };
ConfigNameCheck EvaluationConfig_CheckName(const QString& name);
