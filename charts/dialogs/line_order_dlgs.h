#pragma once

// The boxes of draw-line orders: the process-wide draw-order box ("画线下单") that arms the
// draw-order tool with a kind and volume, the choice box ("请选择") that settles a close or
// reverse order against positions on both sides, and the properties box ("参数设置") of one order.

#include <QString>
#include <functional>

#include "charts/dialogs/chart_main_window.h"
#include "charts/kline/line_order.h"
#include "ui/dialog.h"

// The text of a kind in the properties box ("买_止盈"); empty for kinds without one.
QString LineOrder_KindText(std::uint32_t kind);

// Settles kind 10 (close) or 13 (reverse) against the contract's position volumes; `choose`
// runs the choice box in the mode given (1 close, 2 reverse) and answers 1, 2 or 0. Other kinds
// and a close or reverse without positions come back as they are.
std::uint32_t LineOrder_SettleKind(std::uint32_t kind, int longVolume, int shortVolume,
                                   const std::function<int(int mode)>& choose);

class CDrawOrderDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 235;
    enum : int {
        kIdSpin = 1019,
        kIdLots = 1028,
        kIdBuy = 1046,
        kIdSell = 1011,
        kIdClose = 1047,
        kIdReverse = 1048,
        kIdAlert = 1012,
        kIdDeleteOne = 317,
        kIdDeleteAll = 318,
    };

    explicit CDrawOrderDlg(ChartMainWindow* mainWindow);
    void SetMainWindow(ChartMainWindow* mainWindow) { mainWindow_ = mainWindow; }

protected:
    bool OnInitDialog() override;
    void OnCancel() override { ShowWindow(ui::SW_HIDE); }

private:
    void Request(std::uint32_t kind, bool checkLots);
    void OnLotsChanged();

    ChartMainWindow* mainWindow_;
};

// Shows the process-wide draw-order box without activating it (made on first use).
CDrawOrderDlg& DrawOrderBox_Show(ChartMainWindow* mainWindow);

class CDrawOrderSelectDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 331;
    enum : int { kIdFirst = 1148, kIdSecond = 1149 };

    explicit CDrawOrderSelectDlg(int mode);
    // 1 the first button, 2 the second, 0 when closed without a choice.
    int Result() const { return result_; }

protected:
    bool OnInitDialog() override;

private:
    int mode_;
    int result_ = 0;
};

class CModifyDrawOrderLineParDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 332;
    enum : int {
        kIdPrice = 1150,
        kIdPriceSpin = 1151,
        kIdDirection = 1152,
        kIdLots = 1153,
        kIdLotsSpin = 1154,
        kIdTicks = 1155,
        kIdTicksSpin = 1156,
    };

    CModifyDrawOrderLineParDlg(const LineOrder& order, double priceStep, int decimals);
    // After IDOK: the order with the price, volume and added-price ticks of the box.
    const LineOrder& Order() const { return order_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QString PriceText(double price) const;

    LineOrder order_;
    double priceStep_;
    int decimals_;
};
