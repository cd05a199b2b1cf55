/*
 * Builds and runs the settings forms of automatic trading: the terminal's start or modify form and
 * the desk's form, both CAutoTradeDlg, and the playback's CMpIntellSetDlg. Constant tables lay out
 * the controls, and shared templates fill them from a stored AutoTradeParam and read them back. On
 * confirm the readers run in turn and the first refusal shows its message and keeps the form open.
 * A record that passes is saved with full times, then cut to times of day and kept in record_
 * before the dialog ends with IDOK. The save must come before the cut.
 */
#include "terminal/trading/auto_trade_dlg.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "charts/dialogs/indicator_pick_dlgs.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "strategy/models.h"
#include "terminal/quotes/panekit_call.h"
#include "terminal/quotes/select_contract_dlg.h"
#include "terminal/trading/auto_trade_config.h"
#include "terminal/trading/trading_prompt.h"
#include "trading/orders/trade_env.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using Dlg = CAutoTradeDlg;

constexpr int kRowHeight = 30;
// Top edge of a row: row 0 starts at 10, row 3 at 100. With the number after the last row it also
// gives a form's height.
constexpr int Y(int row) {
    return 10 + kRowHeight * row;
}
// Labels sit 3 below the row's top and are 20 high, so they line up with the 24-high edits. They
// share IDC_STATIC and cannot be told apart by id; a text that changes at run time needs an id of
// its own, as the hint has.
constexpr ControlSpec Label(const char16_t* text, int row, int x, int width) {
    return {ui::IDC_STATIC, ControlKind::Static, text, {}, QRect(x, Y(row) + 3, width, 20)};
}
constexpr ControlSpec EditAt(int id, int row, int x, int width, unsigned style = 0) {
    return {id, ControlKind::Edit, u"", {}, QRect(x, Y(row), width, 24), style};
}
// An auto-buddy up-down attaches itself to the control created just before it, as in Win32, so
// each spin must directly follow its edit in the tables. The default style also lets it write the
// number into that edit; the period's spin leaves that flag out because the dialog writes the
// period.
constexpr ControlSpec SpinAt(int id, int row, int x,
                             unsigned style = ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT) {
    return {id, ControlKind::Spin, u"", {}, QRect(x, Y(row), 18, 24), style};
}
constexpr ControlSpec ButtonAt(int id, const char16_t* text, int row, int x, int width) {
    return {id, ControlKind::Button, text, {}, QRect(x, Y(row), width, 24)};
}
constexpr ControlSpec CheckAt(int id, const char16_t* text, int row, int x, int width) {
    return {id, ControlKind::Check, text, {}, QRect(x, Y(row) + 2, width, 20)};
}
constexpr ControlSpec PickerAt(int id, int row, int x, bool time) {
    return {id, ControlKind::DateTime, u"", {}, QRect(x, Y(row), 120, 24), time ? ui::DTS_TIMEFORMAT : 0u};
}
constexpr ControlSpec ComboAt(int id, int row, int x, int width, bool visible = true) {
    return {id, ControlKind::Combo, u"", {}, QRect(x, Y(row), width, 24), 0, visible};
}

// The rows both settings dialogs share, for a class `D` with the same control names. A window
// row: check box, start picker, "至", end picker.
#define WINDOW_ROW(check, text, first, second, row, time)                                                    \
    CheckAt(check, text, row, 12, 100), PickerAt(first, row, 120, time), Label(u"至", row, 248, 20),         \
        PickerAt(second, row, 272, time)
// Contract, strategy, period, lot mode, lots and chase on rows 0-5.
#define HEAD_ROWS(D)                                                                                         \
    Label(u"交易合约", 0, 12, 100), EditAt(D::kIdContract, 0, 120, 120, ui::ES_READONLY),                    \
        ButtonAt(D::kIdPickContract, u"...", 0, 244, 30), Label(u"策略名称", 1, 12, 100),                    \
        EditAt(D::kIdStrategy, 1, 120, 232, ui::ES_READONLY),                                                \
        ButtonAt(D::kIdPickStrategy, u"...", 1, 356, 30), Label(u"K 线周期", 2, 12, 100),                    \
        EditAt(D::kIdCycle, 2, 120, 60, ui::ES_NUMBER), SpinAt(D::kIdCycleSpin, 2, 180, ui::UDS_AUTOBUDDY),  \
        ComboAt(D::kIdCycleUnit, 2, 204, 80), ComboAt(D::kIdTradeMode, 2, 300, 80, false),                   \
        ControlSpec{D::kIdFixedLots, ControlKind::Radio, u"固定手数", {}, QRect(12, Y(3) + 2, 100, 20),      \
                    ui::WS_GROUP},                                                                           \
        ControlSpec{                                                                                         \
            D::kIdStrategyLots, ControlKind::Radio, u"策略自定义", {}, QRect(120, Y(3) + 2, 110, 20)},       \
        Label(u"开平仓手数", 4, 12, 100), EditAt(D::kIdLots, 4, 120, 60, ui::ES_NUMBER),                     \
        SpinAt(D::kIdLotsSpin, 4, 180), Label(u"手", 4, 204, 30), Label(u"追价", 5, 12, 100),                \
        EditAt(D::kIdChase, 5, 120, 60), SpinAt(D::kIdChaseSpin, 5, 180), Label(u"跳", 5, 204, 30)
// Trading hours, three filter windows and the daily close-out on rows `row` to `row` + 4.
#define WINDOW_ROWS(D, row)                                                                                  \
    WINDOW_ROW(D::kIdUseTradeTime, u"交易时段", D::kIdTradeTime1, D::kIdTradeTime2, row, true),              \
        WINDOW_ROW(D::kIdUseFilter1, u"过滤时段", D::kIdFilter1, D::kIdFilter2, row + 1, true),              \
        WINDOW_ROW(D::kIdUseFilter2, u"过滤时段", D::kIdFilter3, D::kIdFilter4, row + 2, true),              \
        WINDOW_ROW(D::kIdUseFilter3, u"过滤时段", D::kIdFilter5, D::kIdFilter6, row + 3, true),              \
        CheckAt(D::kIdCloseEveryDay, u"清仓时间", row + 4, 12, 100), Label(u"每日", row + 4, 120, 40),       \
        Label(u"大于或等于", row + 4, 164, 80), PickerAt(D::kIdSellTime, row + 4, 248, true)
