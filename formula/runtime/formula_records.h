#pragma once

// Records shared between a formula plug-in and its host: the bound data source, the output
// tables, the fills and trading settings, and the host's callback record. Host and plug-in are
// built from these same declarations with the same compiler, so standard containers cross the
// boundary and memory allocated on one side may be freed on the other.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The shared bar record and the instrument catalogue's per-contract record, installed with these
// headers under their own paths.
#include "records/bar_record.h"
#include "records/instrument_record.h"

// The invalid value: a quiet NaN stands for "no value".
inline constexpr double kFormulaInvalid = std::numeric_limits<double>::quiet_NaN();

// One data source bound to a formula. BindData copies the host's record; the host then fills the
// copy in place and the formula only reads it.
struct DataSourceRecord {
    std::string code;
    std::int32_t kind = 0;        // bound period in seconds; 0 is the contract's tick series
    std::int32_t priceSource = 0; // for kind 0, the price the host writes into each close (3 = last)
    std::vector<BarRecord> bars;  // oldest first
    std::uint8_t newBar = 0;      // set by the host when it appends a bar
    std::string text2;            // tick-series key
    std::string text3;            // K-line series key
    std::int32_t counter = 0;     // bars at the start of the list that came from history
    double livePrice = kFormulaInvalid;
    InstrumentRecord instrument;
    BarRecord latest{}; // the latest quote as a bar

    // Bar accessors: n bars back from the last one; a bar that does not exist is invalid. With no
    // bars at all, index 0 answers the live price for prices and 0 for time, volume and interest.
    int BarCount() const { return static_cast<int>(bars.size()); }
    int CurrentBar() const { return BarCount() - 1; }
    double BarTime(double n = 0) const {
        return Field(n, 0.0, [](const BarRecord& bar) { return bar.time; });
    }
    double Open(double n = 0) const {
        return Field(n, livePrice, [](const BarRecord& bar) { return bar.open; });
    }
    double Close(double n = 0) const {
        return Field(n, livePrice, [](const BarRecord& bar) { return bar.close; });
    }
    double High(double n = 0) const {
        return Field(n, livePrice, [](const BarRecord& bar) { return bar.high; });
    }
    double Low(double n = 0) const {
        return Field(n, livePrice, [](const BarRecord& bar) { return bar.low; });
    }
    double Vol(double n = 0) const {
        return Field(n, 0.0, [](const BarRecord& bar) { return bar.volume; });
    }
    double OpenInt(double n = 0) const {
        return Field(n, 0.0, [](const BarRecord& bar) { return bar.openInterest; });
    }

private:
    // The packed bar's fields are read by name, so that the compiler knows they may be unaligned.
    template <class Get> double Field(double n, double whenEmpty, Get get) const {
        if (bars.empty()) return n == 0 ? whenEmpty : kFormulaInvalid;
        // Negated comparison so that a NaN index is refused too.
        if (!(n >= 0 && n < static_cast<double>(bars.size()))) return kFormulaInvalid;
        return get(bars[bars.size() - 1 - static_cast<std::size_t>(n)]);
    }
};

// One point of a line output.
struct PlotPoint {
    double time = 0.0; // the bar time it belongs to
    double value = kFormulaInvalid;
    std::int32_t type = -1;
};

// One point of a text output.
struct PlotText {
    double time = 0.0;
    std::string text;
};

// Output tables by output name; transparent comparison lets a pass look a name up without
// building a string.
using PlotSeries = std::map<std::string, std::vector<PlotPoint>, std::less<>>;
using KlineSeries = std::map<std::string, std::vector<BarRecord>, std::less<>>;
using TextSeries = std::map<std::string, std::vector<PlotText>, std::less<>>;
using PerBarList = std::vector<PlotPoint>; // marker points: the type is the marker id
using FormulaKeyedTable = std::map<std::string, double, std::less<>>;
using BoundDataList = std::vector<std::unique_ptr<DataSourceRecord>>;

// A time-of-day window, both ends included, in seconds since local midnight. A start after the
// end is a window across midnight (a night session).
struct TimeWindow {
    std::uint8_t on = 0; // the close-out checks the value 1, the trading-time gate any non-zero value
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// Order settings and time windows the host writes into a strategy formula.
struct FormulaTradeSettings {
    std::uint8_t enabled = 0; // non-zero: nBuyNum and dAddPrice apply to inner fills
    std::int32_t nBuyNum = 0; // when not 0, the quantity of every inner fill
    std::int32_t addJump = 0; // carried for the host and generated code
    double dAddPrice = 0.0;   // price offset of every inner fill when above 1e-5
    // Four 32-bit words carried for the host and generated code; the host stores its two
    // 64-bit trading dates in them.
    std::int64_t tradeDate1 = 0;
    std::int64_t tradeDate2 = 0;
    TimeWindow allowed;
    TimeWindow excluded1;
    TimeWindow excluded2;
    TimeWindow excluded3;
    TimeWindow closeOut; // excluded window 4; also starts the daily close-out
    TimeWindow endOfDay; // excluded window 5; also starts the end-of-day close-out
};

// A closing fill booked inside the formula.
struct FormulaFill {
    std::string code;
    std::int32_t type = 0; // 2 close short, 4 close long
    double price = 0.0;
    std::int32_t quantity = 0;
    double time = 0.0; // time of the latest quote
    double reserved = 0.0;
};

// The four host callbacks, in slot order. Plain functions with the caller cleaning up.
struct FormulaHostCallbacks {
    // Value of an imported indicator's output for a key "reference@output", bars back, policy id.
    double (*getImportValue)(std::string key, int barsBack, int policyId);
    // Places a strategy's order: contract, direction (1-4), volume, price, policy id.
    int (*tradeOrder)(std::string code, int direction, int volume, double price, int policyId);
    // Plays an order sound; a non-zero flag returns 1 at once.
    int (*playSound)(int flag, std::string soundName);
    // Trading data for a selector 2-20: contract, policy id, selector.
    double (*getTradeInfo)(std::string code, int policyId, int selector);
};

// The host record whose address every CreateFormula receives.
struct FormulaHostContext {
    std::vector<void*> reserved; // never written by the host
    const FormulaHostCallbacks* callbacks = nullptr;
};

// Host and plug-in must agree on these layouts; a change here is a change of the plug-in ABI.
static_assert(sizeof(TimeWindow) == 24);
static_assert(sizeof(FormulaTradeSettings) == 184 && offsetof(FormulaTradeSettings, dAddPrice) == 16 &&
              offsetof(FormulaTradeSettings, allowed) == 40 &&
              offsetof(FormulaTradeSettings, endOfDay) == 160);
static_assert(sizeof(FormulaHostContext) == 4 * sizeof(void*));
static_assert(std::is_standard_layout_v<DataSourceRecord> && offsetof(DataSourceRecord, code) == 0 &&
              offsetof(DataSourceRecord, kind) < offsetof(DataSourceRecord, bars) &&
              offsetof(DataSourceRecord, counter) < offsetof(DataSourceRecord, livePrice) &&
              offsetof(DataSourceRecord, instrument) < offsetof(DataSourceRecord, latest));
