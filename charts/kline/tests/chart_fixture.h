/*
 * Builds repeatable chart input from a bar count, a start price and a start time. RandomWalk
 * generates the bars; Make takes them over, derives averages, oscillator, markers and fills from
 * them, and ties each series to a description block by raw pointer. Charts are given pointers to
 * those blocks, so the Indicators object has to outlive every chart that uses it. Copying or
 * moving its contents elsewhere would leave the new blocks pointing at the old vectors.
 */
#pragma once

// Bars and indicators for chart tests and benchmarks: a one-minute random walk from a fixed
// seed with the K-line entry, a moving average, volume and an oscillator, as the strategy
// engine's description blocks hold them.

#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "charts/kline/line_order.h"
#include "strategy/policy_info.h"

namespace chart_fixture {

// 2024-03-01 09:00 in the market's time zone.
inline double MorningOf20240301() {
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024. mktime reads the
    // fields as the process's local time, and tm_isdst = -1 leaves it to work out daylight saving.
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 1;
    tm.tm_hour = 9;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

inline std::vector<BarRecord> RandomWalk(int count, double start, double firstTime, int period = 60,
                                         unsigned seed = 7) {
    // All draws share one generator, so adding, removing or reordering a draw changes every bar
    // after it and shifts what the tests see.
    std::mt19937 random(seed);
    std::normal_distribution<double> step(0, 1.2);
    std::vector<BarRecord> bars(count);
    double price = start;
    double openInterest = 50000;
    double volume = 0;
    for (int i = 0; i < count; ++i) {
        BarRecord& b = bars[i];
        BarRecord_SetCode(b, "IF2403");
        b.time = firstTime + static_cast<double>(i) * period;
        b.open = price;
        // Prices snap to multiples of 0.2: 3000.37 * 5 = 15001.85 rounds to 15002, which gives
        // 3000.4. The next bar opens at this close.
        price = std::round((price + step(random)) * 5) / 5;
        b.close = price;
        // The absolute value makes the wick extend outwards, so high is never below open or close,
        // nor low above them.
        b.high = std::max(double(b.open), double(b.close)) + std::round(std::fabs(step(random)) * 3) / 5;
        b.low = std::min(double(b.open), double(b.close)) - std::round(std::fabs(step(random)) * 3) / 5;
        volume = 100 + std::fabs(step(random)) * 300;
        b.volume = std::round(volume);
        openInterest += std::round(step(random) * 20);
        b.openInterest = openInterest;
    }
    return bars;
}

inline std::vector<PlotPoint> MovingAverage(const std::vector<BarRecord>& bars, int length) {
    std::vector<PlotPoint> points(bars.size());
    double sum = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        sum += bars[i].close;
        // Once the window is full, the bar leaving it is subtracted: with length 5, i = 5 drops
        // bar 0. The first valid point is then i = 4, and length has to be at least 1.
        if (i >= static_cast<std::size_t>(length)) sum -= bars[i - length].close;
        points[i].time = bars[i].time;
        points[i].value = i + 1 >= static_cast<std::size_t>(length) ? sum / length : kFormulaInvalid;
    }
    return points;
}

// The data and description blocks of a chart's indicators; the blocks point into the data.
struct Indicators {
    std::vector<BarRecord> bars;
    std::vector<PlotPoint> ma5, ma20, volume, diff, sticks;
    PerBarList markers;
    std::vector<FormulaFill> fills;
    IndicatorInfo kline, average, vol, oscillator;

