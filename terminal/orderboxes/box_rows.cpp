/*
 * Supplies the control rows that several order boxes have in common, and turns a buy or sell
 * choice into an order direction with its caption. The rows are appended to the caller's list
 * under the caller's own ids, so a box calls this first and then adds what is particular to it.
 * Nothing is stored between calls.
 */
#include "terminal/orderboxes/box_rows.h"

#include "trading/orders/trade_var.h"
#include "ui/controls.h"

// Contract and lots are fixed on row 0, so conditionRow must be 1 or more; with 0 the condition
// list and add-price would lie on top of them. Entries already in specs stay in front.
void OrderBox_AddCommonRows(std::vector<ui::ControlSpec>& specs, const OrderBoxControls& c,
                            const char16_t* mode, int conditionRow) {
    using ui::ControlKind;
    const int r = conditionRow;
    specs.insert(
        specs.end(),
        {
            {c.mode, ControlKind::Button, mode, {}, kBoxModeRect, ui::WS_DISABLED},
            {c.minimize, ControlKind::Button, u"", {}, kBoxMinimizeRect},
            {c.frameMiddle, ControlKind::Button, u"", {}, kBoxFrameMiddleRect},
            {c.close, ControlKind::Button, u"", {}, kBoxCloseRect},
            {ui::IDC_STATIC, ControlKind::Static, u"合约", {}, BoxLabelRect(0, 0)},
            {c.contract, ControlKind::Edit, u"", {}, BoxFieldRect(0, 0, 100)},
            {c.picker, ControlKind::Button, u"...", {}, QRect(150, BoxRowTop(0), 24, kBoxRowHeight)},
            {c.contractLock, ControlKind::Button, u"", {}, QRect(176, BoxRowTop(0), 22, kBoxRowHeight)},
            {ui::IDC_STATIC, ControlKind::Static, u"手数", {}, BoxLabelRect(0, 1)},
            {c.lots, ControlKind::Edit, u"1", {}, BoxFieldRect(0, 1, 84), ui::ES_NUMBER},
            {c.lotsSpin, ControlKind::Spin, u"", {}, {}, kBoxIntSpinStyle},
            {c.lotsLock, ControlKind::Button, u"", {}, QRect(330, BoxRowTop(0), 22, kBoxRowHeight)},
            {ui::IDC_STATIC, ControlKind::Static, u"条件", {}, BoxLabelRect(r, 0)},
            {c.condition, ControlKind::Combo, u"", {}, BoxFieldRect(r, 0, 150)},
            {ui::IDC_STATIC, ControlKind::Static, u"追价", {}, BoxLabelRect(r, 1)},
            {c.addPrice, ControlKind::Edit, u"0", {}, BoxFieldRect(r, 1, 84), ui::ES_NUMBER},
            {c.addPriceSpin, ControlKind::Spin, u"", {}, {}, kBoxIntSpinStyle},
            {ui::IDC_STATIC, ControlKind::Static, u"跳", {}, QRect(330, BoxRowTop(r) + 4, 20, 16)},
        });
}

// Closing names the position being closed, not the trade: (false, true) is a buy that gives
// DIR_CLOSE_SHORT and 平空. The text points to a literal, so the result can be kept without owning
// anything.
OrderBoxSide OrderBox_SideOf(bool openChosen, bool buy) {
    if (openChosen) return buy ? OrderBoxSide{DIR_OPEN_LONG, u"开多"} : OrderBoxSide{DIR_OPEN_SHORT, u"开空"};
    return buy ? OrderBoxSide{DIR_CLOSE_SHORT, u"平空"} : OrderBoxSide{DIR_CLOSE_LONG, u"平多"};
}
