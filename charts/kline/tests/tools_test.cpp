#include <gtest/gtest.h>

#include <filesystem>

#include "charts/kline/line_order_store.h"
#include "charts/kline/stock_graph.h"
#include "charts/kline/tests/chart_fixture.h"
#include "charts/kline/tool_data.h"
#include "foundation/json_text.h"
#include "platform/tests/temp_dir.h"

namespace {

// A laid-out chart of one-minute bars with tool data, as a paint leaves it.
struct ToolChart {
    explicit ToolChart(int count = 200) {
        data =
            chart_fixture::Make(chart_fixture::RandomWalk(count, 3000, chart_fixture::MorningOf20240301()));
        graph.klineIndicators.push_back(&data->kline);
        graph.toolData = &tools;
        graph.Layout({0, 0, 800, 400});
        graph.VisibleRange();
        graph.CalMinMaxPrice(false);
        graph.m_OperatorMode = 1;
    }
    // The pixels a paint writes for an anchor.
    ToolPixel At(int bar, double price) const { return {graph.BarCentreX(bar), graph.ValueToY(0, price)}; }
    double Time(int bar) const { return data->bars[bar].time; }
    double Mid() const { return (graph.ranges[0].max + graph.ranges[0].min) / 2; }

    std::unique_ptr<chart_fixture::Indicators> data;
    ToolData tools;
    CStockGraph graph;
};

TEST(ChartToolFiles, RoundTripPerContractAndPeriodInTheUserFolder) {
    platform::TempDir program;
    std::filesystem::create_directories(program.File("user"));
    CToolDataMng::Instance().Clear();
    // A record made in memory for five-minute bars: value 1, unit 300.
    ToolData& made = ToolData_Load(program.Path(), "K8001", 300, "IF2403");
    EXPECT_EQ(made.cycleValue, 1);
    EXPECT_EQ(made.cycleUnit, 300);
    // The container's chart of five-minute bars keeps value 5 x unit 60: the same period.
    made.cycleValue = 5;
    made.cycleUnit = 60;
    made.signals.push_back({1709254800, 3521.4, 4, {}});
    TwoPointTool line;
    line.time1 = 1709254800;
    line.price1 = 3500;
    line.time2 = 1709255400;
    line.price2 = 3512.6;
    line.kind = 9;
    line.style.color = 0x00FFFF; // yellow: a line keeps the pen it was drawn with
    line.style.penWidth = 2;
    made.twoPointTools.push_back(line);
    ThreePointTool wave;
    wave.kind = 2;
    wave.time[2] = 1709256000;
    wave.price[2] = 3490;
    made.threePointTools.push_back(wave);
    PointTool note;
    note.kind = 2;
    note.time = 1709255000;
    note.price = 3505;
    note.text = u"突破";
    note.labelTime = 1709254000;
    made.pointTools.push_back(note);
    made.textRemarks.push_back({u"不存", {}, 0});
    ASSERT_TRUE(ToolData_Save(program.Path(), "K8001", made));
    const std::string path = program.File("user/K8001/ToolData/IF2403_300.json");
    ASSERT_TRUE(std::filesystem::exists(path));

    // Next start: the keeper is empty, the file is read.
    CToolDataMng::Instance().Clear();
    ToolData& read = ToolData_Load(program.Path(), "K8001", 300, "IF2403");
    EXPECT_EQ(read.code, "IF2403");
    EXPECT_EQ(read.Period(), 300);
    ASSERT_EQ(read.signals.size(), 1u);
    EXPECT_DOUBLE_EQ(read.signals[0].time, 1709254800);
    EXPECT_DOUBLE_EQ(read.signals[0].price, 3521.4);
    EXPECT_EQ(read.signals[0].kind, 4);
    ASSERT_EQ(read.twoPointTools.size(), 1u);
    EXPECT_DOUBLE_EQ(read.twoPointTools[0].price2, 3512.6);
    EXPECT_EQ(read.twoPointTools[0].kind, 9);
    EXPECT_EQ(read.twoPointTools[0].style.color, 0x00FFFF);
    EXPECT_EQ(read.twoPointTools[0].style.penWidth, 2);
    EXPECT_EQ(read.threePointTools[0].style.color, ToolStyle{}.color);
    ASSERT_EQ(read.threePointTools.size(), 1u);
    EXPECT_DOUBLE_EQ(read.threePointTools[0].time[2], 1709256000);
    EXPECT_EQ(read.threePointTools[0].kind, 2);
    // An annotation comes back as its anchor and kind: no text, no label, no style.
    ASSERT_EQ(read.pointTools.size(), 1u);
    EXPECT_EQ(read.pointTools[0].kind, 2);
    EXPECT_TRUE(read.pointTools[0].text.empty());
    EXPECT_LE(read.pointTools[0].labelTime, 0);
    EXPECT_TRUE(read.textRemarks.empty());
    // The same pair again is the record in memory: two charts share it.
    EXPECT_EQ(&ToolData_Load(program.Path(), "K8001", 300, "IF2403"), &read);

    // A record without drawings keeps only its three keys.
    ToolData empty;
    empty.code = "rb2405";
    empty.cycleUnit = 60;
    ASSERT_TRUE(ToolData_Save(program.Path(), "K8001", empty));
    Json::Value root;
    ASSERT_TRUE(Json_Parse(platform::ReadFile(program.File("user/K8001/ToolData/rb2405_60.json")), root));
    EXPECT_EQ(root.getMemberNames(), (std::vector<std::string>{"code", "nCycleUnit", "nCycleVal"}));
    CToolDataMng::Instance().Clear();
}

TEST(ChartToolFiles, BrokenFilesGiveEmptyRecordsAndKindsStayInTheirTables) {
    platform::TempDir program;
    CToolDataMng::Instance().Clear();
    // Without user/ nothing is written, and nothing is reported but the answer.
    ToolData lone;
    lone.code = "IF2403";
    EXPECT_FALSE(ToolData_Save(program.Path(), "K8001", lone));
    std::filesystem::create_directories(program.File("user/K8001/ToolData"));
    platform::WriteFile(program.File("user/K8001/ToolData/IF2403_60.json"), "{\"arryLine\": [ {\"time1\": ");
    EXPECT_TRUE(ToolData_Load(program.Path(), "K8001", 60, "IF2403").twoPointTools.empty());
    platform::WriteFile(program.File("user/K8001/ToolData/IF2404_60.json"),
                        R"({"arryLine": [{"type": 99}, {"time1": "x", "type": -3}], "arryPoint": {"type": 1},
                            "arrySignal": [5, "up", {"time": 1709254800, "type": 2}]})");
    const ToolData& odd = ToolData_Load(program.Path(), "K8001", 60, "IF2404");
    ASSERT_EQ(odd.twoPointTools.size(), 2u);
    EXPECT_EQ(odd.twoPointTools[0].kind, 14);
    EXPECT_EQ(odd.twoPointTools[1].kind, 0);
    EXPECT_EQ(odd.twoPointTools[1].time1, 0);
    EXPECT_TRUE(odd.pointTools.empty()); // not an array
    ASSERT_EQ(odd.signals.size(), 1u);   // elements that are no objects are skipped
    EXPECT_EQ(odd.signals[0].kind, 2);
    CToolDataMng::Instance().Clear();
}