    std::vector<IndicatorInfo*> All() { return {&kline, &average, &vol, &oscillator}; }
};

inline LineOrder OrderLine(std::uint32_t kind, double price, int volume) {
    LineOrder line;
    line.kind = kind;
    line.price = price;
    line.volume = volume;
    return line;
}

inline IndicatorOutput Output(const char* name, int style, int color, int lstyle = 0) {
    IndicatorOutput out;
    Pm_SetText(out.name, name);
    out.targetStyle = style;
    out.lcolor = color;
    out.lstyle = lstyle;
    return out;
}

// The K-line entry with markers and fills in the main area, two averages over it, volume bars in
// area 1 and an oscillator (line and sticks) in area 2.
inline std::unique_ptr<Indicators> Make(std::vector<BarRecord> bars) {
    auto d = std::make_unique<Indicators>();
    d->bars = std::move(bars);
    const std::size_t n = d->bars.size();
    d->ma5 = MovingAverage(d->bars, 5);
    d->ma20 = MovingAverage(d->bars, 20);
    d->volume.resize(n);
    d->diff.resize(n);
    d->sticks.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        d->volume[i] = {d->bars[i].time, d->bars[i].volume, -1};
        // MA20 has no value for the first 19 bars. The oscillator is 0 there, so its series hold
        // no invalid points.
        const double v = std::isnan(d->ma20[i].value) ? 0 : d->ma5[i].value - d->ma20[i].value;
        d->diff[i] = {d->bars[i].time, v, -1};
        d->sticks[i] = {d->bars[i].time, v, static_cast<std::int32_t>(v >= 0 ? 0x0000D2 : 0xD2D200)};
    }
    // A buy below every 40th bar, a sell above every 40th bar after 20 bars, and two closing
    // fills in one bar.
    d->markers.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        d->markers[i] = {d->bars[i].time, d->bars[i].low, -1};
    // With n = 100 the buys fall in bars 30 and 70, the sells in bars 50 and 90. The added seconds
    // put a fill inside its one-minute bar instead of on the boundary.
    for (std::size_t i = 30; i < n; i += 40) {
        FormulaFill buy;
        buy.type = 3;
        buy.time = d->bars[i].time + 1;
        d->fills.push_back(buy);
        if (i + 20 < n) {
            FormulaFill sell;
            sell.type = 1;
            sell.time = d->bars[i + 20].time + 2;
            d->fills.push_back(sell);
        }
    }
    // n is unsigned, so n - 12 and n - 6 would wrap round for a very short series, such as the
    // three bars of the time-share test.
    if (n > 12) {
        for (int k = 0; k < 2; ++k) {
            FormulaFill close;
            close.type = 3;
            close.time = d->bars[n - 12].time + 5 + k;
            d->fills.push_back(close);
        }
        d->markers[n - 6].type = 5;
        d->markers[n - 6].value = d->bars[n - 6].low;
    }

    Pm_SetText(d->kline.name, kKlineEntry);
    Pm_SetText(d->kline.chName, kKlineEntry);
    IndicatorOutput k = Output(kKlineEntry, kStyleKline, -1);
    // This is the address of the vector, not of its elements, so bars inserted later reach the
    // chart without binding again.
    k.kline = &d->bars;
    d->kline.AddOutput(k);
    IndicatorOutput fills = Output("fills", kStyleFills, -1);
    fills.fills = &d->fills;
    d->kline.AddOutput(fills);
    IndicatorOutput markers = Output("markers", kStylePerBar, -1);
    markers.perBar = &d->markers;
    d->kline.AddOutput(markers);

    Pm_SetText(d->average.chName, "均线");
    d->average.AddParameter("N1", 5);
    d->average.AddParameter("N2", 20);
    IndicatorOutput ma5 = Output("MA5", kStyleLine, 0xE7E7E7);
    ma5.line = &d->ma5;
    d->average.AddOutput(ma5);
    IndicatorOutput ma20 = Output("MA20", kStyleLine, 0x0ADCDC);
    ma20.line = &d->ma20;
    d->average.AddOutput(ma20);

    Pm_SetText(d->vol.chName, "成交量");
    d->vol.numShowRect = 1;
    IndicatorOutput vol = Output("VOL", kStyleLine, -1, 3);
    vol.line = &d->volume;
    d->vol.AddOutput(vol);

    Pm_SetText(d->oscillator.chName, "差离");
    d->oscillator.numShowRect = 2;
    d->oscillator.AddParameter("N", 5);
    IndicatorOutput sticks = Output("BAR", kStyleLine, -1, 2);
    sticks.line = &d->sticks;
    d->oscillator.AddOutput(sticks);
    IndicatorOutput diff = Output("DIFF", kStyleLine, 0xFF00FF);
    diff.line = &d->diff;
    d->oscillator.AddOutput(diff);
    return d;
}

} // namespace chart_fixture
