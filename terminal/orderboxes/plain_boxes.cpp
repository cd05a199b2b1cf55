/*
 * Builds the semi-automatic and fully automatic order boxes from one dialog class and two tables
 * of control ids. LayOut turns a table into the controls of a dialog template, and the same table
 * then steers the command mapping, the set-up and Submit, so layout and behaviour must agree on
 * every id. A click on buy or sell runs through ValidateOrder, takes a price from the quote, is
 * described as a condition when a limit applies, and ends in SubmitOrder. Live ticks and the price
 * timer only change the captions of the two submit buttons.
 */
#include "terminal/orderboxes/plain_boxes.h"

#include <utility>
#include <vector>

#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "terminal/orderboxes/box_rows.h"
#include "ui/controls.h"
#include "ui/resource.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

constexpr int kSpinMax = 10000;
constexpr int kTPlusOneStart = 2; // requested at start; the list has one item, so none is selected
// Position, counted from 0, of the style asked for at start: styles_[2] is 日内波段.
constexpr int kPolicyStyleStart = 2;
constexpr QSize kPolicySize(378, 268);
// 61 higher than the policy box, which makes room for the two rows of check boxes LayOut adds.
constexpr QSize kModelSize(378, 329);

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The position ties a caption to its control: entry i belongs to id firstCheck + i. LayOut walks
// six entries by a literal count, so a change here needs the loop and the reserved ids changed
// too.
const char16_t* const kModelChecks[] = {u"日内超短", u"日内短线", u"日内波段",
                                        u"日间波段", u"日间趋势", u"组合模型"};

// The controls of a plain box: the manual box's rows, then the strategy row (and the model box's
// six check boxes), the submit buttons and the settings and start buttons.
std::vector<ControlSpec> LayOut(const PlainBoxIds& b, const char16_t* mode) {
    std::vector<ControlSpec> specs;
    OrderBox_AddCommonRows(specs, b.controls, mode, 2);
    // The limit field is created disabled because the box opens with the market check ticked. The
    // open and close buttons are created hidden, yet they must exist, since SetUpControls gives
    // them icons and the constructor maps their clicks.
    specs.insert(
        specs.end(),
        {
            {b.market, ControlKind::Check, u"市价", {}, QRect(12, BoxRowTop(1), 52, kBoxRowHeight)},
            {ui::IDC_STATIC, ControlKind::Static, u"限价", {}, QRect(66, BoxRowTop(1) + 4, 30, 16)},
            {b.limit,
             ControlKind::Edit,
             u"",
             {},
             QRect(98, BoxRowTop(1), 100, kBoxRowHeight),
             ui::WS_DISABLED},
            {b.limitSpin, ControlKind::Spin, u"", {}, {}, kBoxPriceSpinStyle},
            {b.open, ControlKind::Button, u"开仓", {}, QRect(206, BoxRowTop(1), 40, kBoxRowHeight), 0, false},
            {b.close,
             ControlKind::Button,
             u"平仓",
             {},
             QRect(250, BoxRowTop(1), 40, kBoxRowHeight),
             0,
             false},
            {ui::IDC_STATIC, ControlKind::Static, u"T+1", {}, BoxLabelRect(3, 0)},
            {b.tPlusOne, ControlKind::Combo, u"", {}, BoxFieldRect(3, 0, 100)},
            {ui::IDC_STATIC, ControlKind::Static, b.strategyName, {}, QRect(160, BoxRowTop(3) + 4, 64, 16)},
            {b.strategy, ControlKind::Combo, u"", {}, QRect(226, BoxRowTop(3), 134, kBoxRowHeight)},
        });
    // Rows 0 to 3 are taken by now, so the next free row is 4. The check boxes fill rows 4 and 5
    // and push the buttons down to row 6.
    int rowsBelow = 4;
    if (b.firstCheck != 0) {
        // Three to a row: i = 4 gives column 1 and row 4 + 1, so its left edge is 12 + 120 = 132
        // on row 5.
        for (int i = 0; i < 6; ++i)
            specs.push_back({b.firstCheck + i,
                             ControlKind::Check,
                             kModelChecks[i],
                             {},
                             QRect(12 + (i % 3) * 120, BoxRowTop(4 + i / 3), 110, kBoxRowHeight)});
        rowsBelow = 6;
    }
    const int top = BoxRowTop(rowsBelow) + 4;
    // The 0.0 in both captions stands only until the first tick or price timer writes a real
    // price.
    specs.push_back({b.buy, ControlKind::Button, u"0.0 买入", {}, QRect(14, top, 170, 52)});
    specs.push_back({b.sell, ControlKind::Button, u"0.0 卖出", {}, QRect(194, top, 170, 52)});
    specs.push_back({b.settings, ControlKind::Button, u"设置", {}, QRect(14, top + 60, 170, 26)});
    specs.push_back({b.start, ControlKind::Button, u"启动", {}, QRect(194, top + 60, 170, 26)});
    return specs;
}

