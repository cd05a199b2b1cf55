/*
 * Lays out the time settings dialog and moves a TimeSetInfo through it. The record set before
 * DoModal is shown in the pickers by OnInitDialog; OnOK reads the pickers back, checks them and
 * replaces the record only when everything passes. A refusal shows a warning and leaves both the
 * dialog open and the record as it was. Text index, picker and window share one order: two dates,
 * then five start and end pairs. The form chosen at construction decides the filter labels, the
 * checks and the format of the stored dates.
 */
#include "editor/backtest/time_set_dlg.h"

#include "foundation/time_helpers.h"
#include "ui/controls.h"
#include "ui/seam.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

// Row n starts at 16 + 34 * n, so the last row, 5, runs from y 186 to 210 and clears the buttons
// at 226. The right-hand picker spans x 240 to 360, leaving 16 of the dialog's width of 376.
constexpr int kRowTop = 16, kRowStep = 34, kPickerWidth = 120, kPickerHeight = 24;

constexpr QRect Label(int row) {
    return {16, kRowTop + row * kRowStep + 4, 70, 18};
}
constexpr QRect From(int row) {
    return {90, kRowTop + row * kRowStep, kPickerWidth, kPickerHeight};
}
constexpr QRect To(int row) {
    return {90 + kPickerWidth + 30, kRowTop + row * kRowStep, kPickerWidth, kPickerHeight};
}
constexpr QRect Between(int row) {
    return {90 + kPickerWidth + 8, kRowTop + row * kRowStep + 4, 18, 18};
}

// Rows without DTS_TIMEFORMAT are the two date pickers. The filter labels have ids of their own
// because OnInitDialog may rewrite them. UDS_AUTOBUDDY pairs a spin with the control before it, so
// each spin must directly follow its edit.
constexpr ControlSpec kControls[] = {
    {IDC_STATIC, ControlKind::Static, u"测试日期", {}, Label(0)},
    {CTimeSetDlg::kIdTestDate1, ControlKind::DateTime, u"", {}, From(0)},
    {IDC_STATIC, ControlKind::Static, u"至", {}, Between(0)},
    {CTimeSetDlg::kIdTestDate2, ControlKind::DateTime, u"", {}, To(0)},
    {IDC_STATIC, ControlKind::Static, u"交易时段", {}, Label(1)},
    {CTimeSetDlg::kIdTradeStart, ControlKind::DateTime, u"", {}, From(1), DTS_TIMEFORMAT},
    {IDC_STATIC, ControlKind::Static, u"至", {}, Between(1)},
    {CTimeSetDlg::kIdTradeEnd, ControlKind::DateTime, u"", {}, To(1), DTS_TIMEFORMAT},
    {CTimeSetDlg::kIdFilter1Label, ControlKind::Static, u"过滤时段1", {}, Label(2)},
    {CTimeSetDlg::kIdFilter1Start, ControlKind::DateTime, u"", {}, From(2), DTS_TIMEFORMAT},
    {IDC_STATIC, ControlKind::Static, u"至", {}, Between(2)},
    {CTimeSetDlg::kIdFilter1End, ControlKind::DateTime, u"", {}, To(2), DTS_TIMEFORMAT},
    {CTimeSetDlg::kIdFilter2Label, ControlKind::Static, u"过滤时段2", {}, Label(3)},
    {CTimeSetDlg::kIdFilter2Start, ControlKind::DateTime, u"", {}, From(3), DTS_TIMEFORMAT},
    {IDC_STATIC, ControlKind::Static, u"至", {}, Between(3)},
    {CTimeSetDlg::kIdFilter2End, ControlKind::DateTime, u"", {}, To(3), DTS_TIMEFORMAT},
    {CTimeSetDlg::kIdFilter3Label, ControlKind::Static, u"过滤时段3", {}, Label(4)},
    {CTimeSetDlg::kIdFilter3Start, ControlKind::DateTime, u"", {}, From(4), DTS_TIMEFORMAT},
    {IDC_STATIC, ControlKind::Static, u"至", {}, Between(4)},
    {CTimeSetDlg::kIdFilter3End, ControlKind::DateTime, u"", {}, To(4), DTS_TIMEFORMAT},
    {IDC_STATIC, ControlKind::Static, u"清仓时间", {}, Label(5)},
    {CTimeSetDlg::kIdCloseStart, ControlKind::DateTime, u"", {}, From(5), DTS_TIMEFORMAT},
    {IDC_STATIC, ControlKind::Static, u"至", {}, Between(5)},
    {CTimeSetDlg::kIdCloseEnd, ControlKind::DateTime, u"", {}, To(5), DTS_TIMEFORMAT},
    // The lot settings of the template are kept hidden; nothing reads them.
    {CTimeSetDlg::kIdFixedMode,
     ControlKind::Radio,
     u"仓位模式：固定手数",
     {},
     {16, 220, 160, 20},
     WS_GROUP,
     false},
    {CTimeSetDlg::kIdAutoMode, ControlKind::Radio, u"仓位模式：自动加减", {}, {180, 220, 160, 20}, 0, false},
    {CTimeSetDlg::kIdLots, ControlKind::Edit, u"", {}, {16, 244, 60, 22}, 0, false},
    {CTimeSetDlg::kIdLotsSpin,
     ControlKind::Spin,
     u"",
     {},
     {76, 244, 16, 22},
     UDS_AUTOBUDDY | UDS_SETBUDDYINT,
     false},
    {CTimeSetDlg::kIdRatio, ControlKind::Edit, u"", {}, {180, 244, 60, 22}, 0, false},
    {CTimeSetDlg::kIdRatioSpin,
     ControlKind::Spin,
     u"",
     {},
     {240, 244, 16, 22},
     UDS_AUTOBUDDY | UDS_SETBUDDYINT,
     false},
    {CTimeSetDlg::kIdOk, ControlKind::Button, u"确定", {}, {180, 226, 80, 28}, BS_DEFPUSHBUTTON},
    {CTimeSetDlg::kIdCancel, ControlKind::Button, u"取消", {}, {276, 226, 80, 28}},
};

