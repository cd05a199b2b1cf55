#pragma once

// The broker connection settings file Hq_Config.ini beside the program, read by both broker
// adapters (section "CTP TRADE").

#include <string>
#include <string_view>

#include "quoteport/adapter_config.h"

using quoteport::ConnectionSettings;

inline constexpr std::string_view kTradeConfigSection = "CTP TRADE";

// <program folder>Hq_Config.ini when that file exists, else empty.
std::string Trade_GetConfigPath();

// Reads every key of the section, each cut to its field; true when "User" is not empty. A
// password is taken only from a file that nobody but its owner may read: a readable one keeps
// the password empty and logs why.
bool Trade_ReadConnectionSection(std::string_view section, ConnectionSettings& settings);
