/*
 * Builds three order boxes whose orders wait on trigger prices, all from one layout and one setup
 * routine driven by a table of ids per box. A table yields a dialog template once, and the
 * constructor wires the buttons and spins from the same table, so layout and behaviour cannot
 * drift apart. A click reaches the box's own Submit, which validates the common fields, reads the
 * trigger prices, describes the order and only then submits it. A zero id for the second submit
 * button is what separates the one-button boxes from the two-button one.
 */
#include "terminal/orderboxes/condition_boxes.h"

#include <vector>

#include "foundation/text_helpers.h"
#include "terminal/orderboxes/box_rows.h"
#include "terminal/orderboxes/order_box_layout.h"
#include "ui/controls.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

// Turns a literal or a table caption into a QString so that messages can be joined with +; the
// text must end in a null character.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The controls of a condition box laid out from its ids.
std::vector<ControlSpec> LayOut(const ConditionBoxIds& b) {
    const OrderBoxControls& c = b.controls;
    // One flag decides both the buttons and the second price: with two buttons the last value of
    // the second label, field and spin is false, and FramedControls leaves that field out as well.
    const bool twoButtons = b.secondSubmit != 0;
    std::vector<ControlSpec> specs;
    OrderBox_AddCommonRows(specs, c, u"手动", 1);
    // The second price is listed even for the two-button box, because the constructor maps its
    // spin and SetUpControls sets that spin's range without asking which box it is.
    specs.insert(
        specs.end(),
        {
            {ui::IDC_STATIC, ControlKind::Static, b.firstName, {}, QRect(12, BoxRowTop(2) + 4, 48, 16)},
            {b.firstPrice, ControlKind::Edit, u"", {}, QRect(62, BoxRowTop(2), 118, kBoxRowHeight)},
            {b.firstSpin, ControlKind::Spin, u"", {}, {}, kBoxPriceSpinStyle},
            {ui::IDC_STATIC,
             ControlKind::Static,
             b.secondName,
             {},
             QRect(194, BoxRowTop(2) + 4, 46, 16),
             0,
             !twoButtons},
            {b.secondPrice,
             ControlKind::Edit,
             u"",
             {},
             QRect(242, BoxRowTop(2), 118, kBoxRowHeight),
             0,
             !twoButtons},
            {b.secondSpin, ControlKind::Spin, u"", {}, {}, kBoxPriceSpinStyle, !twoButtons},
        });
    // Two buttons share the width, 14 to 184 and 194 to 364; a single one sits centred from 94 to
    // 284.
    if (twoButtons) {
        specs.push_back({b.submit, ControlKind::Button, u"反多", {}, QRect(14, 150, 170, 70)});
        specs.push_back({b.secondSubmit, ControlKind::Button, u"反空", {}, QRect(194, 150, 170, 70)});
    } else {
        specs.push_back({b.submit, ControlKind::Button, u"确认下单", {}, QRect(94, 150, 190, 70)});
    }
    // The entry has to stay in the list whatever its last value, since SetUpControls attaches and
    // dresses this button in every box.
    specs.push_back({b.reset, ControlKind::Button, u"复位", {}, QRect(300, 200, 58, 22), 0, false});
    return specs;
}

using BO = CPaoBreakoutOpenDlg;
using BR = CPaoBreakReversePosition;
using LR = CPaoCusConBhDlg;

// The values are positional. Here the first price is the long trigger and the second the short
// one; the 0 after the submit id means no second button, and the 1 after the reset id is the
// lowest value of the lots spin.
const ConditionBoxIds kBreakoutOpen{kBoxBreakoutOpen,
                                    BO::kIdd,
                                    {BO::kIdContract, BO::kIdPicker, BO::kIdContractLock, BO::kIdLots,
                                     BO::kIdLotsSpin, BO::kIdLotsLock, BO::kIdCondition, BO::kIdAddPrice,
                                     BO::kIdAddPriceSpin, BO::kIdMinimize, BO::kIdFrameMiddle,
                                     BO::kIdCloseBox, BO::kIdMode},
                                    BO::kIdLongPrice,
                                    BO::kIdBreakLongSpin,
                                    BO::kIdShortPrice,
                                    BO::kIdBreakShortSpin,
                                    BO::kIdSubmit,
                                    0,
                                    BO::kIdReset,
                                    1,
                                    u"开多价",
                                    u"开空价"};

// The prices come in the opposite order to the table above: the short trigger is first and so ends
// up in dVar1. Ids, spins and captions must be swapped together, or the messages would name the
// wrong field.
const ConditionBoxIds kBreakReverse{kBoxBreakReverse,
                                    BR::kIdd,
                                    {BR::kIdContract, BR::kIdPicker, BR::kIdContractLock, BR::kIdLots,
                                     BR::kIdLotsSpin, BR::kIdLotsLock, BR::kIdCondition, BR::kIdAddPrice,
                                     BR::kIdAddPriceSpin, BR::kIdMinimize, BR::kIdFrameMiddle,
                                     BR::kIdCloseBox, BR::kIdMode},
                                    BR::kIdShortPrice,
                                    BR::kIdShortSpin,
                                    BR::kIdLongPrice,
                                    BR::kIdLongSpin,
                                    BR::kIdSubmit,
                                    0,
                                    BR::kIdReset,
                                    1,
                                    u"开空价",
                                    u"开多价"};

