#pragma once

// The timed order box (kind 7): an order the trading core sends at a chosen date and time.

#include "terminal/controls/buttons.h"
#include "terminal/orderboxes/order_dialog_base.h"

class CPaoDestineTimeSendDlg : public COrderBaseDlg {
public:
    static constexpr int kIdd = 6100;
    enum : int {
        kIdAddPriceSpin = 6101,
        kIdTime = 6102,
        kIdDate = 6103,
        kIdMode = 6104,
        kIdMinimize = 6105,
        kIdFrameMiddle = 6106,
        kIdCloseBox = 6107,
        kIdContract = 6108,
        kIdPicker = 6109,
        kIdContractLock = 6110,
        kIdMarket = 6111,
        kIdOpen = 6112,
        kIdClose = 6113,
        kIdLots = 6114,
        kIdLotsSpin = 6115,
        kIdLotsLock = 6116,
        kIdBuy = 6117,
        kIdSell = 6118,
        kIdCondition = 6119,
        kIdReset = 6120,
        kIdAddPrice = 6121,
        kIdDateLock = 6122,
        kIdTimeLock = 6123,
    };

    CPaoDestineTimeSendDlg(const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow);

    bool IsDateLocked() const { return dateLocked_; }
    bool IsTimeLocked() const { return timeLocked_; }

protected:
    void SetUpControls() override;
    std::vector<int> PriceFields() const override { return {}; }
    std::vector<std::pair<int, int>> FramedControls() const override;

private:
    // Side 1 buy, 2 sell.
    void Submit(int side);
    // A lock of a picker: locked, the picker keeps its value.
    void ToggleLock(bool& locked, int lockId, int pickerId);

    bool dateLocked_ = false;
    bool timeLocked_ = false;
    CButtonEx buy_;
    CButtonEx sell_;
    CButtonEx reset_;
};
