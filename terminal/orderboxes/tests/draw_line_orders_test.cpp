// Draw-line orders against the real trading core: the order a line becomes, the records the
// core queues for the draw-line thread and what applying them does to the charts' line store.
#include <gtest/gtest.h>

#include <cmath>

#include "charts/dialogs/line_order_dlgs.h"
#include "charts/kline/line_order_store.h"
#include "charts/kline/stock_graph_ctrl.h"
#include "terminal/orderboxes/draw_line_orders.h"
#include "terminal/orderboxes/tests/trading_fixture.h"
#include "ui/recording_seam.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The container's charts: a close or reverse request settles against the position lines the
// store holds for its contract, as a chart of that contract shows them.
class FakeCharts : public DrawLineCharts {
public:
    // The request is copied, so a test can read it after the sender's own object has changed or
    // gone.
    void ArmOrderTool(const LineOrder& request) override { armed.push_back(request); }
    void DeleteChartLineOrders() override { ++deleteAllRequests; }
    // Settles a close or reverse request from the volumes in the store, not from the core's
    // positions, so a test must have the position lines applied before it draws such a line. A
    // contract the map doesn't hold counts as 0 long and 0 short.
    void ResolveLineOrderSide(LineOrder& request) override {
        int longVolume = 0, shortVolume = 0;
        {
            // The lock covers the lookup and both reads, and ends before the kind is settled, so
            // it isn't held while a side is being chosen.
            const LineOrderLock lock = LineOrder_Lock();
            const auto found = LineOrder_CodeMap().find(request.code);
            if (found != LineOrder_CodeMap().end()) {
                longVolume = found->second.longLine.volume;
                shortVolume = found->second.shortLine.volume;
            }
        }
        // With a short position alone 10 becomes 12, and with a long one alone 13 becomes 14. With
        // both, the callback decides: choice 2 turns 13 into 15, and choice 0 leaves the request
        // without an order.
        request.kind =
            LineOrder_SettleKind(request.kind, longVolume, shortVolume, [this](int) { return choice; });
    }

    std::vector<LineOrder> armed;
    int deleteAllRequests = 0;
    int choice = 0;
};

class DrawLineOrdersTest : public TradingCoreTest {
protected:
    // The line store outlives a single test, so both the per-contract map and the current set are
    // emptied before the first quote. The quote of 3517 is the last price that the orders on
    // rb2501 then carry.
    void SetUp() override {
        TradingCoreTest::SetUp();
        LineOrder_ClearCodeMap();
        LineOrder_CodeMap().clear();
        LineOrder_ClearCurrent();
        Quote("rb2501", 3517.0);
    }
    void TearDown() override {
        // This flag is shared by the whole process and one test switches it on. Left set, it would
        // carry over into the next test.
        StockGraph_Shared().deleteDrawOrderMode = false;
        TradingCoreTest::TearDown();
    }

    // The price is passed on unrounded and no order reference or add-price is set, so whatever a
    // filed order shows for these comes from the code under test or from defaults.
    static LineOrder Line(std::uint32_t kind, double price, int volume = 2, const char* code = "rb2501") {
        LineOrder line;
        line.kind = kind;
        line.price = price;
        line.volume = volume;
        line.code = code;
        return line;
    }
    // What the draw-line thread does with everything queued so far.
    static void RunThread() {
        // Records are applied in the order they were queued, on the test's own thread, so a line
        // is added before it is moved or deleted and the outcome doesn't depend on timing.
        for (const TradeVar& record : DrainLineQueue())
            DrawLine_ApplyRecord(record);
    }
    // Gives a copy made under the lock, so callers can compare lines after it is released. Using
    // find instead of the index operator keeps a mere question from creating an empty entry for
    // the contract.
    static std::vector<LineOrder> StoredLines(const char* code) {
        const LineOrderLock lock = LineOrder_Lock();
        const auto found = LineOrder_CodeMap().find(code);
        return found == LineOrder_CodeMap().end() ? std::vector<LineOrder>{} : found->second.orders;
    }
    void Draw(const LineOrder& line) { orders.OnGraphMsgOrderLine(QString::fromUtf16(u"LINE_ORDER"), line); }

    ui::RecordingSeam seam;
    // Declared before the handler below, because members are built in this order and the handler
    // is constructed from it.
    FakeCharts charts;
    DrawLineOrders orders{charts};
};

