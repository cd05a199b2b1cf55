#pragma once

// The profit-and-loss boxes: conditional orders that carry their own take-profit and stop-loss
// rules, which the trading core watches. Kind 4 closes at either of two prices, kind 5 opens with
// take-profit and stop-loss points, kind 6 closes on a ladder of stops, kind 8 follows a strategy.

#include <vector>

#include "terminal/controls/buttons.h"
#include "terminal/orderboxes/order_dialog_base.h"

// What tells the four boxes apart: their ids, the names of their price fields and what they show.
struct ProfitLossBoxIds {
    BoxKind kind;
    int templateId;
    OrderBoxControls controls;
    int lotsLower; // the lower end of the lots spin
    int firstPrice, firstSpin;
    int secondPrice, secondSpin; // 0 when the box has no second field
    int thirdPrice, thirdSpin;   // 0 when the box has no third field
    int thirdSpinLower;
    int market;            // the "市价" check box of the third (kind 5) or first (kind 8) field; 0 for none
    int strategy, overlay; // kind 8's editable lists; 0 for the others
    int buy, sell, reset;
    const char16_t* firstName;
    const char16_t* secondName;
    const char16_t* thirdName;
};

class CProfitLossBoxDlg : public COrderBaseDlg {
public:
    const ProfitLossBoxIds& Ids() const { return box_; }
    void SetContract(const ContractCodeName& contract, int flag) override;

protected:
    CProfitLossBoxDlg(const ProfitLossBoxIds& ids, const ui::DialogTemplate& tpl,
                      const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow);

    void SetUpControls() override;
    std::vector<int> PriceFields() const override;
    std::vector<std::pair<int, int>> FramedControls() const override;
    // Side 1 the buy button, 2 the sell button.
    virtual void Submit(int side) = 0;

    // The price fields as a new contract leaves them: empty, or "市价", or one tick of the ladder.
    void ResetPriceFields();
    // The field of the "市价" box: at market it shows "市价" and is out of use, else it is
    // emptied for typing.
    void SetAtMarket(bool atMarket);
    bool IsAtMarket(int field) const;
    // The text a description shows for a price field: "无" for an empty one.
    QString DescribedText(int field) const;
    double FieldNumber(int field) const;
    // Refuses an order that would go out without a price (no quote for the contract).
    bool HasPrice(const TradeVar& order);

    const ProfitLossBoxIds& box_;

private:
    CButtonEx buy_;
    CButtonEx sell_;
    CButtonEx reset_;
};

// Kind 4 "双向限价盈损": closes a position when the price reaches the take-profit or the stop-loss.
class CPaoTwoLimitProfitDlg : public CProfitLossBoxDlg {
public:
    static constexpr int kIdd = 6200;
    enum : int {
        kIdTakeProfitSpin = 6201,
        kIdStopLoss = 6202,
        kIdStopLossSpin = 6204,
        kIdMode = 6205,
        kIdMinimize = 6206,
        kIdFrameMiddle = 6207,
        kIdCloseBox = 6208,
        kIdContract = 6209,
        kIdPicker = 6210,
        kIdContractLock = 6211,
        kIdCondition = 6212,
        kIdLots = 6213,
        kIdLotsSpin = 6214,
        kIdLotsLock = 6215,
        kIdBuy = 6216,
        kIdSell = 6217,
        kIdReset = 6218,
        kIdAddPrice = 6219,
        kIdAddPriceSpin = 6220,
        kIdTakeProfit = 6221,
    };
    CPaoTwoLimitProfitDlg(const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow);

protected:
    void Submit(int side) override;
};

// Kind 5 "开仓自带盈损": opens at a price (or at market) with take-profit and stop-loss points.
class CPaoOpenByoProfitDlg : public CProfitLossBoxDlg {
public:
    static constexpr int kIdd = 6500;
    enum : int {
        kIdMode = 6501,
        kIdMinimize = 6502,
        kIdFrameMiddle = 6503,
        kIdCloseBox = 6504,
        kIdContract = 6505,
        kIdPicker = 6506,
        kIdContractLock = 6507,
        kIdCondition = 6508,
        kIdLots = 6509,
        kIdLotsLock = 6510,
        kIdLotsSpin = 6511,
        kIdReset = 6512,
        kIdAddPrice = 6513,
        kIdAddPriceSpin = 6514,
        kIdTakeProfitPoints = 6515,
        kIdTakeProfitSpin = 6516,
        kIdStopLossPoints = 6517,
        kIdStopLossSpin = 6518,
        kIdBuy = 6519,
        kIdSell = 6520,
        kIdOpenPrice = 6521,
        kIdOpenPriceSpin = 6522,
        kIdMarket = 6523,
    };
    CPaoOpenByoProfitDlg(const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow);

protected:
    void Submit(int side) override;
};

// Kind 6 "梯级自动盈损": closes at a target, the stop following the price by ladder steps.
class CPaoRundleAutoProfitDlg : public CProfitLossBoxDlg {
public:
    static constexpr int kIdd = 6600;
    enum : int {
        kIdMode = 6601,
        kIdMinimize = 6602,
        kIdFrameMiddle = 6603,
        kIdCloseBox = 6604,
        kIdContract = 6605,
        kIdPicker = 6606,
        kIdContractLock = 6607,
        kIdLots = 6608,
        kIdLotsSpin = 6609,
        kIdLotsLock = 6610,
        kIdCondition = 6611,
        kIdReset = 6612,
        kIdAddPrice = 6613,
        kIdAddPriceSpin = 6614,
        kIdTarget = 6615,
        kIdTargetSpin = 6616,
        kIdStop = 6617,
        kIdStopSpin = 6618,
        kIdBuy = 6619,
        kIdSell = 6620,
        kIdLadder = 6621,
        kIdLadderSpin = 6622,
    };
    CPaoRundleAutoProfitDlg(const OrderBoxRequest& request, const OrderBoxParams* params,
                            ui::Wnd* mainWindow);

protected:
    void Submit(int side) override;
};

// Kind 8 "跟踪自动盈损": closes by a strategy and an overlay the trader names. No control of the
// terminal asks for it; its condition list shows no selection.
class CPaoTrackAutoProfitDlg : public CProfitLossBoxDlg {
public:
    static constexpr int kIdd = 6700;
    enum : int {
        kIdMode = 6701,
        kIdMinimize = 6702,
        kIdFrameMiddle = 6703,
        kIdCloseBox = 6704,
        kIdContract = 6705,
        kIdPicker = 6706,
        kIdContractLock = 6707,
        kIdCondition = 6708,
        kIdLots = 6709,
        kIdLotsSpin = 6710,
        kIdLotsLock = 6711,
        kIdReset = 6712,
        kIdAddPrice = 6713,
        kIdAddPriceSpin = 6714,
        kIdPriceSpin = 6715,
        kIdStrategy = 6716,
        kIdOverlay = 6717,
        kIdBuy = 6718,
        kIdSell = 6719,
        kIdPrice = 6720,
        kIdMarket = 6721,
    };
    CPaoTrackAutoProfitDlg(const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow);

protected:
    void Submit(int side) override;
};
