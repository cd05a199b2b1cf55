#pragma once

// The formula class family. Every compiled formula derives from FormulaTemplate, every series
// function inside one from FunTemplate. Hosts read and write the public members below directly,
// so their order and types are an interface between host and plug-in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "formula_records.h"
#include "formula_time_text.h"

struct debugCallBackInfo;

// Run modes a host writes into m_runMode.
inline constexpr std::int32_t HIS_DATA = 1;  // history calculation
inline constexpr std::int32_t REAL_DATA = 2; // live

// The services differ slightly for the day-average indicator: its fills keep no average prices,
// its fill log line is shorter and its close-out writes no log lines. The member layout is the
// same for every formula, since hosts read the members of every plug-in alike.
enum class FormulaServiceRevision : std::int32_t { Standard = 0, Compact = 1 };

class FormulaBase {
public:
    FormulaBase(const FormulaBase&) = delete;
    FormulaBase& operator=(const FormulaBase&) = delete;

    // Virtual operations, in slot order.
    virtual void SetFormulaName() = 0;
    virtual void InitVar() = 0; // per-pass reset
    // The bind operation (declared through USE_MAP): shares the outer formula's tables with every
    // nested function object.
    virtual void BindSharedTables(FormulaKeyedTable* pKeyedTable, TextSeries* pTextMap, PlotSeries* pValueMap,
                                  KlineSeries* pKlineMap, BoundDataList* pBoundData, std::uint8_t* pNewBar,
                                  FormulaHostContext* pHostContext, PerBarList* pPerBarList) = 0;
    virtual void ClearFormulaData() = 0;

    std::string m_fomulaName;
    std::string m_fomulaChName;
    BoundDataList m_boundData; // the records BindData made; owned
    BoundDataList* m_pBoundData = &m_boundData;
    PlotSeries time_Value_type_map; // line outputs
    PlotSeries* m_pValueMap = &time_Value_type_map;
    KlineSeries m_klineMap;
    KlineSeries* m_pKlineMap = &m_klineMap;
    TextSeries m_textMap;
    TextSeries* m_pTextMap = &m_textMap;
    PerBarList m_perBarList;
    PerBarList* m_pPerBarList = &m_perBarList;
    std::uint8_t* m_pNewBar = &m_newBar;
    std::uint8_t m_newBar = 0;
    std::vector<std::string> m_paramNames;
    std::vector<double> m_paramValues;
    FormulaHostContext* m_pHostContext = nullptr;
    double m_Infinite = kFormulaInvalid;
    double m_PolicyId = -1.0;
    std::int32_t m_logicPositionLongCount = 0;
    std::int32_t m_logicPositionShortCount = 0;
    double m_longAvgPrice = 0.0;
    double m_shortAvgPrice = 0.0;
    FormulaKeyedTable m_keyedTable;
    FormulaKeyedTable* m_pKeyedTable = &m_keyedTable;
    std::int32_t m_policyIndex = 0;
    double m_initialFunds = 0.0;
    double m_availableFunds = 0.0;
    std::vector<FormulaFill> m_fills;
    std::int32_t m_runMode = HIS_DATA;
    FormulaTradeSettings m_tradeSettings;
    std::string m_strCompileEngineVer;
    std::string m_strDescription; // import text; empty in every standard indicator
    // Debug callback of generated code in debug mode; the host that debugs sets it.
    void (*m_DebugFunPtr)(debugCallBackInfo*) = nullptr;
    FormulaServiceRevision m_serviceRevision = FormulaServiceRevision::Standard;

    // Points this (nested) object's shared tables at the given ones, all but the text outputs,
    // and binds its own nested objects in turn (SET_PTR).
    void ShareTables(FormulaKeyedTable* pKeyedTable, TextSeries* pTextMap, PlotSeries* pValueMap,
                     KlineSeries* pKlineMap, BoundDataList* pBoundData, std::uint8_t* pNewBar,
                     FormulaHostContext* pHostContext, PerBarList* pPerBarList) {
        m_pKeyedTable = pKeyedTable;
        m_pValueMap = pValueMap;
        m_pKlineMap = pKlineMap;
        m_pBoundData = pBoundData;
        m_pNewBar = pNewBar;
        m_pHostContext = pHostContext;
        m_pPerBarList = pPerBarList;
        BindSharedTables(pKeyedTable, pTextMap, pValueMap, pKlineMap, pBoundData, pNewBar, pHostContext,
                         pPerBarList);
    }

