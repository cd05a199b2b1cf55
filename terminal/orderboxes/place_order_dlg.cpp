/*
 * Runs the manual order box, which sends an opening buy or sell at once or with a limit price. The
 * constructor wires the buttons, then the base's dialog set-up calls SetUpControls, which fills
 * the controls from history playback, from the record of the box before it, or from a contract
 * already stored. A timer and incoming ticks keep the prices on the two order buttons current. A
 * click on either button runs Submit, which lets the base check contract, lots and add-price,
 * prices the order and hands it back to the base to send.
 */
#include "terminal/orderboxes/place_order_dlg.h"

#include "foundation/text_helpers.h"
#include "refdata/instrument_info.h"
#include "terminal/orderboxes/order_box_layout.h"
#include "terminal/orderboxes/playback_contract.h"
#include "trading/orders/trade_env.h"
#include "ui/controls.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using D = CPlaceAnOrderDlg;

// Each spin stands right after the edit it serves and has no rectangle of its own. A trailing
// false creates a control hidden: open, close and reset. The reset button's rectangle overlaps
// both order buttons, so showing it means moving something first.
const ControlSpec kControls[] = {
    {D::kIdMode, ControlKind::Button, u"手动", {}, kBoxModeRect, ui::WS_DISABLED},
    {D::kIdMinimize, ControlKind::Button, u"", {}, kBoxMinimizeRect},
    {D::kIdFrameMiddle, ControlKind::Button, u"", {}, kBoxFrameMiddleRect},
    {D::kIdCloseBox, ControlKind::Button, u"", {}, kBoxCloseRect},
    {ui::IDC_STATIC, ControlKind::Static, u"合约", {}, BoxLabelRect(0, 0)},
    {D::kIdContract, ControlKind::Edit, u"", {}, BoxFieldRect(0, 0, 100), ui::WS_DISABLED},
    {D::kIdPicker, ControlKind::Button, u"...", {}, QRect(150, BoxRowTop(0), 24, kBoxRowHeight)},
    {D::kIdContractLock, ControlKind::Button, u"", {}, QRect(176, BoxRowTop(0), 22, kBoxRowHeight)},
    {ui::IDC_STATIC, ControlKind::Static, u"手数", {}, BoxLabelRect(0, 1)},
    {D::kIdLots, ControlKind::Edit, u"1", {}, BoxFieldRect(0, 1, 84), ui::ES_NUMBER},
    {D::kIdLotsSpin, ControlKind::Spin, u"", {}, {}, kBoxIntSpinStyle},
    {D::kIdLotsLock, ControlKind::Button, u"", {}, QRect(330, BoxRowTop(0), 22, kBoxRowHeight)},
    {D::kIdMarket, ControlKind::Check, u"市价", {}, QRect(12, BoxRowTop(1), 52, kBoxRowHeight)},
    {ui::IDC_STATIC, ControlKind::Static, u"限价", {}, QRect(66, BoxRowTop(1) + 4, 30, 16)},
    {D::kIdLimit, ControlKind::Edit, u"", {}, QRect(98, BoxRowTop(1), 100, kBoxRowHeight), ui::WS_DISABLED},
    {D::kIdLimitSpin, ControlKind::Spin, u"", {}, {}, kBoxPriceSpinStyle},
    {D::kIdOpen, ControlKind::Button, u"开仓", {}, QRect(206, BoxRowTop(1), 40, kBoxRowHeight), 0, false},
    {D::kIdClose, ControlKind::Button, u"平仓", {}, QRect(250, BoxRowTop(1), 40, kBoxRowHeight), 0, false},
    {ui::IDC_STATIC, ControlKind::Static, u"追价", {}, BoxLabelRect(1, 1)},
    {D::kIdAddPrice, ControlKind::Edit, u"0", {}, BoxFieldRect(1, 1, 84), ui::ES_NUMBER},
    {D::kIdAddPriceSpin, ControlKind::Spin, u"", {}, {}, kBoxIntSpinStyle},
    {ui::IDC_STATIC, ControlKind::Static, u"跳", {}, QRect(330, BoxRowTop(1) + 4, 20, 16)},
    {ui::IDC_STATIC, ControlKind::Static, u"条件", {}, BoxLabelRect(2, 0)},
    {D::kIdCondition, ControlKind::Combo, u"", {}, BoxFieldRect(2, 0, 140)},
    {ui::IDC_STATIC, ControlKind::Static, u"T+1", {}, BoxLabelRect(2, 1)},
    {D::kIdTPlusOne, ControlKind::Combo, u"", {}, BoxFieldRect(2, 1, 112), ui::WS_DISABLED},
    {D::kIdBuy, ControlKind::Button, u"0.0 买入", {}, QRect(14, 146, 170, 74)},
    {D::kIdSell, ControlKind::Button, u"0.0 卖出", {}, QRect(194, 146, 170, 74)},
    {D::kIdReset, ControlKind::Button, u"复位", {}, QRect(160, 204, 58, 22), 0, false},
};
const ui::DialogTemplate kTemplate{D::kIdd, u"ZEP期货交易", kBoxSize, kControls};

