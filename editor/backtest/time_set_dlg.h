#pragma once

#include <array>
#include <string>

#include "ui/dialog.h"

// The back-test time windows of the preview: a test date range (YYYY-MM-DD), a trading window,
// three filter windows and a close-out window (hh:mm:ss), in the order of the keys
// "strTestDate1" .. "strSellTime2". Empty texts are not set.
struct TimeSetInfo {
    std::array<std::string, 12> texts;
};

// "时间设置" (7600): twelve pickers over a TimeSetInfo; OK keeps the dialog open until the dates
// and every window pass their checks.
class CTimeSetDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 7600;
    enum : int {
        kIdOk = 7601,
        kIdCancel = 7602,
        kIdLots = 7603,
        kIdLotsSpin = 7604,
        kIdRatio = 7605,
        kIdRatioSpin = 7606,
        kIdFixedLots = 7607,
        kIdAutoLots = 7608,
        kIdTestDate1 = 7609,
        kIdTestDate2 = 7610,
        kIdTradeTime1 = 7611, // 7611-7615 the window starts, 7616-7620 their ends
        kIdSellTime1 = 7615,
        kIdTradeTime2 = 7616,
    };

    explicit CTimeSetDlg(ui::Wnd* parent = nullptr);

    void SetTimeSetInfo(const TimeSetInfo& info) { info_ = info; }
    TimeSetInfo GetTimeSetInfo() const { return info_; }
    // The picker of text i of the record.
    static int PickerId(int text);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    TimeSetInfo info_;
};
