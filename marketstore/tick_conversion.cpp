/*
 * Copies fields between ticks and bars in both directions, pairing a tick's last price with a
 * bar's close and using index 0 of the bid and ask arrays. Neither function clears its output
 * first, so whatever is not assigned keeps its old value.
 */
#include "marketstore/tick_conversion.h"

#include <cstring>

namespace {

// Copies a code up to its zero byte (included when the field holds one).
template <std::size_t To, std::size_t From> void CopyCode(char (&to)[To], const char (&from)[From]) {
    static_assert(To == From);
    const std::size_t length = strnlen(from, From);
    // "rb1710" copies 7 bytes, its zero included. A field filled to the end has no zero, so
    // exactly From bytes are copied and the result is unterminated too.
    std::memcpy(to, from, length < From ? length + 1 : From);
}

} // namespace

void Data_TickToKbar(const TickRecord& tick, BarRecord& bar) {
    CopyCode(bar.code, tick.code);
    bar.time = tick.time;
    bar.open = tick.open;
    bar.close = tick.last;
    bar.high = tick.high;
    bar.low = tick.low;
    bar.volume = tick.volume;
    bar.openInterest = tick.openInterest;
    bar.bidPrice = tick.bidPrice[0];
    bar.bidVolume = tick.bidVolume[0];
    bar.askPrice = tick.askPrice[0];
    bar.askVolume = tick.askVolume[0];
}

void Data_KbarToTick(const BarRecord& bar, TickRecord& tick) {
    CopyCode(tick.code, bar.code);
    tick.time = bar.time;
    tick.open = bar.open;
    tick.last = bar.close;
    tick.high = bar.high;
    tick.low = bar.low;
    tick.volume = bar.volume;
    tick.openInterest = bar.openInterest;
    tick.bidPrice[0] = bar.bidPrice;
    tick.bidVolume[0] = bar.bidVolume;
    tick.askPrice[0] = bar.askPrice;
    tick.askVolume[0] = bar.askVolume;
    // A bar has no source for these, so they are zeroed lest a reused tick keep old values.
    tick.preClose = 0;
    tick.openPrice = 0;
    tick.preSettlement = 0;
    tick.settlement = 0;
    tick.lowerLimit = 0;
    tick.upperLimit = 0;
    tick.preOpenInterest = 0;
    tick.turnover = 0;
}
