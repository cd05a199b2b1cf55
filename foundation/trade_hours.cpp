/*
 * Answers whether a second of the day falls in one edition's sessions; the form without arguments
 * only supplies the current local second and the running edition.
 */
#include "foundation/trade_hours.h"

#include "foundation/edition.h"
#include "foundation/time_helpers.h"

namespace {

struct Window {
    int from, to; // seconds since midnight, both included
};

constexpr int At(int h, int m, int s = 0) {
    return h * 3600 + m * 60 + s;
}

// A night session that passes midnight takes two rows: one ends at At(23, 59, 59) = 86399, the
// next starts at 0.
constexpr Window kDomestic[] = {
    {At(9, 0), At(11, 31)}, {At(13, 0), At(15, 16)}, {At(21, 0), At(23, 59, 59)}, {0, At(2, 1)}};
constexpr Window kForeign[] = {
    {At(9, 15), At(12, 0)}, {At(13, 0), At(16, 30)}, {At(17, 15), At(23, 59, 59)}, {0, At(3, 0)}};

} // namespace

bool Sys_IsInTradeHours(int daySeconds, bool foreignEdition) {
    for (const Window& w : foreignEdition ? kForeign : kDomestic)
        if (daySeconds >= w.from && daySeconds <= w.to) return true;
    return false;
}

bool Sys_IsInTradeTime() {
    return Sys_IsInTradeHours(Fun_GetDaySeconds(Fun_GetCurTime()), Sys_IsSpEdition());
}