// The position limits and the deviation on rows `row` to `row` + 2.
#define LIMIT_ROWS(D, row, maxText)                                                                          \
    Label(maxText, row, 12, 100), EditAt(D::kIdMaxPosition, row, 120, 60, ui::ES_NUMBER),                    \
        SpinAt(D::kIdMaxPositionSpin, row, 180), Label(u"手", row, 204, 30),                                 \
        Label(u"同方向最大持仓手数", row + 1, 12, 130),                                                      \
        EditAt(D::kIdSameDirection, row + 1, 150, 60, ui::ES_NUMBER),                                        \
        SpinAt(D::kIdSameDirectionSpin, row + 1, 210), Label(u"手", row + 1, 234, 30),                       \
        Label(u"开仓价偏离现价", row + 2, 12, 110), EditAt(D::kIdDeviation, row + 2, 120, 60),               \
        SpinAt(D::kIdDeviationSpin, row + 2, 180), Label(u"% 不开仓", row + 2, 204, 80)

// Row numbers are fixed by hand: the shared head fills rows 0-5, the dates row 6, the windows 7-11
// and the limits 16-18. A new row means renumbering everything below it and the template's Y(21).
const ControlSpec kControls[] = {
    HEAD_ROWS(Dlg),
    WINDOW_ROW(Dlg::kIdUseDates, u"交易日期", Dlg::kIdDate1, Dlg::kIdDate2, 6, false),
    WINDOW_ROWS(Dlg, 7),
    CheckAt(Dlg::kIdCloseEndDay, u"清仓时间", 12, 12, 100),
    Label(u"结束日", 12, 120, 40),
    Label(u"大于或等于", 12, 164, 80),
    PickerAt(Dlg::kIdEndCloseTime, 12, 248, true),
    Label(u"委托成功后", 13, 12, 100),
    EditAt(Dlg::kIdCancelSeconds, 13, 120, 60, ui::ES_NUMBER),
    SpinAt(Dlg::kIdCancelSpin, 13, 180),
    Label(u"秒不成交即撤单（行情回放下不可用）", 13, 204, 240),
    Label(u"撤单成功后", 14, 12, 100),
    ComboAt(Dlg::kIdRepeat, 14, 120, 80),
    Label(u"按最新对手价委托", 14, 204, 160),
    Label(u"重发次数限制", 15, 12, 100),
    EditAt(Dlg::kIdRepeatNum, 15, 120, 60, ui::ES_NUMBER),
    SpinAt(Dlg::kIdRepeatSpin, 15, 180),
    Label(u"次", 15, 204, 30),
    LIMIT_ROWS(Dlg, 16, u"最大总持仓"),
    {Dlg::kIdHint, ControlKind::Static, u"", {}, QRect(12, Y(19) + 4, 440, 20)},
    ButtonAt(Dlg::kIdConfirm, u"启 动", 20, 110, 100),
    ButtonAt(Dlg::kIdCancel, u"取 消", 20, 250, 100),
};

using Mp = CMpIntellSetDlg;

// Without a date row the windows move up to rows 6-10 and the limits to 11-13. There are no
// controls for cancelling, repeating or the end-day close-out, so code for this form must not ask
// for them.
const ControlSpec kPlaybackControls[] = {
    HEAD_ROWS(Mp),
    WINDOW_ROWS(Mp, 6),
    LIMIT_ROWS(Mp, 11, u"最大持仓手数"),
    Label(u"初始资金", 14, 12, 100),
    EditAt(Mp::kIdCapital, 14, 120, 120, ui::ES_NUMBER),
    ButtonAt(Mp::kIdConfirm, u"设 置", 15, 110, 100),
    ButtonAt(Mp::kIdCancel, u"取 消", 15, 250, 100),
};
// The check boxes have ids of their own, while the pickers and the close-out time reuse the
// terminal form's ids. Limits, hint, cancel and repeat controls are absent, which is why the desk
// has its own start-up and confirm paths.
const ControlSpec kDeskControls[] = {
    HEAD_ROWS(Dlg),
    WINDOW_ROW(Dlg::kIdDeskUseTradeTime, u"交易时段", Dlg::kIdTradeTime1, Dlg::kIdTradeTime2, 6, true),
    WINDOW_ROW(Dlg::kIdDeskUseFilter1, u"过滤时段", Dlg::kIdFilter1, Dlg::kIdFilter2, 7, true),
    WINDOW_ROW(Dlg::kIdDeskUseFilter2, u"过滤时段", Dlg::kIdFilter3, Dlg::kIdFilter4, 8, true),
    WINDOW_ROW(Dlg::kIdDeskUseFilter3, u"过滤时段", Dlg::kIdFilter5, Dlg::kIdFilter6, 9, true),
    CheckAt(Dlg::kIdDeskCloseEveryDay, u"清仓时间", 10, 12, 100),
    Label(u"大于或等于", 10, 120, 80),
    PickerAt(Dlg::kIdSellTime, 10, 204, true),
    ButtonAt(Dlg::kIdConfirm, u"设 置", 11, 110, 100),
    ButtonAt(Dlg::kIdCancel, u"取 消", 11, 250, 100),
};
#undef LIMIT_ROWS
#undef WINDOW_ROWS
#undef HEAD_ROWS
#undef WINDOW_ROW

// The height is the top of the row after the buttons plus a margin: Y(21) + 6 = 646 here, Y(12) +
// 6 = 376 for the desk. Both templates carry the same dialog id, so the id does not tell the two
// forms apart; desk_ does.
const ui::DialogTemplate kTemplate{Dlg::kIdd, u"智能全自动—启动设置", QSize(460, Y(21) + 6), kControls};
const ui::DialogTemplate kDeskTemplate{Dlg::kIdd, u"智能全自动—设置", QSize(460, Y(12) + 6), kDeskControls};

// The buttons' bold 16-pixel "宋体".
QFont ButtonFont() {
    ui::LogFont font = ui::Font_LogFont(16, u"宋体"_s);
    font.weight = ui::kFontWeightBold;
    return ui::Font_FromLogFont(font);
}

// The index is the position in the unit box, and the value is what the record stores as
// emCycleType: entry 1, minutes, is stored as 60. This table, kUnitEntries and the cases of
// StepCycle and CheckCycle must keep the same order.
constexpr std::int32_t kUnitSeconds[] = {1, 60, 3600, 86400};
const char16_t* const kUnitEntries[] = {u" 秒", u" 分钟", u" 小时", u" 日"};

// The catalogue's name of a contract, or `fallback` when it has none.
std::string CatalogueName(const std::string& code, const std::string& fallback) {
    InstrumentRecord instrument;
    if (CFuturesInstrumentInfo::GetInstrumentInfo(code, instrument) && !instrument.displayName.empty())
        return instrument.displayName;
    return fallback;
}

// Finds the unit box position for a stored unit, so 3600 gives 2. A value outside the table gives
// -1, on which ShowCycle leaves the unit box as it is.
int UnitIndexOf(std::int32_t cycleType) {
    for (int i = 0; i < 4; ++i)
        if (kUnitSeconds[i] == cycleType) return i;
    return -1;
}

