#pragma once

#include <memory>

#include "terminal/orderboxes/order_dialog_base.h"

// The box of a request's kind (0-10), not yet created as a window; none for a kind without one.
std::unique_ptr<COrderBaseDlg> OrderBox_Make(const OrderBoxRequest& request, const OrderBoxParams* params,
                                             ui::Wnd* mainWindow);
