#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Per-contract counts of today's and yesterday's positions of the real account; "CanUse"
// counts are what may still be closed.
struct CodePositionInfo {
    std::string strCode;
    std::string strReserved;
    std::int32_t todayLongPosition = 0;
    std::int32_t yesterdayLongPosition = 0;
    std::int32_t todayShortPosition = 0;
    std::int32_t yesterdayShortPosition = 0;
    std::int32_t todayLongCanUsePosition = 0;
    std::int32_t yesterdayLongCanUsePosition = 0;
    std::int32_t todayShortCanUsePosition = 0;
    std::int32_t yesterdayShortCanUsePosition = 0;
};

// Every change of the counts runs inside the one position-count lock: `change` gets the
// contract's record (an empty one with empty strCode is made when missing).
void Trade_ChangeCodePositionInfo(const std::string& code,
                                  const std::function<void(CodePositionInfo&)>& change);
// An opening fill of `volume` hands at a netting broker: it first takes the opposite side's
// hands, yesterday's first, and only what is left opens hands of its own side today.
void Trade_NetOpenCounts(CodePositionInfo& info, std::int32_t direction, std::int32_t volume);
// A copy of the contract's record (made when missing).
CodePositionInfo Trade_GetCodePositionInfo(const std::string& code);
void Trade_ClearCodePositionInfo();
