/*
 * Runs four order boxes that close or open a position with profit and loss conditions, each
 * described by a table of control ids. A zero id means the box lacks that control, and layout,
 * spin mapping, set-up and framing all skip it, so CProfitLossBoxDlg serves every table. What
 * differs is Submit: each box validates the entries, reads its own fields, checks them against the
 * newest quote and fills the TradeVar before SubmitOrder. The dVar and strVar slots mean different
 * things from box to box. A price field that holds the market mark instead of a number makes the
 * order go by the quote.
 */
#include "terminal/orderboxes/profit_loss_boxes.h"

#include <vector>

#include "foundation/text_helpers.h"
#include "terminal/orderboxes/box_rows.h"
#include "trading/books/last_quote.h"
#include "ui/controls.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

constexpr int kSpinMax = 10000;
constexpr double kPointsToAsk = 500; // take-profit or stop-loss points above this are asked about

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// This text is shown to the user and also serves as state: SetAtMarket and ResetPriceFields write
// it, and IsAtMarket compares a field with it. All of them must take it from here, or an at-market
// field would be read as a number.
QString Market() {
    return U(u"市价");
}

// The price row of a field: its label, the field and its spin.
void AddPriceField(std::vector<ControlSpec>& specs, int row, int column, const char16_t* name, int field,
                   int spin) {
    // Room for a label of four characters before the field.
    const int labelLeft = column == 0 ? 10 : 190;
    // The left column has its label at 10 to 62 and its field at 64 to 178; the right column has
    // 190 to 242 and 246 to 360, so the two never overlap.
    const int fieldLeft = column == 0 ? 64 : 246;
    specs.push_back(
        {ui::IDC_STATIC, ControlKind::Static, name, {}, QRect(labelLeft, BoxRowTop(row) + 4, 52, 16)});
    specs.push_back(
        {field, ControlKind::Edit, u"", {}, QRect(fieldLeft, BoxRowTop(row), 114, kBoxRowHeight)});
    specs.push_back({spin, ControlKind::Spin, u"", {}, {}, kBoxPriceSpinStyle});
}

// The controls of a profit-and-loss box laid out from its ids: the common rows, the price rows
// and the two submit buttons, lower when the box has a fourth row.
std::vector<ControlSpec> LayOut(const ProfitLossBoxIds& b) {
    std::vector<ControlSpec> specs;
    OrderBox_AddCommonRows(specs, b.controls, u"手动", 1);
    AddPriceField(specs, 2, 0, b.firstName, b.firstPrice, b.firstSpin);
    if (b.secondPrice != 0) AddPriceField(specs, 2, 1, b.secondName, b.secondPrice, b.secondSpin);
    if (b.thirdPrice != 0) AddPriceField(specs, 3, 0, b.thirdName, b.thirdPrice, b.thirdSpin);
    if (b.market != 0) {
        // Beside the field it puts out of use: the third field (kind 5) or the first (kind 8).
        const int row = b.thirdPrice != 0 ? 3 : 2;
        specs.push_back(
            {b.market, ControlKind::Check, u"市价", {}, QRect(190, BoxRowTop(row), 60, kBoxRowHeight)});
    }
    // These lists stand on row 3, where the third price would also go, so a table may have one or
    // the other but not both. The overlay list is created along with the strategy list and has no
    // test of its own, so a table must set both ids together.
    if (b.strategy != 0) {
        specs.push_back(
            {ui::IDC_STATIC, ControlKind::Static, u"模型", {}, QRect(10, BoxRowTop(3) + 4, 52, 16)});
        // The CBS_DROPDOWN style gives the list an edit part, so the user can type a value that is
        // not in it. That is why Submit reads the text and not the selected index.
        specs.push_back({b.strategy,
                         ControlKind::Combo,
                         u"",
                         {},
                         QRect(64, BoxRowTop(3), 114, kBoxRowHeight),
                         ui::CBS_DROPDOWN});
        specs.push_back(
            {ui::IDC_STATIC, ControlKind::Static, u"叠加", {}, QRect(190, BoxRowTop(3) + 4, 52, 16)});
        specs.push_back({b.overlay,
                         ControlKind::Combo,
                         u"",
                         {},
                         QRect(246, BoxRowTop(3), 114, kBoxRowHeight),
                         ui::CBS_DROPDOWN});
    }
    // A fourth row moves the submit buttons down by 28 and takes 24 off their height. They end at
    // 174 + 50 = 224 instead of 146 + 74 = 220, so all the boxes can share kBoxSize.
    const bool fourRows = b.thirdPrice != 0 || b.strategy != 0;
    const int top = fourRows ? 174 : 146;
    const int height = fourRows ? 50 : 74;
    specs.push_back({b.buy, ControlKind::Button, u"买入", {}, QRect(14, top, 170, height)});
    specs.push_back({b.sell, ControlKind::Button, u"卖出", {}, QRect(194, top, 170, height)});
    // Created hidden, but it has to exist, because SetUpControls attaches reset_ to it and dresses
    // it.
    specs.push_back({b.reset, ControlKind::Button, u"复位", {}, QRect(160, 204, 58, 22), 0, false});
    return specs;
}