using PD = CPaoPolicyDlg;
using MD = CPaoModelDlg;

// The values are matched to PlainBoxIds by position, and nearly all are plain ints, so two swapped
// entries would still compile. The dialogs keep a reference to this table, not a copy, so it has
// to outlive them. The 0 after the strategy name means no check boxes.
const PlainBoxIds kPolicy{kBoxPolicy,
                          PD::kIdd,
                          kBmpBoxBackgroundPolicy,
                          {PD::kIdContract, PD::kIdPicker, PD::kIdContractLock, PD::kIdLots, PD::kIdLotsSpin,
                           PD::kIdLotsLock, PD::kIdCondition, PD::kIdAddPrice, PD::kIdAddPriceSpin,
                           PD::kIdMinimize, PD::kIdFrameMiddle, PD::kIdCloseBox, PD::kIdMode},
                          PD::kIdMarket,
                          PD::kIdLimit,
                          PD::kIdLimitSpin,
                          PD::kIdOpen,
                          PD::kIdClose,
                          PD::kIdTPlusOne,
                          PD::kIdStrategy,
                          u"策略",
                          0,
                          PD::kIdBuy,
                          PD::kIdSell,
                          PD::kIdSettings,
                          PD::kIdStart};

// Same order of fields as kPolicy. The non-zero first check id is what makes LayOut add the six
// check boxes.
const PlainBoxIds kModel{kBoxModel,
                         MD::kIdd,
                         kBmpBoxBackgroundModel,
                         {MD::kIdContract, MD::kIdPicker, MD::kIdContractLock, MD::kIdLots, MD::kIdLotsSpin,
                          MD::kIdLotsLock, MD::kIdCondition, MD::kIdAddPrice, MD::kIdAddPriceSpin,
                          MD::kIdMinimize, MD::kIdFrameMiddle, MD::kIdCloseBox, MD::kIdMode},
                         MD::kIdMarket,
                         MD::kIdLimit,
                         MD::kIdLimitSpin,
                         MD::kIdOpen,
                         MD::kIdClose,
                         MD::kIdTPlusOne,
                         MD::kIdStrategy,
                         u"策略模型",
                         MD::kIdFirstCheck,
                         MD::kIdBuy,
                         MD::kIdSell,
                         MD::kIdSettings,
                         MD::kIdStart};

const ui::DialogTemplate& PolicyTemplate() {
    // Built on the first call and kept until the program ends. The control list comes first
    // because the template is made from it.
    static const std::vector<ControlSpec> specs = LayOut(kPolicy, u"半自动");
    static const ui::DialogTemplate tpl{PD::kIdd, u"ZEP期货交易", kPolicySize, specs};
    return tpl;
}

const ui::DialogTemplate& ModelTemplate() {
    static const std::vector<ControlSpec> specs = LayOut(kModel, u"全自动");
    static const ui::DialogTemplate tpl{MD::kIdd, u"ZEP期货交易", kModelSize, specs};
    return tpl;
}

// Set at start-up and read on the window thread.
PlainBoxSettingsOpener& SettingsOpener() {
    // Being local to the function, the opener exists from the first use, whatever order the
    // program's other static objects are set up in.
    static PlainBoxSettingsOpener opener;
    return opener;
}

} // namespace

// A later call replaces the opener set before, and an empty one turns the settings button off
// again.
void PlainBox_SetSettingsOpener(PlainBoxSettingsOpener opener) {
    SettingsOpener() = std::move(opener);
}

// ---- CPlainOrderBoxDlg ----

