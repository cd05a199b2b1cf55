/*
 * Lays out and runs two time-setting dialogs that share one look: rows of start and end pickers
 * built by the same constexpr helpers. Both start by putting today's midnight into their pickers,
 * which gives today as the date and an unused window as the time. The first dialog checks the
 * entries on OK in a fixed order, keeps them as texts and numbers for its getters, and closes only
 * when all checks pass. The second hands back nothing but the button that ended it.
 */
#include <QDateTime>
#include <array>
#include <span>

#include "foundation/time_helpers.h"
#include "terminal/trading/auto_trade_dlg.h"
#include "terminal/trading/trading_prompt.h"
#include "ui/controls.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using Auto = COrderAutoSetDlg;
using Semi = COrderSemiSetDlg;

// Top of a 30-pixel row: row 0 is at 10, row 6 at 190. The templates size themselves from it too,
// so adding a row means moving the buttons and the height along with it.
constexpr int Y(int row) {
    return 10 + 30 * row;
}
constexpr ControlSpec Label(const char16_t* text, int row, int x, int width) {
    return {ui::IDC_STATIC, ControlKind::Static, text, {}, QRect(x, Y(row) + 3, width, 20)};
}
constexpr ControlSpec Picker(int id, int row, int x, bool time) {
    return {id, ControlKind::DateTime, u"", {}, QRect(x, Y(row), 120, 24), time ? ui::DTS_TIMEFORMAT : 0u};
}
// Expands to four array elements (caption, start picker, "至", end picker), so it only fits inside
// a control list.
#define PICKER_ROW(text, first, second, row, time)                                                           \
    Label(text, row, 12, 90), Picker(first, row, 104, time), Label(u"至", row, 230, 20),                     \
        Picker(second, row, 254, time)

// Order matters here: an auto-buddy spin attaches to the control just before it, so each spin must
// directly follow its edit. WS_GROUP on the first radio button opens the group that holds both
// modes.
const ControlSpec kAutoControls[] = {
    PICKER_ROW(u"测试日期", Auto::kIdTestDate1, Auto::kIdTestDate2, 0, false),
    PICKER_ROW(u"交易时段", Auto::kIdTradeStart, Auto::kIdTradeEnd, 1, true),
    PICKER_ROW(u"过滤时段", Auto::kIdFilter1Start, Auto::kIdFilter1End, 2, true),
    PICKER_ROW(u"过滤时段", Auto::kIdFilter2Start, Auto::kIdFilter2End, 3, true),
    PICKER_ROW(u"过滤时段", Auto::kIdFilter3Start, Auto::kIdFilter3End, 4, true),
    PICKER_ROW(u"清仓时间", Auto::kIdCloseStart, Auto::kIdCloseEnd, 5, true),
    {Auto::kIdFixedMode,
     ControlKind::Radio,
     u"仓位模式：固定手数",
     {},
     QRect(12, Y(6) + 2, 150, 20),
     ui::WS_GROUP},
    {Auto::kIdAutoMode, ControlKind::Radio, u"仓位模式：自动加减", {}, QRect(12, Y(7) + 2, 150, 20)},
    {Auto::kIdLots, ControlKind::Edit, u"", {}, QRect(170, Y(6), 60, 24), ui::ES_NUMBER},
    {Auto::kIdLotsSpin,
     ControlKind::Spin,
     u"",
     {},
     QRect(230, Y(6), 18, 24),
     ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT},
    {Auto::kIdRatio, ControlKind::Edit, u"", {}, QRect(170, Y(7), 60, 24), ui::ES_NUMBER},
    {Auto::kIdRatioSpin,
     ControlKind::Spin,
     u"",
     {},
     QRect(230, Y(7), 18, 24),
     ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT},
    Label(u"%", 7, 252, 20),
    {Auto::kIdOk, ControlKind::Button, u"确定", {}, QRect(90, Y(8), 90, 26)},
    {Auto::kIdCancel, ControlKind::Button, u"取消", {}, QRect(210, Y(8), 90, 26)},
};
const ui::DialogTemplate kAutoTemplate{Auto::kIdd, u"评测时间设置", QSize(390, Y(9) + 6), kAutoControls};

// The window rows pair a start id with the id five higher, for example 7505 with 7510; only the
// date row uses neighbours.
const ControlSpec kSemiControls[] = {
    PICKER_ROW(u"测试日期", 7503, 7504, 0, false),
    PICKER_ROW(u"交易时段", 7505, 7510, 1, true),
    PICKER_ROW(u"过滤时段", 7506, 7511, 2, true),
    PICKER_ROW(u"过滤时段", 7507, 7512, 3, true),
    PICKER_ROW(u"过滤时段", 7508, 7513, 4, true),
    PICKER_ROW(u"清仓时间", 7509, 7514, 5, true),
    {Semi::kIdOk, ControlKind::Button, u"确定", {}, QRect(90, Y(6), 90, 26)},
    {Semi::kIdCancel, ControlKind::Button, u"取消", {}, QRect(210, Y(6), 90, 26)},
};
#undef PICKER_ROW
const ui::DialogTemplate kSemiTemplate{Semi::kIdd, u"交易时间设置", QSize(390, Y(7) + 6), kSemiControls};

// Both the initialisation and OnOK walk this array, so its order is also the order of the strings
// in Texts().
constexpr auto kPickerIds = [] {
    std::array<int, TimeSetIds::kPickerCount> ids{};
    for (int i = 0; i < TimeSetIds::kPickerCount; ++i)
        ids[static_cast<std::size_t>(i)] = TimeSetIds::PickerId(i);
    return ids;
}();