using TL = CPaoTwoLimitProfitDlg;
using OP = CPaoOpenByoProfitDlg;
using RA = CPaoRundleAutoProfitDlg;
using TA = CPaoTrackAutoProfitDlg;

// Values are matched by position. The six zeros after the stop-loss spin say in turn: no third
// field, no spin for it, no lower bound for that spin, no market check, no strategy list and no
// overlay list. Dropping one would shift the button ids into the wrong fields and could still
// compile.
const ProfitLossBoxIds kTwoLimit{kBoxTwoLimitProfit,
                                 TL::kIdd,
                                 {TL::kIdContract, TL::kIdPicker, TL::kIdContractLock, TL::kIdLots,
                                  TL::kIdLotsSpin, TL::kIdLotsLock, TL::kIdCondition, TL::kIdAddPrice,
                                  TL::kIdAddPriceSpin, TL::kIdMinimize, TL::kIdFrameMiddle, TL::kIdCloseBox,
                                  TL::kIdMode},
                                 0,
                                 TL::kIdTakeProfit,
                                 TL::kIdTakeProfitSpin,
                                 TL::kIdStopLoss,
                                 TL::kIdStopLossSpin,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 TL::kIdBuy,
                                 TL::kIdSell,
                                 TL::kIdReset,
                                 u"止盈价",
                                 u"止损价",
                                 u""};

// The first two fields hold distances in points, not prices. The third is the opening price, and
// it is the one the market check governs.
const ProfitLossBoxIds kOpenWithStops{kBoxOpenWithProfit,
                                      OP::kIdd,
                                      {OP::kIdContract, OP::kIdPicker, OP::kIdContractLock, OP::kIdLots,
                                       OP::kIdLotsSpin, OP::kIdLotsLock, OP::kIdCondition, OP::kIdAddPrice,
                                       OP::kIdAddPriceSpin, OP::kIdMinimize, OP::kIdFrameMiddle,
                                       OP::kIdCloseBox, OP::kIdMode},
                                      1,
                                      OP::kIdTakeProfitPoints,
                                      OP::kIdTakeProfitSpin,
                                      OP::kIdStopLossPoints,
                                      OP::kIdStopLossSpin,
                                      OP::kIdOpenPrice,
                                      OP::kIdOpenPriceSpin,
                                      0,
                                      OP::kIdMarket,
                                      0,
                                      0,
                                      OP::kIdBuy,
                                      OP::kIdSell,
                                      OP::kIdReset,
                                      u"止盈点数",
                                      u"止损点数",
                                      u"开仓"};

// The third field is the ladder. Its spin starts at 2, while the other price spins of all four
// tables start at 0.
const ProfitLossBoxIds kRundle{kBoxRundleProfit,
                               RA::kIdd,
                               {RA::kIdContract, RA::kIdPicker, RA::kIdContractLock, RA::kIdLots,
                                RA::kIdLotsSpin, RA::kIdLotsLock, RA::kIdCondition, RA::kIdAddPrice,
                                RA::kIdAddPriceSpin, RA::kIdMinimize, RA::kIdFrameMiddle, RA::kIdCloseBox,
                                RA::kIdMode},
                               1,
                               RA::kIdTarget,
                               RA::kIdTargetSpin,
                               RA::kIdStop,
                               RA::kIdStopSpin,
                               RA::kIdLadder,
                               RA::kIdLadderSpin,
                               2,
                               0,
                               0,
                               0,
                               RA::kIdBuy,
                               RA::kIdSell,
                               RA::kIdReset,
                               u"目标价",
                               u"止损价",
                               u"梯级"};