CPlainOrderBoxDlg::CPlainOrderBoxDlg(const PlainBoxIds& ids, const ui::DialogTemplate& tpl,
                                     const OrderBoxRequest& request, const OrderBoxParams* params,
                                     ui::Wnd* mainWindow)
    : COrderBaseDlg(tpl, ids.kind, ids.controls, request, params, mainWindow), box_(ids) {
    // Ticking the check only disables the limit field and leaves its text alone. That does no harm
    // to the order, as Submit looks at the check and reads the field only when it is clear.
    MapCommand(ids.market, ui::BN_CLICKED,
               [this] { EnableItem(box_.limit, IsDlgButtonChecked(box_.market) == 0); });
    // Both buttons run the same call with the same arguments, so the toggle is not told which of
    // the two was clicked.
    MapCommand(ids.open, ui::BN_CLICKED, [this] { ToggleOpenClose(box_.open, box_.close); });
    MapCommand(ids.close, ui::BN_CLICKED, [this] { ToggleOpenClose(box_.open, box_.close); });
    MapCommand(ids.buy, ui::BN_CLICKED, [this] { Submit(1); });
    MapCommand(ids.sell, ui::BN_CLICKED, [this] { Submit(2); });
    MapCommand(ids.settings, ui::BN_CLICKED, [this] {
        // The opener is looked up at the click, so one installed after this box was created still
        // works.
        if (SettingsOpener()) SettingsOpener()(box_.kind, *this);
    });
    MapPriceSpin(ids.limitSpin, ids.limit);
}

void CPlainOrderBoxDlg::SetUpControls() {
    // The button members are attached to their controls first, because the dressing further down
    // works through the members.
    SubclassDlgItem(box_.buy, buy_);
    SubclassDlgItem(box_.sell, sell_);
    SubclassDlgItem(box_.settings, settings_);
    SubclassDlgItem(box_.start, start_);
    SetUpCommonControls();
    // Their list starts at the manual box's item, which is also the kind a limit is filed as.
    GetItem<ui::ComboBox>(box_.controls.condition)->SetCurSel(kBoxManual);
    OrderBox_DressButton(buy_, kBoxBuyColour);
    OrderBox_DressButton(sell_, kBoxSellColour);
    OrderBox_DressButton(settings_, kBoxResetColour);
    OrderBox_DressButton(start_, kBoxBuyColour);
    // Shows opening as the choice at start. These are only the icons; Submit goes by openChosen_.
    for (const auto& [id, bitmap] :
         {std::pair{box_.open, kBmpBoxChosen}, std::pair{box_.close, kBmpBoxNotChosen}})
        GetItem<ui::Button>(id)->SetIcon(ui::Resource_Pixmap(bitmap));
    GetItem<ui::SpinButton>(box_.limitSpin)->SetRange(0, kSpinMax);
    auto* tPlusOne = GetItem<ui::ComboBox>(box_.tPlusOne);
    FillCombo(OrderBox_TPlusOneItems(), *tPlusOne, kTPlusOneStart);
    // Puts check and field in the at-market state by hand, the same pairing the mapped click keeps
    // up later: ticked means the limit is disabled.
    CheckDlgButton(box_.market, ui::BST_CHECKED);
    SetDlgItemText(box_.limit, QString());
    EnableItem(box_.limit, false);
    const OrderBoxParams& carried = CarriedParams();
    // A box opened without carried parameters keeps the defaults set so far; everything below only
    // restores a carried state.
    if (!carried.valid) return;
    InitFromParams();
    ToggleContractLock();
    ToggleLotsLock();
    // Replaces the selection asked for by FillCombo, so it has to come after the list is filled.
    tPlusOne->SetCurSel(carried.tPlusOneIndex);
    SetDlgItemText(box_.controls.contract, ui::Text_FromGbk(contractCode_));
    SetDlgItemInt(box_.controls.lots, carried.lots);
    LoadContractFormat(box_.controls.addPrice, contractCode_, carried.addPrice.c_str());
    TakeQuoteSnapshot(contractCode_);
}

std::vector<std::pair<int, int>> CPlainOrderBoxDlg::FramedControls() const {
    // The edit fields that have a spin go in with 17, the contract field and the lists with 1.
    return {{box_.controls.contract, 1},
            {box_.controls.lots, 17},
            {box_.controls.addPrice, 17},
            {box_.limit, 17},
            {box_.controls.condition, 1},
            {box_.strategy, 1},
            {box_.tPlusOne, 1}};
}

