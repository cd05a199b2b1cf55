// The formula object's life through the plug-in operations: binding, parameters, passes, clears.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "formula/runtime/tests/probe_formula.h"

namespace {

// Covers the state right after creation, before a bar or a parameter value arrives: the parameter
// list already holds the declared defaults 3 and 2, and the declared output exists with no points.
TEST(FormulaBaseTest, ConstructionGivesTheDocumentedState) {
    FormulaHostContext context;
    ProbeHost host(&context);
    ProbeFormula& f = host.formula();
    EXPECT_EQ(f.m_strCompileEngineVer, "V1.1");
    EXPECT_EQ(f.m_fomulaName, "Probe");
    EXPECT_EQ(f.m_pHostContext, &context);
    EXPECT_EQ(f.m_PolicyId, -1.0);
    EXPECT_EQ(f.m_runMode, HIS_DATA);
    // NaN never equals itself, so an equality check could not confirm this value.
    EXPECT_TRUE(std::isnan(f.m_Infinite));
    EXPECT_TRUE(f.m_strDescription.empty());
    EXPECT_EQ(f.m_paramNames, (std::vector<std::string>{"Length", "Factor"}));
    EXPECT_EQ(f.m_paramValues, (std::vector<double>{3, 2}));
    // The key is counted before it is indexed, because operator[] would insert a missing entry and
    // the emptiness check after it would then pass on its own.
    ASSERT_EQ(f.time_Value_type_map.count("Value"), 1u);
    EXPECT_TRUE(f.time_Value_type_map["Value"].empty());
}

// The source gets a distinctive value in identity fields and in running data alike, so a field
// that is copied, or left out, shows up in the bound record.
TEST(FormulaBaseTest, BindCopiesIdentityOnlyAndKeepsOrder) {
    ProbeHost host;
    ProbeFormula& f = host.formula();
    DataSourceRecord source;
    source.code = "ag1706";
    source.kind = 300;
    source.priceSource = 3;
    source.newBar = 1;
    source.text2 = "tick-key";
    source.text3 = "kline-key";
    source.counter = 7;
    source.livePrice = 4100;
    source.instrument.marginRatio = 0.12;
    source.bars.push_back(BarRecord{});
    source.latest.close = 4100;

    DataSourceRecord* first = FormulaPlugin_BindData(&source, &f);
    // Binding the same source again yields a second, separate record. With the host's main source
    // that makes three, and the two copies can be told apart by address when one is unbound.
    DataSourceRecord* second = FormulaPlugin_BindData(&source, &f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, second);
    ASSERT_EQ(f.DataSize(), 3);
    EXPECT_EQ(&f.Data(0), &host.main()); // the first bound record stays the main source
    EXPECT_EQ(&f.Data(1), first);
    EXPECT_EQ(first->code, "ag1706");
    EXPECT_EQ(first->kind, 300);
    EXPECT_EQ(first->priceSource, 3);
    EXPECT_EQ(first->newBar, 1);
    EXPECT_EQ(first->text2, "tick-key");
    EXPECT_EQ(first->text3, "kline-key");
    EXPECT_EQ(first->counter, 0);
    EXPECT_TRUE(first->bars.empty());
    EXPECT_TRUE(std::isnan(first->livePrice));
    // The source was given 0.12, so reading 0.4 here shows that the instrument data did not come
    // along.
    EXPECT_DOUBLE_EQ(first->instrument.marginRatio, 0.4);
    EXPECT_EQ(double{first->latest.close}, 0); // a copy: the packed field may be unaligned

    DataSourceRecord stranger;
    // Unbinding a record that was never bound leaves the list as it is.
    FormulaPlugin_UnBindData(&stranger, &f);
    EXPECT_EQ(f.DataSize(), 3);
    FormulaPlugin_UnBindData(first, &f);
    ASSERT_EQ(f.DataSize(), 2);
    // Removing a record moves the later ones down: the second copy goes from index 2 to index 1,
    // so an index kept across an unbind may name another source.
    EXPECT_EQ(&f.Data(1), second);
    // A source that is not bound reads as an empty record, not as foreign memory.
    EXPECT_TRUE(std::isnan(f.Data(5).Close(1)));
    EXPECT_EQ(source.bars.size(), 1u); // the host's record is the host's
}

TEST(FormulaBaseTest, ExecuteWithoutBarsComputesNothing) {
    ProbeHost host;
    int passes = 0;
    host.formula().step = [&](ProbeFormula& f) {
        ++passes;
        f.PlotNumeric("Value", 1);
    };
    // The result is 1 although no pass ran, so the return value alone does not tell whether
    // anything was calculated.
    EXPECT_EQ(FormulaPlugin_Execute<ProbeFormula>(&host.formula()), 1);
    EXPECT_EQ(passes, 0);
    EXPECT_TRUE(host.formula().time_Value_type_map["Value"].empty());
}

TEST(FormulaBaseTest, ParameterValuesLandOnTheDeclaredParameters) {
    ProbeHost host;
    ProbeFormula& f = host.formula();
    // The list starts with the defaults 3 and 2. It has to be emptied first, since each value set
    // is appended and the position in the list decides which parameter it reaches.
    f.m_paramValues.clear();
    FormulaPlugin_SetVar<ProbeFormula>(&f, 5);
    EXPECT_EQ(f.Length, 5);
    EXPECT_EQ(f.Factor, 2);
    FormulaPlugin_SetVar<ProbeFormula>(&f, 7);
    FormulaPlugin_SetVar<ProbeFormula>(&f, 9); // more values than parameters: kept, no effect
    EXPECT_EQ(f.Factor, 7);
    EXPECT_EQ(f.m_paramValues.size(), 3u);

    // Without emptying the list first the new values land behind the old ones.
    FormulaPlugin_SetVar<ProbeFormula>(&f, 11);
    // The list is now 5, 7, 9, 11. The new value stands fourth, while Length follows the first, so
    // it stays 5.
    EXPECT_EQ(f.Length, 5);
    f.m_paramValues.clear();
    FormulaPlugin_SetVar<ProbeFormula>(&f, 11);
    EXPECT_EQ(f.Length, 11);
}

TEST(FormulaBaseTest, PlotNumericKeepsOnePointPerBar) {
    ProbeHost host;
    double value = 0;
    // The step captures value by reference, so each assignment below changes what the next pass
    // plots.
    host.formula().step = [&](ProbeFormula& f) {
        f.PlotNumeric("Value", value);
        f.PlotNumeric("Value", value + 1); // the later value of a pass wins
        f.PlotNumeric("Late", value);      // an output the constructor did not declare
    };
    value = 10;
    host.AddBar(100, 1000);
    value = std::numeric_limits<double>::infinity();
    host.AddBar(101, 2000);
    value = 30;
    // This repeats the second bar instead of adding one, so its point is replaced: the infinity
    // plotted before gives way to 30 + 1 = 31, and the series still has two points.
    host.UpdateLastBar(102);
    // Held by reference, so the points of the two bars added further down appear in it as elements
    // 2 and 3.
    const auto& series = host.formula().time_Value_type_map["Value"];
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].time, 1000);
    EXPECT_EQ(series[0].value, 11);
    EXPECT_EQ(series[0].type, -1);
    EXPECT_EQ(series[1].time, 2000);
    EXPECT_EQ(series[1].value, 31);
    EXPECT_EQ(host.formula().time_Value_type_map["Late"].size(), 2u);

    host.formula().step = [](ProbeFormula& f) { f.PlotNumeric("Value", std::nan("")); };
    host.AddBar(103, 3000);
    host.formula().step = [](ProbeFormula& f) {
        f.PlotNumeric("Value", -std::numeric_limits<double>::infinity());
    };
    host.AddBar(104, 4000);
    EXPECT_TRUE(std::isnan(series[2].value));
    EXPECT_TRUE(std::isnan(series[3].value));
}

