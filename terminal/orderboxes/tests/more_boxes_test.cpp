// The profit-and-loss, timed, strategy-style and model boxes against the real trading core in
// the simulation environment: what the core keeps for each input, the refusal texts, and what a
// box hands over when the trader picks another kind.

// Before any Qt header: the engine's formula headers name a member "slots".
#include "strategy/playback.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <array>
#include <ctime>
#include <map>
#include <optional>

#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "terminal/orderboxes/order_box_factory.h"
#include "terminal/orderboxes/plain_boxes.h"
#include "terminal/orderboxes/profit_loss_boxes.h"
#include "terminal/orderboxes/tests/order_box_fixture.h"
#include "terminal/orderboxes/timed_send_box.h"
#include "ui/controls.h"
#include "ui/text.h"

using namespace Qt::Literals::StringLiterals;

namespace orderbox_test {
namespace {

// The test tables hold UTF-16 literals, while the controls and message texts use QString.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}
// The core keeps names and memos as GBK bytes, so expected texts are converted before they are
// compared. Plain ASCII is the same in both, which is why contract codes can be compared as they
// are.
std::string Gbk(const char16_t* text) {
    return ui::Text_ToGbk(U(text));
}

// IF2405: price tick 0.2, one decimal (the catalogue fixture).
constexpr char kIf[] = "IF2405";

// A box of the kind on IF2405 with 2 lots and 1 tick of add-price, as a box of another kind hands
// it over; the live quote last 3500, bid 3499.8, ask 3500.2 and a long and a short position.
class MoreBoxesTest : public OrderBoxTest {
protected:
    // One position on each side lets both the closing buy and the closing sell find something to
    // close. The quote comes first, and the boxes go on pricing from its 3499.8 and 3500.2 after
    // the positions are opened.
    void SetUp() override {
        OrderBoxTest::SetUp();
        Live(kIf, 3500, 3499.8, 3500.2);
        OpenPosition(DIR_OPEN_LONG);
        OpenPosition(DIR_OPEN_SHORT);
    }
    // Enters the order at the far side of the coming tick, a long at 3501 against an ask of 3501
    // and a short at 3499 against a bid of 3499, so that tick can fill it. The tick is handed
    // straight to the trading core.
    void OpenPosition(std::int32_t direction) {
        TradeVar order;
        order.strCode = kIf;
        order.tradeDirection = direction;
        order.vol = 1;
        order.price = direction == DIR_OPEN_LONG ? 3501 : 3499;
        ASSERT_EQ(TradeOrder(order), TRADE_OK);
        TickRecord tick = quotes_test::WholeTick(kIf, 3500, 3500); // bid 3499, ask 3501
        tick.time = static_cast<double>(platform::NowSeconds());
        Trade_OnTick(tick);
    }
    // Replaces the fixture's box, so a reference from an earlier call is dead once this one is
    // made. The box gets key 1, 2 lots and an add-price of one tick, which the expected volumes,
    // prices and memos of the tests build on.
    COrderBaseDlg& Open(BoxKind kind, const std::string& code = kIf) {
        OrderBoxParams params;
        params.valid = true;
        params.code = code;
        params.name = Gbk(u"沪深300");
        params.lots = 2;
        params.addPrice = "1";
        box_ = OrderBox_Make(Request(kind, 1), &params, &main_);
        EXPECT_NE(box_, nullptr);
        box_->CreateModeless();
        return *box_;
    }
    void Type(int id, const QString& text) { box_->SetDlgItemText(id, text); }
    void Press(int id) { box_->ClickButton(id); }
    // Presses the button and gives what the core entered for it, after no message.
    std::optional<TradeVar> Submit(int button) {
        // The next reference is read before the press. If the core takes the order it is found
        // under that number, and if the box or the core refuses it the result is empty.
        const std::int32_t ref = NextRef();
        // Removes the messages of earlier presses, so Messages() afterwards shows this press
        // alone. An answer given to the seam before the call still holds, which the question about
        // large point values relies on.
        seam_.Clear();
        Press(button);
        return Entered(ref);
    }
    // The box shown, its captions refreshed once by its timer, saved for a person to look at.
    void Snapshot(const char* name) {
        box_->ShowWindow(ui::SW_SHOW);
        // Waiting for two timer periods makes sure the timer has come round once before the
        // picture is taken.
        ui::test::ProcessEvents(2 * COrderBaseDlg::kPriceTimerMs);
        quotes_test::SaveSnapshot(*box_, name);
    }