// One price field only, so the second and third ids are zero and their names empty. The market
// check therefore governs the first field.
const ProfitLossBoxIds kTrack{kBoxTrackProfit,
                              TA::kIdd,
                              {TA::kIdContract, TA::kIdPicker, TA::kIdContractLock, TA::kIdLots,
                               TA::kIdLotsSpin, TA::kIdLotsLock, TA::kIdCondition, TA::kIdAddPrice,
                               TA::kIdAddPriceSpin, TA::kIdMinimize, TA::kIdFrameMiddle, TA::kIdCloseBox,
                               TA::kIdMode},
                              1,
                              TA::kIdPrice,
                              TA::kIdPriceSpin,
                              0,
                              0,
                              0,
                              0,
                              0,
                              TA::kIdMarket,
                              TA::kIdStrategy,
                              TA::kIdOverlay,
                              TA::kIdBuy,
                              TA::kIdSell,
                              TA::kIdReset,
                              u"价格",
                              u"",
                              u""};

// One template per box, made once and kept for the program.
template <const ProfitLossBoxIds& Ids> const ui::DialogTemplate& TemplateOf() {
    // The table is the template argument, so each box gets its own instance of this function with
    // its own pair of statics. The list is declared first because the template is made from it.
    static const std::vector<ControlSpec> specs = LayOut(Ids);
    static const ui::DialogTemplate tpl{Ids.templateId, u"ZEP期货交易", kBoxSize, specs};
    return tpl;
}

// The newest bar of the contract at the click.
BarRecord Quote(const std::string& code) {
    BarRecord bar;
    return Trade_GetLastQuote(bar, code);
}

bool Equal(double a, double b) {
    return Fun_CompareDouble(kCompareEqual, a, b);
}

} // namespace

// ---- CProfitLossBoxDlg ----

CProfitLossBoxDlg::CProfitLossBoxDlg(const ProfitLossBoxIds& ids, const ui::DialogTemplate& tpl,
                                     const OrderBoxRequest& request, const OrderBoxParams* params,
                                     ui::Wnd* mainWindow)
    : COrderBaseDlg(tpl, ids.kind, ids.controls, request, params, mainWindow), box_(ids) {
    // Submit is called at the click, long after construction, so it reaches the version of the
    // actual box even though it is mapped in the base constructor.
    MapCommand(ids.buy, ui::BN_CLICKED, [this] { Submit(1); });
    MapCommand(ids.sell, ui::BN_CLICKED, [this] { Submit(2); });
    // The points of kind 5 and the ladder of kind 6 step by the tick without the last price first.
    const bool pricesFromQuote = ids.kind == kBoxTwoLimitProfit || ids.kind == kBoxTrackProfit;
    // Walks the three possible fields of a table in order, so one loop serves boxes with one, two
    // or three of them.
    for (const auto& [spin, field] :
         {std::pair{ids.firstSpin, ids.firstPrice}, std::pair{ids.secondSpin, ids.secondPrice},
          std::pair{ids.thirdSpin, ids.thirdPrice}}) {
        if (field == 0) continue;
        const bool opening = ids.kind == kBoxOpenWithProfit && field == ids.thirdPrice;
        const bool target = ids.kind == kBoxRundleProfit && field != ids.thirdPrice;
        // Real prices take the first branch: both fields of the two-limit box, the price of the
        // tracking box, the opening price of kOpenWithStops, and the target and stop of kRundle.
        // What is left is the two point fields and the ladder, which are distances, and starting
        // those from the last price would make no sense.
        if (pricesFromQuote || opening || target) {
            MapPriceSpin(spin, field);
        } else {
            // The field id is captured by value, since the loop variable is gone when the
            // notification arrives. Returning 0 lets the spin go on with its own change of
            // position.
            MapNotify(spin, ui::kUdnDeltaPos, [this, field](const ui::SpinDelta& step) {
                StepPrice(step.delta, field);
                return 0;
            });
        }
    }
    if (ids.market != 0)
        MapCommand(ids.market, ui::BN_CLICKED, [this] { SetAtMarket(IsDlgButtonChecked(box_.market) != 0); });
}

