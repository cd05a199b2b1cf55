#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "charts/kline/graph_colors.h"
#include "charts/kline/line_order_store.h"
#include "charts/kline/stock_graph_ctrl.h"
#include "charts/kline/tests/chart_fixture.h"
#include "charts/kline/tests/installed_chart_test.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;
using ui::test::Mouse;

namespace {

// The owner and the main window of a chart, recording what it tells them.
class Recorder : public StockGraphOwner, public StockGraphMainWindow {
public:
    void OnChartVerb(const QString& verb, CZEPStockGraphCtrl&) override { verbs.push_back(verb); }
    const AnnotationText* OnAnnotationText(CZEPStockGraphCtrl&) override {
        verbs.push_back(u"TOOL_DOWN_TEXT"_s);
        return &annotation;
    }
    void OnTextRemark(TextRemark& remark) override {
        verbs.push_back(u"TEXTREMARKS_DOWN"_s);
        remark.text = remarkText;
    }
    void OnLineOrderVerb(const QString& verb, const LineOrder& order) override {
        orderVerbs.push_back(verb);
        orders.push_back(order);
    }
    int Count(const QString& verb) const { return static_cast<int>(std::count(verbs.begin(), verbs.end(), verb)); }

    std::vector<QString> verbs;
    std::vector<QString> orderVerbs;
    std::vector<LineOrder> orders;
    AnnotationText annotation;
    std::u16string remarkText;
};

class ChartWindow : public InstalledChartTest {
protected:
    void SetUp() override {
        StockGraph_Shared() = StockGraphShared{};
        data_ = chart_fixture::Make(chart_fixture::RandomWalk(600, 3500, chart_fixture::MorningOf20240301()));
        CStockGraph& g = chart_.Graph();
        g.contractCode = code_;
        g.contractName = "沪深300";
        chart_.SetOwner(&recorder_);
        chart_.SetMainWindow(&recorder_);
        ASSERT_TRUE(chart_.Create(u"StockGraph"_s, ui::WS_VISIBLE, QRect(0, 0, 1000, 600), nullptr));
        chart_.SetGraphType(kGraphKline);
        // The bars and the volume area; curves over the bars would take the pointer first.
        chart_.RegisterIndicatorId(&data_->kline, code_);
        chart_.RegisterIndicatorId(&data_->vol, code_);
        g.toolData = &tools_;
        Paint();
        g.m_OperatorMode = 1;
    }
    void TearDown() override {
        chart_.DestroyWindow();
        LineOrder_CodeMap().erase(code_);
    }

    // A paint of the window as it is now (offscreen windows are not exposed to repaint).
    void Paint() { ui::Window_Grab(chart_); }
    void Click(int x, int y) {
        ui::test::SendMouse(chart_, Mouse::Move, {x, y});
        ui::test::Click(chart_, {x, y});
    }
    // A point of the main area at bar `bar` from the newest and a fraction down the area.
    QPoint At(int bar, double down) {
        const CStockGraph& g = chart_.Graph();
        return {g.BarCentreX(g.lastVisible - bar), g.mainArea.top + static_cast<int>(g.mainArea.Height() * down)};
    }
    int VerbCount(const char16_t* verb) const { return recorder_.Count(QString::fromUtf16(verb)); }