    std::unique_ptr<COrderBaseDlg> box_;
};

// One input of a profit-and-loss box and what the core keeps, or the refusal shown.
struct PlCase {
    const char* name;
    BoxKind kind;
    // Also picks the button: side 1 presses the fourth id of the table in the test, side 2 the
    // fifth.
    int side; // 1 buy, 2 sell
    const char16_t* first;
    const char16_t* second;
    // Null for the two-way box, which has no third field, and "市价" when the opening price is to
    // stay at market.
    const char16_t* third;
    const char16_t* refusal; // empty when the order goes
    // This field and those after it have defaults, so a refused case can stop at its refusal text.
    int direction = 0;
    double price = 0, dVar1 = 0, dVar2 = 0, dVar3 = 0, dVar4 = 0;
    const char16_t* memo = u"";
};

TEST_F(MoreBoxesTest, ProfitAndLossBoxesFileTheirConditionsOrRefuseThem) {
    using TL = CPaoTwoLimitProfitDlg;
    using OP = CPaoOpenByoProfitDlg;
    using RA = CPaoRundleAutoProfitDlg;
    // The dVar fields mean something else in each kind. The two-way box puts take-profit and stop
    // into dVar1 and dVar2. The opening box puts points there and its opening price into dVar3,
    // which at market is the ask of 3500.2 for a buy. The ladder box stores the stop twice, in
    // dVar2 and dVar3, and the step in dVar4. Refused rows break one rule each: with 3510 and 3490
    // on a buy, the last price 3500 does lie between the two, so what fails is their order.
    const PlCase cases[] = {
        // Two-way limits close a short (buy) below the take-profit... and a long (sell) above it.
        {"close short", kBoxTwoLimitProfit, 1, u"3490", u"3510", nullptr, u"", DIR_CLOSE_SHORT, 3500, 3490,
         3510, 0, 0, u"双向限制盈损 止盈价=3490 止损价=3510 追价=1跳 平空"},
        {"close long, no stop", kBoxTwoLimitProfit, 2, u"3520", u"", nullptr, u"", DIR_CLOSE_LONG, 3500, 3520,
         0, 0, 0, u"双向限制盈损 止盈价=3520 止损价=无 追价=1跳 平多"},
        // An empty stop is not set, so a short may close at its take-profit alone.
        {"close short, no stop", kBoxTwoLimitProfit, 1, u"3480", u"", nullptr, u"", DIR_CLOSE_SHORT, 3500,
         3480, 0, 0, 0, u"双向限制盈损 止盈价=3480 止损价=无 追价=1跳 平空"},
        {"take-profit above the short's price", kBoxTwoLimitProfit, 1, u"3520", u"", nullptr,
         u"现价=3500.0，现价在止盈价和止损价之间！"},
        {"last above the stop", kBoxTwoLimitProfit, 1, u"3480", u"3495", nullptr,
         u"现价=3500.0，现价在止盈价和止损价之间！"},
        {"negative take-profit", kBoxTwoLimitProfit, 1, u"-1", u"3510", nullptr, u"请输入止盈价！"},
        {"negative stop", kBoxTwoLimitProfit, 1, u"3490", u"-2", nullptr, u"请输入止损价！"},
        {"no prices", kBoxTwoLimitProfit, 1, u"", u"", nullptr, u"请输入止盈价或止损价！"},
        {"equal prices", kBoxTwoLimitProfit, 2, u"3510", u"3510", nullptr, u"止盈价与止损价不能相等！"},
        {"short take-profit above stop", kBoxTwoLimitProfit, 1, u"3510", u"3490", nullptr,
         u"平空时止盈价需小于止损价！"},
        {"long take-profit below stop", kBoxTwoLimitProfit, 2, u"3490", u"3510", nullptr,
         u"平多时止盈价需大于止损价！"},
        // Opening with points: at market price and opening price are the side's best price.
        {"open long at market", kBoxOpenWithProfit, 1, u"30", u"20", u"市价", u"", DIR_OPEN_LONG, 3500.2, 30,
         20, 3500.2, 0, u"开仓自带盈损 止盈点数=30 止损点数=20 开仓=市价 追价=1跳 开多"},
        {"open short at a price", kBoxOpenWithProfit, 2, u"", u"15", u"3498", u"", DIR_OPEN_SHORT, 3499.8, 0,
         15, 3498, 0, u"开仓自带盈损 止盈点数=无 止损点数=15 开仓=3498 追价=1跳 开空"},
        {"no opening price", kBoxOpenWithProfit, 1, u"30", u"20", u"", u"请输入开仓价格！"},
        {"negative points", kBoxOpenWithProfit, 1, u"-30", u"20", u"市价", u"请输入止盈点数！"},
        {"negative stop points", kBoxOpenWithProfit, 1, u"30", u"-20", u"市价", u"请输入止损点数！"},
        {"no points", kBoxOpenWithProfit, 1, u"0", u"", u"市价", u"请输入止盈点数或止损点数！"},
        // The ladder: target and stop on both sides of the last price.
        {"ladder closing a short", kBoxRundleProfit, 1, u"3480", u"3510", u"0.4", u"", DIR_CLOSE_SHORT, 3500,
         3480, 3510, 3510, 0.4, u"梯级自动盈损 目标价=3480 止损价=3510 追价=1跳 梯级=0.4 平空"},
        {"ladder closing a long", kBoxRundleProfit, 2, u"3520", u"3490", u"1", u"", DIR_CLOSE_LONG, 3500,
         3520, 3490, 3490, 1, u"梯级自动盈损 目标价=3520 止损价=3490 追价=1跳 梯级=1 平多"},
        {"no target", kBoxRundleProfit, 1, u"", u"3510", u"1", u"请输入目标价！"},
        {"no stop", kBoxRundleProfit, 1, u"3480", u"0", u"1", u"请输入止损价！"},
        {"equal target", kBoxRundleProfit, 1, u"3510", u"3510", u"1", u"目标价与止损价不能相等！"},
        {"short target above stop", kBoxRundleProfit, 1, u"3520", u"3490", u"1",
         u"平空时目标价需小于止损价！"},
        {"long target below stop", kBoxRundleProfit, 2, u"3480", u"3510", u"1",
         u"平多时目标价需大于止损价！"},
        {"last outside", kBoxRundleProfit, 1, u"3502", u"3510", u"1",
         u"现价=3500.0，现价在目标价和止损价之间！"},
        {"no ladder", kBoxRundleProfit, 1, u"3480", u"3510", u"0", u"梯级不能为0！"},
    };
    // The first three ids are the price fields in the order of the case's texts, then buy and
    // sell. The 0 marks the missing third field, which is never typed into because its text is
    // null.
    const std::map<BoxKind, std::array<int, 5>> ids = {
        {kBoxTwoLimitProfit, {TL::kIdTakeProfit, TL::kIdStopLoss, 0, TL::kIdBuy, TL::kIdSell}},
        {kBoxOpenWithProfit,
         {OP::kIdTakeProfitPoints, OP::kIdStopLossPoints, OP::kIdOpenPrice, OP::kIdBuy, OP::kIdSell}},
        {kBoxRundleProfit, {RA::kIdTarget, RA::kIdStop, RA::kIdLadder, RA::kIdBuy, RA::kIdSell}},
    };
    for (const PlCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh box for each case, so no text or check mark of the case before is left in it.
        Open(c.kind);
        const std::array<int, 5>& id = ids.at(c.kind);
        Type(id[0], U(c.first));
        Type(id[1], U(c.second));
        if (c.third != nullptr) {
            const bool market = U(c.third) == U(u"市价");
            // The opening box starts at market with its price field out of use. The press has to
            // come before the typing, because leaving the market empties the field. For the case
            // without an opening price, that emptiness is what gets refused.
            if (c.kind == kBoxOpenWithProfit && !market) Press(OP::kIdMarket); // the price field opens
            if (!market) Type(id[2], U(c.third));
        }
        // The count belongs to the main window, which lives through all the cases, so each case is
        // measured by the difference.
        const int accepted = main_.accepted;
        const std::optional<TradeVar> order = Submit(id[c.side == 1 ? 3 : 4]);
        if (*c.refusal != 0) {
            // A refusal means exactly one message, nothing entered in the core and no acceptance
            // reported to the main window.
            EXPECT_EQ(Messages(), QStringList{U(c.refusal)});
            EXPECT_FALSE(order.has_value());
            EXPECT_EQ(main_.accepted, accepted);
            continue;
        }
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
        ASSERT_TRUE(order.has_value());
        EXPECT_EQ(order->strCode, kIf);
        EXPECT_EQ(order->vol, 2);
        EXPECT_EQ(order->addPrice, 1);
        EXPECT_EQ(order->tradeDirection, c.direction);
        EXPECT_NEAR(order->price, c.price, 1e-9);
        EXPECT_NEAR(order->dVar1, c.dVar1, 1e-9);
        EXPECT_NEAR(order->dVar2, c.dVar2, 1e-9);
        EXPECT_NEAR(order->dVar3, c.dVar3, 1e-9);
        EXPECT_NEAR(order->dVar4, c.dVar4, 1e-9);
        // The filed condition number is the number of the box's kind.
        EXPECT_EQ(order->conditionType, static_cast<int>(c.kind));
        EXPECT_EQ(order->tradeListType, 2);
        EXPECT_EQ(order->strMemo, Gbk(c.memo));
        // These two texts are used by other kinds, such as the tracking box for its names, and
        // stay empty here.
        EXPECT_TRUE(order->strVar1.empty() && order->strVar2.empty());
        EXPECT_EQ(main_.accepted - accepted, 1);
    }
}

TEST_F(MoreBoxesTest, PointsAbove500AreAskedAbout) {
    using OP = CPaoOpenByoProfitDlg;
    Open(kBoxOpenWithProfit);
    // The stop stays empty and the opening price at market, so 600 points is the one thing to ask
    // about.
    Type(OP::kIdTakeProfitPoints, u"600"_s);
    seam_.AnswerMessageBox(ui::IDNO);
    EXPECT_FALSE(Submit(OP::kIdBuy).has_value());
    ASSERT_EQ(Messages(), QStringList{U(u"止盈或止损点数大于500点，请确认是否正确")});
    // The type also carries icon and default-button bits, so the mask leaves the button set to
    // compare.
    EXPECT_EQ(seam_.Records().back().type & ui::MB_TYPEMASK, ui::MB_YESNO);
    // The refused press has left the box as it was, so the same 600 can be sent again with another
    // answer.
    seam_.AnswerMessageBox(ui::IDYES);
    const std::optional<TradeVar> order = Submit(OP::kIdBuy);
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(order->dVar1, 600);
}

TEST_F(MoreBoxesTest, TheTrackingBoxNamesItsStrategyAndOverlay) {
    using TA = CPaoTrackAutoProfitDlg;
    Open(kBoxTrackProfit);
    // The box opens at market: the field shows the word instead of a number and can't be typed
    // into.
    EXPECT_EQ(box_->GetDlgItemText(TA::kIdPrice), U(u"市价"));
    EXPECT_FALSE(box_->IsItemEnabled(TA::kIdPrice));
    EXPECT_EQ(Submit(TA::kIdBuy), std::nullopt);
    EXPECT_EQ(Messages(), QStringList{U(u"请选择策略！")}) << "the strategy is asked for before the overlay";
    // Each missing entry is filled in turn, so every press gets one check further than the one
    // before.
    Type(TA::kIdStrategy, u"趋势A"_s);
    EXPECT_EQ(Submit(TA::kIdBuy), std::nullopt);
    EXPECT_EQ(Messages(), QStringList{U(u"请选择叠加！")});
    Type(TA::kIdOverlay, u"均线"_s);
    std::optional<TradeVar> order = Submit(TA::kIdBuy);
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(order->tradeDirection, DIR_CLOSE_SHORT);
    EXPECT_NEAR(order->price, 3500.2, 1e-9) << "at market a buy takes the ask";
    EXPECT_EQ(order->strVar1, Gbk(u"趋势A"));
    EXPECT_EQ(order->strVar2, Gbk(u"均线"));
    EXPECT_EQ(order->conditionType, 8);
    EXPECT_EQ(order->tradeListType, 2);
    EXPECT_EQ(order->strMemo, Gbk(u"跟踪自动盈损 策略=NULL 叠加=NULL 价格=市价 追价=1跳 平空"));

    // Leaving the market empties the price field, so the next sell is refused until a price is
    // typed. After that 3512.4 goes out as typed, in place of the bid of 3499.8.
    Press(TA::kIdMarket); // a price of the trader's own
    EXPECT_EQ(Submit(TA::kIdSell), std::nullopt);
    EXPECT_EQ(Messages(), QStringList{U(u"请输入价格！")});
    Type(TA::kIdPrice, u"3512.4"_s);
    order = Submit(TA::kIdSell);
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(order->tradeDirection, DIR_CLOSE_LONG);
    EXPECT_NEAR(order->price, 3512.4, 1e-9);
    EXPECT_EQ(order->strMemo, Gbk(u"跟踪自动盈损 策略=NULL 叠加=NULL 价格=3512.4 追价=1跳 平多"));
}

TEST_F(MoreBoxesTest, WithoutAQuoteNoBoxSendsAnOrderAtPriceZero) {
    // IF2406 has no live quote and the data server knows none.
    for (BoxKind kind : {kBoxOpenWithProfit, kBoxTrackProfit, kBoxPolicy, kBoxModel}) {
        SCOPED_TRACE(kind);
        Open(kind, "IF2406");
        // The points here, and the strategy and overlay below, fill what these boxes would
        // otherwise refuse first. That leaves the missing quote as the one reason for the refusal.
        if (kind == kBoxOpenWithProfit) Type(CPaoOpenByoProfitDlg::kIdTakeProfitPoints, u"30"_s);
        if (kind == kBoxTrackProfit) {
            Type(CPaoTrackAutoProfitDlg::kIdStrategy, u"S"_s);
            Type(CPaoTrackAutoProfitDlg::kIdOverlay, u"O"_s);
        }
        const std::map<BoxKind, int> buyButtons = {{kBoxOpenWithProfit, CPaoOpenByoProfitDlg::kIdBuy},
                                                   {kBoxTrackProfit, CPaoTrackAutoProfitDlg::kIdBuy},
                                                   {kBoxPolicy, CPaoPolicyDlg::kIdBuy},
                                                   {kBoxModel, CPaoModelDlg::kIdBuy}};
        const int buy = buyButtons.at(kind);
        EXPECT_EQ(Submit(buy), std::nullopt);
        // At market there is no bid or ask to take, so the box stops the order itself and nothing
        // reaches the core with a price of 0.
        EXPECT_EQ(Messages(), QStringList{U(u"没有行情，无法按市价下单！")});
    }
}

TEST_F(MoreBoxesTest, TheTimedBoxSendsAtItsMomentUnlessItHasPassed) {
    using D = CPaoDestineTimeSendDlg;
    // The cast holds because the factory makes this class for the timed kind.
    auto& box = static_cast<D&>(Open(kBoxTimedSend));
    auto* date = box.GetItem<ui::DateTimeCtrl>(D::kIdDate);
    auto* time = box.GetItem<ui::DateTimeCtrl>(D::kIdTime);
    EXPECT_EQ(date->GetTime(), platform::NowSeconds()) << "the pickers start at the clock's moment";
    // The moment: the date of one picker with the time of day, seconds included, of the other.
    date->SetDateTime(QDateTime(QDate(2024, 4, 10), QTime(0, 0)));
    time->SetDateTime(QDateTime(QDate(2000, 1, 1), QTime(14, 30, 17)));
    // The expected moment is worked out apart from the box. tm_year counts from 1900, so 124 is
    // 2024, and tm_mon counts from 0, so 3 is April. With tm_isdst at -1 the library decides about
    // summer time.
    std::tm moment{};
    moment.tm_year = 124;
    moment.tm_mon = 3;
    moment.tm_mday = 10;
    moment.tm_hour = 14;
    moment.tm_min = 30;
    moment.tm_sec = 17;
    moment.tm_isdst = -1;
    const std::time_t expected = std::mktime(&moment);
    std::optional<TradeVar> order = Submit(D::kIdBuy);
    ASSERT_TRUE(order.has_value()) << Messages().join(u'|').toStdString();
    EXPECT_EQ(order->tradeDirection, DIR_OPEN_LONG);
    EXPECT_NEAR(order->price, 3500, 1e-9);
    // The moment travels twice: as seconds in dVar1 and as readable local time in strVar1.
    EXPECT_EQ(order->dVar1, static_cast<double>(expected));
    EXPECT_EQ(order->strVar1, "2024-04-10 14:30:17");
    EXPECT_EQ(order->conditionType, 7);
    EXPECT_EQ(order->tradeListType, 2);
    EXPECT_EQ(order->strMemo, Gbk(u"预定时间发送 时间日期=2024-04-10 14:30:17 追价=1跳 开多"));
    order = Submit(D::kIdSell);
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(order->tradeDirection, DIR_OPEN_SHORT);

    // One second before the clock: refused, except in history playback.
    const std::time_t past = platform::NowSeconds() - 1;
    // Both pickers get the past moment, as the box joins the day of one with the time of the
    // other. Setting the two alike also keeps it right when that second lies before midnight.
    date->SetTime(past);
    time->SetTime(past);
    EXPECT_EQ(Submit(D::kIdBuy), std::nullopt);
    EXPECT_EQ(Messages(), QStringList{U(u"预定时间已过！")});

    // A locked date keeps its value while the time stays editable.
    Press(D::kIdDateLock);
    EXPECT_TRUE(box.IsDateLocked());
    EXPECT_FALSE(box.IsItemEnabled(D::kIdDate));
    EXPECT_TRUE(box.IsItemEnabled(D::kIdTime));
    // The lock is a toggle, so a second press gives the date back.
    Press(D::kIdDateLock);
    EXPECT_TRUE(box.IsItemEnabled(D::kIdDate));
}

// Checks no more than that the box doesn't refuse the past moment itself. Whether the core then
// takes the order is left open, which is why the button is pressed directly and no order is looked
// for.
TEST_F(MoreBoxesTest, APastMomentIsTheTradingCoresToJudgeInPlayback) {
    using D = CPaoDestineTimeSendDlg;
    auto& box = static_cast<D&>(Open(kBoxTimedSend));
    const std::time_t past = platform::NowSeconds() - 1;
    box.GetItem<ui::DateTimeCtrl>(D::kIdDate)->SetTime(past);
    box.GetItem<ui::DateTimeCtrl>(D::kIdTime)->SetTime(past);
    // Switched after the box is open, and put back at the end because the environment is a global
    // that other code reads as well.
    g_tradeEnv = ENV_HIS_SIM;
    seam_.Clear();
    Press(D::kIdBuy);
    EXPECT_FALSE(Messages().contains(U(u"预定时间已过！")));
    g_tradeEnv = ENV_REAL_SIM;
}

// At market the order goes out at once, in list 0 with condition 13, priced one add-price tick
// past the quote: a buy at 3500.2 + 0.2 = 3500.4, a sell at 3499.8 - 0.2 = 3499.6. With a limit it
// is filed in list 2 with condition 0, the last price 3500 in price and the limit in dVar1.
TEST_F(MoreBoxesTest, StrategyAndModelBoxesSendAtOnceOrFileTheirLimit) {
    struct Case {
        const char* name;
        BoxKind kind;
        bool market;
        const char16_t* limit;
        int side;
        const char16_t* refusal;
        int direction = 0, conditionType = 0, listType = 0;
        double price = 0, dVar1 = 0;
        const char16_t* memo = u"";
    };
    const Case cases[] = {
        {"policy buy at market", kBoxPolicy, true, u"", 1, u"", DIR_OPEN_LONG, 13, 0, 3500.2 + 0.2, 0,
         u"手动开仓"},
        {"model sell at market", kBoxModel, true, u"", 2, u"", DIR_OPEN_SHORT, 13, 0, 3499.8 - 0.2, 0,
         u"手动开仓"},
        // A limit is filed as a one-way limit order, compared with the last price.
        {"model limit buy", kBoxModel, false, u"3490", 1, u"", DIR_OPEN_LONG, 0, 2, 3500, 3490,
         u"单向限价开平 限价=3490 追价=1跳 开多"},
        {"policy limit sell", kBoxPolicy, false, u"3512.6", 2, u"", DIR_OPEN_SHORT, 0, 2, 3500, 3512.6,
         u"单向限价开平 限价=3512.6 追价=1跳 开空"},
        {"no limit", kBoxModel, false, u"", 1, u"请输入限价！"},
    };
    // The model box writes second 0 as local time into both text fields. That text depends on the
    // time zone of the machine, so it is computed here instead of being written out.
    std::tm epoch{};
    const std::time_t zero = 0;
    localtime_r(&zero, &epoch);
    char epochText[32];
    std::strftime(epochText, sizeof epochText, "%Y-%m-%d %H:%M:%S", &epoch);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.kind);
        const auto& ids = static_cast<CPlainOrderBoxDlg&>(*box_).Ids();
        // These boxes also open at market, so a limit case first has to release the limit field.
        if (!c.market) Press(ids.market);
        EXPECT_EQ(box_->IsItemEnabled(ids.limit), !c.market);
        // For the market cases this sets an empty text in a field that is out of use, and the
        // order goes out all the same.
        Type(ids.limit, U(c.limit));
        const std::optional<TradeVar> order = Submit(c.side == 1 ? ids.buy : ids.sell);
        if (*c.refusal != 0) {
            EXPECT_EQ(Messages(), QStringList{U(c.refusal)});
            EXPECT_FALSE(order.has_value());
            continue;
        }
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
        ASSERT_TRUE(order.has_value());
        EXPECT_EQ(order->vol, 2);
        EXPECT_EQ(order->tradeDirection, c.direction);
        EXPECT_EQ(order->conditionType, c.conditionType);
        EXPECT_EQ(order->tradeListType, c.listType);
        EXPECT_NEAR(order->price, c.price, 1e-9);
        EXPECT_NEAR(order->dVar1, c.dVar1, 1e-9);
        EXPECT_EQ(order->strMemo, Gbk(c.memo));
        // The policy box leaves both texts empty, while the model box fills them with the moment
        // 0.
        const std::string timeText = c.kind == kBoxModel ? epochText : "";
        EXPECT_EQ(order->strVar1, timeText);
        EXPECT_EQ(order->strVar2, timeText);
    }
}