constexpr DialogTemplate kTemplate{CTimeSetDlg::kIdd, u"时间设置", {376, 270}, kControls};

// Indexed by the window number in OnOK: trading, filters 1 to 3, close-out. The order must follow
// the picker pairs, or a refusal would name the wrong window.
constexpr const char16_t* kWindowMessages[] = {
    u"交易时段有误！开始时段必须小于结束时段", u"过滤时段1有误！开始时段必须小于结束时段",
    u"过滤时段2有误！开始时段必须小于结束时段", u"过滤时段3有误！开始时段必须小于结束时段",
    u"清仓时段有误！开始时段必须小于结束时段"};

void Warn(const char16_t* text, Wnd* owner) {
    MessageBox(QString::fromUtf16(text), QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, owner);
}

} // namespace

CTimeSetDlg::CTimeSetDlg(Wnd* parent, TimeSetForm form) : Dialog(kTemplate, parent), form_(form) {
    MapCommand(kIdOk, BN_CLICKED, [this] { OnOK(); });
    MapCommand(kIdCancel, BN_CLICKED, [this] { OnCancel(); });
}

bool CTimeSetDlg::OnInitDialog() {
    if (form_ == TimeSetForm::Optimiser)
        for (const int label : {kIdFilter1Label, kIdFilter2Label, kIdFilter3Label})
            SetDlgItemText(label, u"过滤时段"_s);
    CheckRadioButton(kIdFixedMode, kIdAutoMode, kIdFixedMode);
    // The spins are hidden but still looked up and used here, so their rows must stay in the
    // template.
    GetItem<SpinButton>(kIdLotsSpin)->SetRange(0, 1000);
    GetItem<SpinButton>(kIdRatioSpin)->SetRange(0, 100);
    for (int i = 0; i < static_cast<int>(info_.texts.size()); ++i) {
        const std::string& text = info_.texts[static_cast<std::size_t>(i)];
        // Only an empty text counts as not set and gives today's midnight, which for a window
        // reads as clock 0. Texts 0 and 1 are parsed as dates, the rest as clocks, so "10:30:00"
        // at index 3 sets the trading end.
        const std::int64_t time =
            text.empty() ? Fun_GetTodayStart() : Fun_ParseTimeByKind(text, i < 2 ? kTimeDate : kTimeClock);
        GetItem<DateTimeCtrl>(PickerId(i))->SetTime(static_cast<std::time_t>(time));
    }
    return true;
}

void CTimeSetDlg::OnOK() {
    const auto timeOf = [this](int text) -> std::int64_t {
        return GetItem<DateTimeCtrl>(PickerId(text))->GetTime();
    };
    // Results are gathered here and not in info_, so a check that fails halfway leaves the old
    // record whole.
    TimeSetInfo next;
    // Cutting both to the start of the day takes the clock out of the comparison. The same day
    // twice passes, and today as the end passes because its midnight is not later than now, while
    // tomorrow's midnight is.
    const std::int64_t start = Fun_GetDayStart(timeOf(0)), end = Fun_GetDayStart(timeOf(1));
    if (form_ == TimeSetForm::Optimiser) {
        // The optimiser's dialog checks and keeps the test dates only, as seconds.
        if (start > end || end > Fun_GetCurTime()) {
            MessageBox(u"测试日期输入有误！"_s, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, this);
            return;
        }
        // Only these two are filled; the other ten texts of next stay empty and replace whatever
        // the record held.
        next.texts[0] = std::to_string(start);
        next.texts[1] = std::to_string(end);
        info_ = next;
        EndDialog(IDOK);
        return;
    }
    if (start > end || end > Fun_GetCurTime()) {
        Warn(u"测试日期有误！开始日期不能大于结束日期，且结束日期不能大于今天", this);
        return;
    }
    next.texts[0] = Fun_TimeToString(start, kTimeDate);
    next.texts[1] = Fun_TimeToString(end, kTimeDate);
    // The pickers' dates differ (today, or the day a text parsed to): only the clock counts.
    for (int window = 0; window < kWindows; ++window) {
        // Window 0 uses texts 2 and 3, window 4 uses 10 and 11.
        const int from = 2 + 2 * window;
        const int begin = Fun_GetDaySeconds(timeOf(from)), finish = Fun_GetDaySeconds(timeOf(from + 1));
        // The exemption matters only for 00:00:00 to 00:00:00, which stands for a window that is
        // not set. 09:00:00 to 09:00:00 is refused, and so is a window across midnight: 21:00:00
        // to 02:00:00 gives 75600 >= 7200.
        if (begin >= finish && begin != 0) {
            // Returns at the first bad window, so one press of OK gives one message, and without
            // EndDialog the dialog stays open.
            Warn(kWindowMessages[window], this);
            return;
        }
        next.texts[static_cast<std::size_t>(from)] = Fun_TimeToString(timeOf(from), kTimeClock);
        next.texts[static_cast<std::size_t>(from + 1)] = Fun_TimeToString(timeOf(from + 1), kTimeClock);
    }
    // Reached only after the dates and all windows have passed.
    info_ = next;
    EndDialog(IDOK);
}