// One spin step of the period `value` in unit `unit` (seconds in steps of 5, minutes up to
// `maxMinutes`, hours up to 3, days only 1).
int StepCycle(int value, int unit, int delta, int maxMinutes) {
    // Rounds a typed number down to a multiple of 5 before stepping: 13 becomes 10, then 15 on a
    // step up or 5 on a step down.
    if (unit == 0) value = value / 5 * 5;
    const int step = unit == 0 ? 5 : 1;
    if (delta > 0) value += step;
    if (delta < 0) value -= step;
    // The only bound that holds when no unit is chosen (-1). The known units clamp once more: 5
    // seconds stepped down gives 0, is raised to 1 here and to 5 below.
    value = std::max(value, 1);
    switch (unit) {
    case 0:
        return std::clamp(value, 5, 60);
    case 1:
        return std::clamp(value, 1, maxMinutes);
    case 2:
        return std::clamp(value, 1, 3);
    case 3:
        return 1;
    default:
        return value;
    }
}

// The pickers of the windows with their flags: (check box, start, end, start field, end field).
struct WindowBox {
    int check;
    int first;
    int second;
    // Pointers to members let one loop show or read each window through `r.*w.flag`, `r.*w.from`
    // and `r.*w.to`. ReadWindows also uses the flag pointer to recognise the date row.
    bool AutoTradeParam::*flag;
    std::int64_t AutoTradeParam::*from;
    std::int64_t AutoTradeParam::*to;
    const char16_t* message;
};
using TimeWindows = std::array<WindowBox, 4>;

// The trading-hours row and the three filter rows of a form: their check boxes, and their
// pickers in pairs from `firstPicker` on.
constexpr TimeWindows MakeTimeWindows(std::array<int, 4> checks, int firstPicker) {
    using P = AutoTradeParam;
    // Same order as the check boxes passed in: trading hours first, then the three filters.
    constexpr bool P::*flags[] = {&P::isSetTradeTime, &P::isSetFilterTime1, &P::isSetFilterTime2,
                                  &P::isSetFilterTime3};
    // Two fields per row, start before end, so row i takes entries 2i and 2i + 1.
    constexpr std::int64_t P::*times[] = {&P::tradeTime1,  &P::tradeTime2,  &P::filterTime1, &P::filterTime2,
                                          &P::filterTime3, &P::filterTime4, &P::filterTime5, &P::filterTime6};
    TimeWindows rows{};
    // Relies on the eight picker ids being consecutive from `firstPicker`, start before end. Row
    // 2, the second filter, gets pickers `firstPicker` + 4 and + 5 with filterTime3 and
    // filterTime4. Renumbering or reordering those ids would tie pickers to the wrong fields.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {checks[i],
                   firstPicker + 2 * static_cast<int>(i),
                   firstPicker + 2 * static_cast<int>(i) + 1,
                   flags[i],
                   times[2 * i],
                   times[2 * i + 1],
                   i == 0 ? u"交易时段有误！" : u"过滤时段有误！"};
    return rows;
}

// The terminal's date row, then its time windows.
const std::array<WindowBox, 5> kWindows = [] {
    std::array<WindowBox, 5> rows{WindowBox{Dlg::kIdUseDates, Dlg::kIdDate1, Dlg::kIdDate2,
                                            &AutoTradeParam::isSetData, &AutoTradeParam::tradeDate1,
                                            &AutoTradeParam::tradeDate2, u"交易日期输入有误！"}};
    const TimeWindows times =
        MakeTimeWindows({Dlg::kIdUseTradeTime, Dlg::kIdUseFilter1, Dlg::kIdUseFilter2, Dlg::kIdUseFilter3},
                        Dlg::kIdTradeTime1);
    // Copied from index 1 on, because the date row holds index 0. kTerminalRows depends on that
    // place when it skips the first row.
    std::copy(times.begin(), times.end(), rows.begin() + 1);
    return rows;
}();

// Joins the desk's own check boxes to the picker ids it shares with the terminal's form.
constexpr TimeWindows kDeskWindows = MakeTimeWindows(
    {Dlg::kIdDeskUseTradeTime, Dlg::kIdDeskUseFilter1, Dlg::kIdDeskUseFilter2, Dlg::kIdDeskUseFilter3},
    Dlg::kIdTradeTime1);

// A form's time windows and its daily close-out (check box and picker).
struct WindowRows {
    // A view, not a copy: the tables it points to have static storage and outlive the dialogs.
    std::span<const WindowBox> windows;
    int closeCheck;
    int closePicker;
};

// Shows a stored window time on picker `id`: today plus the stored time of day when the window
// is in use and the time set, else today 00:00:00; the picker is enabled with the window.
void ShowWindowTime(ui::Dialog& dialog, int id, std::int64_t stored, bool flag) {
    // Putting the time on today's date gives both ends of a window the same day, so the later
    // start < end test compares times of day. A stored 09:30 of an earlier day shows as 09:30
    // today.
    std::int64_t value = Fun_GetTodayStart();
    if (stored != 0 && flag) value += Fun_GetDaySeconds(stored);
    dialog.GetItem<ui::DateTimeCtrl>(id)->SetTime(static_cast<std::time_t>(value));
    dialog.EnableItem(id, flag);
}

const ui::DialogTemplate kPlaybackTemplate{Mp::kIdd, u"智能全自动—设置", QSize(460, Y(16) + 6),
                                           kPlaybackControls};

constexpr TimeWindows kPlaybackWindows = MakeTimeWindows(
    {Mp::kIdUseTradeTime, Mp::kIdUseFilter1, Mp::kIdUseFilter2, Mp::kIdUseFilter3}, Mp::kIdTradeTime1);

// The terminal's time windows (the date row has rules of its own), the playback's and the desk's.
const WindowRows kTerminalRows{std::span<const WindowBox>(kWindows).subspan(1), Dlg::kIdCloseEveryDay,
                               Dlg::kIdSellTime};
const WindowRows kPlaybackRows{kPlaybackWindows, Mp::kIdCloseEveryDay, Mp::kIdSellTime};
const WindowRows kDeskRows{kDeskWindows, Dlg::kIdDeskCloseEveryDay, Dlg::kIdSellTime};

// The nine window times of a confirmed record, from full times to seconds since local midnight.
void ToDaySeconds(AutoTradeParam& r) {
    // The trade dates and endCloseTime are not listed and stay full times, because their day
    // matters. Zero means not set and is kept; 09:30 of some day becomes 34200.
    for (std::int64_t AutoTradeParam::*field :
         {&AutoTradeParam::tradeTime1, &AutoTradeParam::tradeTime2, &AutoTradeParam::filterTime1,
          &AutoTradeParam::filterTime2, &AutoTradeParam::filterTime3, &AutoTradeParam::filterTime4,
          &AutoTradeParam::filterTime5, &AutoTradeParam::filterTime6, &AutoTradeParam::sellTime})
        if (r.*field != 0) r.*field = Fun_GetDaySeconds(r.*field);
}