    std::string code_ = "IF2403";
    std::unique_ptr<chart_fixture::Indicators> data_;
    ToolData tools_;
    Recorder recorder_;
    CZEPStockGraphCtrl chart_;
};

TEST_F(ChartWindow, ToolsArePlacedClickByClickAndCancelledByTheRightButton) {
    // A trend line: two clicks, the end following the pointer in between.
    chart_.ArmTool(1);
    Click(At(40, 0.3).x(), At(40, 0.3).y());
    EXPECT_EQ(chart_.ClickStage(), 1);
    ui::test::SendMouse(chart_, Mouse::Move, At(10, 0.6));
    ASSERT_EQ(tools_.twoPointTools.size(), 1u);
    EXPECT_DOUBLE_EQ(tools_.twoPointTools[0].time2, data_->bars[chart_.Graph().lastVisible - 10].time);
    EXPECT_EQ(VerbCount(u"TOOL_DOWN"), 0);
    Click(At(5, 0.6).x(), At(5, 0.6).y());
    EXPECT_EQ(VerbCount(u"TOOL_DOWN"), 1);
    EXPECT_EQ(chart_.ClickStage(), 0);
    EXPECT_EQ(tools_.twoPointTools[0].kind, 0);
    // A second line started and cancelled: the half-made record goes, the owner hears of it.
    Click(At(30, 0.2).x(), At(30, 0.2).y());
    ASSERT_EQ(tools_.twoPointTools.size(), 2u);
    ui::test::SendMouse(chart_, Mouse::RightDown, At(20, 0.2));
    ui::test::SendMouse(chart_, Mouse::RightUp, At(20, 0.2));
    EXPECT_EQ(tools_.twoPointTools.size(), 1u);
    EXPECT_EQ(VerbCount(u"TOOL_DOWN"), 2);
    // The three-point channel takes three clicks, the second and third points in turn.
    chart_.ArmTool(6);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(chart_.ClickStage(), k);
        Click(At(50 - 10 * k, 0.3 + 0.1 * k).x(), At(50 - 10 * k, 0.3 + 0.1 * k).y());
    }
    ASSERT_EQ(tools_.threePointTools.size(), 1u);
    const ThreePointTool& channel = tools_.threePointTools[0];
    EXPECT_LT(channel.time[0], channel.time[1]);
    EXPECT_LT(channel.time[1], channel.time[2]);
    EXPECT_EQ(VerbCount(u"TOOL_DOWN"), 3);
    // Every press told the owner first.
    EXPECT_EQ(VerbCount(u"BUTTON_DOWN"), 6);
}

TEST_F(ChartWindow, AnnotationsTakeUpTo199CharactersAndSignalsTheChosenKind) {
    chart_.ArmTool(kToolAnnotation);
    recorder_.annotation.text = std::u16string(199, u'注');
    recorder_.annotation.color = 0x00FFFF;
    Click(At(20, 0.7).x(), At(20, 0.7).y());
    ASSERT_EQ(tools_.pointTools.size(), 1u);
    EXPECT_EQ(tools_.pointTools[0].kind, 2);
    EXPECT_EQ(tools_.pointTools[0].style.color, 0x00FFFF);
    recorder_.annotation.text += u'长';
    Click(At(10, 0.7).x(), At(10, 0.7).y());
    EXPECT_EQ(tools_.pointTools.size(), 1u);
    EXPECT_EQ(VerbCount(u"TOOL_DOWN_TEXT"), 2);
    EXPECT_EQ(VerbCount(u"TOOL_DOWN"), 1);

    StockGraph_Shared().signalKind = 3;
    chart_.ArmTool(kToolSignal);
    Click(At(8, 0.5).x(), At(8, 0.5).y());
    ASSERT_EQ(tools_.signals.size(), 1u);
    EXPECT_EQ(tools_.signals[0].kind, 3);
    EXPECT_TRUE(chart_.Graph().crosshair);
    // A text remark is kept only when the owner wrote a text into it.
    chart_.ArmTool(kToolTextRemark);
    Click(200, 200);
    recorder_.remarkText = u"备注";
    Click(200, 200);
    ASSERT_EQ(tools_.textRemarks.size(), 1u);
    EXPECT_EQ(tools_.textRemarks[0].text, u"备注");
}