    // True while the new-bar flag copied from the main data source is set.
    bool GetUpdateStatus() const { return m_pNewBar && *m_pNewBar != 0; }
    int DataSize() const { return m_pBoundData ? static_cast<int>(m_pBoundData->size()) : 0; }
    // Entry i of the bound list in use; an empty record when there is none, so that a formula
    // reading a source that was not bound reads invalid values instead of foreign memory.
    const DataSourceRecord& Data(int i = 0) const {
        // A negative index wraps to one beyond every list.
        const auto index = static_cast<std::size_t>(i);
        if (m_pBoundData && index < m_pBoundData->size())
            if (const DataSourceRecord* record = (*m_pBoundData)[index].get()) return *record;
        return Unbound();
    }
    // Out of line: its first-use guard would otherwise be part of every pass's reads.
    [[gnu::noinline, gnu::cold]] static const DataSourceRecord& Unbound() {
        static const DataSourceRecord unbound;
        return unbound;
    }
    // 1 while a logical long position is held, -1 for a short one, else 0.
    int MarketPosition() const {
        return m_logicPositionLongCount > 0 ? 1 : (m_logicPositionShortCount > 0 ? -1 : 0);
    }

    // Writes `value` into the current bar's element of `series`: appended when a new bar has
    // arrived that the series does not hold yet, otherwise in place of the last element (an
    // empty series stays empty).
    template <class Series, class Value> void SetValueToSeries(Series& series, Value&& value) const {
        SetValueToSeries(series, std::forward<Value>(value), NewBarCount());
    }
    // The same with the main source's bar count while a new bar has arrived, else 0, looked up
    // once for the series a function writes together.
    std::size_t NewBarCount() const {
        return GetUpdateStatus() ? static_cast<std::size_t>(Data(0).BarCount()) : 0;
    }
    template <class Series, class Value>
    void SetValueToSeries(Series& series, Value&& value, std::size_t newBarCount) const {
        if (series.size() < newBarCount) {
            ReserveForBars(series);
            series.push_back(std::forward<Value>(value));
        } else if (!series.empty()) {
            series.back() = std::forward<Value>(value);
        }
    }

    // A numeric series gains at most one element per bar of the main source: it takes room for
    // the bars the source has room for at once, instead of growing (a copy each time) through a
    // long history calculation.
    template <class Series> void ReserveForBars(Series& series) const {
        if constexpr (std::is_same_v<Series, std::vector<double>>)
            if (series.capacity() == 0) series.reserve(Data(0).bars.capacity());
    }

    // Output and fill services.
    void PlotNumeric(std::string_view name, double value);
    void PlotBool(std::string_view name, bool value) { PlotNumeric(name, value ? 1.0 : 0.0); }
    void PlotString(std::string_view name, std::string_view text);
    double GetIndicatorValue(const std::string& key, double barsBack, double policyId) const;
    int InnerSendOrder(int type, int quantity, double price) {
        return BookInnerFill(type, quantity, price, true);
    }
    static double CalcAvgPrice(int position, int change, double average, double price);
    bool IsTradeTimeAllowed() const;
    void CheckDailyCloseOut();
    void WriteFormulaLog(std::string_view text) const;