TEST(ChartLineOrderStore, MapAndCurrentSetOperations) {
    LineOrder_ClearCodeMap();
    LineOrder_CodeMap().clear();
    LineOrder position = chart_fixture::OrderLine(0, 3510, 2);
    position.code = "SA405";
    ASSERT_TRUE(LineOrder_AddToCodeMap(position));
    CodeLineOrders& set = LineOrder_CodeMap().at("SA405");
    EXPECT_EQ(set.longLine.volume, 2);
    EXPECT_EQ(set.shortLine.kind, 0u); // untouched until a position refresh
    EXPECT_EQ(set.shortLine.price, 0);
    LineOrder a = chart_fixture::OrderLine(2, 3500, 1);
    a.code = "SA405";
    a.orderRef = 77;
    LineOrder b = a;
    b.price = 3490;
    ASSERT_TRUE(LineOrder_AddToCodeMap(a));
    ASSERT_TRUE(LineOrder_AddToCodeMap(b));
    ASSERT_TRUE(LineOrder_SetCodePositionLines("SA405", 3, 1, 3511, 3522));
    EXPECT_EQ(set.orders.size(), 2u); // a refresh keeps the draw-line orders
    EXPECT_EQ(set.shortLine.kind, 1u);
    EXPECT_EQ(set.shortLine.volume, 1);
    // Two orders of one reference: a delete takes the first.
    ASSERT_TRUE(LineOrder_DeleteFromCodeMap("SA405", 77));
    ASSERT_EQ(set.orders.size(), 1u);
    EXPECT_EQ(set.orders[0].price, 3490);
    EXPECT_FALSE(LineOrder_DeleteFromCodeMap("SA405", 5));
    EXPECT_FALSE(LineOrder_DeleteFromCodeMap("MA405", 77));
    ASSERT_TRUE(LineOrder_ClearCodeMap());
    EXPECT_TRUE(set.orders.empty());
    EXPECT_EQ(set.longLine.volume, 0);
    EXPECT_EQ(LineOrder_CodeMap().count("SA405"), 1u); // cleared, not removed

    // The current set ignores the code of a delete.
    LineOrder_ClearCurrent();
    ASSERT_TRUE(LineOrder_AddToCurrent(a));
    EXPECT_TRUE(LineOrder_DeleteFromCurrent("other", 77));
    ASSERT_TRUE(LineOrder_SetCurrentPositionLines("SA405", 1, 0, 3500, 0));
    EXPECT_EQ(LineOrder_Current().code, "SA405");
    EXPECT_EQ(LineOrder_Current().longLine.volume, 1);
}