void CProfitLossBoxDlg::SetUpControls() {
    // The members are attached to their controls before anything is dressed through them.
    SubclassDlgItem(box_.buy, buy_);
    SubclassDlgItem(box_.sell, sell_);
    SubclassDlgItem(box_.reset, reset_);
    SetUpCommonControls();
    for (int field : {box_.firstPrice, box_.secondPrice, box_.thirdPrice})
        if (field != 0) SetBoldFont(field);
    OrderBox_DressButton(buy_, kBoxBuyColour);
    OrderBox_DressButton(sell_, kBoxSellColour);
    OrderBox_DressButton(reset_, kBoxResetColour);
    // The lots spin goes down to 0 in the two-limit box and stops at 1 in the others. It is set
    // after SetUpCommonControls, so the bound from the table is the one that stands.
    GetItem<ui::SpinButton>(box_.controls.lotsSpin)->SetRange(box_.lotsLower, kSpinMax);
    // Only the third lower bound comes from the table; with kRundle it is 2, so that spin runs
    // from 2 to 10000.
    for (const auto& [spin, lower] : {std::pair{box_.firstSpin, 0}, std::pair{box_.secondSpin, 0},
                                      std::pair{box_.thirdSpin, box_.thirdSpinLower}})
        if (spin != 0) GetItem<ui::SpinButton>(spin)->SetRange(lower, kSpinMax);
    if (box_.market != 0) {
        CheckDlgButton(box_.market, ui::BST_CHECKED);
        // The mapped command answers clicks, so the first state is applied here by a direct call.
        SetAtMarket(true);
    }
    const OrderBoxParams& carried = CarriedParams();
    // Without carried parameters the box stays as set up so far, and the ladder gets its first
    // value when SetContract runs.
    if (!carried.valid) return;
    InitFromParams();
    ToggleLotsLock();
    ToggleContractLock();
    SetDlgItemText(box_.controls.contract, ui::Text_FromGbk(contractCode_));
    SetDlgItemInt(box_.controls.lots, carried.lots);
    LoadContractFormat(box_.controls.addPrice, contractCode_, carried.addPrice.c_str());
    // The tick is known now: the ladder starts at one tick, as after a change of contract.
    ResetPriceFields();
}

// Returns the ids in table order without the zeros: two for kTwoLimit, one for kTrack, three for
// the other two. Callers can thus use every id they get without a test.
std::vector<int> CProfitLossBoxDlg::PriceFields() const {
    std::vector<int> fields;
    for (int field : {box_.firstPrice, box_.secondPrice, box_.thirdPrice})
        if (field != 0) fields.push_back(field);
    return fields;
}

std::vector<std::pair<int, int>> CProfitLossBoxDlg::FramedControls() const {
    // As in the plain boxes, edit fields with a spin go in with 17, the contract field and the
    // lists with 1.
    std::vector<std::pair<int, int>> framed = {{box_.controls.contract, 1}, {box_.controls.lots, 17}};
    for (int field : PriceFields())
        framed.push_back({field, 17});
    framed.push_back({box_.controls.addPrice, 17});
    framed.push_back({box_.controls.condition, 1});
    for (int list : {box_.strategy, box_.overlay})
        if (list != 0) framed.push_back({list, 1});
    return framed;
}

void CProfitLossBoxDlg::SetContract(const ContractCodeName& contract, int flag) {
    // The base has to take over the contract first, because the ladder is then refilled from
    // PriceTick, which must be that of the new contract.
    COrderBaseDlg::SetContract(contract, flag);
    ResetPriceFields();
}

// A box has one kind, so at most one of these lines acts. The two-limit box has nothing to reset,
// and the target and stop of kRundle keep what was typed.
void CProfitLossBoxDlg::ResetPriceFields() {
    if (box_.kind == kBoxOpenWithProfit) SetDlgItemText(box_.thirdPrice, Market());
    if (box_.kind == kBoxTrackProfit) SetDlgItemText(box_.firstPrice, Market());
    if (box_.kind == kBoxRundleProfit) SetDlgItemText(box_.thirdPrice, PriceText(PriceTick()));
}