TEST(DrawLineRounding, LinePricesLandOnTheNearestTick) {
    // Traced: 3517.13 / 0.2 is 17585.65, which goes to 17586 ticks or 3517.2, while 3517.09 gives
    // 17585.45 and falls to 3517.0. In floating point 0.29 / 0.01 comes out just under 29, so
    // cutting off the fraction would give 0.28.
    struct Case {
        double price, tick, expected;
    } cases[] = {
        {3517.13, 0.2, 3517.2}, {3517.09, 0.2, 3517.0},       // the figures of the draw-line rule
        {1.125, 0.25, 1.25},    {-1.125, 0.25, -1.25},        // halves go away from zero
        {0.29, 0.01, 0.29},     {-3517.13, 0.2, -3517.2},     // products just below the grid, signs
        {3517.13, 0, 3517.13},  {3517.13, 0.000001, 3517.13}, // no tick: unchanged
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DrawLine_RoundToTick(c.price, c.tick), c.expected, 1e-9) << c.price << " tick " << c.tick;
}

TEST_F(DrawLineOrdersTest, EachLineKindBecomesItsConditionalOrderAndItsLine) {
    Quote("rb2505", 3600.0);
    Quote("cheap0", 0.45);
    Open("rb2505", DIR_OPEN_SHORT, 1); // only a short position: a close line closes it
    Open("cheap0", DIR_OPEN_LONG, 1);  // only a long position: a reverse line reverses it
    DrawLine_ApplyRecord(TradeVar{});  // position lines of both
    // Throws away what the opens queued, so each RunThread below applies records that come from
    // the drawn line.
    DrainLineQueue();
    // The storedKind is the kind after settling. A close or reverse is filed with an opening
    // direction: buying back a short is DIR_OPEN_LONG. Prices land on the tick first, so 3590.35
    // at a tick of 0.2 is 17951.75 ticks and becomes 3590.40.
    struct Case {
        std::uint32_t kind;
        const char* code;
        double price;
        std::uint32_t storedKind;
        int direction, condition;
        const char* memo;
    } cases[] = {
        {2, "rb2501", 3517.13, 2, DIR_OPEN_LONG, 0, "画线下单 限价=3517.20 追价=2跳 开多"},
        {3, "rb2501", 3520.09, 3, DIR_OPEN_SHORT, 0, "画线下单 限价=3520.00 追价=2跳 开空"},
        {8, "rb2501", 3530.0, 8, DIR_CANCEL, 0, "画线下单 限价=3530.00 追价=2跳 警告"},
        {10, "rb2505", 3590.35, 12, DIR_OPEN_LONG, 0, "画线下单 限价=3590.40 追价=2跳 平空"},
        {13, "cheap0", 0.4567, 14, DIR_OPEN_SHORT, 1,
         "画线反手 限价=0.457 追价=2跳 反空"}, // the contract's three decimals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Draw(Line(c.kind, c.price, 2, c.code));
        const std::vector<TradeVar> filed = Conditional(c.code);
        ASSERT_FALSE(filed.empty());
        // Three cases share rb2501 and their orders pile up, so the newest one is the last.
        const TradeVar& order = filed.back();
        EXPECT_EQ(order.tradeDirection, c.direction);
        EXPECT_EQ(order.conditionType, c.condition);
        EXPECT_EQ(order.drawOrderType, static_cast<int>(c.storedKind)) << "the line keeps its settled kind";
        EXPECT_EQ(order.strMemo, c.memo);
        EXPECT_EQ(order.vol, 2);
        EXPECT_EQ(order.addPrice, 2);

        // The order exists at once, but its line reaches the store when the queued record is
        // applied. The order reference ties the two together.
        RunThread();
        const std::vector<LineOrder> lines = StoredLines(c.code);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().orderRef, order.orderRef);
        EXPECT_EQ(lines.back().kind, c.storedKind);
        // The stored line takes the rounded price in dVar1, not the height at which it was drawn.
        EXPECT_NEAR(lines.back().price, order.dVar1, 1e-9);
        EXPECT_EQ(lines.back().active, 1);
    }
    EXPECT_TRUE(seam.Records().empty()) << "no question for these kinds";
}

