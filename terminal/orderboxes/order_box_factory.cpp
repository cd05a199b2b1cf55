#include "terminal/orderboxes/order_box_factory.h"

#include "terminal/orderboxes/condition_boxes.h"
#include "terminal/orderboxes/place_order_dlg.h"

std::unique_ptr<COrderBaseDlg> OrderBox_Make(const OrderBoxRequest& request, const OrderBoxParams* params,
                                             ui::Wnd* mainWindow) {
    switch (request.kind) {
    case kBoxManual:
        return std::make_unique<CPlaceAnOrderDlg>(request, params, mainWindow);
    case kBoxLimitReverse:
        return std::make_unique<CPaoCusConBhDlg>(request, params, mainWindow);
    case kBoxBreakoutOpen:
        return std::make_unique<CPaoBreakoutOpenDlg>(request, params, mainWindow);
    case kBoxBreakReverse:
        return std::make_unique<CPaoBreakReversePosition>(request, params, mainWindow);
    default:
        return nullptr;
    }
}