void CProfitLossBoxDlg::SetAtMarket(bool atMarket) {
    const bool third = box_.kind == kBoxOpenWithProfit;
    // Clearing the check empties the field, so the mark cannot be left behind as a price. The user
    // then has to type one: an empty field reads as 0, which both boxes with this check refuse.
    SetDlgItemText(third ? box_.thirdPrice : box_.firstPrice, atMarket ? Market() : QString());
    // The spin goes out of use with its field, so no step replaces the market mark.
    EnableItem(third ? box_.thirdPrice : box_.firstPrice, !atMarket);
    EnableItem(third ? box_.thirdSpin : box_.firstSpin, !atMarket);
}

bool CProfitLossBoxDlg::IsAtMarket(int field) const {
    // Goes by the text and not by the check box, so the order follows what the user sees in the
    // field.
    return GetDlgItemText(field) == Market();
}

QString CProfitLossBoxDlg::DescribedText(int field) const {
    const QString text = GetDlgItemText(field);
    // Only for the wording of the description: a condition left out reads 无 there, while its
    // number in the order stays 0.
    return text.isEmpty() ? U(u"无") : text;
}

// An empty field counts as 0, which the boxes take as not given or refuse, depending on the field.
// A field that can hold the market mark has to be tested with IsAtMarket first, because the mark
// is not a number.
double CProfitLossBoxDlg::FieldNumber(int field) const {
    return Fun_StringToDouble(ui::Text_ToGbk(GetDlgItemText(field)));
}

bool CProfitLossBoxDlg::HasPrice(const TradeVar& order) {
    // A price of 0 stands for no quote. The user is told here, so callers just return.
    if (!Equal(order.price, 0)) return true;
    Tell(U(u"没有行情，无法按市价下单！"));
    return false;
}

// ---- CPaoTwoLimitProfitDlg ----

CPaoTwoLimitProfitDlg::CPaoTwoLimitProfitDlg(const OrderBoxRequest& request, const OrderBoxParams* params,
                                             ui::Wnd* mainWindow)
    : CProfitLossBoxDlg(kTwoLimit, TemplateOf<kTwoLimit>(), request, params, mainWindow) {}

void CPaoTwoLimitProfitDlg::Submit(int side) {
    TradeVar order;
    std::string addPriceText;
    if (!ValidateOrder(order, addPriceText)) return;
    // Zero passes this test on purpose, as it means the price was left out; only negative numbers
    // are turned away. The same holds for the stop loss.
    const double takeProfit = FieldNumber(kIdTakeProfit);
    if (takeProfit < 0) return Tell(U(u"请输入止盈价！"));
    const double stopLoss = FieldNumber(kIdStopLoss);
    if (stopLoss < 0) return Tell(U(u"请输入止损价！"));
    // Two empty fields are equal as well, both being 0, so this one test covers nothing entered
    // and the same price entered twice; the message tells them apart.
    if (Equal(takeProfit, stopLoss))
        return Tell(Equal(takeProfit, 0) ? U(u"请输入止盈价或止损价！") : U(u"止盈价与止损价不能相等！"));
    const double last = Quote(contractCode_).close;
    order.price = last;
    // An empty price is not set: the trading core watches only the other one, so only the prices
    // given are compared.
    const bool takeSet = takeProfit > 0;
    const bool stopSet = stopLoss > 0;
    // Buying here closes a short, which gains when the price falls, so its take profit lies below
    // its stop loss. Selling closes a long, and the order is reversed.
    const bool buy = side == 1;
    if (takeSet && stopSet && (buy ? takeProfit >= stopLoss : takeProfit <= stopLoss))
        return Tell(buy ? U(u"平空时止盈价需小于止损价！") : U(u"平多时止盈价需大于止损价！"));
    // Sorts the two prices into a lower and an upper bound so that one test serves both sides.
    // Selling with take profit 3600 and stop loss 3400 gives 3400 and 3600: a last price of 3500
    // passes, as do the bounds themselves, while 3650 is refused. With the stop loss left empty
    // only the upper bound is tested.
    const double low = buy ? takeProfit : stopLoss;
    const double high = buy ? stopLoss : takeProfit;
    const bool lowSet = buy ? takeSet : stopSet;
    const bool highSet = buy ? stopSet : takeSet;
    if ((lowSet && last < low) || (highSet && last > high))
        return Tell(U(u"现价=") + PriceText(last) + U(u"，现价在止盈价和止损价之间！"));
    // The bounds do not always catch a missing quote: selling with only a take profit of 3600, a
    // last price of 0 is not above it and would pass.
    if (!HasPrice(order)) return;
    order.tradeDirection = buy ? DIR_CLOSE_SHORT : DIR_CLOSE_LONG;
    // A condition left out goes in as 0, which is how it is marked as not set.
    order.dVar1 = takeProfit;
    order.dVar2 = stopLoss;
    DescribeOrder(order, kBoxTwoLimitProfit,
                  {DescribedText(kIdTakeProfit), DescribedText(kIdStopLoss), ui::Text_FromGbk(addPriceText),
                   U(buy ? u"平空" : u"平多")});
    SubmitOrder(order);
}

