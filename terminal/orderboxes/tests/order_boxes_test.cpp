// The order boxes against the real trading core in the simulation environment: what the core
// receives for each input, the texts of refused orders, the price stepping, the run-status gates
// of the real account, the live prices on the buttons and the switch to a box of another kind.

// Before any Qt header: the engine's formula headers name a member "slots".
#include "strategy/playback.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/text_helpers.h"
#include "platform/clock.h"
#include "terminal/orderboxes/condition_boxes.h"
#include "terminal/orderboxes/order_box_factory.h"
#include "terminal/orderboxes/place_order_dlg.h"
#include "terminal/orderboxes/tests/order_box_fixture.h"
#include "ui/controls.h"
#include "ui/text.h"

namespace orderbox_test {
namespace {

// Reads the char16_t literal up to its terminating zero, so callers pass no length. Expected
// dialog texts and typed input both go through here.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}
// Memos are kept as narrow GBK strings, so an expected text must be converted to the same bytes
// before it is compared with strMemo.
std::string Gbk(const char16_t* text) {
    return ui::Text_ToGbk(U(text));
}

// IF2405: price tick 0.2, one decimal, trade unit 300, margin 0.1 (the catalogue fixture).
constexpr char kIf[] = "IF2405";

// Checks the stepping function alone, with no box or core. A value between two grid prices moves
// only as far as the neighbour in the step's direction: 12.34 with tick 0.2 goes to 12.4 or 12.2,
// not to 12.54 or 12.14.
TEST(OrderBoxStepPrice, OffGridValuesLandOnTheNeighbourInTheStepsDirection) {
    // The ladder flag changes the lower end: stepping 0.1 down without it ends at 0, while 0.2
    // with it stays at 0.2, since one tick is the lowest price the ladder step gives.
    struct Case {
        double value, tick;
        int decimals, delta;
        bool ladder;
        double expected;
    };
    const Case cases[] = {
        {12.34, 0.2, 2, +1, false, 12.4}, // off the grid: up to the next grid price
        {12.34, 0.2, 2, -1, false, 12.2}, // and down to the one below
        {12.4, 0.2, 2, +1, false, 12.6},  // on the grid: one tick
        {12.4, 0.2, 2, -1, false, 12.2},
        {12.34, 0.2, 2, 0, false, 12.34}, // no step, no move
        {0.1, 0.2, 1, -1, false, 0},      // never below 0
        {0.2, 0.2, 1, -1, true, 0.2},     // the ladder step stays one tick
        {3500, 1, 0, +1, false, 3501},
        // 1.15 x 100 is 114.999... in binary: cut to an integer it would look off the grid.
        {1.15, 0.05, 2, +1, false, 1.20},
        {1.15, 0.05, 2, -1, false, 1.10},
    };
    // The results are binary fractions of decimal ticks, so they are compared within 1e-9. The
    // message prints the inputs because the rows have no names.
    for (const Case& c : cases)
        EXPECT_NEAR(OrderBox_StepPrice(c.value, c.tick, c.decimals, c.delta, c.ladder), c.expected, 1e-9)
            << c.value << " tick " << c.tick << " step " << c.delta;
}

// Each test drives one manual box through its control ids, as a user would. box_ belongs to the
// derived fixture, so it is destroyed before main_, the window it was given a pointer to. That
// order must be kept.
class ManualBoxTest : public OrderBoxTest {
protected:
    // A manual box on the contract, shown and subscribed through the recording main window.
    CPlaceAnOrderDlg& Open(const std::string& code = kIf) {
        // The new box is constructed while an earlier one still exists; the assignment then
        // destroys the old one, before the new window is created. References returned by a
        // previous Open end here.
        box_ = std::make_unique<CPlaceAnOrderDlg>(Request(kBoxManual, 1, code), nullptr, &main_);
        box_->CreateModeless();
        return *box_;
    }
    // Sets the text directly, so it also works on a field that is disabled at the time, such as
    // the limit field in market mode.
    void Type(int id, const char16_t* text) { box_->SetDlgItemText(id, U(text)); }
    void Press(int id) { box_->ClickButton(id); }
    std::unique_ptr<CPlaceAnOrderDlg> box_;
};

// A second box opened without a place of its own steps down and right of the first rather than
// hiding it; a third of the second.
TEST_F(ManualBoxTest, BoxesOpenedOneAfterTheOtherStepAside) {
    // The boxes carry different keys and are alive together. The first two are shown before the
    // next one is created; the third needs no showing because only its rectangle is read.
    CPlaceAnOrderDlg& first = Open();
    first.ShowWindow(ui::SW_SHOW);
    CPlaceAnOrderDlg second(Request(kBoxManual, 2, kIf), nullptr, &main_);
    second.CreateModeless();
    second.ShowWindow(ui::SW_SHOW);
    CPlaceAnOrderDlg third(Request(kBoxManual, 3, kIf), nullptr, &main_);
    third.CreateModeless();
    const QPoint a = first.GetWindowRect().topLeft();
    // Offsets are measured from the first box, so the check does not depend on where that box was
    // placed. Each step is 30 pixels both ways, which puts the third at 60.
    EXPECT_EQ(second.GetWindowRect().topLeft() - a, QPoint(30, 30));
    EXPECT_EQ(third.GetWindowRect().topLeft() - a, QPoint(60, 60));
}

// Follows each input from the controls to the record the core stores. Market orders are entered
// with the add-price already worked in, while limit orders keep the quote in price and the typed
// limit in dVar1.
TEST_F(ManualBoxTest, EachInputReachesTheCoreAsTheOrderItDescribes) {
    // Bid, last and ask all differ, so the stored price shows which one the box took: 3500.2 for a
    // buy, 3499.8 for a sell.
    Live(kIf, 3500, 3499.8, 3500.2);
    // The first group of fields is typed into the box, the second is expected in the record.
    // Direction 3 stands for a buy and 1 for a sell.
    struct Case {
        const char* name;
        bool market;
        const char16_t* limit;
        const char16_t* lots;
        const char16_t* addPrice;
        int button;
        // What the core keeps.
        int direction, vol, addTicks, conditionType, listType;
        double price, dVar1;
        const char16_t* memo;
        int accepted; // reports 15001 code 7
    };
    using D = CPlaceAnOrderDlg;
    // With a tick of 0.2, the market buy ends at 3500.2 + 1 x 0.2 = 3500.4 and the market sell at
    // 3499.8 - 2 x 0.2 = 3499.4. The memo of a limit order repeats the limit as it was typed, so
    // "3490.0" keeps its zero and "3512" gains none.
    const Case cases[] = {
        // A plain buy at the ask; the core adds the add-price (1 tick of 0.2) for a buy.
        {"market buy", true, u"", u"2", u"1", D::kIdBuy, 3, 2, 1, 13, 0, 3500.2 + 0.2, 0, u"手动开仓", 0},
        // A plain sell at the bid; the add-price is taken off for a sell.
        {"market sell", true, u"", u"1", u"2", D::kIdSell, 1, 1, 2, 13, 0, 3499.8 - 0.4, 0, u"手动开仓", 0},
        // A limit order is a conditional order of kind 0 that keeps the best price as it was.
        {"limit buy", false, u"3490.0", u"3", u"2", D::kIdBuy, 3, 3, 2, 0, 2, 3500.2, 3490,
         u"单向限价开平 限价=3490.0 追价=2跳 开多", 1},
        {"limit sell", false, u"3512", u"1", u"0", D::kIdSell, 1, 1, 0, 0, 2, 3499.8, 3512,
         u"单向限价开平 限价=3512 追价=0跳 开空", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        // A box opens in market mode, and one press of this button switches to limit mode. The
        // next check confirms both states through the limit field, which is enabled only in limit
        // mode.
        if (!c.market) Press(D::kIdMarket);
        EXPECT_EQ(box_->IsItemEnabled(D::kIdLimit), !c.market);
        Type(D::kIdLimit, c.limit);
        Type(D::kIdLots, c.lots);
        Type(D::kIdAddPrice, c.addPrice);
        // The counter in main_ runs on across the rows, so each row compares against its value
        // before the press.
        const int accepted = main_.accepted;
        // Must be read before the press: it is the reference the coming entry will get, and the
        // only handle the test has for finding that entry afterwards.
        const std::int32_t ref = NextRef();
        Press(c.button);
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
        const std::optional<TradeVar> order = Entered(ref);
        ASSERT_TRUE(order.has_value());
        EXPECT_EQ(order->strCode, kIf);
        EXPECT_EQ(order->strCodeChName, box_->Contract().name);
        // Without this, the name comparison above would also pass if both names were empty.
        EXPECT_FALSE(order->strCodeChName.empty());
        EXPECT_EQ(order->tradeDirection, c.direction);
        EXPECT_EQ(order->vol, c.vol);
        EXPECT_EQ(order->addPrice, c.addTicks);
        EXPECT_NEAR(order->price, c.price, 1e-6);
        EXPECT_NEAR(order->dVar1, c.dVar1, 1e-9);
        EXPECT_EQ(order->conditionType, c.conditionType);
        EXPECT_EQ(order->tradeListType, c.listType);
        EXPECT_EQ(order->strMemo, Gbk(c.memo));
        EXPECT_EQ(order->entryFlag, 1);
        // The fields the box leaves keep the record's defaults.
        EXPECT_EQ(order->trade_price_type, 2);
        EXPECT_EQ(order->drawOrderType, kDrawOrderNone);
        EXPECT_EQ(order->dVar2 + order->dVar3 + order->dVar4, 0);
        EXPECT_TRUE(order->strVar1.empty() && order->strVar2.empty());
        EXPECT_EQ(main_.accepted - accepted, c.accepted);
        // Only the limit rows are held as conditional orders waiting for their price, so only they
        // must appear in the option list of the contract.
        if (c.conditionType == 0) {
            EXPECT_EQ(OptionOrders(kIf).size(), 1u);
        }
        box_.reset();
        // Both limit rows file for IF2405. Without emptying the lists, the second would find two
        // orders where it expects one.
        Trade_GetTradeVarManager()->ClearOptionLists();
    }
}

// Each row breaks one condition and expects exactly one warning, no entry under the next reference
// and no acceptance report.
TEST_F(ManualBoxTest, RefusedOrdersShowTheirTextAndReachNothing) {
    Live(kIf, 3500, 3499.8, 3500.2);
    using D = CPlaceAnOrderDlg;
    struct Case {
        const char* name;
        std::string code;
        const char16_t* lots;
        bool limitMode;
        int env;
        int runStatus;
        const char* now; // the clock, when it differs
        const char16_t* text;
    };
    // The rows also fix the order of the checks. With neither a contract nor valid lots, the
    // contract text comes first. In the real account, run statuses 2 and 3 answer with their own
    // text before the missing position data is noticed, which status 0 does reach.
    const Case cases[] = {
        {"no contract", "", u"-3", false, ENV_REAL_SIM, 0, nullptr, u"请选择交易合约！"},
        {"no lots", kIf, u"0", false, ENV_REAL_SIM, 0, nullptr, u"请输入合约手数！"},
        {"negative lots", kIf, u"-3", false, ENV_REAL_SIM, 0, nullptr, u"请输入合约手数！"},
        {"no limit", kIf, u"1", true, ENV_REAL_SIM, 0, nullptr, u"请输入限价！"},
        {"closed market", kIf, u"1", false, ENV_REAL_SIM, 0, "20240410120000", u"现在不是交易时段"},
        // A point of IF is worth 50 (10 a tick of 0.2): 100 lots at 3500.2 with a margin ratio of
        // 0.1 take 1.75 million, more than the starting million.
        {"too many lots", kIf, u"100", false, ENV_REAL_SIM, 0, nullptr, u"开仓资金不足,请确认!"},
        {"no real positions", kIf, u"1", false, ENV_REAL, 0, nullptr, u"查询不到实盘持仓信息, 请重新登录"},
        {"barred from opening", kIf, u"1", false, ENV_REAL, 2, nullptr, u"已禁止开仓，请和管理员联系"},
        {"barred from trading", kIf, u"1", false, ENV_REAL, 3, nullptr, u"已禁止交易，请和管理员联系"},
        // The run status bars only the real account.
        {"status outside the real account", kIf, u"100", false, ENV_REAL_SIM, 3, nullptr,
         u"开仓资金不足,请确认!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is opened before the environment, run status and clock are changed, so every row
        // starts from the same simulation state and only the press sees the altered one.
        Open(c.code);
        if (c.limitMode) Press(D::kIdMarket);
        Type(D::kIdLots, c.lots);
        g_tradeEnv = c.env;
        g_accountRunStatus = c.runStatus;
        if (c.now != nullptr) SetNow(c.now);
        // Asks for the simulation environment's reference even in the rows that press the button
        // in the real one, because NextRef and Entered both name ENV_REAL_SIM.
        const std::int32_t ref = NextRef();
        // Drops the warning of the row before; the comparison below expects a list with exactly
        // one text.
        seam_.Clear();
        Press(D::kIdBuy);
        EXPECT_EQ(Messages(), QStringList{U(c.text)});
        ASSERT_FALSE(seam_.Records().empty());
        EXPECT_EQ(seam_.Records().back().caption, U(u"温馨提示"));
        // The type also carries button flags, so the mask leaves only the icon bits for the
        // comparison.
        EXPECT_EQ(seam_.Records().back().type & ui::MB_ICONMASK, ui::MB_ICONWARNING);
        g_tradeEnv = ENV_REAL_SIM;
        EXPECT_FALSE(Entered(ref).has_value());
        EXPECT_EQ(main_.accepted, 0);
        // Back to the fixture's 10:00, inside the session. Otherwise the rows after the noon one
        // would be refused for the closed market instead of for their own reason.
        SetNow("20240410100000");
        box_.reset();
    }
}

// Unlike the refusals, this message does not stop the order: the limit is filed and the acceptance
// is reported to the main window.
TEST_F(ManualBoxTest, ALimitAtTheLivePriceWarnsAndStillFiles) {
    Live(kIf, 3500, 3499.8, 3500.2);
    using D = CPlaceAnOrderDlg;
    Open();
    Press(D::kIdMarket);
    // 3500.2 is the live ask, the price a buy is compared with; the last price of 3500 would not
    // be equal to it.
    Type(D::kIdLimit, u"3500.2");
    Press(D::kIdBuy);
    EXPECT_EQ(Messages(), QStringList{U(u"你输入的限价和现价相等，会立即触发！")});
    ASSERT_EQ(OptionOrders(kIf).size(), 1u);
    EXPECT_EQ(OptionOrders(kIf)[0].dVar1, 3500.2);
    EXPECT_EQ(main_.accepted, 1);
}

// Covers the second source of the best price. When the tick store has no bid or ask for the
// contract, both the captions and the order use the latest tick from the data server.
TEST_F(ManualBoxTest, WithoutALiveQuoteTheBestPriceComesFromTheDataServer) {
    const std::string tick =
        "IF2406|CFFEX|1712714400|3600|10|200|3599.8|1|3600.4|2|3590|3595|3588|0|3300|3700|"
        "190|350000|3595|3610|3580";
    // The rule has to be in place before the box opens, since the captions are checked right after
    // opening, with no wait for the price timer.
    Script({standin::Rule::For("/market/get_lastest_tick_data")
                .Body("{\"data_list\":[{\"first_data\":\"" + tick + "\",\"secode_data\":\"\"}]}")});
    using D = CPlaceAnOrderDlg;
    Open("IF2406");
    // The snapshot shows the server's prices.
    EXPECT_EQ(box_->GetDlgItemText(D::kIdBuy), U(u"3600.4 买入"));
    EXPECT_EQ(box_->GetDlgItemText(D::kIdSell), U(u"3599.8 卖出"));
    // A live tick without best prices (none offered): the server's ask prices the order.
    Live("IF2406", 3600, 0, 0);
    Press(D::kIdMarket);
    Type(D::kIdLimit, u"3600.4");
    Press(D::kIdBuy);
    // The quote was missing, so a limit equal to the server's ask gives no warning.
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    ASSERT_EQ(OptionOrders("IF2406").size(), 1u);
    // The live tick offered an ask of 0, so the stored 3600.4 can only have come from the server's
    // record.
    EXPECT_EQ(OptionOrders("IF2406")[0].price, 3600.4);
}

// Neither a live tick nor a latest-tick rule is set up for IF2406 here, so both price sources are
// empty. A market order cannot be priced then and must stop before the core.
TEST_F(ManualBoxTest, AMarketOrderWithoutAnyQuoteIsRefused) {
    using D = CPlaceAnOrderDlg;
    Open("IF2406");
    const std::int32_t ref = NextRef();
    Press(D::kIdBuy);
    EXPECT_EQ(Messages(), QStringList{U(u"没有行情，无法按市价下单！")});
    EXPECT_FALSE(Entered(ref).has_value());
}

TEST_F(ManualBoxTest, TheButtonsShowTheLivePricesAndRewriteOnlyChanges) {
    using D = CPlaceAnOrderDlg;
    // Without a contract the captions stay at zero.
    Open("");
    // Two timer periods give the price timer time to run at least once, so the zeros are what it
    // leaves and not merely the initial captions.
    ui::test::ProcessEvents(2 * COrderBaseDlg::kPriceTimerMs);
    EXPECT_EQ(box_->GetDlgItemText(D::kIdBuy), U(u"0.0 买入"));
    EXPECT_EQ(box_->GetDlgItemText(D::kIdSell), U(u"0.0 卖出"));

    // Replaces the box without a contract by one on IF2405; the rest of the test reads the
    // captions of the new box.
    Open();
    Live(kIf, 3500, 3499.8, 3500.2);
    // The captions follow the tick store on the box's timer, not at once, so the test has to wait.
    // Once the buy caption has changed, the sell caption is expected to be up to date as well and
    // is read without waiting.
    EXPECT_TRUE(ui::test::WaitUntil([&] { return box_->GetDlgItemText(D::kIdBuy) == U(u"3500.2 买入"); }));
    EXPECT_EQ(box_->GetDlgItemText(D::kIdSell), U(u"3499.8 卖出"));
    Live(kIf, 3501, 3500.8, 3501.2);
    EXPECT_TRUE(ui::test::WaitUntil([&] { return box_->GetDlgItemText(D::kIdBuy) == U(u"3501.2 买入"); }));
    EXPECT_EQ(box_->GetDlgItemText(D::kIdSell), U(u"3500.8 卖出"));
    // A tick without prices leaves the captions as they are.
    Live(kIf, 3501, 0, 0);
    // There is no change to wait for here, so the test lets two timer periods pass and then checks
    // that the old prices still stand.
    ui::test::ProcessEvents(2 * COrderBaseDlg::kPriceTimerMs);
    EXPECT_EQ(box_->GetDlgItemText(D::kIdBuy), U(u"3501.2 买入"));
    EXPECT_EQ(box_->GetDlgItemText(D::kIdSell), U(u"3500.8 卖出"));
}

TEST_F(ManualBoxTest, ThePriceSpinStartsFromTheLastPriceAndStepsByTheTick) {
    Live(kIf, 3500, 3499.8, 3500.2);
    using D = CPlaceAnOrderDlg;
    Open();
    Press(D::kIdMarket);
    auto* spin = box_->GetItem<ui::SpinButton>(D::kIdLimitSpin);
    // The limit field is still empty, so the step starts from the last price: 3500 + 0.2 = 3500.2.
    // Starting from the ask would have given 3500.4.
    spin->Step(+1);
    EXPECT_EQ(box_->GetDlgItemText(D::kIdLimit), U(u"3500.2"));
    Type(D::kIdLimit, u"3500.3");
    // 3500.3 lies between two grid prices, so the step down lands on 3500.2 and not on 3500.1.
    spin->Step(-1);
    EXPECT_EQ(box_->GetDlgItemText(D::kIdLimit), U(u"3500.2"));
}

// A request may name an alias such as IFZL. The box resolves it to the contract that can be traded
// and uses that code for its display, its price tick and its subscription.
TEST_F(ManualBoxTest, OpensOnTheTradableContractAndSubscribesItUnderItsKey) {
    Open("IFZL");
    EXPECT_EQ(box_->Contract().code, kIf);
    EXPECT_EQ(box_->GetDlgItemText(CPlaceAnOrderDlg::kIdContract), U(u"IF2405"));
    ASSERT_EQ(main_.subs.size(), 1u);
    EXPECT_EQ(main_.subs[0].boxKey, 1);
    // An empty previous code means the box held no subscription before, so the main window has
    // nothing to drop for this key.
    EXPECT_EQ(main_.subs[0].previousCode, "");
    EXPECT_EQ(main_.subs[0].newCode, kIf);
    EXPECT_DOUBLE_EQ(box_->PriceTick(), 0.2);
    EXPECT_EQ(box_->Decimals(), 1);

    // In history playback the alias stays as the request gave it.
    g_tradeEnv = ENV_HIS_SIM;
    // This box is only constructed, its window is never created, so the contract must already be
    // settled in the constructor. TearDown puts the environment back.
    CPlaceAnOrderDlg playback(Request(kBoxManual, 2, "IFZL"), nullptr, &main_);
    EXPECT_EQ(playback.Contract().code, "IFZL");
}

TEST_F(ManualBoxTest, ALockedBoxOrOneOnThatCodeKeepsItsContract) {
    Open();
    // Opening the box has already sent one subscription; it is removed so that only the changes
    // below are counted.
    main_.subs.clear();
    box_->ChangeContract({"", kIf});
    EXPECT_TRUE(main_.subs.empty());
    // The button toggles: this click locks the contract and the second one below frees it again.
    // While locked, a change from outside is ignored without any message.
    box_->ClickButton(CPlaceAnOrderDlg::kIdContractLock);
    box_->ChangeContract({"", "rb2405"});
    EXPECT_EQ(box_->Contract().code, kIf);
    EXPECT_TRUE(main_.subs.empty());
    box_->ClickButton(CPlaceAnOrderDlg::kIdContractLock);
    box_->ChangeContract({"", "rbZL"});
    EXPECT_EQ(box_->Contract().code, "rb2405");
    // One message carries both codes, the one to leave and the one to take. The new code is the
    // resolved rb2405, not the alias that was passed in.
    ASSERT_EQ(main_.subs.size(), 1u);
    EXPECT_EQ(main_.subs[0].previousCode, kIf);
    EXPECT_EQ(main_.subs[0].newCode, "rb2405");
}

// Plays the main window's part by hand: the recording window only stores the request, and the test
// builds the next box from it. Settings travel in the params record, the place and the box key in
// the request.
TEST_F(ManualBoxTest, AnotherKindAsksForItsBoxWithTheSettingsAtTheSamePlace) {
    using D = CPlaceAnOrderDlg;
    Open();
    // Moves the box away from the place it opened at, so that a matching frame later proves the
    // place was handed over.
    box_->MoveWindow(QRect(QPoint(200, 150), box_->GetClientRect().size()));
    Type(D::kIdLots, u"4");
    Type(D::kIdAddPrice, u"3");
    box_->ClickButton(D::kIdLotsLock);
    auto* condition = box_->GetItem<ui::ComboBox>(D::kIdCondition);
    ASSERT_EQ(condition->GetCount(), 8);
    EXPECT_EQ(condition->GetLBText(2), U(u"  突破顺势开仓"));
    // Its own kind asks for nothing.
    condition->SetCurSel(0);
    // The selection change is reported by hand after SetCurSel. The single request expected
    // further down shows that setting the index does not report it by itself.
    box_->OnCommand(D::kIdCondition, ui::CBN_SELCHANGE);
    EXPECT_TRUE(main_.requests.empty());
    condition->SetCurSel(2);
    box_->OnCommand(D::kIdCondition, ui::CBN_SELCHANGE);
    ASSERT_EQ(main_.requests.size(), 1u);
    // Refers to an element of a growing vector. A further request may move the storage, so m must
    // not be read after the close buttons below are clicked.
    const OrderBoxMessage& m = main_.requests[0];
    EXPECT_EQ(m.request.kind, kBoxBreakoutOpen);
    EXPECT_EQ(m.request.boxKey, 1);
    const QRect frame = box_->GetWindowRect();
    // The request's right and bottom lie one past the frame, while QRect's corner is the last
    // pixel inside it, hence the -1. A box at left 200 and 300 wide has right 500 in the request
    // and 499 in QRect.
    EXPECT_EQ(QRect(QPoint(m.request.left, m.request.top), QPoint(m.request.right - 1, m.request.bottom - 1)),
              frame);
    ASSERT_TRUE(m.params.has_value());
    EXPECT_TRUE(m.params->valid);
    EXPECT_EQ(m.params->code, kIf);
    EXPECT_EQ(m.params->lots, 4);
    EXPECT_TRUE(m.params->lotsLock);
    EXPECT_FALSE(m.params->contractLock);
    EXPECT_EQ(m.params->addPrice, "3");
    EXPECT_EQ(m.params->tPlusOneIndex, 0);
    EXPECT_EQ(m.params->homeKind, 0);

    // The breakout box takes the record: contract, locks, lots and add-price, no new subscription.
    main_.subs.clear();
    CPaoBreakoutOpenDlg next(m.request, &*m.params, &main_);
    next.CreateModeless();
    using B = CPaoBreakoutOpenDlg;
    EXPECT_EQ(next.GetDlgItemText(B::kIdContract), U(u"IF2405"));
    EXPECT_EQ(next.GetDlgItemText(B::kIdLots), U(u"4"));
    EXPECT_EQ(next.GetDlgItemText(B::kIdAddPrice), U(u"3"));
    EXPECT_TRUE(next.IsLotsLocked());
    EXPECT_FALSE(next.IsItemEnabled(B::kIdLots));
    EXPECT_FALSE(next.IsContractLocked());
    // Both boxes use key 1, so the new one takes over the running subscription: it knows the code
    // but sends no message.
    EXPECT_EQ(next.SubscribedCode(), kIf);
    EXPECT_TRUE(main_.subs.empty());
    EXPECT_EQ(next.GetItem<ui::ComboBox>(B::kIdCondition)->GetCurSel(), 2);
    EXPECT_EQ(next.GetWindowRect().topLeft(), frame.topLeft());

    // Its close button goes back to the box it came from, the manual box.
    next.ClickButton(B::kIdCloseBox);
    ASSERT_EQ(main_.requests.size(), 2u);
    EXPECT_EQ(main_.requests[1].request.kind, kBoxManual);
    EXPECT_EQ(main_.requests[1].request.boxKey, 1);

    // The manual box's close button asks to be closed and gives its subscription up.
    main_.subs.clear();
    box_->ClickButton(D::kIdCloseBox);
    ASSERT_EQ(main_.requests.size(), 3u);
    EXPECT_EQ(main_.requests[2].request.kind, kBoxClose);
    EXPECT_EQ(main_.requests[2].request.boxKey, 1);
    EXPECT_FALSE(main_.requests[2].params.has_value());
    // An empty new code gives the subscription up. Without this message the main window would keep
    // IF2405 subscribed for a box that is gone.
    ASSERT_EQ(main_.subs.size(), 1u);
    EXPECT_EQ(main_.subs[0].previousCode, kIf);
    EXPECT_EQ(main_.subs[0].newCode, "");
}

TEST_F(ManualBoxTest, InHistoryPlaybackTheBoxHasThePlaybackContractLockedAndSubscribesNothing) {
    // The playback record is shared by the whole process, so the code is set before the box opens
    // and cleared at the end of the test. The checks between are all EXPECTs, which let a failing
    // test still reach the clearing line.
    Pm_GetPlayBackInfo(Pm_CurrentPlaybackKey()).code = "rb2405";
    g_tradeEnv = ENV_HIS_SIM;
    Open("");
    EXPECT_EQ(box_->Contract().code, "rb2405");
    EXPECT_TRUE(box_->IsContractLocked());
    EXPECT_FALSE(box_->IsItemEnabled(CPlaceAnOrderDlg::kIdPicker));
    EXPECT_TRUE(main_.subs.empty());
    Pm_GetPlayBackInfo(Pm_CurrentPlaybackKey()).code.clear();
}

// ---- The condition boxes ----

class ConditionBoxTest : public OrderBoxTest {
protected:
    // The box gets key 5 and no contract, so tests hand it one with ChangeContract. The reference
    // is taken before ownership moves to box_ and stays valid until the next Open or reset.
    template <class Box> Box& Open() {
        auto box = std::make_unique<Box>(Request(Box::kKind, 5), nullptr, &main_);
        box->CreateModeless();
        Box& ref = *box;
        box_ = std::move(box);
        return ref;
    }
    // Held as the common base class, so one member can own whichever condition box a test opens.
    std::unique_ptr<CConditionBoxDlg> box_;
};

// A missing contract is no error when the box opens: nothing is subscribed, and only submitting is
// refused. The first contract from outside then brings the first subscription.
TEST_F(ConditionBoxTest, ABoxWithoutARecordStartsWithoutAContractAndTakesOneFromOutside) {
    auto& box = Open<CPaoBreakoutOpenDlg>();
    EXPECT_TRUE(box.GetDlgItemText(CPaoBreakoutOpenDlg::kIdContract).isEmpty());
    EXPECT_TRUE(main_.subs.empty());
    box.ClickButton(CPaoBreakoutOpenDlg::kIdSubmit);
    EXPECT_EQ(Messages(), QStringList{U(u"请选择交易合约！")});
    box.ChangeContract({"", kIf});
    EXPECT_EQ(box.GetDlgItemText(CPaoBreakoutOpenDlg::kIdContract), U(u"IF2405"));
    ASSERT_EQ(main_.subs.size(), 1u);
    EXPECT_EQ(main_.subs[0].newCode, kIf);
}

// Both breakout boxes need the last price between their two prices, whichever of them is higher,
// and a price equal to a bound counts as between. The fields are checked for missing and equal
// values as well.
TEST_F(ConditionBoxTest, TheBreakoutBoxesFileTheirTriggersOrSayWhyNot) {
    struct Case {
        const char* name;
        bool reverse; // kind 3, whose first field is the short price
        const char16_t* first;
        const char16_t* second;
        double last; // 0: no live quote
        const char16_t* refusal;
        const char16_t* memo;
    };
    // The refusal names the higher price first. With long 3560 and short 3440 it begins with the
    // long price, and with the values swapped it begins with the short one. A contract without a
    // quote is treated as standing at 0.0, which lies outside any pair of positive prices.
    const Case cases[] = {
        {"around the price", false, u"3560", u"3440", 3500, nullptr,
         u"突破顺势开仓 开多价=3560 开空价=3440 追价=1跳"},
        {"inverted", false, u"3440", u"3560", 3500, nullptr,
         u"突破顺势开仓 开多价=3440 开空价=3560 追价=1跳"},
        {"on a bound", false, u"3500", u"3440", 3500, nullptr,
         u"突破顺势开仓 开多价=3500 开空价=3440 追价=1跳"},
        {"above both", false, u"3560", u"3440", 3600, u"现价=3600.0，现价在开多价和开空价之间！", nullptr},
        {"above both inverted", false, u"3440", u"3560", 3600, u"现价=3600.0，现价在开空价和开多价之间！",
         nullptr},
        {"no quote", false, u"3560", u"3440", 0, u"现价=0.0，现价在开多价和开空价之间！", nullptr},
        {"no long price", false, u"", u"3440", 3500, u"请输入开多价！", nullptr},
        {"no short price", false, u"3560", u"0", 3500, u"请输入开空价！", nullptr},
        {"equal", false, u"3560", u"3560", 3500, u"开多价与开空价不能相等！", nullptr},
        {"reverse around", true, u"3560", u"3440", 3500, nullptr,
         u"突破反向开仓 开空价=3560 开多价=3440 追价=1跳"},
        {"reverse above", true, u"3560", u"3440", 3600, u"现价=3600.0，现价在开空价和开多价之间！", nullptr},
        {"reverse above inverted", true, u"3440", u"3560", 3600, u"现价=3600.0，现价在开多价和开空价之间！",
         nullptr},
        {"reverse no short price", true, u"-1", u"3440", 3500, u"请输入开空价！", nullptr},
        {"reverse equal", true, u"3440", u"3440", 3500, u"开空价与开多价不能相等！", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the quote of the row before, so each row is judged by its own last price.
        Trade_ClearLastQuoteCache();
        const std::string code = c.last == 0 ? "IF2404" : kIf; // IF2404 never has a tick here
        if (c.last != 0) Live(kIf, c.last, c.last - 0.2, c.last + 0.2);
        // The two arms have different types, so one is cast to the base class; the conditional
        // then yields a base reference to the box that box_ owns.
        CConditionBoxDlg& box = c.reverse ? static_cast<CConditionBoxDlg&>(Open<CPaoBreakReversePosition>())
                                          : Open<CPaoBreakoutOpenDlg>();
        box.ChangeContract({"", code});
        // Each class has its own control ids. Reading them from the box lets one loop fill and
        // submit either kind, with first and second meaning long and short, or the reverse.
        const ConditionBoxIds& ids = box.Ids();
        box.SetDlgItemText(ids.firstPrice, U(c.first));
        box.SetDlgItemText(ids.secondPrice, U(c.second));
        box.SetDlgItemText(ids.controls.lots, U(u"2"));
        box.SetDlgItemText(ids.controls.addPrice, U(u"1"));
        seam_.Clear();
        const std::int32_t ref = NextRef();
        const int accepted = main_.accepted;
        box.ClickButton(ids.submit);
        if (c.refusal != nullptr) {
            EXPECT_EQ(Messages(), QStringList{U(c.refusal)});
            EXPECT_FALSE(Entered(ref).has_value());
            EXPECT_EQ(main_.accepted, accepted);
        } else {
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
            const std::optional<TradeVar> order = Entered(ref);
            ASSERT_TRUE(order.has_value());
            EXPECT_EQ(order->strCode, code);
            EXPECT_EQ(order->vol, 2);
            EXPECT_EQ(order->addPrice, 1);
            // A breakout order stores the last price, not the bid or ask, which Live sets 0.2 to
            // either side.
            EXPECT_EQ(order->price, c.last);
            // The expected number is parsed from the typed text with the program's own conversion,
            // so an exact comparison is possible.
            EXPECT_EQ(order->dVar1, Fun_StringToDouble(ui::Text_ToGbk(U(c.first))));
            EXPECT_EQ(order->dVar2, Fun_StringToDouble(ui::Text_ToGbk(U(c.second))));
            // The order carries a long and a short price at once, so no direction is set when it
            // is filed.
            EXPECT_EQ(order->tradeDirection, 0);
            EXPECT_EQ(order->conditionType, c.reverse ? 3 : 2);
            EXPECT_EQ(order->tradeListType, 2);
            EXPECT_EQ(order->strMemo, Gbk(c.memo));
            EXPECT_EQ(order->entryFlag, 0);
            EXPECT_EQ(order->dVar3 + order->dVar4, 0);
            EXPECT_EQ(main_.accepted, accepted + 1);
        }
        box_.reset();
        Trade_GetTradeVarManager()->ClearOptionLists();
    }
}

// The button and not the price chooses the direction: reversing a long stores 1, the value of a
// sell, and reversing a short stores 3, the value of a buy. Prices on either side of the market
// are accepted.
TEST_F(ConditionBoxTest, TheLimitReverseBoxTurnsThePositionEitherWay) {
    Live(kIf, 3500, 3499.8, 3500.2);
    using R = CPaoCusConBhDlg;
    struct Case {
        int button;
        const char16_t* price;
        int direction;
        const char16_t* memo;
    };
    const Case cases[] = {
        {R::kIdReverseLong, u"3490", 1, u"单向限价反手 反手价=3490 追价=0跳 反多"},
        {R::kIdReverseShort, u"3512.4", 3, u"单向限价反手 反手价=3512.4 追价=0跳 反空"},
    };
    for (const Case& c : cases) {
        auto& box = Open<R>();
        box.ChangeContract({"", kIf});
        // The stop price field exists in this box but must stay hidden, and dVar2 stays 0 in the
        // order.
        EXPECT_FALSE(box.IsItemVisible(R::kIdStopPrice));
        box.SetDlgItemText(R::kIdReversePrice, U(c.price));
        const std::int32_t ref = NextRef();
        box.ClickButton(c.button);
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
        const std::optional<TradeVar> order = Entered(ref);
        ASSERT_TRUE(order.has_value());
        EXPECT_EQ(order->tradeDirection, c.direction);
        EXPECT_EQ(order->price, 3500);
        EXPECT_EQ(order->dVar1, Fun_StringToDouble(ui::Text_ToGbk(U(c.price))));
        EXPECT_EQ(order->dVar2, 0);
        EXPECT_EQ(order->conditionType, 1);
        EXPECT_EQ(order->tradeListType, 2);
        // Lots and add-price are not typed in this test, so the single lot here and the 0 ticks in
        // the memo are the box's own starting values.
        EXPECT_EQ(order->vol, 1);
        EXPECT_EQ(order->strMemo, Gbk(c.memo));
        box_.reset();
        Trade_GetTradeVarManager()->ClearOptionLists();
    }
    auto& box = Open<R>();
    box.ChangeContract({"", kIf});
    // The price field was left empty. No message came up in the loop, so the list holds this one
    // text without being cleared first.
    box.ClickButton(R::kIdReverseLong);
    EXPECT_EQ(Messages(), QStringList{U(u"请输入反手价！")});
}

// Shows that the way back comes from the record and is not fixed to the manual box. The home kind
// is also passed on in the new request, so it survives a further switch.
TEST_F(ConditionBoxTest, AConditionBoxReachedFromTheModelBoxReturnsToIt) {
    // Declared before the box, so the record outlives the box that was given its address.
    OrderBoxParams params;
    params.valid = true;
    params.code = kIf;
    params.homeKind = kBoxModel;
    CPaoBreakReversePosition box(Request(kBoxBreakReverse, 3), &params, &main_);
    box.CreateModeless();
    box.ClickButton(CPaoBreakReversePosition::kIdCloseBox);
    ASSERT_EQ(main_.requests.size(), 1u);
    EXPECT_EQ(main_.requests[0].request.kind, kBoxModel);
    EXPECT_EQ(main_.requests[0].request.boxKey, 3);
    EXPECT_EQ(main_.requests[0].params->homeKind, kBoxModel);
}

TEST_F(ConditionBoxTest, TheFactoryMakesTheClassOfEachBuiltKind) {
    for (int kind : {0, 1, 2, 3}) {
        auto box = OrderBox_Make(Request(static_cast<BoxKind>(kind), 1), nullptr, &main_);
        // Has to be an ASSERT, because the next line reads through the pointer.
        ASSERT_NE(box, nullptr) << kind;
        EXPECT_EQ(box->Kind(), kind);
    }
    // The factory answers a kind it does not build with null, so its callers must test the result
    // before using it.
    EXPECT_EQ(OrderBox_Make(Request(static_cast<BoxKind>(11), 1), nullptr, &main_), nullptr);
}

} // namespace
} // namespace orderbox_test

namespace orderbox_test {
namespace {

// Pictures of the four boxes on a live contract, for a person to look at.
TEST_F(ConditionBoxTest, PicturesOfTheBoxesWithLivePrices) {
    Live(kIf, 3500, 3499.8, 3500.2);
    {
        // The inner block closes the manual box before the condition boxes open.
        CPlaceAnOrderDlg manual(Request(kBoxManual, 1, kIf), nullptr, &main_);
        manual.CreateModeless();
        // A new box may still show other captions, so the picture waits for the live ask to reach
        // the buy button.
        ASSERT_TRUE(ui::test::WaitUntil(
            [&] { return manual.GetDlgItemText(CPlaceAnOrderDlg::kIdBuy) == U(u"3500.2 买入"); }));
        manual.SetDlgItemText(CPlaceAnOrderDlg::kIdLots, U(u"2"));
        quotes_test::SaveSnapshot(manual, "orderbox_manual.png");
    }
    auto& breakout = Open<CPaoBreakoutOpenDlg>();
    breakout.ChangeContract({"", kIf});
    breakout.SetDlgItemText(CPaoBreakoutOpenDlg::kIdLongPrice, U(u"3560.0"));
    breakout.SetDlgItemText(CPaoBreakoutOpenDlg::kIdShortPrice, U(u"3440.0"));
    quotes_test::SaveSnapshot(breakout, "orderbox_breakout_open.png");
    // This Open destroys the breakout box, so its picture must already be saved and the reference
    // to it must not be used from here on. The same holds for the reverse box at the next Open.
    auto& reverse = Open<CPaoBreakReversePosition>();
    reverse.ChangeContract({"", kIf});
    reverse.SetDlgItemText(CPaoBreakReversePosition::kIdShortPrice, U(u"3560.0"));
    reverse.SetDlgItemText(CPaoBreakReversePosition::kIdLongPrice, U(u"3440.0"));
    quotes_test::SaveSnapshot(reverse, "orderbox_break_reverse.png");
    auto& limitReverse = Open<CPaoCusConBhDlg>();
    limitReverse.ChangeContract({"", kIf});
    limitReverse.SetDlgItemText(CPaoCusConBhDlg::kIdReversePrice, U(u"3490.0"));
    quotes_test::SaveSnapshot(limitReverse, "orderbox_limit_reverse.png");
    // The names must match those given to SaveSnapshot above, and the pictures are expected in a
    // snapshots folder beside the suite's output folder.
    for (const char* name : {"orderbox_manual.png", "orderbox_breakout_open.png",
                             "orderbox_break_reverse.png", "orderbox_limit_reverse.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(SUITE_OUT_DIR) + "/../snapshots/" + name)) << name;
}

} // namespace
} // namespace orderbox_test