TEST(ChartLineOrderStore, ChartsFindTheirSets) {
    LineOrder_CodeMap().clear();
    // Per contract: the first paint of a new contract inserts its set, the next finds it.
    EXPECT_EQ(LineOrder_SelectSet(nullptr, "ag2406", true), nullptr);
    CodeLineOrders* ag = LineOrder_SelectSet(nullptr, "ag2406", true);
    ASSERT_NE(ag, nullptr);
    EXPECT_EQ(ag->code, "ag2406");
    EXPECT_EQ(LineOrder_SelectSet(ag, "ag2406", true), ag);
    // A chart that showed the playback set lets go of it.
    LineOrder_Current().code = "ag2406";
    EXPECT_EQ(LineOrder_SelectSet(&LineOrder_Current(), "ag2406", true), ag);
    // Playback: another contract empties the current set's draw-line orders, positions stay.
    LineOrder_ClearCurrent();
    LineOrder_SetCurrentPositionLines("cu2405", 2, 0, 70000, 0);
    LineOrder_AddToCurrent(chart_fixture::OrderLine(2, 70100, 1));
    EXPECT_EQ(LineOrder_SelectSet(nullptr, "cu2405", false)->orders.size(), 1u);
    CodeLineOrders* current = LineOrder_SelectSet(nullptr, "al2405", false);
    EXPECT_EQ(current, &LineOrder_Current());
    EXPECT_TRUE(current->orders.empty());
    EXPECT_EQ(current->code, "al2405");
    EXPECT_EQ(current->longLine.volume, 2);
}

TEST(ChartLineOrderStore, ReferencesOfOneSecondStayApart) {
    const int first = LineOrder_NewReference(1709254800);
    const int second = LineOrder_NewReference(1709254800);
    EXPECT_GE(first, 1709254800);
    EXPECT_EQ(second, first + 1);
    EXPECT_GT(LineOrder_NewReference(1709254900), second);
}

