#pragma once

// The strategy-style box (kind 9, "半自动") and the model box (kind 10, "全自动"): the manual
// box with a row of strategy choices and a settings button. An order at market goes out at
// once; with a limit it is filed as a one-way limit order that fires when the price reaches it.

#include <functional>
#include <vector>

#include "terminal/controls/buttons.h"
#include "terminal/orderboxes/order_dialog_base.h"

// Opens the settings dialog of a box's mode, kBoxPolicy the strategy-style settings, kBoxModel
// the model's, over the box. Those dialogs belong to the trading windows; the application
// installs the opener. Without one the settings button does nothing.
using PlainBoxSettingsOpener = std::function<void(BoxKind kind, ui::Wnd& box)>;
void PlainBox_SetSettingsOpener(PlainBoxSettingsOpener opener);

// What tells the two boxes apart.
struct PlainBoxIds {
    BoxKind kind;
    int templateId;
    int background;
    OrderBoxControls controls;
    int market, limit, limitSpin;
    int open, close; // the hidden choice buttons
    int tPlusOne;
    int strategy;
    const char16_t* strategyName;
    int firstCheck; // the model box's six check boxes, from this id on; 0 for none
    int buy, sell, settings, start;
};

class CPlainOrderBoxDlg : public COrderBaseDlg {
public:
    const PlainBoxIds& Ids() const { return box_; }
    void OnMarketData(const TickRecord& tick) override;

protected:
    CPlainOrderBoxDlg(const PlainBoxIds& ids, const ui::DialogTemplate& tpl, const OrderBoxRequest& request,
                      const OrderBoxParams* params, ui::Wnd* mainWindow);

    void SetUpControls() override;
    std::vector<int> PriceFields() const override { return {box_.limit}; }
    std::vector<std::pair<int, int>> FramedControls() const override;
    void OnConditionSelected() override;
    void OnCloseButton() override { CloseBox(); }
    int BackgroundBitmap() const override { return box_.background; }
    void OnTimer(int id) override;

    const PlainBoxIds& box_;

private:
    // Side 1 buy, 2 sell.
    void Submit(int side);

    CButtonEx buy_;
    CButtonEx sell_;
    CButtonEx settings_;
    CButtonEx start_;
};

class CPaoPolicyDlg : public CPlainOrderBoxDlg {
public:
    static constexpr int kIdd = 6800;
    enum : int {
        kIdMode = 6801,
        kIdMinimize = 6802,
        kIdFrameMiddle = 6803,
        kIdCloseBox = 6804,
        kIdContract = 6805,
        kIdPicker = 6806,
        kIdContractLock = 6807,
        kIdMarket = 6808,
        kIdOpen = 6809,
        kIdClose = 6810,
        kIdLots = 6811,
        kIdLotsLock = 6812,
        kIdBuy = 6813,
        kIdSell = 6814,
        kIdCondition = 6815,
        kIdAddPrice = 6817,
        kIdAddPriceSpin = 6818,
        kIdLimit = 6819,
        kIdSettings = 6820,
        kIdStart = 6821,
        kIdLimitSpin = 6822,
        kIdStrategy = 6824,
        kIdTPlusOne = 6828,
        kIdLotsSpin = 6829,
    };
    CPaoPolicyDlg(const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow);

protected:
    void SetUpControls() override;

private:
    // The six strategy styles, each beginning with two blanks.
    std::vector<QString> styles_;
};

class CPaoModelDlg : public CPlainOrderBoxDlg {
public:
    static constexpr int kIdd = 6900;
    enum : int {
        kIdMode = 6906,
        kIdMinimize = 6907,
        kIdFrameMiddle = 6908,
        kIdCloseBox = 6909,
        kIdContract = 6910,
        kIdPicker = 6911,
        kIdContractLock = 6912,
        kIdLots = 6913,
        kIdLotsSpin = 6914,
        kIdLotsLock = 6915,
        kIdOpen = 6917,
        kIdClose = 6918,
        kIdBuy = 6919,
        kIdSell = 6920,
        kIdCondition = 6921,
        kIdAddPrice = 6923,
        kIdAddPriceSpin = 6924,
        kIdLimit = 6925,
        kIdSettings = 6926,
        kIdStart = 6927,
        kIdLimitSpin = 6928,
        kIdStrategy = 6929,
        kIdTPlusOne = 6934,
        kIdFirstCheck = 6935, // 6935-6940
        kIdMarket = 6941,
    };
    CPaoModelDlg(const OrderBoxRequest& request, const OrderBoxParams* params, ui::Wnd* mainWindow);

protected:
};
