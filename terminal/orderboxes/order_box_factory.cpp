/*
 * Chooses the dialog class that serves a box kind and builds it with the request, the settings
 * carried over and the main window. The caller owns the object and still has to create its window.
 */
#include "terminal/orderboxes/order_box_factory.h"

#include "terminal/orderboxes/condition_boxes.h"
#include "terminal/orderboxes/place_order_dlg.h"
#include "terminal/orderboxes/plain_boxes.h"
#include "terminal/orderboxes/profit_loss_boxes.h"
#include "terminal/orderboxes/timed_send_box.h"

// The params pointer may be null for a box that replaces no other. The base dialog copies the
// record during construction rather than keeping the pointer.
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
    case kBoxTwoLimitProfit:
        return std::make_unique<CPaoTwoLimitProfitDlg>(request, params, mainWindow);
    case kBoxOpenWithProfit:
        return std::make_unique<CPaoOpenByoProfitDlg>(request, params, mainWindow);
    case kBoxRundleProfit:
        return std::make_unique<CPaoRundleAutoProfitDlg>(request, params, mainWindow);
    case kBoxTimedSend:
        return std::make_unique<CPaoDestineTimeSendDlg>(request, params, mainWindow);
    case kBoxTrackProfit:
        return std::make_unique<CPaoTrackAutoProfitDlg>(request, params, mainWindow);
    case kBoxPolicy:
        return std::make_unique<CPaoPolicyDlg>(request, params, mainWindow);
    case kBoxModel:
        return std::make_unique<CPaoModelDlg>(request, params, mainWindow);
    // The close kind (-1) ends here like any number outside the list, so a caller must test the
    // result before using it.
    default:
        return nullptr;
    }
}