// An order carries two prices: the line's own in dVar1 and the one checked here in price. The line
// at 3000.0 still gets the last price 3517.0. Without a quote the rounded line price stands in, so
// 3000.01 becomes 3000.0.
TEST_F(DrawLineOrdersTest, TheOrderPriceIsTheLastPriceOrTheLinePriceWithoutAQuote) {
    Quote("cheap0", 0.5);
    Draw(Line(2, 3000.0));
    Draw(Line(2, 0.3, 1, "cheap0"));
    Draw(Line(2, 3000.01, 1, "rb2505")); // no live series: no quote
    EXPECT_NEAR(Conditional("rb2501").at(0).price, 3517.0, 1e-9);
    EXPECT_NEAR(Conditional("cheap0").at(0).price, 0.5, 1e-9) << "a price below 1 is a quote";
    EXPECT_NEAR(Conditional("rb2505").at(0).price, 3000.0, 1e-9);
}

TEST_F(DrawLineOrdersTest, PositionStopLinesAskFirstAndCloseAndReverseLinesNeedAPosition) {
    // The answer has to be set before the line is drawn, as the question comes up inside that
    // call.
    seam.AnswerMessageBox(ui::IDCANCEL);
    Draw(Line(4, 3530.0));
    seam.AnswerMessageBox(ui::IDOK);
    Draw(Line(6, 3500.0));
    Draw(Line(10, 3500.0));
    Draw(Line(13, 3500.0));
    EXPECT_EQ(seam.MessageTexts(),
              (QStringList{u"确定建立多单止盈止损条件单吗?"_s, u"确定建立空单止盈止损条件单吗?"_s,
                           u"没有持仓单,无法画平仓线,请确认!"_s, u"没有持仓单,无法画反手线,请确认!"_s}));
    const std::vector<TradeVar> filed = Conditional("rb2501");
    ASSERT_EQ(filed.size(), 1u) << "only the confirmed short stop line";
    EXPECT_EQ(filed[0].tradeDirection, DIR_OPEN_LONG);
    EXPECT_EQ(filed[0].strMemo, "画线下单 限价=3500.00 追价=2跳 平空");
    EXPECT_EQ(DrainLineQueue().size(), 1u) << "one line to add";
}

TEST_F(DrawLineOrdersTest, BothPositionsLetTheTraderChooseTheSide) {
    Open("rb2501", DIR_OPEN_LONG, 1);
    Open("rb2501", DIR_OPEN_SHORT, 1);
    // Puts both volumes into the store. Without them the request would look like one without a
    // position and no side would be asked for.
    DrawLine_ApplyRecord(TradeVar{});
    charts.choice = 2;
    Draw(Line(13, 3510.0));
    charts.choice = 0;
    Draw(Line(10, 3510.0)); // closed without a choice: no order
    const std::vector<TradeVar> filed = Conditional("rb2501");
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].drawOrderType, 15);
    EXPECT_EQ(filed[0].tradeDirection, DIR_OPEN_LONG);
    EXPECT_EQ(filed[0].strMemo, "画线反手 限价=3510.00 追价=2跳 反多");
}

TEST_F(DrawLineOrdersTest, PausedMovedAndDeletedLinesChangeTheirOrderAndTheStore) {
    Open("rb2501", DIR_OPEN_SHORT, 1);
    DrawLine_ApplyRecord(TradeVar{});
    Draw(Line(10, 3500.0));
    RunThread();
    // This copy holds the order reference and the settled kind, by which the later messages reach
    // the same order.
    LineOrder line = StoredLines("rb2501").at(0);
    ASSERT_EQ(line.kind, 12u);

    orders.OnGraphMsgOrderLine(QString::fromUtf16(u"LINE_ORDER_PASE"), line);
    // A paused order stays in the core's list and is merely marked invalid, which lets the next
    // message revive it.
    EXPECT_FALSE(Conditional("rb2501").at(0).bIsValid);

    // The chart reports the settled kind again: the order keeps buying to close the short.
    line.price = 3490.13;
    // One message both resumes and moves: 3490.13 is 17450.65 ticks of 0.2, so the order goes to
    // 17451 ticks, or 3490.2.
    orders.OnGraphMsgOrderLine(QString::fromUtf16(u"LINE_ORDER_MODIFY_PLAY"), line);
    TradeVar moved = Conditional("rb2501").at(0);
    EXPECT_TRUE(moved.bIsValid);
    EXPECT_NEAR(moved.dVar1, 3490.2, 1e-9);
    EXPECT_EQ(moved.tradeDirection, DIR_OPEN_LONG);

    orders.OnGraphMsgOrderLine(QString::fromUtf16(u"LINE_ORDER_DELETE"), line);
    EXPECT_TRUE(Conditional("rb2501").empty());
    // The records of the pause, the move and the deletion are still queued here and are applied in
    // that order.
    RunThread();
    EXPECT_TRUE(StoredLines("rb2501").empty());
}