// Filled by position, so the order must match the fields of OrderBoxControls. They are all ints,
// and a swapped pair would compile and bind the shared handlers to the wrong control.
const OrderBoxControls kIds{D::kIdContract,     D::kIdPicker,   D::kIdContractLock, D::kIdLots,
                            D::kIdLotsSpin,     D::kIdLotsLock, D::kIdCondition,    D::kIdAddPrice,
                            D::kIdAddPriceSpin, D::kIdMinimize, D::kIdFrameMiddle,  D::kIdCloseBox,
                            D::kIdMode};

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

} // namespace

CPlaceAnOrderDlg::CPlaceAnOrderDlg(const OrderBoxRequest& request, const OrderBoxParams* params,
                                   ui::Wnd* mainWindow)
    : COrderBaseDlg(kTemplate, kBoxManual, kIds, request, params, mainWindow) {
    // The limit can be typed only while the market box is unchecked; Submit reads the same check
    // to choose its branch.
    MapCommand(kIdMarket, ui::BN_CLICKED,
               [this] { EnableItem(kIdLimit, IsDlgButtonChecked(kIdMarket) == 0); });
    // Both buttons pass the same pair in the same order, so the handler is not told which of them
    // was clicked.
    MapCommand(kIdOpen, ui::BN_CLICKED, [this] { ToggleOpenClose(kIdOpen, kIdClose); });
    MapCommand(kIdClose, ui::BN_CLICKED, [this] { ToggleOpenClose(kIdOpen, kIdClose); });
    MapCommand(kIdBuy, ui::BN_CLICKED, [this] { Submit(1); });
    MapCommand(kIdSell, ui::BN_CLICKED, [this] { Submit(2); });
    MapPriceSpin(kIdLimitSpin, kIdLimit);
}

// The order buttons are attached to their members first, because the dressing below works on those
// members. The contract then comes from one of three sources, with playback taking precedence over
// a carried record.
void CPlaceAnOrderDlg::SetUpControls() {
    SubclassDlgItem(kIdBuy, buy_);
    SubclassDlgItem(kIdSell, sell_);
    SubclassDlgItem(kIdReset, reset_);
    SetUpCommonControls();
    OrderBox_DressButton(buy_, kBoxBuyColour);
    OrderBox_DressButton(sell_, kBoxSellColour);
    OrderBox_DressButton(reset_, kBoxResetColour);
    GetItem<ui::SpinButton>(kIdLimitSpin)->SetRange(0, 10000);
    auto* tPlusOne = GetItem<ui::ComboBox>(kIdTPlusOne);
    FillCombo(OrderBox_TPlusOneItems(), *tPlusOne, 0);
    EnableItem(kIdTPlusOne, false);
    // Starts as a market order, with the limit empty and disabled to agree with the check box
    // handler.
    CheckDlgButton(kIdMarket, ui::BST_CHECKED);
    SetDlgItemText(kIdLimit, QString());
    EnableItem(kIdLimit, false);

    const OrderBoxParams& carried = CarriedParams();
    // In playback the contract is the playback one, even if a record carries another. The stored
    // name is replaced only when the instrument record has a display name.
    if (g_tradeEnv.load() == ENV_HIS_SIM) {
        contractCode_ = OrderBox_PlaybackContract();
        InstrumentRecord record;
        CFuturesInstrumentInfo::GetInstrumentInfo(contractCode_, record);
        if (!record.displayName.empty()) contractName_ = record.displayName;
        SetDlgItemText(kIdContract, ui::Text_FromGbk(contractCode_));
        // Cleared before the toggle so that the outcome does not depend on the state the box came
        // with; the lots lock below is treated the same way.
        contractLocked_ = false;
        ToggleContractLock();
        // The null text leaves the add-price field alone; only tick and decimals are loaded here.
        LoadContractFormat(kIdAddPrice, contractCode_, nullptr);
        TakeQuoteSnapshot(contractCode_);
        // Only lots, add-price and the T+1 choice are taken from the record here.
        if (carried.valid) {
            lotsLocked_ = false;
            ToggleLotsLock();
            tPlusOne->SetCurSel(carried.tPlusOneIndex);
            SetDlgItemText(kIdAddPrice, ui::Text_FromGbk(carried.addPrice));
            SetDlgItemInt(kIdLots, carried.lots);
        }
        return;
    }
    if (carried.valid) {
        InitFromParams();
        ToggleContractLock();
        ToggleLotsLock();
        tPlusOne->SetCurSel(carried.tPlusOneIndex);
        SetDlgItemText(kIdContract, ui::Text_FromGbk(contractCode_));
        SetDlgItemInt(kIdLots, carried.lots);
        // Loads the contract's tick and decimals and writes the carried add-price in one call.
        LoadContractFormat(kIdAddPrice, contractCode_, carried.addPrice.c_str());
        return;
    }
    // Flag 0 takes over the stored contract without adapting to the environment. With no name
    // stored, the box opens without a contract.
    if (!contractName_.empty()) SetContract(Contract(), 0);
}