// The only table with a second submit id, which gives the box its 反多 and 反空 buttons. Its lots spin
// may go down to 0, where the other two stop at 1.
const ConditionBoxIds kLimitReverse{kBoxLimitReverse,
                                    LR::kIdd,
                                    {LR::kIdContract, LR::kIdPicker, LR::kIdContractLock, LR::kIdLots,
                                     LR::kIdLotsSpin, LR::kIdLotsLock, LR::kIdCondition, LR::kIdAddPrice,
                                     LR::kIdAddPriceSpin, LR::kIdMinimize, LR::kIdFrameMiddle,
                                     LR::kIdCloseBox, LR::kIdMode},
                                    LR::kIdReversePrice,
                                    LR::kIdReverseSpin,
                                    LR::kIdStopPrice,
                                    LR::kIdStopSpin,
                                    LR::kIdReverseLong,
                                    LR::kIdReverseShort,
                                    LR::kIdReset,
                                    0,
                                    u"反手价",
                                    u"止损位"};

// One template per box, made once and kept for the program.
template <const ConditionBoxIds& Ids> const ui::DialogTemplate& TemplateOf() {
    // Each table gets its own pair of statics, made on the first call. The specs come before the
    // template because it is built from them, and they live as long as it does, whether it copies
    // them or refers to them.
    static const std::vector<ControlSpec> specs = LayOut(Ids);
    static const ui::DialogTemplate tpl{Ids.templateId, u"ZEP期货交易", kBoxSize, specs};
    return tpl;
}

} // namespace

// ---- CConditionBoxDlg ----

CConditionBoxDlg::CConditionBoxDlg(const ConditionBoxIds& ids, const ui::DialogTemplate& tpl,
                                   const OrderBoxRequest& request, const OrderBoxParams* params,
                                   ui::Wnd* mainWindow)
    : COrderBaseDlg(tpl, ids.kind, ids.controls, request, params, mainWindow), box_(ids) {
    // The lambda runs on a click, after construction, so the call reaches the derived box's
    // Submit. The number tells which button was pressed; the breakout boxes ignore it.
    MapCommand(ids.submit, ui::BN_CLICKED, [this] { Submit(1); });
    if (ids.secondSubmit != 0) MapCommand(ids.secondSubmit, ui::BN_CLICKED, [this] { Submit(2); });
    MapPriceSpin(ids.firstSpin, ids.firstPrice);
    MapPriceSpin(ids.secondSpin, ids.secondPrice);
}

// The buttons are attached to their members before they are dressed. The plain defaults are then
// set for every box, and a carried record overwrites them at the end.
void CConditionBoxDlg::SetUpControls() {
    SubclassDlgItem(box_.submit, submit_);
    if (box_.secondSubmit != 0) SubclassDlgItem(box_.secondSubmit, secondSubmit_);
    SubclassDlgItem(box_.reset, reset_);
    SetUpCommonControls();
    SetBoldFont(box_.firstPrice);
    SetBoldFont(box_.secondPrice);
    OrderBox_DressButton(submit_, kBoxBuyColour);
    if (box_.secondSubmit != 0) OrderBox_DressButton(secondSubmit_, kBoxSellColour);
    OrderBox_DressButton(reset_, kBoxResetColour);
    GetItem<ui::SpinButton>(box_.controls.lotsSpin)->SetRange(box_.lotsLower, 10000);
    // One lot is the value a box without a carried record keeps; with a record it is replaced
    // below.
    SetDlgItemInt(box_.controls.lots, 1);
    GetItem<ui::SpinButton>(box_.firstSpin)->SetRange(0, 10000);
    GetItem<ui::SpinButton>(box_.secondSpin)->SetRange(0, 10000);
    const OrderBoxParams& carried = CarriedParams();
    // Without a record the contract field stays empty, even when the request named one.
    if (!carried.valid) return;
    InitFromParams();
    // These calls flip the locks rather than set them, so each must run just once during setup.
    ToggleContractLock();
    ToggleLotsLock();
    SetDlgItemText(box_.controls.contract, ui::Text_FromGbk(contractCode_));
    SetDlgItemInt(box_.controls.lots, carried.lots);
    LoadContractFormat(box_.controls.addPrice, contractCode_, carried.addPrice.c_str());
}

