#pragma once

// What the order boxes of kinds 4-10 share beyond the base: the rows of contract, lots,
// condition list and add-price on their background, and the side an order takes.

#include <cstdint>
#include <vector>

#include "terminal/orderboxes/order_box_layout.h"
#include "terminal/orderboxes/order_dialog_base.h"
#include "ui/dialog.h"

// The frame buttons and the rows of contract and lots (row 0) and of the condition list and
// the add-price (row `conditionRow`), with the box's mode caption.
void OrderBox_AddCommonRows(std::vector<ui::ControlSpec>& specs, const OrderBoxControls& c,
                            const char16_t* mode, int conditionRow);

// The direction of an order and its text: open chosen, a buy opens long and a sell short;
// close chosen, a buy closes a short and a sell a long.
struct OrderBoxSide {
    std::int32_t direction;
    const char16_t* text;
};
OrderBoxSide OrderBox_SideOf(bool openChosen, bool buy);
