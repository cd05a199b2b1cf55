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

// The preview's dialog, or the optimiser's own build: its filter rows read "过滤时段" and it checks
// and keeps the test dates only (as seconds).
enum class TimeSetForm { Preview, Optimiser };

// "时间设置" (7600): twelve pickers over a TimeSetInfo; OK keeps the dialog open until the dates
// and every window pass their checks.
class CTimeSetDlg : public ui::Dialog, public TimeSetIds {
public:
    // The three filter rows' labels.
    enum : int { kIdFilter1Label = 7621, kIdFilter2Label = 7622, kIdFilter3Label = 7623 };

    explicit CTimeSetDlg(ui::Wnd* parent = nullptr, TimeSetForm form = TimeSetForm::Preview);

    void SetTimeSetInfo(const TimeSetInfo& info) { info_ = info; }
    TimeSetInfo GetTimeSetInfo() const { return info_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    TimeSetForm form_;
    TimeSetInfo info_;
};