std::vector<std::pair<int, int>> CConditionBoxDlg::FramedControls() const {
    std::vector<std::pair<int, int>> framed = {{box_.controls.contract, 1},
                                               {box_.controls.lots, 17},
                                               {box_.firstPrice, 17},
                                               {box_.controls.addPrice, 17},
                                               {box_.controls.condition, 1}};
    if (box_.secondSubmit == 0) framed.push_back({box_.secondPrice, 17});
    return framed;
}

// ---- CPaoBreakoutBoxDlg ----

void CPaoBreakoutBoxDlg::Submit(int /*side*/) {
    // Every failed check tells the trader and returns, so nothing is submitted until all have
    // passed. The range check comes last because it needs two usable, different prices.
    TradeVar order;
    std::string addPriceText;
    if (!ValidateOrder(order, addPriceText)) return;
    const QString first = U(box_.firstName);
    const QString second = U(box_.secondName);
    const QString firstText = GetDlgItemText(box_.firstPrice);
    const QString secondText = GetDlgItemText(box_.secondPrice);
    order.dVar1 = Fun_StringToDouble(firstText.toStdString());
    if (order.dVar1 <= 0) {
        Tell(U(u"请输入") + first + U(u"！"));
        return;
    }
    order.dVar2 = Fun_StringToDouble(secondText.toStdString());
    if (order.dVar2 <= 0) {
        Tell(U(u"请输入") + second + U(u"！"));
        return;
    }
    // Equal triggers would shrink the allowed range to a single price, so they are refused here
    // with a message of their own.
    if (Fun_CompareDouble(kCompareEqual, order.dVar1, order.dVar2)) {
        Tell(first + U(u"与") + second + U(u"不能相等！"));
        return;
    }
    // The last price serves twice: it is checked against the triggers and it travels with the
    // order as its price.
    order.price = LastPrice();
    // The last price lies between the triggers, bounds included, in either order.
    const double high = std::max(order.dVar1, order.dVar2);
    const double low = std::min(order.dVar1, order.dVar2);
    // With triggers 3520 and 3480, a last price of 3480 or 3520 passes and 3521 is refused.
    if (order.price > high || order.price < low) {
        // The higher trigger is named first: 3520 as 开多价 and 3480 as 开空价 read 开多价和开空价, whichever
        // field comes first in the box.
        const QString names =
            order.dVar1 > order.dVar2 ? first + U(u"和") + second : second + U(u"和") + first;
        Tell(U(u"现价=") + PriceText(order.price) + U(u"，现价在") + names + U(u"之间！"));
        return;
    }
    // The description gets the prices as the trader typed them, not the parsed numbers.
    DescribeOrder(order, Kind(), {firstText, secondText, ui::Text_FromGbk(addPriceText)});
    // tradeDirection stays 0: the trigger decides the side.
    SubmitOrder(order);
}

// The template is built when the first such box opens and reused by later ones.
CPaoBreakoutOpenDlg::CPaoBreakoutOpenDlg(const OrderBoxRequest& request, const OrderBoxParams* params,
                                         ui::Wnd* mainWindow)
    : CPaoBreakoutBoxDlg(kBreakoutOpen, TemplateOf<kBreakoutOpen>(), request, params, mainWindow) {}

// Behaves like the box above through the shared Submit; only the table differs.
CPaoBreakReversePosition::CPaoBreakReversePosition(const OrderBoxRequest& request,
                                                   const OrderBoxParams* params, ui::Wnd* mainWindow)
    : CPaoBreakoutBoxDlg(kBreakReverse, TemplateOf<kBreakReverse>(), request, params, mainWindow) {}

// ---- CPaoCusConBhDlg ----

CPaoCusConBhDlg::CPaoCusConBhDlg(const OrderBoxRequest& request, const OrderBoxParams* params,
                                 ui::Wnd* mainWindow)
    : CConditionBoxDlg(kLimitReverse, TemplateOf<kLimitReverse>(), request, params, mainWindow) {}

// Needs one trigger only, so there is no range check against the last price. Side 1 is the 反多
// button, and 2 is 反空.
void CPaoCusConBhDlg::Submit(int side) {
    TradeVar order;
    std::string addPriceText;
    if (!ValidateOrder(order, addPriceText)) return;
    order.price = LastPrice();
    const QString reverseText = GetDlgItemText(kIdReversePrice);
    order.dVar1 = Fun_StringToDouble(reverseText.toStdString());
    // Zero and negative values count as no price entered, and the box stops before anything is
    // described or submitted.
    if (order.dVar1 <= 0) {
        Tell(U(u"请输入反手价！"));
        return;
    }
    const bool toLong = side == 1;
    order.tradeDirection = toLong ? DIR_OPEN_SHORT : DIR_OPEN_LONG;
    // The button's caption goes into the description, since the typed prices alone would not tell
    // the two buttons apart.
    DescribeOrder(order, kBoxLimitReverse,
                  {reverseText, ui::Text_FromGbk(addPriceText), U(toLong ? u"反多" : u"反空")});
    SubmitOrder(order);
}