TEST(ChartToolHitTests, TolerancesOrderAndDeletion) {
    ToolChart c;
    CStockGraph& g = c.graph;
    PointTool horizontal;
    horizontal.anchor = {300, 120};
    c.tools.pointTools = {horizontal};
    // A segment whose extension runs through (400, 200), then a trend line through it.
    TwoPointTool segment;
    segment.kind = 3;
    segment.p1 = {200, 100};
    segment.p2 = {300, 150};
    TwoPointTool trend;
    trend.p1 = {350, 100};
    trend.p2 = {450, 300};
    c.tools.twoPointTools = {segment, trend};
    ThreePointTool triangle;
    triangle.kind = 1;
    triangle.p[0] = {500, 100};
    triangle.p[1] = {600, 100};
    triangle.p[2] = {550, 200};
    c.tools.threePointTools = {triangle};
    struct Case {
        int x, y;
        bool (CStockGraph::*test)(int, int);
        bool hit;
        int index;
    };
    const Case cases[] = {
        {100, 126, &CStockGraph::HitTestPointTool, true, 0},
        {100, 127, &CStockGraph::HitTestPointTool, false, -1},
        {250, 131, &CStockGraph::HitTestTwoPointTool, true, 0}, // on the segment, 6 px off
        {400, 200, &CStockGraph::HitTestTwoPointTool, true, 1}, // its extension: the trend line
        {500, 250, &CStockGraph::HitTestTwoPointTool, false, -1},
        {550, 106, &CStockGraph::HitTestThreePointTool, true, 0},
        {650, 104, &CStockGraph::HitTestThreePointTool, false, -1}, // beyond the sides' ends
    };
    for (const Case& k : cases) {
        g.hoverIndex = -1;
        EXPECT_EQ((g.*k.test)(k.x, k.y), k.hit) << k.x << "," << k.y;
        EXPECT_EQ(g.hoverIndex, k.index) << k.x << "," << k.y; // untouched by a miss
    }
    // Deletion by hover kind and index; an index at the list's end changes nothing.
    g.hoverKind = kHoverThreePointTool;
    g.hoverIndex = 1;
    EXPECT_FALSE(g.DeleteHoveredTool());
    g.hoverIndex = 0;
    EXPECT_TRUE(g.DeleteHoveredTool());
    EXPECT_TRUE(c.tools.threePointTools.empty());
    g.hoverKind = kHoverTwoPointTool;
    EXPECT_TRUE(g.DeleteHoveredTool());
    ASSERT_EQ(c.tools.twoPointTools.size(), 1u);
    EXPECT_EQ(c.tools.twoPointTools[0].p1.x, 350);
    g.hoverKind = kHoverIndicator;
    EXPECT_FALSE(g.DeleteHoveredTool());
    g.toolData = nullptr;
    EXPECT_FALSE(g.HitTestPointTool(100, 120));
}

TEST(ChartPointer, PanCrosshairAndBorderDrag) {
    ToolChart c(1000);
    CStockGraph& g = c.graph;
    g.barWidth = 11;
    g.VisibleRange();
    g.followLatest = false;
    const int last = g.lastVisible = 900;
    // Two bars per bar width of movement: 300 -> 245 is ten bars to the newer side.
    g.OnLButtonDown(300, 200);
    EXPECT_EQ(g.m_OperatorMode, 1);
    g.OnMouseMove(245, 200);
    EXPECT_EQ(g.m_OperatorMode, 0);
    EXPECT_EQ(g.lastVisible, last + 10);
    EXPECT_EQ(g.cursor, ChartCursor::SizeWE);
    g.OnLButtonUp(245, 200);
    EXPECT_EQ(g.m_OperatorMode, 1);
    EXPECT_FALSE(g.crosshair);
    // A click, with up to one pixel of movement, toggles the crosshair; two pixels pan.
    for (const auto& [move, toggles] : {std::pair{0, true}, {1, true}, {2, false}}) {
        g.crosshair = false;
        g.m_OperatorMode = 1;
        g.OnLButtonDown(400, 200);
        g.OnMouseMove(400 + move, 200);
        g.OnLButtonUp(400 + move, 200);
        EXPECT_EQ(g.crosshair, toggles) << move;
    }
    // The top border of an indicator area stops 5 pixels inside the areas it separates.
    g.klineIndicators.push_back(&c.data->vol);
    g.Layout({0, 0, 800, 400});
    g.CalMinMaxPrice(false);
    g.m_OperatorMode = 1;
    g.crosshair = false;
    const int border = g.areas[0].top;
    g.OnLButtonDown(400, border + 2);
    ASSERT_EQ(g.m_OperatorMode, 2);
    g.OnMouseMove(400, g.areas[0].bottom - 3);
    EXPECT_EQ(g.dragBorderY, g.areas[0].bottom - 5);
    g.OnLButtonUp(400, g.areas[0].bottom - 3);
    EXPECT_EQ(g.areas[0].top, g.areas[0].bottom - 5);
    EXPECT_EQ(g.m_OperatorMode, 1);
}