// The part of start-up both dialogs share: the button font, an empty chase, the hidden trade
// mode, the period units (minutes chosen) and one lot.
template <class D> void InitShared(D& d, const QFont& buttonFont) {
    // Needs a class with the same control names and a template that holds those controls. It sets
    // only starting values, so it has to run before the stored values are loaded; run later, it
    // would put back one lot and an empty chase.
    d.GetDlgItem(D::kIdConfirm)->SetFont(buttonFont);
    d.GetDlgItem(D::kIdCancel)->SetFont(buttonFont);
    d.SetDlgItemText(D::kIdChase, {});
    auto* mode = d.template GetItem<ui::ComboBox>(D::kIdTradeMode);
    mode->AddString(u" 全自动"_s);
    mode->SetCurSel(0);
    auto* unit = d.template GetItem<ui::ComboBox>(D::kIdCycleUnit);
    for (const char16_t* entry : kUnitEntries)
        unit->AddString(QString::fromUtf16(entry));
    unit->SetCurSel(1);
    d.SetDlgItemInt(D::kIdLots, 1);
}

// Shows what every form takes from the settings file: lot mode and lots, the windows, the daily
// close-out and a positive chase.
template <class D> void ShowStoredValues(D& d, const AutoTradeParam& stored, const WindowRows& rows) {
    // Type 6 means the strategy decides the lots; with another stored value the fixed-lots button
    // is chosen.
    d.CheckRadioButton(D::kIdFixedLots, D::kIdStrategyLots,
                       stored.emBuyType == 6 ? D::kIdStrategyLots : D::kIdFixedLots);
    // Only a stored fixed count is shown, and a stored 0 appears as 1 because confirming refuses 0
    // lots. For other types the 1 from InitShared stays in the box.
    if (stored.emBuyType == 5) d.SetDlgItemInt(D::kIdLots, stored.nBuyNum != 0 ? stored.nBuyNum : 1);
    for (const WindowBox& w : rows.windows) {
        ShowWindowTime(d, w.first, stored.*w.from, stored.*w.flag);
        ShowWindowTime(d, w.second, stored.*w.to, stored.*w.flag);
        d.CheckDlgButton(w.check, stored.*w.flag ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    }
    ShowWindowTime(d, rows.closePicker, stored.sellTime, stored.isCloseEveryDay);
    d.CheckDlgButton(rows.closeCheck, stored.isCloseEveryDay ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    // A chase of 0 or less leaves the box as it was: empty after InitShared, or holding what
    // LoadValues wrote there for a modified model.
    if (stored.addJump > 0) d.SetDlgItemInt(D::kIdChase, stored.addJump);
}

// The position limits and the deviation (0 or less shown as 3) of the trading forms.
template <class D> void ShowStoredLimits(D& d, const AutoTradeParam& stored) {
    d.SetDlgItemInt(D::kIdMaxPosition, stored.nMaxPosition);
    d.SetDlgItemInt(D::kIdSameDirection, stored.nSameDirectionPosition);
    d.SetDlgItemInt(D::kIdDeviation, stored.nDevPriceRatio <= 0 ? 3 : stored.nDevPriceRatio);
}

// Enables each window's pickers with its check box, and the daily close-out picker.
void EnableWindows(ui::Dialog& d, const WindowRows& rows) {
    // Works from the boxes' present state and changes no times, so one call serves a click on
    // whichever box, and a window switched off and on again keeps its entries.
    for (const WindowBox& w : rows.windows) {
        const bool on = d.IsDlgButtonChecked(w.check) == ui::BST_CHECKED;
        d.EnableItem(w.first, on);
        d.EnableItem(w.second, on);
    }
    d.EnableItem(rows.closePicker, d.IsDlgButtonChecked(rows.closeCheck) == ui::BST_CHECKED);
}

// Reads lot mode, lots and chase into `r`; false after its message when one is refused.
template <class D> bool ReadLotsAndChase(D& d, trading::AutoTradeModel& r) {
    // Writes type 5 with the typed count or type 6 with 0 lots, the same two codes
    // ShowStoredValues turns back into the radio buttons.
    if (d.IsDlgButtonChecked(D::kIdFixedLots) == ui::BST_CHECKED) {
        r.emBuyType = 5;
        r.nBuyNum = static_cast<std::int32_t>(d.GetDlgItemInt(D::kIdLots));
        // Tested before the range so that 0 gets its own message.
        if (r.nBuyNum == 0) {
            Trading_Tell(u"固定手数不能为0", &d);
            return false;
        }
        // A typed count outside the up-down's range would order that many lots.
        if (r.nBuyNum < 1 || r.nBuyNum > 10000) {
            Trading_Tell(u"固定手数须为1到10000间的整数！", &d);
            return false;
        }
    } else {
        r.emBuyType = 6;
        r.nBuyNum = 0;
    }
    // The text is read beside the number because the integer alone does not show that a fraction
    // was typed: "1.5" is refused for its point. A chase of 0 is accepted.
    const QString chase = d.GetDlgItemText(D::kIdChase);
    r.addJump = static_cast<std::int32_t>(d.GetDlgItemInt(D::kIdChase));
    if (chase.contains(u'.') || r.addJump < 0) {
        Trading_Tell(u"追价必须为正整数", &d);
        return false;
    }
    return true;
}

// Reads the checked windows and the daily close-out into `r`; false after its message when a
// window runs the wrong way. The date window compares days and takes equal ones; the time windows
// need start < end.
template <class D>
bool ReadWindows(D& d, std::span<const WindowBox> windows, int closeCheck, trading::AutoTradeModel& r) {
    // An unchecked window is skipped and keeps the record's defaults. Windows before a refused one
    // are already written into `r`, so a caller must drop the record when this returns false.
    for (const WindowBox& w : windows) {
        if (d.IsDlgButtonChecked(w.check) != ui::BST_CHECKED) continue;
        const std::int64_t from = d.template GetItem<ui::DateTimeCtrl>(w.first)->GetTime();
        const std::int64_t to = d.template GetItem<ui::DateTimeCtrl>(w.second)->GetTime();
        const bool dates = w.flag == &AutoTradeParam::isSetData;
        // For dates, a start at 15:00 and an end at 09:00 of the same day pass, since both day
        // starts are equal. For times, 10:15 to 10:15 is refused.
        if (dates ? Fun_GetDayStart(from) > Fun_GetDayStart(to) : from >= to) {
            Trading_Tell(w.message, &d);
            return false;
        }
        r.*w.flag = true;
        r.*w.from = from;
        r.*w.to = to;
    }
    // The box comes in as an argument because the desk's differs, but the picker is read as
    // D::kIdSellTime, so each form that uses this template must give its close-out picker that
    // name.
    if (d.IsDlgButtonChecked(closeCheck) == ui::BST_CHECKED) {
        r.isCloseEveryDay = true;
        r.sellTime = d.template GetItem<ui::DateTimeCtrl>(D::kIdSellTime)->GetTime();
    }
    return true;
}

// Reads the position limits, the start time and the deviation; false after its message when the
// deviation lies outside 0-100.
template <class D> bool ReadLimits(D& d, trading::AutoTradeModel& r) {
    r.nMaxPosition = static_cast<std::int32_t>(d.GetDlgItemInt(D::kIdMaxPosition));
    r.nSameDirectionPosition = static_cast<std::int32_t>(d.GetDlgItemInt(D::kIdSameDirection));
    // Stamps the moment of confirming. The desk's form does not call this function and sets its
    // start time itself.
    r.startTime = Fun_GetCurTime();
    r.nDevPriceRatio = static_cast<std::int32_t>(d.GetDlgItemInt(D::kIdDeviation));
    // Both ends pass: 0 and 100 are accepted. The number may have been typed, so it is tested here
    // as well as bounded by the spin.
    if (r.nDevPriceRatio < 0 || r.nDevPriceRatio > 100) {
        Trading_Tell(u"发单价偏离现价比为0到100间整数值", &d);
        return false;
    }
    return true;
}

} // namespace

// The terminal's form, for starting a model or, after SetModifyMode, for changing one. It only
// connects handlers; controls are filled in OnInitDialog.
CAutoTradeDlg::CAutoTradeDlg(ui::Wnd* parent)
    : Dialog(kTemplate, parent), buttonFont_(ButtonFont()),
      hintFont_(ui::Font_FromLogFont(ui::Font_LogFont(13, u"宋体"_s))) {
    MapCommand(kIdPickStrategy, ui::BN_CLICKED, [this] { OnPickStrategy(); });
    MapCommand(kIdPickContract, ui::BN_CLICKED, [this] { OnPickContract(); });
    MapCommand(kIdCycleUnit, ui::CBN_SELCHANGE, [this] { OnUnitChanged(); });
    // As with Win32's UDN_DELTAPOS, a nonzero result stops the up-down from moving by itself. The
    // step depends on the unit, which a plain up-down range cannot express.
    MapNotify(kIdCycleSpin, ui::kUdnDeltaPos, [this](const ui::SpinDelta& step) {
        OnCycleSpin(step.delta);
        return 1; // the dialog steps the period itself
    });
    // One handler serves these boxes because the date box also governs the end-day close-out, so
    // the states are worked out together.
    for (int id : {kIdUseDates, kIdUseTradeTime, kIdUseFilter1, kIdUseFilter2, kIdUseFilter3,
                   kIdCloseEveryDay, kIdCloseEndDay})
        MapCommand(id, ui::BN_CLICKED, [this] { OnWindowChecks(); });
    MapCommand(kIdConfirm, ui::BN_CLICKED, [this] { OnConfirm(); });
    MapCommand(kIdCancel, ui::BN_CLICKED, [this] { OnCancel(); });
}

// The DeskForm tag selects this constructor, and desk_ then steers OnInitDialog. No hint font is
// made, as the desk's table has no hint line, and the check boxes go straight to EnableWindows
// since no date row depends on them.
CAutoTradeDlg::CAutoTradeDlg(DeskForm, ui::Wnd* parent)
    : Dialog(kDeskTemplate, parent), desk_(true), buttonFont_(ButtonFont()) {
    MapCommand(kIdPickStrategy, ui::BN_CLICKED, [this] { OnDeskPickStrategy(); });
    MapCommand(kIdPickContract, ui::BN_CLICKED, [this] { OnDeskPickContract(); });
    MapCommand(kIdCycleUnit, ui::CBN_SELCHANGE, [this] { OnUnitChanged(); });
    MapNotify(kIdCycleSpin, ui::kUdnDeltaPos, [this](const ui::SpinDelta& step) {
        OnCycleSpin(step.delta);
        return 1;
    });
    for (int id :
         {kIdDeskUseTradeTime, kIdDeskUseFilter1, kIdDeskUseFilter2, kIdDeskUseFilter3, kIdDeskCloseEveryDay})
        MapCommand(id, ui::BN_CLICKED, [this] { EnableWindows(*this, kDeskRows); });
    MapCommand(kIdConfirm, ui::BN_CLICKED, [this] { OnDeskConfirm(); });
    MapCommand(kIdCancel, ui::BN_CLICKED, [this] { OnCancel(); });
}

// Has to be called before the dialog is run: OnInitDialog locks controls by modify_, and
// LoadValues shows record_ in place of the file's values. The index is kept so that OnConfirm can
// hand the change back to the same model.
void CAutoTradeDlg::SetModifyMode(std::size_t modelIndex, const trading::AutoTradeModel& record) {
    modify_ = true;
    modelIndex_ = modelIndex;
    record_ = record;
}

ui::CtlColors CAutoTradeDlg::OnCtlColor(ui::Wnd& control, ui::CtlColorKind /*kind*/) {
    if (control.GetDlgCtrlID() == kIdHint) return {ui::Rgb(0, 0, 255), ui::CLR_DEFAULT};
    return {};
}

bool CAutoTradeDlg::OnInitDialog() {
    // The desk branch returns early because the steps below reach for hint, cancel, repeat and
    // limit controls that its template does not have.
    if (desk_) {
        CFuturesInstrumentInfo::CopyGoodsTables(goods_, products_, contracts_);
        // A failed load ends in an empty list and the form still opens; the strategy picker is
        // later given this same list.
        if (!File_LoadFormulaList(formulas_, UserIdentity::GetUserId())) formulas_.clear();
        InitShared(*this, buttonFont_);
        for (const auto& [id, low, high] :
             {std::tuple{kIdLotsSpin, 1, 10000}, std::tuple{kIdChaseSpin, 0, 10000},
              std::tuple{kIdCycleSpin, 1, 120}})
            GetItem<ui::SpinButton>(id)->SetRange(low, high);
        // Together with the unit chosen in InitShared this is one minute. The desk's file values
        // do not touch the period, so it stands until the user or a picked strategy changes it.
        SetDlgItemInt(kIdCycle, 1);
        LoadDeskValues();
        return true;
    }
    GetDlgItem(kIdHint)->SetFont(hintFont_);
    SetDlgItemText(kIdHint, u"提示：《自动分批加减仓策略》请选择策略自定义，不要选固定手数。"_s);
    if (modify_) {
        // A modified model keeps its contract, strategy and period; only the way it trades can be
        // changed.
        for (int id : {kIdContract, kIdPickContract, kIdStrategy, kIdPickStrategy, kIdCycle, kIdCycleSpin,
                       kIdCycleUnit})
            EnableItem(id, false);
        SetDlgItemText(kIdConfirm, u"修改"_s);
    }
    EnableItem(kIdDate1, false);
    EnableItem(kIdDate2, false);
    InitShared(*this, buttonFont_);
    // The lower bounds match the checks on confirm, such as 3 seconds before cancelling and 1 lot.
    // The period's range does not decide its steps, because StepCycle applies the limits of the
    // chosen unit.
    const std::pair<int, std::pair<int, int>> ranges[] = {
        {kIdLotsSpin, {1, 10000}},    {kIdChaseSpin, {0, 10000}},       {kIdCancelSpin, {3, 10000}},
        {kIdRepeatSpin, {0, 10000}},  {kIdMaxPositionSpin, {1, 10000}}, {kIdSameDirectionSpin, {1, 10000}},
        {kIdDeviationSpin, {0, 100}}, {kIdCycleSpin, {1, 120}}};
    for (const auto& [id, range] : ranges)
        GetItem<ui::SpinButton>(id)->SetRange(range.first, range.second);
    auto* repeat = GetItem<ui::ComboBox>(kIdRepeat);
    repeat->AddString(u" 重发"_s);
    repeat->AddString(u" 不重发"_s);
    repeat->SetCurSel(0);
    SetDlgItemInt(kIdCycle, 1);
    SetDlgItemInt(kIdCancelSeconds, 3);
    // Runs last, since it writes over the defaults set above and enables the date pickers again
    // when a date window is stored.
    LoadValues();
    return true;
}

// Shows a period held as a count and the seconds of its unit: 15 and 60 give "15" with the minutes
// entry.
void CAutoTradeDlg::ShowCycle(std::int32_t cycle, std::int32_t cycleType) {
    SetDlgItemInt(kIdCycle, cycle);
    const int unit = UnitIndexOf(cycleType);
    if (unit >= 0) GetItem<ui::ComboBox>(kIdCycleUnit)->SetCurSel(unit);
}

void CAutoTradeDlg::LoadValues() {
    AutoTradeParam stored;
    UI_LoadAutoTradeParam(stored);
    if (modify_) {
        // The model's own record takes the place of what the file held, so the form opens with the
        // values the model was given.
        stored = record_;
        contractCode_ = record_.strCode;
        contractName_ = CatalogueName(contractCode_, record_.strCodeName);
        SetDlgItemText(kIdContract, ui::Text_FromGbk(contractCode_));
        SetDlgItemText(kIdStrategy, ui::Text_FromGbk(record_.strPolicyModel));
        ShowCycle(record_.nCycle, record_.emCycleType);
        // Written directly because ShowStoredValues shows only a positive chase; a model with
        // chase 0 thus shows "0" instead of an empty box.
        SetDlgItemInt(kIdChase, record_.addJump);
    }
    // All five rows go in here, the date row included. OnWindowChecks uses kTerminalRows instead,
    // because it handles the date row itself.
    ShowStoredValues(*this, stored, WindowRows{kWindows, kIdCloseEveryDay, kIdSellTime});
    ShowStoredLimits(*this, stored);
    ShowWindowTime(*this, kIdEndCloseTime, stored.endCloseTime, stored.isCloseEndDay);
    CheckDlgButton(kIdCloseEndDay, stored.isCloseEndDay ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    // The end-day close-out belongs to the date window, so without one its box and picker are
    // locked whatever their own flag says.
    if (!stored.isSetData) {
        EnableItem(kIdCloseEndDay, false);
        EnableItem(kIdEndCloseTime, false);
    }
    // Raised to 3, the least that OnConfirm accepts, so an untouched form can be confirmed.
    SetDlgItemInt(kIdCancelSeconds, stored.nCancelOrder < 3 ? 3 : stored.nCancelOrder);
    // The inverse of OnConfirm, which stores entry 0 as 3 and entry 1 as 4; a value other than 3
    // shows as no repeat.
    GetItem<ui::ComboBox>(kIdRepeat)->SetCurSel(stored.emRepeat == 3 ? 0 : 1);
    SetDlgItemInt(kIdRepeatNum, stored.nRepeatNum);
}

void CAutoTradeDlg::LoadDeskValues() {
    AutoTradeParam stored;
    // The desk has a file of its own, so its settings and the terminal's do not replace each
    // other.
    UI_LoadAutoTradeParam(stored, File_GetAssaydeskAtgcPath());
    ShowStoredValues(*this, stored, kDeskRows);
}

void CAutoTradeDlg::OnPickStrategy() {
    // During playback the contract and strategy are set by the playback, so nothing is picked
    // here. OnConfirm therefore lets ReadHead pass with both empty in this environment.
    if (g_tradeEnv.load() == ENV_HIS_SIM) {
        Trading_Tell(u"以行情回放为准", this);
        return;
    }
    CSelectIndexDlg picker;
    if (picker.DoModal() != ui::IDOK) return;
    TakeStrategySettings(picker.GetResult(), true);
}

void CAutoTradeDlg::OnDeskPickStrategy() {
    // The picker is a function looked up by name at run time; without it the handler ends and the
    // form keeps its strategy.
    const auto show =
        Panekit_Bind<ShowSelectIndexDlgFn>("ShowSelectIndexDlg", PanekitWording::kExclaimed, this);
    if (show == nullptr) return;
    std::string name;
    if (show(&name, &formulas_) != ui::IDOK) return;
    TakeStrategySettings(name, false);
}

// Takes over what was saved with a strategy: its parameter values for the confirm step and, when
// present, its contract and period. `realCode` is true for the terminal and false for the desk.
void CAutoTradeDlg::TakeStrategySettings(const std::string& name, bool realCode) {
    SetDlgItemText(kIdStrategy, ui::Text_FromGbk(name));
    PreviewKlineParam preview;
    // Loaded into a fresh record, so nothing of a previously picked strategy remains in preview_.
    CPreviewKlineFileToJson().Load(File_GetFormulaJsonPath(name), preview);
    preview_ = preview;
    // Tells OnConfirm that a strategy was chosen in this run, so its parameters are used instead
    // of those of the modified model.
    previewLoaded_ = true;
    // Without a saved contract, the contract and period already on the form stay; only the
    // strategy's name and parameters have changed.
    if (preview_.strCode.empty()) return;
    // The terminal passes the saved code through GetMainRealCode and looks up the name for the
    // result, while the desk keeps the code and name as saved. The code must be set first, because
    // the name look-up uses it.
    contractCode_ = realCode ? CFuturesInstrumentInfo::GetMainRealCode(preview_.strCode) : preview_.strCode;
    contractName_ = realCode ? CatalogueName(contractCode_, preview_.strCodeName) : preview_.strCodeName;
    SetDlgItemText(kIdContract, ui::Text_FromGbk(contractCode_));
    ShowCycle(preview_.nCycle, preview_.emCycleType);
}

void CAutoTradeDlg::OnPickContract() {
    if (g_tradeEnv.load() == ENV_HIS_SIM) {
        Trading_Tell(u"以行情回放为准", this);
        return;
    }
    CSelectContractDlg picker(CSelectContractDlg::kModePlain, true, this);
    if (picker.DoModal() != ui::IDOK) return;
    const ContractCodeName chosen = picker.GetSelectedContract();
    // The box shows only the code, so the name is kept here for ReadHead to put into the record. A
    // cancelled picker returns earlier and leaves both as they were.
    contractName_ = chosen.name;
    contractCode_ = chosen.code;
    SetDlgItemText(kIdContract, ui::Text_FromGbk(contractCode_));
}

void CAutoTradeDlg::OnDeskPickContract() {
    const auto show = Panekit_Bind<ShowDlgFn>("ShowDlg", PanekitWording::kExclaimed, this);
    if (show == nullptr) return;
    ContractChoice choice;
    const std::string history = File_GetFullPath(File_GetUserSetFilePath(kUserFileSelectedContract));
    // The tables copied in OnInitDialog are lent by pointer for this call. `choice` is used only
    // after IDOK, so cancelling keeps the earlier contract.
    if (show(&choice, &goods_, &products_, &contracts_, history) != ui::IDOK) return;
    contractName_ = choice.name;
    contractCode_ = choice.code;
    SetDlgItemText(kIdContract, ui::Text_FromGbk(contractCode_));
}

void CAutoTradeDlg::OnUnitChanged() {
    // Falls back to the smallest period of the new unit, 5 seconds or else 1. Otherwise 60 minutes
    // switched to hours would leave 60, far over the limit of 3.
    SetDlgItemInt(kIdCycle, GetItem<ui::ComboBox>(kIdCycleUnit)->GetCurSel() == 0 ? 5 : 1);
}

void CAutoTradeDlg::OnCycleSpin(int delta) {
    const int unit = GetItem<ui::ComboBox>(kIdCycleUnit)->GetCurSel();
    // The 120 equals CheckCycle's limit for minutes, so a step within a chosen unit ends on a
    // value that confirming accepts.
    SetDlgItemInt(kIdCycle, StepCycle(static_cast<int>(GetDlgItemInt(kIdCycle)), unit, delta, 120));
}

void CAutoTradeDlg::OnWindowChecks() {
    const bool dates = IsDlgButtonChecked(kIdUseDates) == ui::BST_CHECKED;
    EnableItem(kIdDate1, dates);
    EnableItem(kIdDate2, dates);
    EnableItem(kIdCloseEndDay, dates);
    EnableWindows(*this, kTerminalRows);
    // The end-day time needs two boxes at once, the date window and its own. Switching the dates
    // off disables the inner box but does not clear its check mark.
    EnableItem(kIdEndCloseTime, dates && IsDlgButtonChecked(kIdCloseEndDay) == ui::BST_CHECKED);
}

// Checks the period on confirm because a typed number does not pass through StepCycle: 12 seconds
// is refused, 15 passes. A unit outside 0-3 is accepted without a message.
bool CAutoTradeDlg::CheckCycle(int cycle, int unit) {
    const char16_t* message = nullptr;
    switch (unit) {
    case 0:
        if (cycle % 5 != 0 || cycle < 5 || cycle > 60)
            message = u"K线周期以秒为单位，请输入5到60间且为5的倍数的整数值！";
        break;
    case 1:
        if (cycle < 1 || cycle > 120) message = u"K线周期以分钟为单位，请输入1到120间的整数值！";
        break;
    case 2:
        if (cycle < 1 || cycle > 3) message = u"K线周期以时为单位，请输入1到3间的整数值！";
        break;
    case 3:
        if (cycle != 1) message = u"K线周期以日为单位，请输入1！";
        break;
    default:
        break;
    }
    if (message != nullptr) Trading_Tell(message, this);
    return message == nullptr;
}

// Reads strategy, contract and period in that order and stops at the first problem. With
// `playback` set, an empty strategy or contract passes; the period is still checked.
bool CAutoTradeDlg::ReadHead(trading::AutoTradeModel& r, bool playback) {
    const QString strategy = GetDlgItemText(kIdStrategy);
    if (strategy.isEmpty() && !playback) {
        Trading_Tell(u"请选择策略！", this);
        return false;
    }
    r.strPolicyModel = ui::Text_ToGbk(strategy);
    if (contractCode_.empty() && !playback) {
        Trading_Tell(u"请选择交易合约！", this);
        return false;
    }
    // Taken from the members rather than the read-only box, since the pickers keep code and name
    // together there.
    r.strCode = contractCode_;
    r.strCodeName = contractName_;
    const int cycle = static_cast<int>(GetDlgItemInt(kIdCycle));
    const int unit = GetItem<ui::ComboBox>(kIdCycleUnit)->GetCurSel();
    // With no unit chosen the record's default period stays. Otherwise the count and the unit's
    // seconds are stored apart: 2 hours becomes nCycle 2 and emCycleType 3600.
    if (unit >= 0) {
        if (!CheckCycle(cycle, unit)) return false;
        r.nCycle = cycle;
        r.emCycleType = kUnitSeconds[unit];
    }
    return true;
}

void CAutoTradeDlg::OnConfirm() {
    trading::AutoTradeModel r;
    // The chain stops at the first reader that refuses, so the user gets one message, the form
    // stays open and nothing has been saved.
    if (!ReadHead(r, g_tradeEnv.load() == ENV_HIS_SIM) || !ReadLotsAndChase(*this, r) ||
        !ReadWindows(*this, kWindows, kIdCloseEveryDay, r))
        return;
    if (IsDlgButtonChecked(kIdCloseEndDay) == ui::BST_CHECKED) {
        r.isCloseEndDay = true;
        // Must follow ReadWindows, which fills tradeDate2. The time is moved to the last trading
        // day, or to today without an end date: 14:55 becomes that day's start plus 53700 seconds.
        const std::int64_t day = r.tradeDate2 != 0 ? Fun_GetDayStart(r.tradeDate2) : Fun_GetTodayStart();
        r.endCloseTime = day + Fun_GetDaySeconds(GetItem<ui::DateTimeCtrl>(kIdEndCloseTime)->GetTime());
    }
    const int repeat = GetItem<ui::ComboBox>(kIdRepeat)->GetCurSel();
    if (repeat >= 0) r.emRepeat = repeat == 0 ? 3 : 4;
    r.nCancelOrder = static_cast<std::int32_t>(GetDlgItemInt(kIdCancelSeconds));
    if (r.nCancelOrder < 3) {
        Trading_Tell(u"撤单时间最少3秒", this);
        return;
    }
    r.nRepeatNum = static_cast<std::int32_t>(GetDlgItemInt(kIdRepeatNum));
    if (!ReadLimits(*this, r)) return;
    UI_SaveAutoTradeParam(r);
    ToDaySeconds(r);
    // A modified model keeps its strategy's parameter values; no strategy was chosen here.
    r.strParam = previewLoaded_ || !modify_ ? preview_.strParam : record_.strParam;
    record_ = r;
    if (modify_) {
        // Passes the change on under the index given to SetModifyMode. record_ is assigned first
        // because it is what gets passed. A plain start skips this and only leaves the result in
        // record_.
        Modal_ModifyAutoTradeParam(modelIndex_, record_);
        Trading_Tell(u"固定手数已修改,请同步修改该策略的理论持仓手数", this);
    }
    EndDialog(ui::IDOK);
}

void CAutoTradeDlg::OnDeskConfirm() {
    trading::AutoTradeModel r;
    // The false means that the desk demands a strategy and a contract whatever the trading
    // environment.
    if (!ReadHead(r, false) || !ReadLotsAndChase(*this, r) ||
        !ReadWindows(*this, kDeskWindows, kIdDeskCloseEveryDay, r))
        return;
    r.startTime = Fun_GetCurTime();
    // The file keeps the full times; the desk's record the times of day.
    UI_SaveAutoTradeParam(r, File_GetAssaydeskAtgcPath(), "AssaydeskATGC");
    ToDaySeconds(r);
    // No test for a modified model is needed: ReadHead refuses an empty strategy box, which is
    // read-only and filled by TakeStrategySettings, so preview_ belongs to the strategy shown.
    r.strParam = preview_.strParam;
    record_ = r;
    EndDialog(ui::IDOK);
}

// The playback's form. The capital is shown on opening and written back only by a successful
// confirm, so cancelling leaves it as it was.
CMpIntellSetDlg::CMpIntellSetDlg(std::int32_t& capital, std::string playbackCode, ui::Wnd* parent)
    : Dialog(kPlaybackTemplate, parent), capital_(capital), playbackCode_(std::move(playbackCode)),
      buttonFont_(ButtonFont()) {
    MapCommand(kIdPickStrategy, ui::BN_CLICKED, [this] { OnPicker(); });
    MapCommand(kIdPickContract, ui::BN_CLICKED, [this] { OnPicker(); });
    // Steps by the same rules as the terminal's form but with minutes capped at 30, so a step up
    // from 30 stays there.
    MapNotify(kIdCycleSpin, ui::kUdnDeltaPos, [this](const ui::SpinDelta& step) {
        const int unit = GetItem<ui::ComboBox>(kIdCycleUnit)->GetCurSel();
        SetDlgItemInt(kIdCycle, StepCycle(static_cast<int>(GetDlgItemInt(kIdCycle)), unit, step.delta, 30));
        return 1;
    });
    for (int id : {kIdUseTradeTime, kIdUseFilter1, kIdUseFilter2, kIdUseFilter3, kIdCloseEveryDay})
        MapCommand(id, ui::BN_CLICKED, [this] { OnWindowChecks(); });
    MapCommand(kIdConfirm, ui::BN_CLICKED, [this] { OnConfirm(); });
    MapCommand(kIdCancel, ui::BN_CLICKED, [this] { OnCancel(); });
}

bool CMpIntellSetDlg::OnInitDialog() {
    // Rebuilds the catalogue when it is empty or marked, so that name and path look-ups of the run find the
    // strategies.
    std::vector<FormulaCategory> catalogue;
    // Called for its effect on the catalogue: the list itself is local and dropped, and the form
    // opens whatever the result.
    File_LoadFormulaList(catalogue, UserIdentity::GetUserId());
    InitShared(*this, buttonFont_);
    EnableItem(kIdPickContract, false);
    EnableItem(kIdPickStrategy, false);
    const std::pair<int, std::pair<int, int>> ranges[] = {
        {kIdLotsSpin, {1, 10000}},        {kIdChaseSpin, {0, 10000}},         {kIdDeviationSpin, {0, 100}},
        {kIdMaxPositionSpin, {1, 10000}}, {kIdSameDirectionSpin, {1, 10000}}, {kIdCycleSpin, {1, 60}}};
    for (const auto& [id, range] : ranges)
        GetItem<ui::SpinButton>(id)->SetRange(range.first, range.second);
    if (g_tradeEnv.load() == ENV_HIS_SIM) SetDlgItemText(kIdContract, ui::Text_FromGbk(playbackCode_));
    for (int id : {kIdContract, kIdStrategy, kIdCycle, kIdCycleUnit})
        EnableItem(id, false);
    // Clears the period, which InitShared does not fill; OnConfirm does not read it either.
    SetDlgItemText(kIdCycle, {});
    SetDlgItemText(kIdCapital, QString::number(capital_));
    // Comes after InitShared and the spin ranges so that stored values replace the defaults.
    LoadValues();
    return true;
}

void CMpIntellSetDlg::LoadValues() {
    AutoTradeParam stored;
    // This form and the terminal's read the same account file, so lots, windows and limits
    // confirmed in one appear when the other opens.
    UI_LoadAutoTradeParam(stored);
    ShowStoredValues(*this, stored, kPlaybackRows);
    ShowStoredLimits(*this, stored);
}

void CMpIntellSetDlg::OnPicker() {
    if (g_tradeEnv.load() == ENV_HIS_SIM) Trading_Tell(u"以行情回放为准", this);
}

void CMpIntellSetDlg::OnWindowChecks() {
    EnableWindows(*this, kPlaybackRows);
}

void CMpIntellSetDlg::OnConfirm() {
    trading::AutoTradeModel r;
    // The playback run names its contract itself; the strategy box is never filled.
    r.strPolicyModel = ui::Text_ToGbk(GetDlgItemText(kIdStrategy));
    // Each reader shows its own message and ends the chain. There is no ReadHead here, so contract
    // and period keep the record's defaults.
    if (!ReadLotsAndChase(*this, r) || !ReadWindows(*this, kPlaybackWindows, Mp::kIdCloseEveryDay, r) ||
        !ReadLimits(*this, r))
        return;
    UI_SaveAutoTradeParam(r);
    ToDaySeconds(r);
    record_ = r;
    // Set only once the readers have accepted the form. An empty box, or a number too large for an
    // int, gives 0, as QString::toInt does when it fails.
    capital_ = GetDlgItemText(kIdCapital).toInt();
    EndDialog(ui::IDOK);
}