void CPlainOrderBoxDlg::OnConditionSelected() {
    OnConditionChanged(GetItem<ui::ComboBox>(box_.tPlusOne)->GetCurSel());
}

void CPlainOrderBoxDlg::OnTimer(int id) {
    // The base gets every timer id as well, this one included, so its own timed work goes on.
    if (id == kPriceTimer) RefreshPriceCaptions(box_.buy, box_.sell);
    COrderBaseDlg::OnTimer(id);
}

void CPlainOrderBoxDlg::OnMarketData(const TickRecord& tick) {
    // Buy shows the best ask and sell the best bid, the prices an order at market would meet on
    // each side.
    SetDlgItemText(box_.buy, PriceText(tick.askPrice[0]) + U(u" 买入"));
    SetDlgItemText(box_.sell, PriceText(tick.bidPrice[0]) + U(u" 卖出"));
}

void CPlainOrderBoxDlg::Submit(int side) {
    TradeVar order;
    std::string addPriceText;
    // Nothing has been sent at this point, so each early return from here on simply leaves the box
    // open for another try.
    if (!ValidateOrder(order, addPriceText)) return;
    // The open or close choice and the clicked side together pick one of the directions; its text
    // goes into the description of a limit order.
    const OrderBoxSide direction = OrderBox_SideOf(openChosen_, side == 1);
    order.tradeDirection = direction.direction;
    GetBestPrice(order.price, side);
    if (IsDlgButtonChecked(box_.market) == 0) {
        const QString limitText = GetDlgItemText(box_.limit);
        order.dVar1 = Fun_StringToDouble(ui::Text_ToGbk(limitText));
        const double last = LastPrice();
        // A limit is compared with the last price, so that takes the place of the best price. With
        // ask 3501, last 3500 and limit 3500, order.price becomes 3500 and the notice below
        // appears. If there is no last price yet, 3501 stays.
        if (!Fun_CompareDouble(kCompareEqual, last, 0)) order.price = last;
        if (Fun_CompareDouble(kCompareEqual, order.dVar1, 0)) return Tell(U(u"请输入限价！"));
        // This is a notice, not a refusal: there is no return, and the order is still filed.
        if (!IsQuoteMissing() && Fun_CompareDouble(kCompareEqual, order.dVar1, order.price))
            Tell(U(u"你输入的限价和现价相等，会立即触发！"));
        // A limit is filed as the one-way limit order of the manual box: sent at once, it would
        // trade at the last price whatever limit was typed.
        DescribeOrder(order, kBoxManual, {limitText, ui::Text_FromGbk(addPriceText), U(direction.text)});
    }
    // Without any quote the order has no price to go out at (or, filed, none to compare with).
    if (Fun_CompareDouble(kCompareEqual, order.price, 0)) return Tell(U(u"没有行情，无法按市价下单！"));
    // Only the model box fills these two, both with the same text.
    if (box_.kind == kBoxModel) order.strVar1 = order.strVar2 = Fun_TimeToString(0, kTimeDateTime);
    SubmitOrder(order);
}

// ---- CPaoPolicyDlg ----

CPaoPolicyDlg::CPaoPolicyDlg(const OrderBoxRequest& request, const OrderBoxParams* params,
                             ui::Wnd* mainWindow)
    : CPlainOrderBoxDlg(kPolicy, PolicyTemplate(), request, params, mainWindow), styles_{U(u"  日内超短"),
                                                                                         U(u"  日内短线"),
                                                                                         U(u"  日内波段"),
                                                                                         U(u"  日间波段"),
                                                                                         U(u"  日间趋势"),
                                                                                         U(u"  区间策略")} {}

// The base part has to run first, as it attaches the controls and restores carried values; it
// leaves the strategy list to this class.
void CPaoPolicyDlg::SetUpControls() {
    CPlainOrderBoxDlg::SetUpControls();
    FillCombo(styles_, *GetItem<ui::ComboBox>(kIdStrategy), kPolicyStyleStart);
}

// ---- CPaoModelDlg ----

CPaoModelDlg::CPaoModelDlg(const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow)
    : CPlainOrderBoxDlg(kModel, ModelTemplate(), request, params, mainWindow) {}