TEST_F(ChartWindow, WheelAndArrowsZoomAndMoveOnlyWithoutATool) {
    CStockGraph& g = chart_.Graph();
    const double width = g.barWidth;
    chart_.ArmTool(1);
    EXPECT_TRUE(chart_.Wheel(120));
    ui::test::SendKey(chart_, Qt::Key_Up);
    ui::test::SendKey(chart_, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(g.barWidth, width);
    EXPECT_FALSE(g.crosshair);
    chart_.ArmTool(kToolNone);
    EXPECT_TRUE(chart_.Wheel(120));
    EXPECT_DOUBLE_EQ(g.barWidth, width * 1.2);
    ui::test::SendKey(chart_, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(g.barWidth, width);
    ui::test::SendKey(chart_, Qt::Key_Left); // the crosshair comes on at the newest bar
    EXPECT_TRUE(g.crosshair);
}

TEST_F(ChartWindow, DeleteModesAreOneShot) {
    PointTool level;
    level.time = data_->bars[590].time;
    level.price = chart_.Graph().PriceAtY(chart_.Graph().mainArea.top + 100);
    tools_.pointTools = {level, level};
    Paint();
    const int y = tools_.pointTools[0].anchor.y;
    StockGraphShared& shared = StockGraph_Shared();
    shared.deleteToolMode = true;
    Click(300, y);
    EXPECT_EQ(tools_.pointTools.size(), 1u);
    EXPECT_TRUE(shared.deleteToolMode); // kept for the next press
    Click(300, y);
    EXPECT_TRUE(tools_.pointTools.empty());
    Click(300, y); // nothing there: the mode ends and the press goes on
    EXPECT_FALSE(shared.deleteToolMode);
    chart_.Graph().crosshair = false; // that press was a click: hover detection waits for it off

    // The draw-line order under the pointer goes to the main window to be deleted.
    LineOrder order = chart_fixture::OrderLine(2, chart_.Graph().PriceAtY(chart_.Graph().mainArea.top + 200), 1);
    order.code = code_;
    order.orderRef = 31;
    LineOrder_AddToCodeMap(order);
    Paint();
    const int orderY = chart_.Graph().ValueToY(0, order.price);
    shared.deleteDrawOrderMode = true;
    Click(300, orderY);
    ASSERT_EQ(recorder_.orderVerbs.size(), 1u);
    EXPECT_EQ(recorder_.orderVerbs[0], u"LINE_ORDER_DELETE"_s);
    EXPECT_EQ(recorder_.orders[0].orderRef, 31);
    EXPECT_TRUE(shared.deleteDrawOrderMode);
    Click(300, orderY + 40);
    EXPECT_FALSE(shared.deleteDrawOrderMode);
}

TEST_F(ChartWindow, OlderHistoryIsAskedForFourTimesThenGivenUp) {
    code_ = "IF2409"; // a code of its own: the history memory is shared by every chart
    CStockGraph& g = chart_.Graph();
    g.contractCode = code_;
    g.barWidth = 1; // wider than the 600 bars
    g.followLatest = true;
    for (int paint = 1; paint <= 6; ++paint)
        Paint();
    EXPECT_LT(g.firstVisible, 0);
    EXPECT_EQ(VerbCount(u"ADDTIME"), 4);
    chart_.ClearHistoryRequests();
    Paint();
    EXPECT_EQ(VerbCount(u"ADDTIME"), 5);
    // A chart repainted by its timer never asks.
    chart_.StartRepaintTimer(1000);
    g.contractCode = "IF2412";
    Paint();
    EXPECT_EQ(VerbCount(u"ADDTIME"), 5);
}

TEST_F(ChartWindow, LineOrderGestures) {
    CStockGraph& g = chart_.Graph();
    // Lines at a quarter, half and three quarters of the main area's height.
    auto priceAt = [&](double down) { return g.PriceAtY(g.mainArea.top + static_cast<int>(g.mainArea.Height() * down)); };
    const double longPrice = priceAt(0.75);
    const double shortPrice = priceAt(0.25);
    LineOrder_SetCodePositionLines(code_, 3, 2, longPrice, shortPrice);
    LineOrder order = chart_fixture::OrderLine(2, priceAt(0.5), 1);
    order.code = code_;
    order.orderRef = 5;
    order.active = 1;
    LineOrder_AddToCodeMap(order);
    Paint();
    Paint();
    ASSERT_NE(g.lineOrders, nullptr);

    // Press on the draw-line order pauses it; the drag moves it; the release plays it.
    const int y = g.ValueToY(0, order.price);
    ui::test::SendMouse(chart_, Mouse::Move, {300, y});
    ui::test::SendMouse(chart_, Mouse::LeftDown, {300, y});
    ASSERT_EQ(recorder_.orderVerbs.size(), 1u);
    EXPECT_EQ(recorder_.orderVerbs[0], u"LINE_ORDER_PASE"_s);
    EXPECT_EQ(g.lineOrders->orders[0].active, 0);
    ui::test::SendMouse(chart_, Mouse::Move, {320, y - 30}, ui::MK_LBUTTON);
    const double moved = g.PriceAtPoint({320, y - 30});
    EXPECT_DOUBLE_EQ(g.lineOrders->orders[0].price, moved);
    ui::test::SendMouse(chart_, Mouse::LeftUp, {320, y - 30});
    ASSERT_EQ(recorder_.orderVerbs.size(), 2u);
    EXPECT_EQ(recorder_.orderVerbs[1], u"LINE_ORDER_PLAY"_s);
    EXPECT_DOUBLE_EQ(recorder_.orders[1].price, moved);
    EXPECT_EQ(g.lineOrders->orders[0].active, 1);

    // A position line dragged and released: kinds by the side of its price.
    struct Case {
        double linePrice;
        int pixels; // released this far above the line (below when negative)
        std::uint32_t kind;
        int volume;
    };
    for (const Case c : {Case{longPrice, 25, 4, 3}, Case{longPrice, -1, 5, 3}, Case{shortPrice, -1, 6, 2},
                         Case{shortPrice, 25, 7, 2}}) {
        g.m_OperatorMode = 1;
        const int lineY = g.ValueToY(0, c.linePrice);
        ui::test::SendMouse(chart_, Mouse::Move, {400, lineY});
        ui::test::SendMouse(chart_, Mouse::LeftDown, {400, lineY});
        ASSERT_EQ(g.m_OperatorMode, 16) << c.kind;
        const QPoint release(400, lineY - c.pixels);
        ui::test::SendMouse(chart_, Mouse::Move, release, ui::MK_LBUTTON);
        ui::test::SendMouse(chart_, Mouse::LeftUp, release);
        ASSERT_EQ(recorder_.orderVerbs.back(), u"LINE_ORDER"_s);
        EXPECT_EQ(recorder_.orders.back().kind, c.kind);
        EXPECT_EQ(recorder_.orders.back().volume, c.volume);
        EXPECT_EQ(recorder_.orders.back().code, code_);
    }

    // The draw-order tool: a click in the main area asks for an order at its price, outside none.
    StockGraph_Shared().drawOrderRequest.kind = 2;
    StockGraph_Shared().drawOrderRequest.volume = 4;
    chart_.ArmTool(kToolDrawOrder);
    const std::size_t before = recorder_.orders.size();
    Click(300, g.mainArea.bottom + 20);
    EXPECT_EQ(recorder_.orders.size(), before);
    Click(300, 200);
    Click(310, 210);
    ASSERT_EQ(recorder_.orders.size(), before + 2);
    EXPECT_EQ(recorder_.orders[before].kind, 2u);
    EXPECT_EQ(recorder_.orders[before].volume, 4);
    EXPECT_EQ(recorder_.orders[before].active, 1);
    EXPECT_NE(recorder_.orders[before].orderRef, recorder_.orders[before + 1].orderRef);
    EXPECT_EQ(VerbCount(u"DRAWORDER_DOWN"), 3);
}

TEST_F(ChartWindow, EveryToolDrawnWithTwoOrderLines) {
    CStockGraph& g = chart_.Graph();
    const double low = g.PriceAtY(g.mainArea.bottom - 40);
    const double high = g.PriceAtY(g.mainArea.top + 60);
    LineOrder_SetCodePositionLines(code_, 2, 0, low, 0);
    LineOrder order = chart_fixture::OrderLine(5, high, 1);
    order.code = code_;
    LineOrder_AddToCodeMap(order);
    chart_.RegisterIndicatorId(&data_->average, code_);
    chart_.RegisterIndicatorId(&data_->oscillator, code_);
    chart_.MoveWindow(QRect(0, 0, 1400, 800));
    Paint();
    auto place = [&](int tool, std::initializer_list<std::pair<int, double>> points) {
        chart_.ArmTool(tool);
        for (const auto& [bar, down] : points)
            Click(At(bar, down).x(), At(bar, down).y());
    };
    StockGraph_Shared().toolStyle.color = 0x00C8FF;
    place(1, {{95, 0.8}, {80, 0.65}});                // trend line
    place(3, {{60, 0.12}});                           // horizontal line
    place(4, {{70, 0.5}});                            // vertical line
    place(5, {{100, 0.3}, {88, 0.2}});                // segment
    place(7, {{30, 0.6}, {20, 0.5}});                 // arc
    place(8, {{120, 0.7}, {105, 0.85}});              // rectangle
    place(9, {{118, 0.2}, {102, 0.32}});              // ellipse
    place(11, {{75, 0.85}, {60, 0.7}});               // Gann line
    place(13, {{50, 0.9}, {35, 0.4}});                // golden ratio
    place(16, {{45, 0.95}, {40, 0.95}});              // cycle lines
    place(17, {{15, 0.05}, {10, 0.05}});              // Fibonacci time series
    place(19, {{8, 0.3}, {3, 0.4}});                  // guide line
    place(10, {{28, 0.15}, {22, 0.05}, {16, 0.2}});   // triangle
    place(15, {{58, 0.55}, {52, 0.35}, {46, 0.45}});  // wave ruler
    recorder_.annotation.text = u"突破前高\n回踩确认";
    recorder_.annotation.color = 0x00FFFF;
    recorder_.annotation.frame = 1;
    place(kToolAnnotation, {{25, 0.75}});
    for (int kind = 0; kind < 6; ++kind) {
        StockGraph_Shared().signalKind = kind;
        place(kToolSignal, {{12 - 2 * kind, 0.92}});
    }
    chart_.ArmTool(kToolNone);
    g.crosshair = false;
    Paint();
    const QImage image = ui::Window_Grab(chart_);
    ASSERT_TRUE(image.save(QString::fromUtf8(SUITE_OUT_DIR) + u"/kline_window_tools.png"_s));
    // Drawn in the tool colour inside the main area, and never over the price scale.
    const QRgb tool = ui::Color_FromRef(0x00C8FF).rgb();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == tool) (g.mainArea.Contains(x, y) ? inside : outside) += 1;
    EXPECT_GT(inside, 2000);
    EXPECT_EQ(outside, 0);
}

TEST_F(ChartWindow, TimeShareDaysByKeysAndWheel) {
    chart_.SetGraphType(kGraphTimeShare);
    CStockGraph& g = chart_.Graph();
    g.daysLoaded = 3;
    g.timeShareDays = 1;
    ui::test::SendKey(chart_, Qt::Key_Up); // one day shown: not fewer
    EXPECT_EQ(g.timeShareDays, 1);
    for (int k = 0; k < 4; ++k)
        ui::test::SendKey(chart_, Qt::Key_Down);
    EXPECT_EQ(g.timeShareDays, 3); // not beyond the days loaded
    EXPECT_TRUE(chart_.Wheel(120));
    EXPECT_EQ(g.timeShareDays, 2);
    chart_.ArmTool(1);
    EXPECT_TRUE(chart_.Wheel(-120));
    ui::test::SendKey(chart_, Qt::Key_Down);
    EXPECT_EQ(g.timeShareDays, 2);
}

TEST_F(ChartWindow, PositionLinesNeedAKlineIndicator) {
    CStockGraph& g = chart_.Graph();
    const double price = g.PriceAtY(g.mainArea.top + 150);
    LineOrder_SetCodePositionLines(code_, 1, 0, price, 0);
    Paint();
    const int y = g.ValueToY(0, price);
    ui::test::SendMouse(chart_, Mouse::Move, {300, y});
    EXPECT_EQ(g.hoverKind, kHoverPositionLine);
    // The same chart with the volume area alone: the line is not offered.
    g.klineIndicators = {&data_->vol};
    ui::test::SendMouse(chart_, Mouse::Move, {300, y});
    EXPECT_EQ(g.hoverKind, kHoverNothing);
}

} // namespace

