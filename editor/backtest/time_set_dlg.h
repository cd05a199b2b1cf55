#pragma once

#include <array>
#include <string>

#include "terminal/trading/time_set_ids.h"
#include "ui/dialog.h"

// The back-test time windows of the preview: a test date range (YYYY-MM-DD), a trading window,
// three filter windows and a close-out window (hh:mm:ss), in the order of the keys
// "strTestDate1" .. "strSellTime2". Empty texts are not set.
struct TimeSetInfo {
    std::array<std::string, TimeSetIds::kPickerCount> texts;
};

// "时间设置" (7600): twelve pickers over a TimeSetInfo; OK keeps the dialog open until the dates
// and every window pass their checks.
class CTimeSetDlg : public ui::Dialog, public TimeSetIds {
public:
    explicit CTimeSetDlg(ui::Wnd* parent = nullptr);

    void SetTimeSetInfo(const TimeSetInfo& info) { info_ = info; }
    TimeSetInfo GetTimeSetInfo() const { return info_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    TimeSetInfo info_;
};
