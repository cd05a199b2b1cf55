#pragma once

// The manual order box (kind 0): an order at the best price at once (市价, the default) or a
// limit open conditional order that fires when the price reaches the limit.

#include "terminal/controls/buttons.h"
#include "terminal/orderboxes/order_dialog_base.h"

class CPlaceAnOrderDlg : public COrderBaseDlg {
public:
    static constexpr BoxKind kKind = kBoxManual;
    static constexpr int kIdd = 6000;
    enum : int {
        kIdContract = 6009,
        kIdPicker = 6010,
        kIdContractLock = 6011,
        kIdLotsLock = 6012,
        kIdMode = 6013,
        kIdMarket = 6014,
        kIdOpen = 6015,
        kIdClose = 6016,
        kIdFrameMiddle = 6017,
        kIdMinimize = 6018,
        kIdLots = 6019,
        kIdLotsSpin = 6020,
        kIdLimit = 6021,
        kIdCondition = 6022,
        kIdTPlusOne = 6023,
        kIdAddPrice = 6024,
        kIdAddPriceSpin = 6025,
        kIdBuy = 6026,
        kIdSell = 6027,
        kIdReset = 6028,
        kIdCloseBox = 6030,
        kIdLimitSpin = 6031,
    };

    CPlaceAnOrderDlg(const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow);

    void OnMarketData(const TickRecord& tick) override;

protected:
    void SetUpControls() override;
    std::vector<int> PriceFields() const override { return {kIdLimit}; }
    std::vector<std::pair<int, int>> FramedControls() const override;
    void OnConditionSelected() override;
    void OnCloseButton() override { CloseBox(); }
    void OnTimer(int id) override;

private:
    // Side 1 buy (open long), 2 sell (open short).
    void Submit(int side);

    CButtonEx buy_;
    CButtonEx sell_;
    CButtonEx reset_;
};