TEST(ChartPointer, HandlesPickAPointAndBodiesMoveWhole) {
    ToolChart c;
    CStockGraph& g = c.graph;
    const double mid = c.Mid();
    TwoPointTool line;
    line.time1 = c.Time(150);
    line.price1 = mid - 2;
    line.time2 = c.Time(170);
    line.price2 = mid + 2;
    line.p1 = c.At(150, line.price1);
    line.p2 = c.At(170, line.price2);
    c.tools.twoPointTools = {line};
    TwoPointTool& t = c.tools.twoPointTools[0];
    // 6 pixels off the second handle along the line (and far from the first): that point alone.
    const int dx = t.p2.x - t.p1.x, dy = t.p2.y - t.p1.y;
    const int x = t.p2.x - 6, y = t.p2.y - static_cast<int>(6.0 * dy / dx);
    g.OnLButtonDown(x, y);
    EXPECT_EQ(g.hoverKind, kHoverTwoPointTool);
    EXPECT_EQ(g.m_OperatorMode, 10);
    g.OnLButtonUp(x, y);
    // 8 pixels off both handles: the whole tool. 2.5 bar widths right moves both by two bars.
    g.m_OperatorMode = 1;
    const int bx = t.p1.x + 30, by = t.p1.y + static_cast<int>(30.0 * dy / dx);
    g.OnLButtonDown(bx, by);
    ASSERT_EQ(g.m_OperatorMode, 8);
    const int ex = bx + static_cast<int>(2.5 * g.barWidth);
    g.OnMouseMove(ex, by - 20);
    const double shift = g.PriceAtPoint({ex, by - 20}) - g.PriceAtPoint({bx, by});
    EXPECT_DOUBLE_EQ(t.time1, c.Time(152));
    EXPECT_DOUBLE_EQ(t.time2, c.Time(172));
    EXPECT_DOUBLE_EQ(t.price1, mid - 2 + shift);
    EXPECT_DOUBLE_EQ(t.price2, mid + 2 + shift);
    g.OnLButtonUp(ex, by - 20);
    EXPECT_EQ(g.m_OperatorMode, 1);
}

TEST(ChartPointer, TimesUnderThePointerAndThePanelBorder) {
    ToolChart c;
    CStockGraph& g = c.graph;
    const int newest = c.data->bars.size() - 1;
    // Up to a bar width right of the newest bar's cell still is that bar; further right none.
    const int cellRight = static_cast<int>(g.BarRight(newest));
    EXPECT_DOUBLE_EQ(g.TimeAtPoint({cellRight + static_cast<int>(g.barWidth) - 1, 100}), c.Time(newest));
    EXPECT_DOUBLE_EQ(g.TimeAtPoint({cellRight + static_cast<int>(g.barWidth) + 1, 100}), -1);
    EXPECT_DOUBLE_EQ(g.TimeAtPoint({static_cast<int>(g.BarRight(newest - 3)) - 2, 100}), c.Time(newest - 3));
    EXPECT_EQ(g.PriceAtPoint({2, 2}), -999999);

    // The time-share panel's border: more than half the panel's width hides it.
    g.SetGraphType(kGraphTimeShare);
    g.showQuotation = true;
    g.Layout({0, 0, 1000, 400});
    const int edge = g.inner.right + g.rightMargin;
    for (const auto& [move, hidden] : {std::pair{125, false}, {126, true}}) {
        g.showQuotation = true;
        g.m_OperatorMode = 1;
        g.OnTimeShareLButtonDown(edge, 200);
        ASSERT_EQ(g.m_OperatorMode, 17);
        g.OnTimeShareMouseMove(edge + move, 200);
        g.OnTimeShareLButtonUp(edge + move, 200);
        EXPECT_EQ(!g.showQuotation, hidden) << move;
    }
}

