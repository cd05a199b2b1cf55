/*
 * Drives chart windows through layouts, contract switches, ticks and closing, and checks what ends
 * up in the chart, in the formula engine and on disk. The usual path is NewChart(), then
 * ApplyLayout() or SetLayoutFromJson() with a fixture page, then a look at Graph(),
 * IndicatorList() or the JSON from GetLayoutJson(). Trading days, the countdown text and the
 * output styles are also checked directly through free functions, without a chart. State that
 * outlives a chart, such as the dialog hooks, the tool data store and the formula catalogue, is
 * set or cleared inside the test that depends on it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "container_fixture.h"
#include "foundation/identity.h"
#include "foundation/text_helpers.h"
#include "platform/program_dir.h"
#include "terminal/quotes/select_contract_dlg.h"
#include "terminal/trading/policy_manager_dlg.h"

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;

namespace container_test {
namespace {

// Adds nothing to the fixture; the name only groups the layout tests, including those in the later
// namespace blocks.
class LayoutTest : public ContainerTest {};

// Goes round the whole loop: page to chart, chart to JSON, that JSON to a second chart, and back
// to JSON. The first write is compared with the page field by field, because the page holds an
// entry that has to be dropped; the second is compared as whole text.
TEST_F(LayoutTest, APageLayoutIsRebuiltForItsContractAndWrittenBackAsItWasRead) {
    const Json::Value page = FixtureJson("kline_page.json");
    CZEPCustomGraph& chart = NewChart();
    chart.ApplyLayout(page, "rb2405");
    const CStockGraph& g = chart.Graph();

    // The unknown indicator is skipped with its log line; the others keep the page's settings.
    EXPECT_THAT(ChNames(g.klineIndicators), ElementsAre("K线", "MA 移动平均线组合", "Deviline 乖离率指标"));
    // MA shares area 0 with the K-line and Deviline has area 1. The dropped entry takes no slot:
    // Deviline is entry 3 of the page's array but entry 2 of this list.
    EXPECT_THAT(Areas(g.klineIndicators), ElementsAre(0, 0, 1));
    EXPECT_THAT(LogLines("CZEPCustomGraph::CreateChiefIndicator"),
                ElementsAre("Nosuch 未知指标 指标建立失败,请确认策略指标是否存在!"));
    EXPECT_EQ(g.cycleValue, 5);
    EXPECT_EQ(g.cycleUnit, 60);
    EXPECT_TRUE(g.showQuotation);
    EXPECT_EQ(g.marketName, "上海商品");
    EXPECT_EQ(g.tickSize, 1.0);

    // The parameters reached the formulas, and each entry is bound to the contract's 5 minutes.
    strategy::IndicatorSnapshot ma;
    // The snapshot is taken from the engine by view and index, so it shows the values the formula
    // holds and not just what the chart's own list says.
    ASSERT_TRUE(Pm_SnapshotIndicator(chart.View(), g.klineIndicators[1]->index, ma));
    std::vector<double> values;
    for (const auto& p : ma.parameters)
        values.push_back(p.second);
    EXPECT_THAT(values, ElementsAre(7, 14, 21, 30, 120));
    // The bound period is in seconds, cycleValue times cycleUnit: 5 × 60 = 300.
    for (const IndicatorInfo* info : g.klineIndicators)
        EXPECT_EQ(Binding(*info), std::make_pair(std::string("rb2405"), 300));

    Json::Value written;
    EXPECT_EQ(chart.GetLayoutJson(written), 1);
    EXPECT_EQ(written["cycleValue"].asUInt(), 5u);
    EXPECT_EQ(written["cycleUnit"].asUInt(), 60u);
    EXPECT_EQ(written["graphType"].asInt(), 0);
    EXPECT_TRUE(written["showQuotation"].asBool());
    const Json::Value& chief = written["chief"];
    EXPECT_EQ(chief["contractCode"].asString(), "rb2405");
    EXPECT_EQ(chief["marketCode"].asString(), "SHFE");
    EXPECT_EQ(chief["nDot"].asInt(), 0);
    EXPECT_EQ(chief["unitDataSource"].asUInt(), 1u);
    // A K-line chart writes its indicators under "idctrArry" alone; the minute and tick lists must
    // be left out altogether, not written empty.
    EXPECT_FALSE(chief.isMember("idctrArryMinute"));
    EXPECT_FALSE(chief.isMember("idctrArryTick"));

    // Every element the rebuild read comes back with the page's values.
    Json::Value expected(Json::arrayValue);
    // Leaving the unknown entry out here keeps both arrays in step, so that element i of one can
    // be compared with element i of the other.
    for (const Json::Value& e : page["chief"]["idctrArry"])
        if (e["name"].asString() != "Nosuch") expected.append(e);
    const Json::Value& items = chief["idctrArry"];
    // Sizes have to agree before the loop: "expected" is not const, and jsoncpp adds a null
    // element when such an array is indexed past its end.
    ASSERT_EQ(items.size(), expected.size());
    for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]["chName"], expected[i]["chName"]);
        EXPECT_EQ(items[i]["numShowRect"].asInt(), expected[i]["numShowRect"].asInt());
        // The inner loops run to the page's counts, so parameters or targets that the chart writes
        // beyond those of the page are not compared.
        for (Json::ArrayIndex p = 0; p < expected[i]["arryPar"].size(); ++p)
            EXPECT_EQ(items[i]["arryPar"][p]["par"].asDouble(), expected[i]["arryPar"][p]["par"].asDouble());
        for (Json::ArrayIndex t = 0; t < expected[i]["arryTarget"].size(); ++t)
            for (const char* key : {"targetStyle", "lcolor", "lwidth", "lstyle", "kColorUp", "KColorDown"})
                EXPECT_EQ(items[i]["arryTarget"][t][key].asInt(), expected[i]["arryTarget"][t][key].asInt())
                    << i << " " << t << " " << key;
    }

    // Written again by a second chart, the layout gives the same record.
    CZEPCustomGraph& copy = NewChart();
    copy.ApplyLayout(written, "rb2405");
    Json::Value again;
    copy.GetLayoutJson(again);
    // Comparing the compact text also covers keys that the field checks above do not name.
    EXPECT_EQ(Json_WriteCompact(again), Json_WriteCompact(written));
}

// Feeds the same empty layout to a chart of each graph type. A K-line chart stays empty, while the
// other two fill themselves with a default set.
TEST_F(LayoutTest, EmptyIndicatorListsGiveEachGraphTypeItsDefaultSet) {
    struct Case {
        int graphType;
        std::vector<std::string> names;
        std::vector<int> areas;
    };
    // The close-line set asks the catalogue for "Vol", which it does not hold.
    const Case cases[] = {{kGraphKline, {}, {}},
                          {kGraphTimeShare, {"K线", "MACD 平滑异同移动平均线", "Avgline"}, {0, 1, 0}},
                          {kGraphCloseLine, {"K线"}, {0}}};
    for (const Case& c : cases) {
        // The layout is loaded afresh for each case because the next line overwrites its graph
        // type.
        Json::Value layout = FixtureJson("empty_lists.json");
        layout["graphType"] = c.graphType;
        CZEPCustomGraph& chart = NewChart();
        chart.ApplyLayout(layout, "rb2405");
        // A hard stop on a wrong list, since the checks below index into it, up to element 2 for
        // time-share.
        ASSERT_EQ(ChNames(chart.IndicatorList()), c.names) << c.graphType;
        EXPECT_EQ(Areas(chart.IndicatorList()), c.areas) << c.graphType;
        if (c.graphType == kGraphTimeShare) {
            // The time-share set is kept in a list of its own; the K-line list must not receive a
            // copy of it.
            EXPECT_TRUE(chart.Graph().klineIndicators.empty());
            const IndicatorInfo& average = *chart.Graph().timeShareIndicators[2];
            // Yellow, as a Windows colour value: red is the lowest byte and green the next, both
            // at 0xFF, with blue 0.
            EXPECT_EQ(average.outputs[0].lcolor, 0xFFFF);
            // Time-share indicators work on one-minute bars, hence 60 seconds.
            EXPECT_EQ(Binding(average), std::make_pair(std::string("rb2405"), 60));
            EXPECT_GT(chart.Graph().daysLoaded, 0);
            EXPECT_FALSE(chart.Graph().sessions.empty());
        }
        if (c.graphType == kGraphCloseLine) {
            // A close-line chart binds its indicator to period 0, where the time-share case above
            // gets 60.
            EXPECT_EQ(Binding(*chart.IndicatorList()[0]).second, 0);
        }
    }
}

// The graph type passed as argument decides the view, even though the page describes a K-line
// chart. For close lines the page's MA and Deviline entries are passed over and only the default
// "K线" is built.
TEST_F(LayoutTest, SetLayoutFromJsonTakesTheCallersGraphTypeAndGivesCloseLinesTheDefaultSet) {
    const Json::Value page = FixtureJson("kline_page.json");
    CZEPCustomGraph& closeLine = NewChart();
    closeLine.SetLayoutFromJson(page, kGraphCloseLine);
    EXPECT_EQ(closeLine.GraphType(), kGraphCloseLine);
    EXPECT_THAT(ChNames(closeLine.IndicatorList()), ElementsAre("K线"));

    CZEPCustomGraph& kline = NewChart();
    kline.SetLayoutFromJson(page, kGraphKline);
    // No contract is passed on this path, unlike with ApplyLayout(); it is taken from the contract
    // code in the layout's "chief" record.
    EXPECT_EQ(kline.Graph().contractCode, "rb2405");
    EXPECT_THAT(ChNames(kline.IndicatorList()),
                ElementsAre("K线", "MA 移动平均线组合", "Deviline 乖离率指标"));
    // This road keeps the plug-in's target styles.
    const IndicatorInfo& deviline = *kline.IndicatorList()[2];
    EXPECT_EQ(deviline.outputs[1].lwidth, 3);
    EXPECT_EQ(deviline.outputs[1].lstyle, 1);
}

// F5 twice: the time-share view and back keep the K-line's indicators and their settings.
TEST_F(LayoutTest, ARoundTripThroughAnotherViewBringsBackTheSameIndicators) {
    CZEPCustomGraph& chart = NewChart();
    chart.SetLayoutFromJson(FixtureJson("kline_page.json"), kGraphKline);
    const std::vector<std::string> before = ChNames(chart.IndicatorList());
    const std::vector<int> areasBefore = Areas(chart.IndicatorList());
    ASSERT_THAT(before, ElementsAre("K线", "MA 移动平均线组合", "Deviline 乖离率指标"));
    // Two trips out and back: time-share to K-line, then close-line to K-line. Each step writes
    // the chart's layout, changes nothing but the graph type and reads it in again, so the
    // K-line's entries have to outlast views that show a different list.
    for (const int type : {kGraphTimeShare, kGraphKline, kGraphCloseLine, kGraphKline}) {
        Json::Value layout;
        chart.GetLayoutJson(layout);
        layout["graphType"] = type;
        chart.SetLayoutFromJson(layout, type);
        // Stops at the first switch that fails; otherwise a chart that never left the K-line view
        // would pass the checks after the loop.
        ASSERT_EQ(chart.GraphType(), type);
    }
    EXPECT_EQ(ChNames(chart.IndicatorList()), before);
    EXPECT_EQ(Areas(chart.IndicatorList()), areasBefore);
    EXPECT_EQ(chart.IndicatorList()[2]->outputs[1].lwidth, 3); // the page's width, not the default
}

// Compares a chart built from the plain page with one whose Deviline entry asks for an impossible
// area and too many targets. Both values must be cut back, and the indicator must still be
// created.
TEST_F(LayoutTest, LayoutValuesOutOfRangeAreClamped) {
    CZEPCustomGraph& plain = NewChart();
    plain.ApplyLayout(FixtureJson("kline_page.json"), "rb2405");
    ASSERT_EQ(plain.IndicatorList().size(), 3u);
    // The plain chart supplies the true number of outputs, so the test does not depend on a figure
    // written down here.
    const int outputs = plain.IndicatorList()[2]->outputCount;
    Json::Value page = FixtureJson("kline_page.json");
    // 4000000000 is above 2147483647, the largest 32-bit signed value, so the limit has to be
    // applied before the number is held as an int.
    page["chief"]["idctrArry"][3]["numShowRect"] = 4000000000u;
    // The page styles at least two targets, so twelve more copies make 14 or above.
    for (int i = 0; i < 12; ++i)
        page["chief"]["idctrArry"][3]["arryTarget"].append(page["chief"]["idctrArry"][3]["arryTarget"][0]);
    CZEPCustomGraph& chart = NewChart();
    chart.ApplyLayout(page, "rb2405");
    ASSERT_EQ(chart.IndicatorList().size(), 3u);
    EXPECT_EQ(chart.IndicatorList()[2]->numShowRect, CStockGraph::kMaxIndicatorAreas);
    EXPECT_EQ(chart.IndicatorList()[2]->outputCount, outputs);
    // Proves that the page really asked for more targets than the formula has outputs; without
    // this the check above could pass with nothing to cut.
    EXPECT_LT(outputs, 14);
}

class ContractTest : public ContainerTest {};

// Switches from a Shanghai contract to a financial future, so that market, tick size and decimals
// all have to change. The indicators stay in place and only their binding moves to the new code,
// still at 300 seconds.
TEST_F(ContractTest, ChangeContractTakesTheReferenceDataAndRebindsEveryIndicator) {
    CZEPCustomGraph& chart = NewChart();
    chart.ApplyLayout(FixtureJson("kline_page.json"), "rb2405");
    LoadBars(chart, CZEPCustomGraph::kKindPlayback);
    Paint(chart);
    // Painting has set a visible range, so the -1 expected after the switch is a reset and not the
    // value a new chart starts with.
    ASSERT_GT(chart.Graph().lastVisible, 0);
    EXPECT_EQ(chart.ChangeContract("IF2405"), 1);
    const CStockGraph& g = chart.Graph();
    EXPECT_EQ(g.contractCode, "IF2405");
    EXPECT_EQ(g.marketCode, "CFFEX");
    EXPECT_EQ(g.marketName, "中金所");
    EXPECT_DOUBLE_EQ(g.tickSize, 0.2);
    // One decimal place goes with a tick of 0.2; the tick of 1.0 in the page test above goes with
    // none.
    EXPECT_EQ(g.nDot, 1);
    // The old range counted bars of the previous contract and means nothing for the new one, so it
    // is dropped until the next paint.
    EXPECT_EQ(g.lastVisible, -1);
    ASSERT_EQ(g.klineIndicators.size(), 3u);
    for (const IndicatorInfo* info : g.klineIndicators)
        EXPECT_EQ(Binding(*info), std::make_pair(std::string("IF2405"), 300));
}

// Uses the session list as a marker. It is emptied by hand, and choosing the same contract again
// must leave it empty, while choosing another one must move every time-share indicator over.
TEST_F(ContractTest, TheTimeShareListIsReboundOnlyForAnotherContract) {
    CZEPCustomGraph& chart = NewChart();
    Json::Value layout = FixtureJson("empty_lists.json");
    layout["graphType"] = kGraphTimeShare;
    chart.ApplyLayout(layout, "rb2405");
    ASSERT_EQ(chart.IndicatorList().size(), 3u);
    // The sessions have to be there before they are cleared, or finding them empty later would
    // prove nothing.
    ASSERT_FALSE(chart.Graph().sessions.empty());
    chart.Graph().sessions.clear(); // a reload of the sessions would show
    chart.ChangeContract("rb2405");
    EXPECT_TRUE(chart.Graph().sessions.empty());
    chart.ChangeContract("IF2405");
    for (const IndicatorInfo* info : chart.IndicatorList())
        EXPECT_EQ(Binding(*info), std::make_pair(std::string("IF2405"), 60)) << info->chName;
    EXPECT_EQ(chart.Graph().contractCode, "IF2405");
}

// Runs the menu command through a hook that opens the contract picker, first confirming a choice
// and then cancelling. The chart itself only sees an optional code: a value switches it, no value
// leaves it as it is.
TEST_F(ContractTest, TheMenusContractPickerSwitchesTheChart) {
    ChartDialogHooks hooks;
    // Everything but IDOK becomes an empty optional, so the selection is read only after a
    // confirmed dialog.
    hooks.selectContract = [](ui::Wnd* parent) -> std::optional<std::string> {
        CSelectContractDlg picker(CSelectContractDlg::kModeQuote, false, parent);
        if (picker.DoModal() != ui::IDOK) return std::nullopt;
        return picker.GetSelectedContract().code;
    };
    Chart_SetDialogHooks(hooks);
    // The click on the confirm button has to settle the dialog's result. The IDCANCEL returned
    // afterwards decides only in the second answer below, where no button is clicked.
    seam_.AnswerModal([](ui::Dialog& d) {
        d.SetDlgItemText(CSelectContractDlg::kIdSearch, u"rb24"_s);
        d.ClickButton(CSelectContractDlg::kIdConfirm);
        return ui::IDCANCEL;
    });
    CZEPCustomGraph& chart = NewChart();
    chart.ApplyLayout(FixtureJson("empty_lists.json"), "IF2405");
    chart.RunCommand(kCmdSelectContract);
    EXPECT_EQ(chart.Graph().contractCode, "rb2405");
    seam_.AnswerModal([](ui::Dialog&) { return ui::IDCANCEL; });
    chart.RunCommand(kCmdSelectContract); // cancelled: the chart stays
    EXPECT_EQ(chart.Graph().contractCode, "rb2405");
    // The hooks are set by a free function and not on the chart, so they would stay for later
    // tests. The next test begins by expecting that none is installed.
    Chart_SetDialogHooks({});
}

TEST_F(ContractTest, TheMenusStrategyManagerOpensModallyThroughTheSeam) {
    CZEPCustomGraph& chart = NewChart();
    chart.RunCommand(kCmdPolicyManager); // not installed: nothing opens
    EXPECT_TRUE(seam_.RecordsOf(ui::SeamRecord::Kind::Modal).empty());
    ChartDialogHooks hooks;
    hooks.policyManager = [](ui::Wnd* parent) {
        CPolicyManager2Dlg manager(parent);
        manager.DoModal();
    };
    Chart_SetDialogHooks(hooks);
    chart.RunCommand(kCmdPolicyManager);
    // The earlier command left no modal record, so exactly one here means that the hook opened the
    // dialog, and opened it once.
    const auto modal = seam_.RecordsOf(ui::SeamRecord::Kind::Modal);
    ASSERT_EQ(modal.size(), 1u);
    EXPECT_FALSE(modal[0].caption.isEmpty());
    Chart_SetDialogHooks({});
}

class TimeShareDayTest : public ContainerTest {
protected:
    // Contracts of three foreign exchanges with their evening sessions (Beijing time, US summer
    // hours), traded through all of 2024.
    void LoadForeignContracts() {
        // In "timeremarks" a "|" parts the sessions, and an end before its start runs past
        // midnight: "060000-050000" lasts 23 hours, into the next calendar day. The order of the
        // sessions differs between exchanges and matters for the expected days below.
        LoadGoodsText(Fun_Utf8ToGbk(R"({
            "CME": {"name": "CME", "source": 3, "instrument": {"EC": {"name": "欧元", "othername": "EC",
                "ZL": "ECM4", "valid_instrument": ["ECM4"], "minchange": "0.00005", "unitworth": "125000",
                "timeremarks": "060000-050000"}}},
            "SGX": {"name": "新加坡SGX", "source": 2, "instrument": {"CN": {"name": "富时中国A50指数",
                "othername": "CN", "ZL": "CNK4", "valid_instrument": ["CNK4"], "minchange": "2.5",
                "unitworth": "1", "timeremarks": "170000-051500|090000-163500"}}},
            "HKFE": {"name": "香港交易所", "source": 1, "instrument": {"HSI": {"name": "恒生指数",
                "othername": "HSI", "ZL": "HSIK4", "valid_instrument": ["HSIK4"], "minchange": "1",
                "unitworth": "50", "timeremarks": "171500-030000|091500-120000|130000-163000"}}}})"));
        std::filesystem::create_directories(File("update/code"));
        // One calendar file for each contract. In Beijing time the two stamps are 2024-01-01 and
        // 2024-12-31, both at midnight, so the April days used below lie well inside the traded
        // range.
        for (const char* code : {"ECM4", "CNK4", "HSIK4"})
            platform::WriteFile(File(std::string("update/code/") + code + ".json"),
                                std::string(R"({"alldata":[{"prefix":")") + code + R"(","data":[{"hy":")" + code +
                                    R"(","starttime":1704038400,"endtime":1735574400}]}]})");
    }
};

// Checks the choice of the trading day twice: by a table on Graph_TimeShareSessions(), then
// through a chart whose clock is set.
TEST_F(TimeShareDayTest, TheTimeShareShowsTheTradingDayTheBarsOfNowBelongTo) {
    LoadForeignContracts();
    // Wednesday 2024-04-10; the day shown runs from its first session's start to its last's end.
    // After midnight an evening session still runs on: its day is shown, not the calendar day's.
    struct Case {
        const char* code;
        const char* clock;
        const char* first;
        const char* last;
    };
    // ECM4 at 02:00 on the 10th is still in the session that began at 06:00 on the 9th; at 08:00
    // the next one has begun. A pause does not move the day on: CNK4 at 08:00 lies between its
    // close at 05:15 and its start at 09:00, and the day of the 9th is still shown.
    const Case cases[] = {
        {"ECM4", "020000", "20240409060000", "20240410050000"},
        {"ECM4", "080000", "20240410060000", "20240411050000"},
        {"ECM4", "200000", "20240410060000", "20240411050000"},
        // Singapore's evening session is laid out after the day session of its calendar day.
        {"CNK4", "020000", "20240409090000", "20240410051500"},
        {"CNK4", "080000", "20240409090000", "20240410051500"},
        {"CNK4", "200000", "20240410090000", "20240411051500"},
        // Hong Kong's belongs to the next trading day, from 17:15 on.
        {"HSIK4", "020000", "20240409171500", "20240410163000"},
        {"HSIK4", "080000", "20240409171500", "20240410163000"},
        {"HSIK4", "200000", "20240410171500", "20240411163000"},
    };
    for (const Case& c : cases) {
        const std::int64_t now = Fun_ParseDateTimeCompact(std::string("20240410") + c.clock);
        std::vector<SessionSpan> spans;
        // The result is the number of days laid out, and "spans" receives their sessions one after
        // another, the latest day at the end.
        const int days = Graph_TimeShareSessions(c.code, now, spans);
        ASSERT_GT(days, 1) << c.code << " " << c.clock;
        const std::size_t perDay = spans.size() / static_cast<std::size_t>(days);
        // The division above is only meaningful when each day has the same number of sessions; a
        // remainder shows up here.
        ASSERT_EQ(perDay * static_cast<std::size_t>(days), spans.size()) << c.code << " " << c.clock;
        // Steps back one day's worth from the end. HSIK4 has three sessions a day, so the third
        // span from the end is the evening one from 17:15 and the last is the afternoon one to
        // 16:30.
        EXPECT_EQ(Fun_TimeToString(spans[spans.size() - perDay].first, kTimeCompact), c.first)
            << c.code << " " << c.clock;
        EXPECT_EQ(Fun_TimeToString(spans.back().second, kTimeCompact), c.last) << c.code << " " << c.clock;
    }

    // A time-share chart at 02:00 lays out the day that holds the clock.
    SetNow("20240410020000");
    Json::Value layout = FixtureJson("empty_lists.json");
    layout["graphType"] = kGraphTimeShare;
    CZEPCustomGraph& chart = NewChart();
    chart.ApplyLayout(layout, "ECM4");
    ASSERT_FALSE(chart.Graph().sessions.empty());
    // The same end as in the first row of the table, reached this time through the chart's own
    // clock.
    EXPECT_EQ(Fun_TimeToString(chart.Graph().sessions.back().end, kTimeCompact), "20240410050000");
}

class CountdownTest : public ContainerTest {};

// Needs no window, as the text depends on the arguments alone.
TEST(CountdownText, RemainingTimeOfTheBarByUnit) {
    const double t = 1712714400; // a bar start
    struct Case {
        int value, unit;
        double tick;
        const char16_t* text;
    };
    // The first bar lasts 5 × 60 = 300 seconds, so 290.5 seconds in leaves 9.5, cut down to 9. Two
    // hours less one second gives 1:59:59. Bars of a whole day get no text, whether given as 1 ×
    // 86400 or 24 × 3600, and neither does a tick at 301 seconds, past the bar's end.
    const Case cases[] = {
        {5, 60, t + 290.5, u"9秒"}, {5, 60, t + 60, u"4分0秒"}, {2, 3600, t + 1, u"1时59分59秒"},
        {1, 86400, t + 60, u""},    {24, 3600, t, u""},         {5, 60, t + 301, u""}};
    for (const Case& c : cases)
        EXPECT_EQ(Graph_CountdownText(c.value, c.unit, t, c.tick), QString::fromUtf16(c.text))
            << c.value << "x" << c.unit << " at " << c.tick - t;
}

// Sends ticks that must move the countdown and ticks that must not, then repeats a good one from a
// second thread.
TEST_F(CountdownTest, TicksOfTheChartsContractUpdateTheCountdownFromAnyThread) {
    CZEPCustomGraph& chart = NewChart();
    chart.ApplyLayout(FixtureJson("kline_page.json"), "rb2405");
    LoadBars(chart, CZEPCustomGraph::kKindPlayback);
    Paint(chart);
    const double last = chart.Graph().lastBarTime;
    // Bars are stamped with their start, so the last five-minute bar begins 300 seconds before the
    // store's clock.
    ASSERT_EQ(last, WalkStore::Now() - 300);

    TickRecord tick = quotes_test::PriceTick("rb2405", 3600, 3590);
    tick.time = last + 290.5;
    chart.OnTick(tick);
    EXPECT_EQ(chart.Graph().statusText, "9秒");

    // A tick of another contract, timed so that it would give "4分0秒" if the chart took it.
    TickRecord other = quotes_test::PriceTick("IF2405", 3600, 3590);
    other.time = last + 60;
    chart.OnTick(other);
    TickRecord noPre = quotes_test::PriceTick("rb2405", 3601, 0);
    noPre.time = last + 60;
    noPre.volume = 5;
    // Counted after the other contract's tick, so the one new entry expected below comes from the
    // tick without a previous price. That tick is recorded but leaves the countdown alone.
    const std::size_t before = chart.Graph().recentTicks.Snapshot().size();
    chart.OnTick(noPre);
    EXPECT_EQ(chart.Graph().statusText, "9秒");
    EXPECT_EQ(chart.Graph().recentTicks.Snapshot().size(), before + 1);

    tick.time = last + 60;
    // The join only ends OnTick(). The text may still be on its way to the window's thread, so the
    // next line waits for it, where the calls above could compare at once.
    std::thread([&] { chart.OnTick(tick); }).join();
    EXPECT_TRUE(ui::test::WaitUntil([&] { return chart.Graph().statusText == "4分0秒"; }));
    SaveSnapshot(chart, "chart_container_countdown.png");
}

TEST(StandardStyles, ColoursAndStylesByChineseName) {
    IndicatorInfo macd;
    Pm_SetText(macd.chName, "MACD 平滑异同移动平均线");
    // The order matters: each name becomes the output of the same index that is checked below.
    for (const char* name : {"DIFF", "DEA", "MACD", "零轴"}) {
        IndicatorOutput o;
        Pm_SetText(o.name, name);
        macd.AddOutput(o);
    }
    Graph_ApplyStandardStyles(macd);
    // In hexadecimal 15198183 is 0xE7E7E7 and 711900 is 0x0ADCDC, the first two line colours of
    // the scheme listed further down. The last value, 6579300, is the grey 0x646464.
    EXPECT_EQ(macd.outputs[0].lcolor, 15198183);
    EXPECT_EQ(macd.outputs[1].lcolor, 711900);
    EXPECT_EQ(macd.outputs[2].lcolor, -1);
    EXPECT_EQ(macd.outputs[2].targetStyle, 1);
    EXPECT_EQ(macd.outputs[2].lstyle, 2);
    EXPECT_EQ(macd.outputs[3].lcolor, 6579300);

    IndicatorInfo other;
    Pm_SetText(other.chName, "Anything");
    // Six outputs, one more than the scheme has line colours, so that the last shows what happens
    // beyond them.
    for (int i = 0; i < 6; ++i)
        other.AddOutput({});
    Graph_ApplyStandardStyles(other);
    // The scheme's line colours (defaults as Windows colour values) on the first five outputs only.
    const int defaults[] = {0xE7E7E7, 0x0ADCDC, 0xFF00FF, 0x00F000, 0x787878};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(other.outputs[static_cast<std::size_t>(i)].lcolor, defaults[i]) << i;
    EXPECT_EQ(other.outputs[5].lcolor, IndicatorOutput{}.lcolor);
}

TEST_F(LayoutTest, ADrawingIsWrittenWhenItsChartCloses) {
    CZEPCustomGraph& chart = NewChart();
    chart.SetLayoutFromJson(FixtureJson("kline_page.json"), kGraphKline);
    // The layout has to attach a tool set before a drawing can be added to it.
    ASSERT_NE(chart.Graph().toolData, nullptr);
    TwoPointTool line;
    line.time1 = 1712624400;
    line.price1 = 3500;
    line.time2 = 1712628000;
    line.price2 = 3550;
    line.style.color = 0x00FFFF;
    chart.Graph().toolData->twoPointTools.push_back(line);
    // Drawings are filed by user, contract and period, so the path is built from the tool set's
    // own period. Note that the code comes before the period here, while ToolData_Load() below
    // takes them the other way round.
    const int period = chart.Graph().toolData->Period();
    const std::string path =
        ToolData_FilePath(platform::ProgramDir(), UserIdentity::GetUserId(), "rb2405", period);
    // Removes a file left by an earlier run, so that finding one afterwards proves that closing
    // the window wrote it.
    std::filesystem::remove(path);
    chart.DestroyWindow();
    ASSERT_TRUE(std::filesystem::exists(path));

    // Read back by a later start, with its colour.
    CToolDataMng::Instance().Clear();
    // The store was emptied first, so the tools compared here come from the file and not from the
    // set the chart was using.
    const ToolData& again =
        ToolData_Load(platform::ProgramDir(), UserIdentity::GetUserId(), period, "rb2405");
    ASSERT_EQ(again.twoPointTools.size(), 1u);
    EXPECT_EQ(again.twoPointTools[0].price2, 3550);
    EXPECT_EQ(again.twoPointTools[0].style.color, 0x00FFFF);
}

} // namespace
} // namespace container_test

namespace container_test {
namespace {

TEST_F(LayoutTest, TwoChartsOfAPageShowTheirOwnContractsAndIndicators) {
    // The latest tick gives the time-share chart its base, the pre-settlement price 3610.
    const std::string tick =
        "rb2405|SHFE|1712714400|3612|10|200|3611|1|3613|2|3605|3606|3610|0|3300|3900|190|"
        "350000|3600|3640|3590";
    auto rules = ReferenceRules();
    // The first reference rule is replaced in place; the rule for the latest tick is added behind
    // the others.
    rules.front() = standin::Rule::For("/hy/RecGoods.ashx").Body(quotes_test::MarketsGoods());
    rules.push_back(
        standin::Rule::For("/market/get_lastest_tick_data")
            .Body("{\"data_list\":[{\"first_data\":\"" + tick + "\",\"secode_data\":\"" + tick + "\"}]}"));
    server_.Script(rules);
    ui::Wnd page;
    page.Create({}, ui::WS_VISIBLE, QRect(0, 0, 1400, 560), nullptr);
    // Builds each chart as a child of "page" while the fixture's charts_ owns the object. All
    // charts report to the same owner.
    const auto place = [&](const QRect& rect) -> CZEPCustomGraph& {
        auto& chart = *charts_.emplace_back(std::make_unique<CZEPCustomGraph>());
        chart.Create({}, ui::WS_VISIBLE, rect, &page);
        chart.SetGraphOwner(&owner_);
        return chart;
    };
    CZEPCustomGraph& kline = place(QRect(0, 0, 760, 560));
    CZEPCustomGraph& timeShare = place(QRect(762, 0, 638, 560));
    Json::Value page1 = FixtureJson("kline_page.json");
    page1["showQuotation"] = false;
    kline.ApplyLayout(page1, "rb2405");
    Json::Value page2 = FixtureJson("empty_lists.json");
    page2["graphType"] = kGraphTimeShare;
    timeShare.ApplyLayout(page2, "rb2405");
    for (CZEPCustomGraph* chart : {&kline, &timeShare}) {
        LoadBars(*chart, CZEPCustomGraph::kKindPlayback);
        LoadBars(*chart, CZEPCustomGraph::kKindLive);
    }
    EXPECT_EQ(kline.Graph().contractCode, "rb2405");
    EXPECT_FALSE(timeShare.Graph().sessions.empty());
    // 3610 occurs once among the prices of the tick, so a value taken from a wrong field would not
    // match.
    EXPECT_EQ(timeShare.Graph().basePrice, 3610);
    EXPECT_EQ(kline.IndicatorList().size(), 3u);
    EXPECT_EQ(timeShare.IndicatorList().size(), 3u);
    // Each chart is its own view of the engine.
    EXPECT_EQ(Pm_LivePositions(kline.View()).size(), 3u);
    // Three in each view, not six in both: neither chart sees the other's indicators.
    EXPECT_EQ(Pm_LivePositions(timeShare.View()).size(), 3u);
    SaveSnapshot(page, "chart_container_two_charts.png");
    // The charts are children of "page", which is destroyed at the end of this body, while charts_
    // lives as long as the fixture. They therefore have to go first.
    charts_.clear();
}

} // namespace
} // namespace container_test

namespace container_test {
namespace {

TEST_F(LayoutTest, AFormulaOfAnotherEngineVersionIsRefusedWithAMessage) {
    // A static local runs this once per process, so repeating the test does not insert the row a
    // second time.
    static const bool installed = [] {
        const auto& tree = refdata_test::ProgramTree();
        std::filesystem::copy_file(std::string(CHART_TEST_PLUGINS) + "/ProbeV10.so",
                                   tree.File("system/formula/standard/ProbeV10.so"),
                                   std::filesystem::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        sqlite3_open(tree.File("system/formula/lib/formula.db").c_str(), &db);
        const std::string insert = Fun_GbkToUtf8("INSERT INTO Function VALUES ('ProbeV10', 3, "
                                                 "'ProbeV10.zep', 1, '', '', 0, 'ProbeV10 旧版指标', '', '', "
                                                 "'', 2, 0, '')");
        sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return true;
    }();
    (void)installed;
    // Drops the loaded catalogue, so that the reload below picks up the row just added to the
    // database.
    File_ClearFormulaCatalogue();
    CZEPCustomGraph& chart = NewChart();
    chart.IndicatorSettings().ReloadCatalogue();
    EXPECT_EQ(chart.CreateChiefIndicator(CZEPCustomGraph::kKindLive, 0, "ProbeV10 旧版指标", "rb2405"),
              nullptr);
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"策略指标的版本不一致,请重新编译指标!"_s));
    EXPECT_TRUE(chart.IndicatorList().empty());
    // A refused version is reported in a message box alone. An unknown indicator, as in the first
    // test, is logged instead.
    EXPECT_TRUE(LogLines("CZEPCustomGraph::CreateChiefIndicator").empty());
}

// The contract code becomes part of the tool file's path, so a code with "../" would point outside
// the folder. The chart must end up without a tool set, not with the one of the contract before,
// and saving must then report false.
TEST_F(LayoutTest, AContractCodeThatWouldLeaveTheToolDataFolderGetsNoTools) {
    Json::Value page = FixtureJson("kline_page.json");
    CZEPCustomGraph& chart = NewChart();
    chart.SetLayoutFromJson(page, kGraphKline);
    EXPECT_NE(chart.Graph().toolData, nullptr);
    page["chief"]["contractCode"] = "../../config";
    chart.SetLayoutFromJson(page, kGraphKline);
    EXPECT_EQ(chart.Graph().toolData, nullptr);
    EXPECT_FALSE(chart.SaveToolData());
}

} // namespace
} // namespace container_test
