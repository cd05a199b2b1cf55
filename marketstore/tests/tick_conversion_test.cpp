/*
 * Checks the conversion between ticks and bars in both directions. A sample tick is turned into a
 * bar, whose byte layout is tested at fixed offsets, and back into a tick, where fields a bar
 * cannot hold must either survive or become zero.
 */
#include "marketstore/tick_conversion.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Offsets such as 26 are not aligned for a double, so the value is copied out bytewise instead of
// read through a pointer.
double DoubleAt(const void* record, std::size_t offset) {
    double value = 0;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

// The prices all differ, so a conversion that swaps two fields fails a check.
TickRecord SampleTick() {
    TickRecord tick{};
    TickRecord_SetText(tick.code, "rb1710");
    TickRecord_SetText(tick.exchange, "SHFE");
    tick.time = 1500000000.5;
    tick.open = 3500;
    tick.last = 3521;
    tick.high = 3530;
    tick.low = 3490;
    tick.volume = 1200;
    tick.openInterest = 88000;
    tick.bidPrice[0] = 3520;
    tick.bidVolume[0] = 7;
    tick.askPrice[0] = 3522;
    tick.askVolume[0] = 9;
    tick.bidPrice[1] = 3519;
    tick.upperLimit = 3700;
    tick.lowerLimit = 3300;
    tick.turnover = 1e9;
    tick.preClose = 3510;
    tick.openPrice = 3501;
    return tick;
}

TEST(TickConversion, BarHoldsCloseBeforeHighAtFixedOffsets) {
    BarRecord bar{};
    Data_TickToKbar(SampleTick(), bar);
    EXPECT_EQ(DoubleAt(&bar, 26), 3521);
    EXPECT_EQ(DoubleAt(&bar, 34), 3530);
    EXPECT_EQ(DoubleAt(&bar, 42), 3490);
    EXPECT_EQ(DoubleAt(&bar, 18), 3500);
    EXPECT_EQ(BarRecord_Code(bar), "rb1710");
}

TEST(TickConversion, RoundTripKeepsBarFieldsAndZeroesTheRest) {
    const TickRecord original = SampleTick();
    BarRecord bar{};
    Data_TickToKbar(original, bar);

    TickRecord tick = original; // byte 0, exchange and deeper levels must survive
    tick.filterType = 3;
    Data_KbarToTick(bar, tick);
    EXPECT_EQ(TickRecord_Text(tick.code), "rb1710");
    EXPECT_EQ(TickRecord_Text(tick.exchange), "SHFE");
    EXPECT_EQ(tick.filterType, 3);
    EXPECT_EQ(double{tick.bidPrice[1]}, 3519);
    EXPECT_EQ(double{tick.time}, double{original.time});
    EXPECT_EQ(double{tick.last}, 3521);
    EXPECT_EQ(double{tick.open}, 3500);
    EXPECT_EQ(double{tick.volume}, 1200);
    EXPECT_EQ(double{tick.openInterest}, 88000);
    EXPECT_EQ(double{tick.askVolume[0]}, 9);
    for (double zeroed : {tick.upperLimit, tick.lowerLimit, tick.turnover, tick.preClose, tick.openPrice,
                          tick.preSettlement, tick.settlement}) {
        EXPECT_EQ(zeroed, 0);
    }
    EXPECT_EQ(std::int32_t{tick.preOpenInterest}, 0);

    // Both bars start zeroed because the conversion leaves the code bytes after the terminator
    // alone; leftovers there would break the byte comparison.
    BarRecord again{};
    Data_TickToKbar(tick, again);
    EXPECT_EQ(std::memcmp(&again, &bar, sizeof bar), 0);
}

TEST(TickConversion, CodeBytesAfterTheTerminatorAreNotWritten) {
    BarRecord bar;
    std::memset(&bar, 'x', sizeof bar);
    Data_TickToKbar(SampleTick(), bar);
    // The code rb1710 takes bytes 0 to 5 and its terminator byte 6; byte 7 still has the fill
    // value.
    EXPECT_EQ(bar.code[6], '\0');
    EXPECT_EQ(bar.code[7], 'x');
}

} // namespace
