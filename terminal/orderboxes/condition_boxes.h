#pragma once

// The breakout and limit-reverse condition boxes: conditional orders that the trading core
// watches and fires on later ticks. They show no live prices.

#include <vector>

#include "terminal/controls/buttons.h"
#include "terminal/orderboxes/order_dialog_base.h"

// What tells the three boxes apart: their ids and the names of their two price fields.
struct ConditionBoxIds {
    BoxKind kind;
    int templateId;
    OrderBoxControls controls;
    int firstPrice, firstSpin;
    int secondPrice, secondSpin;
    int submit;       // the first (or only) submit button
    int secondSubmit; // 0 for the breakout boxes
    int reset;
    int lotsLower; // the lower end of the lots spin
    const char16_t* firstName;
    const char16_t* secondName;
};

// The body the three share: contract, lots, condition list, add-price and two price fields.
class CConditionBoxDlg : public COrderBaseDlg {
public:
    const ConditionBoxIds& Ids() const { return box_; }

protected:
    CConditionBoxDlg(const ConditionBoxIds& ids, const ui::DialogTemplate& tpl,
                     const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow);

    void SetUpControls() override;
    std::vector<int> PriceFields() const override { return {box_.firstPrice, box_.secondPrice}; }
    std::vector<std::pair<int, int>> FramedControls() const override;
    virtual void Submit(int side) = 0;

    const ConditionBoxIds& box_;

private:
    CButtonEx submit_;
    CButtonEx secondSubmit_;
    CButtonEx reset_;
};

// Kind 2 "突破顺势开仓" and kind 3 "突破反向开仓": two trigger prices around the last price.
class CPaoBreakoutBoxDlg : public CConditionBoxDlg {
protected:
    using CConditionBoxDlg::CConditionBoxDlg;
    void Submit(int side) override;
};

class CPaoBreakoutOpenDlg : public CPaoBreakoutBoxDlg {
public:
    static constexpr BoxKind kKind = kBoxBreakoutOpen;
    static constexpr int kIdd = 6300;
    enum : int {
        kIdBreakLongSpin = 6301,
        kIdBreakShortSpin = 6302,
        kIdMode = 6303,
        kIdMinimize = 6304,
        kIdFrameMiddle = 6305,
        kIdCloseBox = 6306,
        kIdContract = 6307,
        kIdPicker = 6308,
        kIdContractLock = 6309,
        kIdCondition = 6310,
        kIdLots = 6311,
        kIdLotsSpin = 6312,
        kIdLotsLock = 6313,
        kIdReset = 6314,
        kIdAddPrice = 6315,
        kIdAddPriceSpin = 6316,
        kIdLongPrice = 6317,
        kIdShortPrice = 6318,
        kIdSubmit = 6319,
    };
    CPaoBreakoutOpenDlg(const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow);
};

class CPaoBreakReversePosition : public CPaoBreakoutBoxDlg {
public:
    static constexpr BoxKind kKind = kBoxBreakReverse;
    static constexpr int kIdd = 6400;
    enum : int {
        kIdMode = 6401,
        kIdMinimize = 6402,
        kIdFrameMiddle = 6403,
        kIdCloseBox = 6404,
        kIdContract = 6405,
        kIdPicker = 6406,
        kIdContractLock = 6407,
        kIdCondition = 6408,
        kIdLots = 6409,
        kIdLotsSpin = 6410,
        kIdLotsLock = 6411,
        kIdReset = 6412,
        kIdAddPrice = 6413,
        kIdAddPriceSpin = 6414,
        kIdShortPrice = 6415,
        kIdShortSpin = 6416,
        kIdLongPrice = 6417,
        kIdLongSpin = 6418,
        kIdSubmit = 6419,
    };
    CPaoBreakReversePosition(const OrderBoxRequest& request, const OrderBoxParams* params,
                             ui::Wnd* mainWindow);
};

// Kind 1 "单向限价反手": one reverse price and the way the position turns (反多, 反空).
class CPaoCusConBhDlg : public CConditionBoxDlg {
public:
    static constexpr BoxKind kKind = kBoxLimitReverse;
    static constexpr int kIdd = 6950;
    enum : int {
        kIdMode = 6951,
        kIdMinimize = 6952,
        kIdFrameMiddle = 6953,
        kIdCloseBox = 6954,
        kIdContract = 6955,
        kIdPicker = 6956,
        kIdContractLock = 6957,
        kIdCondition = 6958,
        kIdLots = 6959,
        kIdLotsSpin = 6960,
        kIdLotsLock = 6961,
        kIdReverseLong = 6962,
        kIdReverseShort = 6963,
        kIdReversePrice = 6964,
        kIdReverseSpin = 6965,
        kIdStopPrice = 6966, // hidden, never read
        kIdStopSpin = 6967,
        kIdAddPrice = 6968,
        kIdAddPriceSpin = 6969,
        kIdReset = 6970,
    };
    CPaoCusConBhDlg(const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow);

protected:
    void Submit(int side) override;
};
