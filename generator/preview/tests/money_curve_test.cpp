/*
 * Checks the money curve with small trade lists whose results can be worked out by hand. Each case
 * passes its trades through MoneyCurve_Compute with fixed trade units and compares value and time
 * of every point in order.
 */
#include "generator/preview/money_curve.h"

#include <gtest/gtest.h>

namespace {

// These numbers must match the trade types the back-test reads, or opens and closes would be
// mistaken for one another.
enum : std::int32_t { kOpenShort = 1, kCloseShort = 2, kOpenLong = 3, kCloseLong = 4 };

ModalTradeInfo Trade(const char* code, std::int32_t type, double price, std::int32_t lots, double time) {
    ModalTradeInfo t;
    t.code = code;
    t.type = type;
    t.price = price;
    t.quantity = lots;
    t.time = time;
    t.reserved = 99; // a fee the runner filled in: the curve charges none
    return t;
}

// Trade units 10 for "A", 5 for "B".
double Units(const std::string& code, double points) {
    return points * (code == "A" ? 10 : 5);
}

struct Case {
    const char* what;
    std::vector<ModalTradeInfo> trades;
    std::vector<MoneyCurvePoint> expected;
};

TEST(MoneyCurve, ClosesMatchOpensFirstInFirstOutWithoutFees) {
    // In the split case three lots are opened at 100. Closing two at 110 earns 10 * 2 * 10 = 200,
    // and closing the last at 90 loses 10 * 1 * 10 = 100, so the curve ends at 100,000,100.
    const Case cases[] = {
        {"two longs closed at once: 100000000 + ((120-100)*2 + (120-110)*1) * 10",
         {Trade("A", kOpenLong, 100, 2, 1), Trade("A", kOpenLong, 110, 1, 2), Trade("A", kCloseLong, 120, 3, 3)},
         {{100000500, 3}}},
        {"a short closed lower earns (100-90)*1*5",
         {Trade("B", kOpenShort, 100, 1, 1), Trade("B", kCloseShort, 90, 1, 2)},
         {{100000050, 2}}},
        {"a close without an open repeats the previous point",
         {Trade("A", kOpenLong, 100, 1, 1), Trade("A", kCloseLong, 101, 1, 2), Trade("A", kCloseShort, 50, 1, 3)},
         {{100000010, 2}, {100000010, 3}}},
        {"a first close without any open is the capital",
         {Trade("A", kCloseLong, 120, 1, 5)},
         {{100000000, 5}}},
        {"a close walks only its own side and splits a larger open",
         {Trade("A", kOpenShort, 200, 1, 1), Trade("A", kOpenLong, 100, 3, 2), Trade("A", kCloseLong, 110, 2, 3),
          Trade("A", kCloseLong, 90, 1, 4)},
         {{100000200, 3}, {100000100, 4}}},
        {"no closes, no points", {Trade("A", kOpenLong, 100, 1, 1)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MoneyCurvePoint> points = MoneyCurve_Compute(c.trades, Units);
        // Stops the test on a different count, because the loop below reads both lists with the
        // same index.
        ASSERT_EQ(points.size(), c.expected.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_DOUBLE_EQ(points[i].value, c.expected[i].value) << i;
            EXPECT_DOUBLE_EQ(points[i].time, c.expected[i].time) << i;
        }
    }
}

} // namespace