// The preview's operations on a chart that it feeds from a strategy run.
TEST_F(ChartWindow, AutoHistorySwitchDrivesTheRepaintTimer) {
    constexpr int kRepaint = 2;
    chart_.SetAutoHistory(true, 80); // no timer yet: only the switch
    EXPECT_TRUE(chart_.AutoHistory());
    EXPECT_FALSE(chart_.HasTimer(kRepaint));
    chart_.SetAutoHistory(false, 80);
    chart_.SetAutoHistory(false, 200);
    EXPECT_FALSE(chart_.AutoHistory());
    EXPECT_EQ(chart_.TimerInterval(kRepaint), 200);
    chart_.SetAutoHistory(true, 80);
    EXPECT_TRUE(chart_.AutoHistory());
    EXPECT_FALSE(chart_.HasTimer(kRepaint));
}

TEST_F(ChartWindow, NoOlderHistoryIsAskedForWithTheSwitchOff) {
    code_ = "IF2410"; // the history memory is shared by every chart
    CStockGraph& g = chart_.Graph();
    g.contractCode = code_;
    g.barWidth = 1; // wider than the 600 bars: scrolled past the oldest
    chart_.SetAutoHistory(false, 80);
    for (int paint = 0; paint < 5; ++paint)
        Paint();
    EXPECT_LT(g.firstVisible, 0);
    EXPECT_EQ(VerbCount(u"ADDTIME"), 0);
    chart_.SetAutoHistory(true, 0);
    Paint();
    EXPECT_EQ(VerbCount(u"ADDTIME"), 1);
}