TEST_F(DrawLineOrdersTest, TheDrawOrderBoxArmsDeletesAllOrDeletesByClick) {
    LineOrder request = Line(3, 0, 4);
    orders.OnDrawOrderMsg(QString::fromUtf16(u"DRAWORDER"), &request);
    orders.OnDrawOrderMsg(QString::fromUtf16(u"LINE_ORDER_DELETEALL"), nullptr);
    // An unknown message is ignored: the counts below stay at one armed request and one
    // delete-all.
    orders.OnDrawOrderMsg(QString::fromUtf16(u"OTHER"), nullptr);
    ASSERT_EQ(charts.armed.size(), 1u);
    EXPECT_EQ(charts.armed[0].kind, 3u);
    EXPECT_EQ(charts.armed[0].volume, 4);
    EXPECT_EQ(charts.deleteAllRequests, 1);
    EXPECT_FALSE(StockGraph_Shared().deleteDrawOrderMode);
    orders.OnDrawOrderMsg(QString::fromUtf16(u"LINE_ORDER_DELETE"), nullptr);
    EXPECT_TRUE(StockGraph_Shared().deleteDrawOrderMode);
}

TEST_F(DrawLineOrdersTest, DeletingAllLinesOfAContractRemovesThemThroughTheQueue) {
    Draw(Line(2, 3500.0));
    Draw(Line(3, 3540.0));
    RunThread();
    ASSERT_EQ(StoredLines("rb2501").size(), 2u);
    // Any line of the contract will do, since it serves to name the contract whose lines go.
    orders.OnGraphMsgOrderLine(QString::fromUtf16(u"LINE_ORDER_DELETEALL"), StoredLines("rb2501").at(0));
    EXPECT_TRUE(Conditional("rb2501").empty());
    RunThread();
    EXPECT_TRUE(StoredLines("rb2501").empty());
}

TEST_F(DrawLineOrdersTest, PlaybackRecordsGoToTheCurrentSetAndAnEmptyRefreshChangesNothing) {
    TradeSetEnv(ENV_HIS_SIM);
    // Drops whatever was queued up to the change of environment.
    DrainLineQueue();
    TradeVar add;
    add.tradeListType = DRAW_ADD_ORDER_LINE;
    add.strCode = "rb2501";
    add.orderRef = 77;
    add.vol = 3;
    add.addPrice = 1;
    add.dVar1 = 3521.4;
    add.drawOrderType = 2;
    DrawLine_ApplyRecord(add);
    DrawLine_ApplyRecord(TradeVar{}); // no positions in playback
    {
        // The block gives the lock back before the next record is applied, as that record changes
        // the same store.
        const LineOrderLock lock = LineOrder_Lock();
        EXPECT_TRUE(LineOrder_CodeMap().empty());
        const CodeLineOrders& current = LineOrder_Current();
        ASSERT_EQ(current.orders.size(), 1u);
        EXPECT_EQ(current.orders[0].orderRef, 77);
        EXPECT_EQ(current.orders[0].volume, 3);
        EXPECT_EQ(current.orders[0].addPriceTicks, 1);
        EXPECT_NEAR(current.orders[0].price, 3521.4, 1e-9);
        EXPECT_EQ(current.longLine.volume, 0);
    }
    EXPECT_NE(LogText().find("positionClassVec.size=0"), std::string::npos);
    TradeVar clear;
    clear.tradeListType = DRAW_REMOVE_ALL_LINES;
    DrawLine_ApplyRecord(clear);
    const LineOrderLock lock = LineOrder_Lock();
    EXPECT_TRUE(LineOrder_Current().orders.empty());
}

} // namespace