TEST(ChartPointer, PointAndThreePointToolsMoveByTheirBodies) {
    ToolChart c;
    CStockGraph& g = c.graph;
    const double mid = c.Mid();
    PointTool level;
    level.time = c.Time(150);
    level.price = mid;
    level.anchor = c.At(150, mid);
    ThreePointTool triangle;
    triangle.kind = 1;
    const int bars[3] = {100, 110, 120};
    const double prices[3] = {mid - 3, mid + 3, mid - 3};
    for (int k = 0; k < 3; ++k) {
        triangle.time[k] = c.Time(bars[k]);
        triangle.price[k] = prices[k];
        triangle.p[k] = c.At(bars[k], prices[k]);
    }
    c.tools.pointTools = {level};
    c.tools.threePointTools = {triangle};

    // The horizontal line by its body, far from its handle: only its price follows.
    const int lx = level.anchor.x - 100;
    g.OnLButtonDown(lx, level.anchor.y);
    ASSERT_EQ(g.m_OperatorMode, 5);
    g.OnMouseMove(lx + 40, level.anchor.y + 20);
    EXPECT_DOUBLE_EQ(c.tools.pointTools[0].price, g.PriceAtPoint({lx + 40, level.anchor.y + 20}));
    EXPECT_DOUBLE_EQ(c.tools.pointTools[0].time, c.Time(150));
    g.OnLButtonUp(lx + 40, level.anchor.y + 20);
    c.tools.pointTools.clear(); // its pixels are those of the last paint, across the triangle

    // The triangle by a side: every point shifts by whole bars and by the price difference.
    const ToolPixel a = triangle.p[0], b = triangle.p[1];
    const int sx = (a.x + b.x) / 2, sy = a.y + (b.y - a.y) * (sx - a.x) / (b.x - a.x);
    g.OnLButtonDown(sx, sy);
    ASSERT_EQ(g.hoverKind, kHoverThreePointTool);
    ASSERT_EQ(g.m_OperatorMode, 11);
    const int ex = sx - static_cast<int>(2.5 * g.barWidth);
    g.OnMouseMove(ex, sy + 15);
    const double shift = g.PriceAtPoint({ex, sy + 15}) - g.PriceAtPoint({sx, sy});
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(c.tools.threePointTools[0].time[k], c.Time(bars[k] - 2)) << k;
        EXPECT_DOUBLE_EQ(c.tools.threePointTools[0].price[k], prices[k] + shift) << k;
    }
    // Its third handle moves that point alone.
    g.OnLButtonUp(ex, sy + 15);
    const ToolPixel third = c.At(bars[2] - 2, prices[2] + shift);
    c.tools.threePointTools[0].p[2] = third;
    c.tools.threePointTools[0].p[0] = c.At(bars[0] - 2, prices[0] + shift);
    c.tools.threePointTools[0].p[1] = c.At(bars[1] - 2, prices[1] + shift);
    g.OnLButtonDown(third.x + 3, third.y);
    ASSERT_EQ(g.m_OperatorMode, 14);
    g.OnMouseMove(c.At(150, mid).x, c.At(150, mid).y);
    EXPECT_DOUBLE_EQ(c.tools.threePointTools[0].time[2], c.Time(150));
    EXPECT_DOUBLE_EQ(c.tools.threePointTools[0].time[0], c.Time(bars[0] - 2));
}

} // namespace