void SetToday(ui::Dialog& dialog, std::span<const int> ids) {
    for (int id : ids)
        dialog.GetItem<ui::DateTimeCtrl>(id)->SetTime(static_cast<std::time_t>(Fun_GetTodayStart()));
}

} // namespace

// The confirm button goes through OnOK, which may refuse and leave the dialog open.
COrderAutoSetDlg::COrderAutoSetDlg(ui::Wnd* parent) : Dialog(kAutoTemplate, parent) {
    MapCommand(kIdOk, ui::BN_CLICKED, [this] { OnOK(); });
    MapCommand(kIdCancel, ui::BN_CLICKED, [this] { OnCancel(); });
}

bool COrderAutoSetDlg::OnInitDialog() {
    CheckRadioButton(kIdFixedMode, kIdAutoMode, kIdFixedMode);
    GetItem<ui::SpinButton>(kIdLotsSpin)->SetRange(0, 1000);
    GetItem<ui::SpinButton>(kIdRatioSpin)->SetRange(0, 100);
    SetToday(*this, kPickerIds);
    return true;
}

void COrderAutoSetDlg::OnOK() {
    // Times as seconds of the day; a window whose start and end both read midnight is not in use.
    const auto seconds = [this](int id) {
        return Fun_GetDaySeconds(GetItem<ui::DateTimeCtrl>(id)->GetTime());
    };
    // Reduces a picker to the start of its day, so a time of day left in a date picker cannot
    // affect the comparison.
    const auto day = [this](int id) { return Fun_GetDayStart(GetItem<ui::DateTimeCtrl>(id)->GetTime()); };
    const auto refuse = [this](const char16_t* text) { Trading_Tell(text, this); };
    // A window whose end must follow its start unless both read midnight.
    const auto windowOk = [&](int start, int end) {
        return (seconds(start) == 0 && seconds(end) == 0) || seconds(end) > seconds(start);
    };
    // A later filter window: it starts only after the one before it ended, and not before.
    const auto laterWindowOk = [&](int previousEnd, int start, int end) {
        // Filter windows must be filled in order: with the previous one unused, this one must be
        // unused too. Touching is allowed: after an end at 11:30 (41400 s) a start at 11:30
        // passes, while 11:29 (41340 s) is refused. Unlike the first window, a later one cannot
        // start at midnight and end afterwards.
        if (seconds(previousEnd) == 0 && seconds(start) != 0) return false;
        if (seconds(start) != 0 && seconds(start) < seconds(previousEnd)) return false;
        if (seconds(start) == 0 && seconds(end) != 0) return false;
        return windowOk(start, end);
    };
    // Today is the earliest start accepted, and a test of a single day is valid.
    if (day(kIdTestDate1) < Fun_GetTodayStart() || day(kIdTestDate2) < day(kIdTestDate1))
        return refuse(u"测试日期输入有误！");
    if (!windowOk(kIdTradeStart, kIdTradeEnd)) return refuse(u"交易时段输入有误！");
    if (!windowOk(kIdFilter1Start, kIdFilter1End) ||
        !laterWindowOk(kIdFilter1End, kIdFilter2Start, kIdFilter2End) ||
        !laterWindowOk(kIdFilter2End, kIdFilter3Start, kIdFilter3End))
        return refuse(u"过滤时段输入有误！");
    if (!windowOk(kIdCloseStart, kIdCloseEnd)) return refuse(u"清仓时间输入有误！");
    const bool fixed = IsDlgButtonChecked(kIdFixedMode) == ui::BST_CHECKED;
    // Both numbers are stored, but only the one belonging to the chosen mode must be non-zero.
    // They are written before the check, so they count only after the dialog ended with OK.
    lots_ = static_cast<int>(GetDlgItemInt(kIdLots));
    ratio_ = static_cast<int>(GetDlgItemInt(kIdRatio));
    if (fixed && lots_ == 0) return refuse(u"开仓手数不能为0！");
    if (!fixed && ratio_ == 0) return refuse(u"开仓比例不能为0！");
    // Reached only when nothing was refused; an earlier result stays in place until then.
    texts_.clear();
    for (int id : kPickerIds) {
        const std::int64_t value = GetItem<ui::DateTimeCtrl>(id)->GetTime();
        const bool date = id == kIdTestDate1 || id == kIdTestDate2;
        // An unused window still yields two texts, those of midnight, so positions in the list
        // never shift.
        texts_.push_back(QString::fromStdString(Fun_TimeToString(value, date ? kTimeDate : kTimeClock)));
    }
    modeText_ = fixed ? u"固定手数"_s : u"自动加减"_s;
    EndDialog(ui::IDOK);
}

COrderSemiSetDlg::COrderSemiSetDlg(ui::Wnd* parent) : Dialog(kSemiTemplate, parent) {
    MapCommand(kIdOk, ui::BN_CLICKED, [this] { EndDialog(ui::IDOK); });
    MapCommand(kIdCancel, ui::BN_CLICKED, [this] { EndDialog(ui::IDCANCEL); });
}

bool COrderSemiSetDlg::OnInitDialog() {
    // Listed by number, not by row, which is harmless because every picker gets the same value.
    static constexpr int kSemiPickers[] = {7503, 7504, 7505, 7506, 7507, 7508,
                                           7509, 7510, 7511, 7512, 7513, 7514};
    SetToday(*this, kSemiPickers);
    return true;
}