TEST(FormulaBaseTest, SeriesValueOnAnEmptySeriesWithoutNewBarStaysEmpty) {
    ProbeHost host;
    NumericSeries series;
    // With no new bar there is nothing to append, and an empty series has no last element to
    // overwrite, so the value is dropped.
    host.formula().SetValueToSeries(series, 5.0);
    EXPECT_TRUE(series.empty());
    host.AddBar(1); // leaves the new-bar flag set
    host.formula().SetValueToSeries(series, 5.0);
    host.formula().SetValueToSeries(series, 6.0); // the series already holds this bar
    EXPECT_EQ(series, (NumericSeries{6.0}));
}

// A history calculation gives the main source room for every bar first: the numeric series of
// the formula then fill that much room without moving, and keep their values.
TEST(FormulaBaseTest, NumericSeriesTakeTheRoomOfTheMainSourceOnce) {
    constexpr std::size_t kBars = 3000;
    ProbeHost host;
    host.main().bars.reserve(kBars);
    NumericSeries inserted, set;
    const double* insertedRoom = nullptr;
    const double* setRoom = nullptr;
    bool moved = false;
    host.formula().step = [&](ProbeFormula& f) {
        if (f.GetUpdateStatus()) f.InsertSeriesElement(inserted);
        // The element for this bar must be inserted first, as a write through NsLeft to a bar the
        // series does not hold is lost.
        NsLeft(inserted, 0) = f.Data(0).Close(0);
        f.SetValueToSeries(set, 2 * f.Data(0).Close(0));
        // The addresses are taken on the first pass, once both series have storage; any later
        // difference means that a series was reallocated.
        if (!insertedRoom) insertedRoom = inserted.data(), setRoom = set.data();
        moved = moved || inserted.data() != insertedRoom || set.data() != setRoom;
    };
    for (std::size_t i = 0; i < kBars; ++i)
        host.AddBar(static_cast<double>(i));
    EXPECT_FALSE(moved);
    ASSERT_EQ(inserted.size(), kBars);
    ASSERT_EQ(set.size(), kBars);
    // Samples the elements 0, 997, 1994 and 2991, which spans nearly the whole series without 3000
    // separate checks.
    for (std::size_t i = 0; i < kBars; i += 997) {
        EXPECT_EQ(inserted[i], static_cast<double>(i));
        EXPECT_EQ(set[i], 2.0 * static_cast<double>(i));
    }
    // Without room in the source, a series grows as it did.
    ProbeHost small;
    NumericSeries grown;
    small.formula().step = [&](ProbeFormula& f) { f.SetValueToSeries(grown, 1.0); };
    small.AddBar(1);
    EXPECT_EQ(grown.size(), 1u);
}