TEST_F(ChartWindow, ResetViewShowsTheNewestBarLast) {
    CStockGraph& g = chart_.Graph();
    const int newest = static_cast<int>(data_->bars.size()) - 1;
    ASSERT_EQ(g.lastVisible, newest);
    g.followLatest = false; // the view left on older bars, as a drag leaves it
    g.lastVisible = 100;
    Paint();
    ASSERT_EQ(g.lastVisible, 100);
    chart_.ResetView();
    EXPECT_EQ(g.firstVisible, 0);
    EXPECT_EQ(g.rightEdge, 0);
    EXPECT_EQ(g.lastVisible, -1);
    // A run that brought more bars than the chart showed before still lands on its newest.
    for (int k = 0; k < 50; ++k) {
        BarRecord bar = data_->bars.back();
        bar.time += 60;
        data_->bars.push_back(bar);
    }
    Paint();
    EXPECT_EQ(g.lastVisible, newest + 50);
}

TEST_F(ChartWindow, QuotePanelFlagSetsTheStripRightOfThePriceScale) {
    CStockGraph& g = chart_.Graph();
    const auto strip = [&] { return g.client.right - g.rightMargin - g.inner.right; };
    chart_.ShowQuotePanel(true);
    Paint();
    EXPECT_EQ(strip(), 250);
    chart_.ShowQuotePanel(false);
    Paint();
    EXPECT_EQ(strip(), 5);
    EXPECT_FALSE(g.showQuotation);
}

TEST_F(ChartWindow, ClearTickDetailsEmptiesTheQuotePanelsTicks) {
    TickRecord tick{};
    tick.volume = 1;
    chart_.Graph().recentTicks.Add(tick);
    ASSERT_EQ(chart_.Graph().recentTicks.Snapshot().size(), 1u);
    chart_.ClearTickDetails();
    EXPECT_TRUE(chart_.Graph().recentTicks.Snapshot().empty());
}