std::vector<std::pair<int, int>> CPlaceAnOrderDlg::FramedControls() const {
    return {{kIdContract, 1}, {kIdLots, 17},     {kIdAddPrice, 17},
            {kIdLimit, 17},   {kIdCondition, 1}, {kIdTPlusOne, 1}};
}

// Hands on the T+1 choice, where the base's default passes -1.
void CPlaceAnOrderDlg::OnConditionSelected() {
    OnConditionChanged(GetItem<ui::ComboBox>(kIdTPlusOne)->GetCurSel());
}

// The base still receives every timer id, including the price timer handled here.
void CPlaceAnOrderDlg::OnTimer(int id) {
    if (id == kPriceTimer) RefreshPriceCaptions(kIdBuy, kIdSell);
    COrderBaseDlg::OnTimer(id);
}

// A buyer pays the ask and a seller gets the bid, the same sides GetBestPrice uses in Submit.
void CPlaceAnOrderDlg::OnMarketData(const TickRecord& tick) {
    SetDlgItemText(kIdBuy, PriceText(tick.askPrice[0]) + U(u" 买入"));
    SetDlgItemText(kIdSell, PriceText(tick.bidPrice[0]) + U(u" 卖出"));
}

// `side` is 1 for buy and 2 for sell. Each refusal returns before SubmitOrder, so nothing is sent.
void CPlaceAnOrderDlg::Submit(int side) {
    TradeVar order;
    std::string addPriceText;
    if (!ValidateOrder(order, addPriceText)) return;
    // The open and close choices stay hidden, so the box always opens.
    const bool buy = side == 1;
    order.tradeDirection = buy ? DIR_OPEN_LONG : DIR_OPEN_SHORT;
    const QString directionText = U(buy ? u"开多" : u"开空");
    // The best price goes into `price` on both paths, and a limit goes separately into `dVar1`.
    // Buying with the ask at 3500 and a limit of 3490 gives price 3500 and dVar1 3490.
    GetBestPrice(order.price, side);
    if (IsDlgButtonChecked(kIdMarket) != 0) {
        // An order at price 0 would go out without any quote to price it.
        if (Fun_CompareDouble(kCompareEqual, order.price, 0)) {
            Tell(U(u"没有行情，无法按市价下单！"));
            return;
        }
    } else {
        const QString limitText = GetDlgItemText(kIdLimit);
        order.dVar1 = Fun_StringToDouble(limitText.toStdString());
        if (Fun_CompareDouble(kCompareEqual, order.dVar1, 0)) {
            Tell(U(u"请输入限价！"));
            return;
        }
        // Only a warning: the order is still sent after it. Without a quote there is no current
        // price to compare, so it is skipped.
        if (!IsQuoteMissing() && Fun_CompareDouble(kCompareEqual, order.dVar1, order.price))
            Tell(U(u"你输入的限价和现价相等，会立即触发！"));
        // Only a limit order gets a description; the two empty texts fill places this kind leaves
        // blank.
        DescribeOrder(order, kBoxManual, {limitText, ui::Text_FromGbk(addPriceText), directionText, {}, {}});
    }
    order.entryFlag = 1;
    SubmitOrder(order);
}