    // Words of the script language that read the formula's data or act for it (the plain library
    // functions generated code calls by their script names; formula_script_words.h).
    double OpenInt(double offset = 0) const { return Data(0).OpenInt(offset); }
    double Date(double offset = 0) const;
    double Time(double offset = 0) const { return Data(0).BarTime(offset); }
    double Year() const;
    double Month() const;
    double Day() const;
    double Hour() const;
    double Minute() const;
    double Second() const;
    double Weekday() const;
    double CurrentDate() const;
    double CurrentTime() const;
    std::string TimeToString(double time, double format) const;
    // The quote holds the first level only: any other level is invalid. History has no quote
    // (bid and ask both 0): there the bar's close stands for both sides.
    double Q_AskPrice(double level = 0) const { return level == 0 ? QuoteSide(Data(0).latest.askPrice) : m_Infinite; }
    double Q_BidPrice(double level = 0) const { return level == 0 ? QuoteSide(Data(0).latest.bidPrice) : m_Infinite; }
    double Q_AskVol() const { return Data(0).latest.askVolume; }
    double Q_BidVol() const { return Data(0).latest.bidVolume; }
    double Q_Last() const { return Data(0).latest.close; }
    double Q_LastVol() const { return Data(0).latest.volume; }
    double Q_OpenInt() const { return Data(0).latest.openInterest; }
    std::string Symbol() const { return Data(0).code; }
    std::string SymbolName() const { return Data(0).instrument.displayName; }
    double BarInterval() const { return Data(0).kind; }
    double MinMove() const { return Data(0).instrument.minChange; }
    double OneJump() const { return MinMove(); }
    double BigPointValue() const;
    double MarginRatio() const { return Data(0).instrument.marginRatio; }
    void Alert(std::string_view text);
    void Sound(std::string_view text);
    void DrawIcon(double price, std::string_view text) { PlotNumeric(text, price); }
    void UnPlot(std::string_view name);
    double A_FreeMargin() const { return m_availableFunds; }
    double A_PreviousEquity() const { return m_initialFunds; }
    double A_CurrentEquity() const { return TradeInfo(15); }
    double A_TotalPosition() const { return TradeInfo(2); }
    double A_BuyPosition() const { return TradeInfo(13); }
    double A_SellPosition() const { return TradeInfo(14); }
    double A_TodayBuyPosition() const { return TradeInfo(3); }
    double A_TodaySellPosition() const { return TradeInfo(4); }
    double A_BuyAvgPrice() const { return TradeInfo(16); }
    double A_SellAvgPrice() const { return TradeInfo(18); }
    double A_BuyProfitLoss() const { return TradeInfo(17); }
    double A_SellProfitLoss() const { return TradeInfo(19); }
    double Portfolio_UsedMargin() const;
    double Buy(double lots, double price);
    double Sell(double lots, double price);
    double SellShort(double lots, double price);
    double BuyToCover(double lots, double price);
    double StopLoss(double points);
    double ProfitTarget(double points);
    double ExitOnClose();
    double CurrentContracts() const { return m_logicPositionLongCount + m_logicPositionShortCount; }
    double EntryPrice() const;
    double BarsSinceEntry() const;
    double PositionProfit() const;
    double NetProfit() const { return m_ledger.grossProfit + m_ledger.grossLoss; }
    double GrossProfit() const { return m_ledger.grossProfit; }
    double GrossLoss() const { return m_ledger.grossLoss; }
    double TotalTrades() const { return m_ledger.trades; }
    double NumWinTrades() const { return m_ledger.wins; }
    double NumLosTrades() const { return m_ledger.losses; }
    double PercentProfit() const { return m_ledger.trades ? 100.0 * m_ledger.wins / m_ledger.trades : 0.0; }

    // The base clear: bars of the own records, outputs, fills and positions emptied; names,
    // parameters, bindings and settings stay.
    void BaseClear();

protected:
    FormulaBase() = default;
    // Not virtual: a formula is destroyed through its concrete class (DeleteFormula).
    ~FormulaBase() { BaseClear(); }

    // The span of this formula's last local-time conversion; a formula runs on one thread at a time.
    mutable FormulaZoneSpan m_zoneSpan;

private:
    int BookInnerFill(int type, int quantity, double price, bool timeGated);
    // The price bounded by the current bar's high and low (a finite price).
    double WithinBar(double price) const;
    // A side of the quote; without a quote (history) the current bar's close.
    double QuoteSide(double side) const {
        const BarRecord& quote = Data(0).latest;
        return quote.bidPrice == 0 && quote.askPrice == 0 ? Data(0).Close(0) : side;
    }
    void CloseOutPositions();
    bool CloseOutDue(const TimeWindow& window, std::int64_t& lastDay) const;
    double TradeInfo(int selector) const;
    double StrategyOrder(int direction, double lots, double price);
    double Multiplier() const;
    std::vector<PlotPoint>& LineOutput(std::string_view name);

    // The line outputs a pass writes, in the order it wrote them last time, so that the next pass
    // finds each without a search of the table. Output series are never erased once made: the
    // host's description block points at them as well.
    struct PlotSlot {
        std::string name;
        std::vector<PlotPoint>* series;
    };
    std::vector<PlotSlot> m_plotSlots;
    const PlotSeries* m_plotSlotsTable = nullptr;
    std::size_t m_plotCursor = 0;