// ---- CPaoOpenByoProfitDlg ----

CPaoOpenByoProfitDlg::CPaoOpenByoProfitDlg(const OrderBoxRequest& request, const OrderBoxParams* params,
                                           ui::Wnd* mainWindow)
    : CProfitLossBoxDlg(kOpenWithStops, TemplateOf<kOpenWithStops>(), request, params, mainWindow) {}

void CPaoOpenByoProfitDlg::Submit(int side) {
    TradeVar order;
    std::string addPriceText;
    if (!ValidateOrder(order, addPriceText)) return;
    const bool buy = side == 1;
    const BarRecord bar = Quote(contractCode_);
    // The order price is always the quote, ask for buying and bid for selling, even when an
    // opening price is typed. The price to open at travels separately in dVar3 and equals the
    // quote only at market.
    order.price = buy ? bar.askPrice : bar.bidPrice;
    order.dVar3 = order.price;
    const bool atMarket = IsAtMarket(kIdOpenPrice);
    if (!atMarket) {
        // Replaces the quote put there above. An empty field gives 0 and is refused, so an opening
        // price cannot be left out the way the points can.
        order.dVar3 = FieldNumber(kIdOpenPrice);
        if (order.dVar3 <= 0) return Tell(U(u"请输入开仓价格！"));
    }
    const double takeProfit = FieldNumber(kIdTakeProfitPoints);
    if (takeProfit < 0) return Tell(U(u"请输入止盈点数！"));
    const double stopLoss = FieldNumber(kIdStopLossPoints);
    if (stopLoss < 0) return Tell(U(u"请输入止损点数！"));
    // One of the two distances is enough, but with neither there would be nothing to watch after
    // opening.
    if (Equal(takeProfit, 0) && Equal(stopLoss, 0)) return Tell(U(u"请输入止盈点数或止损点数！"));
    // Exactly 500 points goes through without a question and 501 asks. Any answer but yes ends
    // here with nothing sent.
    if (Fun_CompareDouble(kCompareGreater, takeProfit, kPointsToAsk) ||
        Fun_CompareDouble(kCompareGreater, stopLoss, kPointsToAsk)) {
        const int answer = ui::MessageBox(U(u"止盈或止损点数大于500点，请确认是否正确"),
                                          U(ui::kMessageCaption), ui::MB_YESNO | ui::MB_ICONWARNING, this);
        if (answer != ui::IDYES) return;
    }
    // Needed for a typed opening price too, since order.price comes from the quote in either case.
    if (!HasPrice(order)) return;
    order.tradeDirection = buy ? DIR_OPEN_LONG : DIR_OPEN_SHORT;
    order.dVar1 = takeProfit;
    order.dVar2 = stopLoss;
    DescribeOrder(order, kBoxOpenWithProfit,
                  {DescribedText(kIdTakeProfitPoints), DescribedText(kIdStopLossPoints),
                   GetDlgItemText(kIdOpenPrice), ui::Text_FromGbk(addPriceText), U(buy ? u"开多" : u"开空")});
    SubmitOrder(order);
}

// ---- CPaoRundleAutoProfitDlg ----

CPaoRundleAutoProfitDlg::CPaoRundleAutoProfitDlg(const OrderBoxRequest& request, const OrderBoxParams* params,
                                                 ui::Wnd* mainWindow)
    : CProfitLossBoxDlg(kRundle, TemplateOf<kRundle>(), request, params, mainWindow) {}