TEST_F(MoreBoxesTest, TheSettingsButtonOpensTheSettingsOfTheBoxsMode) {
    std::vector<std::pair<BoxKind, ui::Wnd*>> opened;
    // The opener is installed for the process and refers to the local list above, so it has to be
    // taken out again before this test ends.
    PlainBox_SetSettingsOpener([&](BoxKind kind, ui::Wnd& box) { opened.emplace_back(kind, &box); });
    for (const BoxKind kind : {kBoxPolicy, kBoxModel}) {
        SCOPED_TRACE(kind);
        opened.clear();
        Open(kind);
        Press(static_cast<CPlainOrderBoxDlg&>(*box_).Ids().settings);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].first, kind);
        // The settings get the very box whose button was pressed, not just its kind.
        EXPECT_EQ(opened[0].second, box_.get());
    }
    PlainBox_SetSettingsOpener(nullptr);
    Press(static_cast<CPlainOrderBoxDlg&>(*box_).Ids().settings); // nothing installed: nothing opens
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(MoreBoxesTest, AnotherKindTakesTheBoxsPlaceWithItsSettings) {
    struct Case {
        BoxKind from;
        // The index is also the number of the kind asked for, as the check on the request below
        // shows.
        int pick; // the condition list's index
        // The policy and model boxes hand on 9 and 10, the others 0.
        int homeKind;
    } cases[] = {
        {kBoxTwoLimitProfit, 6, 0}, {kBoxOpenWithProfit, 0, 0}, {kBoxRundleProfit, 7, 0},
        {kBoxTimedSend, 4, 0},      {kBoxPolicy, 0, 9},         {kBoxModel, 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Open(c.from);
        // The lots and add-price differ from the 2 and 1 the box was opened with, so the hand-over
        // is seen to take what the fields hold now.
        Type(box_->Controls().lots, u"4"_s);
        Type(box_->Controls().addPrice, u"3"_s);
        main_.requests.clear();
        box_->GetItem<ui::ComboBox>(box_->Controls().condition)->SetCurSel(c.pick);
        // Setting the selection in code sends no notification, so the change a trader would cause
        // is reported by hand.
        box_->OnCommand(box_->Controls().condition, ui::CBN_SELCHANGE);
        ASSERT_EQ(main_.requests.size(), 1u);
        const OrderBoxMessage& m = main_.requests[0];
        EXPECT_EQ(m.request.kind, c.pick);
        EXPECT_EQ(m.request.boxKey, 1);
        ASSERT_TRUE(m.params.has_value());
        EXPECT_TRUE(m.params->valid);
        EXPECT_EQ(m.params->code, kIf);
        EXPECT_EQ(m.params->lots, 4);
        EXPECT_EQ(m.params->addPrice, "3");
        EXPECT_EQ(m.params->homeKind, c.homeKind);
    }
    // The box's own kind changes nothing, except in the plain boxes, whose list starts at 0.
    Open(kBoxRundleProfit);
    main_.requests.clear();
    // This index is the ladder box's own kind, so picking it must not ask for a replacement.
    box_->GetItem<ui::ComboBox>(box_->Controls().condition)->SetCurSel(kBoxRundleProfit);
    box_->OnCommand(box_->Controls().condition, ui::CBN_SELCHANGE);
    EXPECT_TRUE(main_.requests.empty());
}

TEST_F(MoreBoxesTest, TheLadderShowsOneTickAfterAContractChange) {
    using RA = CPaoRundleAutoProfitDlg;
    Open(kBoxRundleProfit);
    Type(RA::kIdTarget, u"3480"_s);
    // The contract is stored first, because the next call reads it back from the box and passes it
    // on.
    box_->StoreContract({Gbk(u"沪深300"), "IF2406"});
    box_->SetContract(box_->Contract(), 0);
    EXPECT_EQ(box_->GetDlgItemText(RA::kIdLadder), U(u"0.2"));
    // A target typed for the old contract would mean nothing at the new one's prices, so it is
    // emptied, while the ladder goes back to one tick.
    EXPECT_TRUE(box_->GetDlgItemText(RA::kIdTarget).isEmpty());
    // The ladder's arrows never step it to 0.
    box_->GetItem<ui::SpinButton>(RA::kIdLadderSpin)->Step(-1);
    EXPECT_EQ(box_->GetDlgItemText(RA::kIdLadder), U(u"0.2"));
}

// Compares nothing: it opens each box in turn, fills in typical values and saves a picture. The
// last three are shown just as they open.
TEST_F(MoreBoxesTest, EachBoxAsATraderSeesIt) {
    using TL = CPaoTwoLimitProfitDlg;
    using OP = CPaoOpenByoProfitDlg;
    using RA = CPaoRundleAutoProfitDlg;
    using TA = CPaoTrackAutoProfitDlg;
    Open(kBoxTwoLimitProfit);
    Type(TL::kIdTakeProfit, u"3490.0"_s);
    Type(TL::kIdStopLoss, u"3510.0"_s);
    Snapshot("orderbox_two_limit.png");
    Open(kBoxOpenWithProfit);
    Type(OP::kIdTakeProfitPoints, u"30"_s);
    Type(OP::kIdStopLossPoints, u"20"_s);
    Snapshot("orderbox_open_with_stops.png");
    Open(kBoxRundleProfit);
    Type(RA::kIdTarget, u"3480.0"_s);
    Type(RA::kIdStop, u"3510.0"_s);
    Snapshot("orderbox_ladder.png");
    Open(kBoxTrackProfit);
    Type(TA::kIdStrategy, u"趋势A"_s);
    Type(TA::kIdOverlay, u"均线"_s);
    Snapshot("orderbox_tracking.png");
    Open(kBoxTimedSend);
    Snapshot("orderbox_timed.png");
    Open(kBoxPolicy);
    Snapshot("orderbox_policy.png");
    Open(kBoxModel);
    Snapshot("orderbox_model.png");
}

} // namespace
} // namespace orderbox_test