TEST(FormulaBaseTest, ClearEmptiesDataButKeepsNamesParametersAndBindings) {
    ProbeHost host;
    ProbeFormula& f = host.formula();
    // The two amounts differ so that the check below can show the available funds returning to the
    // initial 5000 instead of keeping 7000 or dropping to 0.
    f.m_initialFunds = 5000;
    f.m_availableFunds = 7000;
    f.m_paramValues = {4};
    // Appends to the list assigned above, making it 4 and 6; Length therefore reads 4 after the
    // clear, neither the default 3 nor the value set last.
    FormulaPlugin_SetVar<ProbeFormula>(&f, 6);
    f.step = [](ProbeFormula& p) {
        p.PlotNumeric("Value", 1);
        p.PlotString("Note", "x");
        p.m_perBarList.push_back(PlotPoint{});
    };
    host.AddBar(100);
    // Non-zero values are planted after the pass, so the zeros and the empty list expected below
    // come from the clear.
    f.m_logicPositionLongCount = 2;
    f.m_longAvgPrice = 99;
    f.m_fills.push_back(FormulaFill{});

    EXPECT_TRUE(FormulaPlugin_Clear<ProbeFormula>(&f));
    EXPECT_EQ(f.time_Value_type_map.count("Value"), 1u);
    EXPECT_TRUE(f.time_Value_type_map["Value"].empty());
    EXPECT_TRUE(f.m_textMap["Note"].empty());
    EXPECT_TRUE(f.m_perBarList.empty());
    EXPECT_TRUE(f.m_fills.empty());
    EXPECT_EQ(f.m_logicPositionLongCount, 0);
    EXPECT_EQ(f.m_longAvgPrice, 0);
    EXPECT_EQ(f.m_availableFunds, 5000);
    EXPECT_EQ(f.Length, 4);
    EXPECT_EQ(f.m_paramValues, (std::vector<double>{4, 6}));
    EXPECT_EQ(f.DataSize(), 1);
    // The main source stays bound but loses its bars, so a host has to supply the history again
    // before the next calculation.
    EXPECT_TRUE(host.main().bars.empty());
    EXPECT_EQ(host.main().newBar, 0);
    EXPECT_EQ(f.m_newBar, 0);
}

TEST(FormulaBaseTest, DeleteReleasesBoundRecords) {
    EXPECT_FALSE(FormulaPlugin_Delete<ProbeFormula>(nullptr));
    FormulaBase* formula = FormulaPlugin_Create<ProbeFormula>(nullptr);
    ASSERT_NE(formula, nullptr);
    DataSourceRecord source;
    // The 1000 bars give this copy heap storage of its own, and neither copy is unbound before the
    // delete, so the formula has to release both records together with their contents.
    FormulaPlugin_BindData(&source, formula)->bars.resize(1000);
    FormulaPlugin_BindData(&source, formula);
    // The leak checker of the test build sees the bound copies freed with the formula.
    EXPECT_TRUE(FormulaPlugin_Delete<ProbeFormula>(formula));
}

} // namespace