    // What the order words booked: closed trades, the bar of the last entry, and the order
    // directions placed on the current bar (the passes that repeat a live bar do not place them
    // again).
    struct StrategyLedger {
        double grossProfit = 0.0;
        double grossLoss = 0.0;
        int trades = 0;
        int wins = 0;
        int losses = 0;
        int entryBar = -1;
        double orderBarTime = -1.0;
        unsigned orderDirections = 0;
    };
    StrategyLedger m_ledger;
    // The day (local midnight) of the last daily close-out, and of the end-of-day one.
    std::int64_t m_closeOutDay = -1;
    std::int64_t m_endOfDayDay = -1;
    // Whether a live pass says `text` for the first time on this bar; then it becomes `last`.
    bool FirstLiveSay(std::string_view text, std::string& last, double& lastTime);
    std::string m_lastAlert; // the last alert and its bar, said once per bar
    double m_lastAlertTime = -1.0;
    std::string m_lastSound; // the same for the sounds
    double m_lastSoundTime = -1.0;
};

// Base of indicator and strategy classes, the only classes a plug-in's CreateFormula builds.
class FormulaTemplate : public FormulaBase {
public:
    virtual void SetFormlaVar(double value) = 0;
    virtual double Calculate() = 0; // 1 when it computed, 0 without a data source

    std::vector<std::string> m_strIndicatorVec; // "indicator@output" keys the formula reads
    FormulaKeyedTable m_passTable;              // emptied after every pass

    // One calculation pass over the bound data; nothing happens without bars in the main source.
    void Execute();
    // FormulaClear: the formula's own clear, then the base clear.
    void ClearAll() {
        ClearFormulaData();
        BaseClear();
    }

protected:
    FormulaTemplate() = default;
    ~FormulaTemplate() = default;
};

// Base of series functions; their Calculate takes arguments and is called directly.
class FunTemplate : public FormulaBase {
protected:
    FunTemplate() = default;
    ~FunTemplate() = default;
};

// Constructor bodies and per-pass reset.
#define FORMULA_INIT                                                                                         \
    IntoValueInit();                                                                                         \
    SetFormlaVarString();                                                                                    \
    OutputVar();                                                                                             \
    ClearFormulaData();                                                                                      \
    SetFormulaName();
#define FUN_INIT                                                                                             \
    ClearFormulaData();                                                                                      \
    SetFormulaName();
#define CALCULATE_INIT InitVar();

// Head of the bind operation and the binding of one nested function object inside it.
#define USE_MAP                                                                                              \
    BindSharedTables([[maybe_unused]] FormulaKeyedTable* pKeyedTable, [[maybe_unused]] TextSeries* pTextMap, \
                     [[maybe_unused]] PlotSeries* pValueMap, [[maybe_unused]] KlineSeries* pKlineMap,        \
                     [[maybe_unused]] BoundDataList* pBoundData, [[maybe_unused]] std::uint8_t* pNewBar,     \
                     [[maybe_unused]] FormulaHostContext* pHostContext,                                      \
                     [[maybe_unused]] PerBarList* pPerBarList) override
#define SET_PTR(member)                                                                                      \
    (member).ShareTables(pKeyedTable, pTextMap, pValueMap, pKlineMap, pBoundData, pNewBar, pHostContext,     \
                         pPerBarList)

// Parameters: names and defaults, the host's values, and their copy into the members.
#define SET_VAR_STRING(name, defaultValue)                                                                   \
    do {                                                                                                     \
        m_paramNames.emplace_back(name);                                                                     \
        m_paramValues.push_back(defaultValue);                                                               \
    } while (0)
#define PUSH_VAR_VALUE(value) m_paramValues.push_back(value)
#define ADD_VAR_VALUE(member, index)                                                                         \
    do {                                                                                                     \
        if (m_paramValues.size() > static_cast<std::size_t>(index))                                          \
            (member) = m_paramValues[static_cast<std::size_t>(index)];                                       \
    } while (0)

// Series variables: a new element at a new bar, and the current bar's value.
#define INSERT_DATA_AUTO(series, initial)                                                                    \
    do {                                                                                                     \
        ReserveForBars(series);                                                                              \
        Series_InsertAuto(series, initial);                                                                  \
    } while (0)
#define SET_VALUE_TO_NS(value, series) SetValueToSeries(series, value)

// Appends a copy of the last element, or `initial` when the series is empty.
template <class Series, class Value> void Series_InsertAuto(Series& series, const Value& initial) {
    if (series.empty())
        series.push_back(initial);
    else
        series.push_back(typename Series::value_type(series.back()));
}

#include "formula_script_words.h"
#include "formula_services.h"