void CPaoRundleAutoProfitDlg::Submit(int side) {
    TradeVar order;
    std::string addPriceText;
    if (!ValidateOrder(order, addPriceText)) return;
    const double target = FieldNumber(kIdTarget);
    // Unlike in the two-limit box, both prices are required here, so an empty field, read as 0, is
    // refused.
    if (target <= 0) return Tell(U(u"请输入目标价！"));
    const double stop = FieldNumber(kIdStop);
    if (stop <= 0) return Tell(U(u"请输入止损价！"));
    if (Equal(target, stop)) return Tell(U(u"目标价与止损价不能相等！"));
    const double last = Quote(contractCode_).close;
    order.price = last;
    const bool buy = side == 1;
    // Buying closes a short and needs the target below the stop; selling closes a long and needs
    // it above.
    if (buy ? target >= stop : target <= stop)
        return Tell(buy ? U(u"平空时目标价需小于止损价！") : U(u"平多时目标价需大于止损价！"));
    // The last price has to lie between the two, bounds included. Selling with target 3600 and
    // stop 3400 accepts 3400 to 3600. This also stops an order without a quote, because both
    // prices are above 0 and a last price of 0 falls below the lower one; hence no call of
    // HasPrice.
    if (buy ? (last < target || last > stop) : (last < stop || last > target))
        return Tell(U(u"现价=") + PriceText(last) + U(u"，现价在目标价和止损价之间！"));
    // The field is filled with one tick when the contract changes, so a zero here means the user
    // emptied or overwrote it.
    const double ladder = FieldNumber(kIdLadder);
    if (Equal(ladder, 0)) return Tell(U(u"梯级不能为0！"));
    order.tradeDirection = buy ? DIR_CLOSE_SHORT : DIR_CLOSE_LONG;
    // The slots differ from the other boxes: dVar3 holds the stop price a second time, where
    // CPaoOpenByoProfitDlg keeps its opening price, and the ladder takes dVar4.
    order.dVar1 = target;
    order.dVar2 = stop;
    order.dVar3 = stop;
    order.dVar4 = ladder;
    DescribeOrder(order, kBoxRundleProfit,
                  {GetDlgItemText(kIdTarget), GetDlgItemText(kIdStop), ui::Text_FromGbk(addPriceText),
                   GetDlgItemText(kIdLadder), U(buy ? u"平空" : u"平多")});
    SubmitOrder(order);
}

// ---- CPaoTrackAutoProfitDlg ----

CPaoTrackAutoProfitDlg::CPaoTrackAutoProfitDlg(const OrderBoxRequest& request, const OrderBoxParams* params,
                                               ui::Wnd* mainWindow)
    : CProfitLossBoxDlg(kTrack, TemplateOf<kTrack>(), request, params, mainWindow) {}

void CPaoTrackAutoProfitDlg::Submit(int side) {
    TradeVar order;
    std::string addPriceText;
    if (!ValidateOrder(order, addPriceText)) return;
    const bool buy = side == 1;
    order.tradeDirection = buy ? DIR_CLOSE_SHORT : DIR_CLOSE_LONG;
    // The mark is tested before the field is read as a number. A typed price is used as it stands;
    // at market it is the ask for buying back a short and the bid for selling a long.
    if (!IsAtMarket(kIdPrice)) {
        order.price = FieldNumber(kIdPrice);
        if (order.price <= 0) return Tell(U(u"请输入价格！"));
    } else {
        const BarRecord bar = Quote(contractCode_);
        order.price = buy ? bar.askPrice : bar.bidPrice;
    }
    // Takes the text, so a typed entry counts as much as a chosen one. Both lists must have
    // something in them before the order can go out.
    order.strVar1 = ui::Text_ToGbk(GetDlgItemText(kIdStrategy));
    if (order.strVar1.empty()) return Tell(U(u"请选择策略！"));
    order.strVar2 = ui::Text_ToGbk(GetDlgItemText(kIdOverlay));
    if (order.strVar2.empty()) return Tell(U(u"请选择叠加！"));
    // A typed price was already found to be above 0, so this can only stop an order at market
    // without a quote.
    if (!HasPrice(order)) return;
    // The condition list holds no item of this kind and shows no selection, so the box writes
    // the description and the kinds itself.
    order.strMemo = ui::Text_ToGbk(
        OrderBox_Description(kBoxTrackProfit, {U(u"NULL"), U(u"NULL"), GetDlgItemText(kIdPrice),
                                               ui::Text_FromGbk(addPriceText), U(buy ? u"平空" : u"平多")}));
    order.tradeListType = 2;
    order.conditionType = kBoxTrackProfit;
    SubmitOrder(order);
}
