#pragma once

#include <cstdint>
#include <string>

// Host callbacks 2 and 3 of the formula plug-ins, answered from the books.
std::int32_t Trade_PlaySound(std::int32_t skip, const std::string& name);
double Trade_GetTradeInfo(std::string code, std::int32_t modelId, std::int32_t selector);
