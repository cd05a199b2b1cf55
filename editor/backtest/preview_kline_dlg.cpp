/*
 * Runs a strategy over a chosen contract, period and range of days, and shows its trades,
 * statistics and money curve beside a chart. Two sources feed the chart's one indicator list: the
 * dialog's own entries, recognised by the view equal to View(), and the runner's entries, which
 * belong to the evaluation model in slot 0. LoadStrategy fills the settings and creates the model,
 * OnInitDialog builds the windows, StartTest checks the input and starts the run, and a one-second
 * timer polls until the evaluation is idle. FinishRun then computes the result and hands the chart
 * to the runner's model, until a reload brings the dialog's own entries back.
 */
#include "editor/backtest/preview_kline_dlg.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "editor/backtest/preview_entries.h"
#include "editor/backtest/run_progress_bar.h"
#include "editor/backtest/signal_chart.h"
#include "editor/evaluation/evaluation.h"
#include "editor/views/cue_dlg.h"
#include "foundation/config_modify.h"
#include "foundation/debug_print.h"
#include "foundation/edition.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/program_files.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "refdata/playback_history.h"
#include "strategy/history_calc.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"
#include "terminal/quotes/panekit_call.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/menu.h"
#include "ui/metrics.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

using D = CDlgPreViewKline;

constexpr int kTop = 12, kRowHeight = 24;
// Moves the top edge down by dy and shortens the control by the same amount, so the row shares one
// bottom edge: dy 0 gives y 12 and height 24, dy 6 gives y 18 and height 18, and both end at 36.
constexpr QRect Place(int x, int width, int dy = 3) {
    return {x, kTop + dy, width, kRowHeight - dy};
}

constexpr ControlSpec kControls[] = {
    {IDC_STATIC, ControlKind::Static, u"初始资金", {}, Place(10, 54, 6)},
    {D::kIdInitMoney, ControlKind::Edit, u"", {}, Place(66, 80, 0)},
    {IDC_STATIC, ControlKind::Static, u"测试品种", {}, Place(152, 54, 6)},
    {D::kIdTestCode, ControlKind::Edit, u"", {}, Place(208, 70, 0), ES_READONLY},
    {D::kIdContractPicker, ControlKind::Button, u"...", {}, Place(280, 24, 0)},
    {IDC_STATIC, ControlKind::Static, u"评测时间", {}, Place(312, 54, 6)},
    {D::kIdStartDate, ControlKind::DateTime, u"", {}, Place(368, 104, 0)},
    {IDC_STATIC, ControlKind::Static, u"至", {}, Place(476, 14, 6)},
    {D::kIdEndDate, ControlKind::DateTime, u"", {}, Place(492, 104, 0)},
    {IDC_STATIC, ControlKind::Static, u"K线周期", {}, Place(604, 48, 6)},
    {D::kIdCycleCount, ControlKind::Edit, u"", {}, Place(654, 44, 0), ES_NUMBER},
    {D::kIdCycleSpin,
     ControlKind::Spin,
     u"",
     {},
     Place(682, 16, 0),
     UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS},
    {D::kIdCycleUnit, ControlKind::Combo, u"", {}, Place(702, 66, 0)},
    {D::kIdKlineTest, ControlKind::Button, u"K线评测", {}, Place(776, 66, 0)},
    {D::kIdTickTest, ControlKind::Button, u"Tick评测", {}, Place(846, 70, 0)},
    {D::kIdStop, ControlKind::Button, u"停止", {}, Place(920, 46, 0)},
    {D::kIdSaveConfig, ControlKind::Button, u"保存配置", {}, Place(970, 66, 0)},
    {D::kIdDeleteConfig, ControlKind::Button, u"删除配置", {}, Place(1040, 66, 0)},
    {D::kIdTimeSet, ControlKind::Button, u"时间设置", {}, Place(1110, 66, 0)},
    {D::kIdProgress, ControlKind::Custom, u"评测进度", {}, {1184, kTop, 90, 8}},
    {D::kIdProgressText, ControlKind::Static, u"", {}, {1184, kTop + 10, 94, 16}},
};
constexpr DialogTemplate kTemplate{D::kIdd, u"预览-", {1284, 800}, kControls};

// Disabled while a run is on. The stop button is left out, so it stays usable, and so are the
// edits; StartTest therefore keeps what the run needs in run_.
constexpr int kRunButtons[] = {D::kIdContractPicker, D::kIdKlineTest,    D::kIdTickTest,
                               D::kIdSaveConfig,     D::kIdDeleteConfig, D::kIdTimeSet};
// Indexed by the selection of the unit list, like kCycleUnits and the ranges in
// OnCycleUnitChanged. The three tables must keep the same order: selection 1 is minutes, 60
// seconds, 1 to 120.
constexpr int kCycleSeconds[] = {1, 60, 3600, 86400};
constexpr const char16_t* kCycleUnits[] = {u" 秒", u" 分钟", u" 小时", u" 日"};


void Warn(const QString& text, Wnd* owner) {
    MessageBox(text, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, owner);
}
void Inform(const QString& text, Wnd* owner) {
    MessageBox(text, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONINFORMATION, owner);
}

// The trading days a first preview covers.
constexpr std::size_t kServedDays = 5;

std::string DayText(std::int64_t time, int format) {
    return Fun_TimeToString(time, format);
}

// The last trading days (at most `days`) of which the data server holds the contract's history,
// as local midnights; false when it names none.
bool ServedRange(const std::string& code, std::size_t days, std::int64_t& start, std::int64_t& end) {
    // The code relies on the dates arriving in ascending order as compact texts, which compare
    // like dates. Days after today are cut from the end. With 8 dates left and days = 5 the start
    // is dates[3]; with only 2 left, min() makes it dates[0] instead of reaching before the front.
    std::vector<std::string> dates, codes;
    GetInstrumentToPathFile(code, dates, codes);
    const std::string today = Fun_GetCurTimeString(kTimeCompactDate);
    while (!dates.empty() && dates.back() > today)
        dates.pop_back();
    if (dates.empty()) return false;
    start = Fun_ParseDateCompact(dates[dates.size() - std::min(days, dates.size())]);
    end = Fun_ParseDateCompact(dates.back());
    return start > 0 && start <= end;
}

// "No trades in the range" with the contract and the days asked for.
QString NoTradesText(const std::string& code, std::int64_t start, std::int64_t end) {
    return u"您选择的时间段无交易，请重新输入时间！\n"_s + Text_FromGbk(code) + u"  "_s +
           Text_FromGbk(DayText(start, kTimeDate)) + u" 至 "_s + Text_FromGbk(DayText(end, kTimeDate));
}

// A formula can be listed under either of its two names, so a match on one of them is enough.
bool SameName(const IndicatorInfo& info, const std::string& name) {
    return name == info.name || name == info.chName;
}

// The twelve time-window texts of the settings record, in the order of TimeSetInfo.
std::array<std::string*, 12> TimeTexts(PreviewKlineParam& r) {
    // The pointers lead into the record passed in, so they can be read or written through only
    // while that record lives. Position k here pairs with timeSet_.texts[k] when loading and when
    // saving.
    return {&r.strTestDate1,   &r.strTestDate2,   &r.strTradeTime1,  &r.strTradeTime2,
            &r.strFilterTime1, &r.strFilterTime2, &r.strFilterTime3, &r.strFilterTime4,
            &r.strFilterTime5, &r.strFilterTime6, &r.strSellTime1,   &r.strSellTime2};
}

} // namespace

// An id of 0 marks a separator. The period items must stay in the order of kPeriods in OnCommand,
// which finds the period by the distance of the id from the reload command.
std::vector<std::pair<int, QString>> PreviewChart::MenuItems() {
    return {{D::kCmdReloadStrategy, u"重新加载策略"_s},
            {0, {}},
            {10331, u"1小时"_s},
            {10332, u"2小时"_s},
            {10333, u"3小时"_s},
            {10334, u"1分钟"_s},
            {10335, u"3分钟"_s},
            {10336, u"5分钟"_s},
            {10337, u"10分钟"_s},
            {10338, u"15分钟"_s},
            {10339, u"30分钟"_s}};
}

bool PreviewChart::OnContextMenu(const QPoint& screenPoint) {
    Menu menu;
    for (const auto& [id, text] : MenuItems())
        menu.AppendMenu(id == 0 ? MF_SEPARATOR : MF_STRING, id, text);
    menu.TrackPopupMenu(0, screenPoint, GetParent()); // the choice goes to the dialog as a command
    return true;
}

// Connects the controls to their handlers; the chart, tabs and parameter windows are created
// later, in OnInitDialog. The contract of the chart comes from the system setting and is kept
// apart from settings_.strCode, the contract under test.
CDlgPreViewKline::CDlgPreViewKline(Wnd* parent)
    : Dialog(kTemplate, parent), params_(this), progress_(std::make_unique<RunProgressBar>()) {
    SubclassDlgItem(kIdProgress, *progress_);
    const std::string defCode = File_GetSysSetValue("ScriptDefCode");
    // The part after the first slash is the contract: "X/ruZL" gives "ruZL", and a text without a
    // slash is taken whole.
    const std::size_t slash = defCode.find('/');
    chartCode_ = slash == std::string::npos ? defCode : defCode.substr(slash + 1);
    MapCommand(kIdContractPicker, BN_CLICKED, [this] { PickContract(); });
    MapCommand(kIdCycleUnit, CBN_SELCHANGE, [this] { OnCycleUnitChanged(); });
    MapCommand(kIdTimeSet, BN_CLICKED, [this] { ShowTimeSettings(); });
    MapCommand(kIdSaveConfig, BN_CLICKED, [this] { SaveConfig(); });
    MapCommand(kIdDeleteConfig, BN_CLICKED, [this] { DeleteConfig(); });
    MapCommand(kIdKlineTest, BN_CLICKED, [this] { StartTest(true); });
    MapCommand(kIdTickTest, BN_CLICKED, [this] { StartTest(false); });
    MapCommand(kIdStop, BN_CLICKED, [this] { Stop(); });
    // While the calendar is dropped down, date changes are ignored and the closing handles the
    // final date once. Otherwise each step through the calendar would recompute the chart and
    // could raise the warning about a future date. Typed changes are handled at once.
    MapNotify(kIdEndDate, kDtnDateTimeChange, [this](std::time_t) {
        if (!calendarOpen_) OnEndDateChanged();
    });
    MapNotify(kIdEndDate, kDtnDropDown, [this] { calendarOpen_ = true; });
    MapNotify(kIdEndDate, kDtnCloseUp, [this] {
        calendarOpen_ = false;
        OnEndDateChanged();
    });
    MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) { views_.OnCurveHover(point); });
    MapMessage(kCtlCurveDblClk,
               [this](const std::optional<CurvePointValue>&) { views_.ShowMoneyCurveWindow(this); });
    // Row 0 is the heading, so row 1 stands for trades[0]. Nothing happens during a run or on a
    // click outside the trade rows.
    MapMessage(kCtlGridDblClk, [this](const QPoint& point) {
        if (!Evaluation_IsAllIdle()) return;
        const CellID cell = views_.Trades().GetCellFromPt(point);
        if (cell.row >= 1 && static_cast<std::size_t>(cell.row - 1) < result_.trades.size())
            GotoTime(result_.trades[static_cast<std::size_t>(cell.row - 1)].time);
    });
    params_.SetChangeHandler([this](int index, int value) { SetParamValue(index, value); });
}

// The window has to go here, while the object is still a CDlgPreViewKline: in a base destructor
// the call would no longer reach this class's OnDestroy, and the members it uses would already be
// gone.
CDlgPreViewKline::~CDlgPreViewKline() {
    if (IsWindow()) DestroyWindow();
}

// An empty text means the period is accepted. In seconds 15 passes, while 7 fails as no multiple
// of 5 and 65 as too large; in hours only 1 to 3 pass. A unit other than the four listed is not
// checked.
QString CDlgPreViewKline::PeriodCheckText(int n, int u) {
    if (u == 1 && (n % 5 != 0 || n > 60 || n < 5))
        return u"K线周期以秒为单位，请输入5到60间且为5的倍数的整数值！"_s;
    if (u == 60 && (n > 120 || n <= 0)) return u"K线周期以分钟为单位，请输入1到120间的整数值！"_s;
    if (u == 3600 && (n > 3 || n <= 0)) return u"K线周期以时为单位，请输入1到3间的整数值！"_s;
    if (u == 86400 && n != 1) return u"K线周期以日为单位，请输入1！"_s;
    return {};
}

// Settings are read again even when the model is kept. Evaluation_NameEquals decides the rest: 1
// keeps the model in slot 0, 0 deletes it before a new one is created, and another value goes
// straight to creation. A kept model gets the new settings when StartTest calls
// Evaluation_ResetSetting. A failed creation is only reported; the dialog carries on.
void CDlgPreViewKline::LoadStrategy(const std::string& name, bool /*reload*/) {
    strategyName_ = name;
    LoadPreviewSettings();
    const int same = Evaluation_NameEquals(name, 0);
    if (same == 0) Evaluation_DeleteModal(0);
    if (same == 1) return;
    const int status = Evaluation_CreatModal(settings_);
    if (status == -1) MessageBox(u"指标不存在,请确认!"_s);
    if (status == -2) MessageBox(u"策略指标的版本不一致,请重新编译指标!"_s);
}

void CDlgPreViewKline::LoadPreviewSettings() {
    PreviewKlineParam record;
    const std::string path = File_GetUserSetFilePath(kUserFilePreviewKline);
    if (std::filesystem::exists(File_GetFullPath(path))) {
        CPreviewKlineFileToJson file;
        file.Load(path, record);
    }
    // A record without a contract counts as never saved, so its other fields fall back to their
    // defaults too.
    if (record.strCode.empty()) record = PreviewKlineParam();
    record.strCode = PreviewEntries_Contract(record.strCode);
    if (record.strCode.empty()) record.strCode = Sys_IsSpEdition() ? "HSIZL" : "ruZL"; // no catalogue yet
    // A range never chosen (or not in the past) becomes the last week the data server holds.
    const std::int64_t now = Fun_GetCurTime();
    if (!(0 < record.ttStartTime && record.ttStartTime <= record.ttEndTime && record.ttEndTime <= now))
        ServedRange(record.strCode, kServedDays, record.ttStartTime, record.ttEndTime);
    InstrumentRecord instrument;
    CFuturesInstrumentInfo::GetInstrumentInfo(record.strCode, instrument);
    // Starts from a fresh model so that no field of the previously loaded strategy survives in
    // those not set below.
    settings_ = trading::AutoTradeModel();
    settings_.strCode = record.strCode;
    settings_.strCodeName = instrument.displayName;
    settings_.emTradeMode = 1;
    settings_.strPolicyModel = strategyName_;
    settings_.nCycle = record.nCycle;
    settings_.emCycleType = record.emCycleType;
    settings_.tradeDate1 = record.ttStartTime;
    settings_.tradeDate2 = record.ttEndTime;
    startTime_ = record.ttStartTime;
    endTime_ = record.ttEndTime;
    capital_ = static_cast<std::int32_t>(record.dInitMoney);
    const auto texts = TimeTexts(record);
    for (std::size_t k = 0; k < texts.size(); ++k)
        timeSet_.texts[k] = *texts[k];
    if (chart_.IsWindow()) ShowSettings(); // once the dialog has started
}

void CDlgPreViewKline::ShowSettings() {
    SetDlgItemText(kIdTestCode, Text_FromGbk(settings_.strCode));
    SetDlgItemInt(kIdCycleCount, settings_.nCycle);
    SetDlgItemInt(kIdInitMoney, capital_);
    // A stored unit that is not in the table selects the first entry, seconds.
    const auto* unit = std::find(std::begin(kCycleSeconds), std::end(kCycleSeconds), settings_.emCycleType);
    GetItem<ComboBox>(kIdCycleUnit)
        ->SetCurSel(unit == std::end(kCycleSeconds) ? 0 : static_cast<int>(unit - kCycleSeconds));
    const std::int64_t now = Fun_GetCurTime();
    // The pickers keep what they show when the stored range is unset, reversed or ends in the
    // future.
    if (0 < startTime_ && startTime_ <= endTime_ && endTime_ <= now) {
        GetItem<DateTimeCtrl>(kIdStartDate)->SetTime(static_cast<std::time_t>(startTime_));
        GetItem<DateTimeCtrl>(kIdEndDate)->SetTime(static_cast<std::time_t>(endTime_));
    }
}

// Creates the child windows first and lays them out, then fills in the parameters and the input
// row, and loads the strategy into the chart last, because that step registers its entries with
// the chart window and uses the contract and period set here.
bool CDlgPreViewKline::OnInitDialog() {
    const QRect work = WorkArea();
    // A window larger than the work area is cut to its size, with the top-left corner left where
    // it is.
    QRect r = GetWindowRect();
    if (r.width() > work.width() || r.height() > work.height())
        MoveWindow(QRect(r.topLeft(), r.size().boundedTo(work.size())));
    SetWindowText(u"预览-"_s + Text_FromGbk(strategyName_));
    const QFont font = Font_Point(90, u"宋体"_s);

    chart_.Create(u"StockGraph"_s, WS_VISIBLE, QRect(255, 50, 600, 400), this, kIdChart);
    chart_.SetOwner(this);
    TakeContractIntoChart(chartCode_);
    SetChartPeriod(1, 60);
    tabs_.Create({}, WS_VISIBLE, QRect(255, 460, 600, 200), this, 1001);
    views_.Create(*this, tabs_, font);
    params_.GetWidget()->setWindowFlags(Qt::Widget); // a child of the preview, not a window
    params_.CreateModeless();
    edge_.Create(u"PreviewEdge"_s, WS_VISIBLE, QRect(255, 455, 600, 5), this);
    edge_.SetFillColor(Rgb(236, 233, 217));
    edge_.AddFirstSideWindows({&chart_});
    edge_.AddSecondSideWindows({&tabs_});
    LayOut();
    chart_.StartRepaintTimer(kPreviewRepaintMs);

    std::vector<std::pair<std::string, std::string>> texts;
    // The values are kept in the order of the rows shown by params_, because its change handler
    // reports a row index that SetParamValue uses directly on paramValues_.
    Evaluation_GetOutputTexts(texts, 0);
    params_.SetParams(texts);
    paramValues_.clear();
    for (const auto& [name, value] : texts)
        paramValues_.push_back(value);

    // These are starting values. ShowSettings below replaces the count, the unit and the capital
    // with the loaded settings; the unit list must be filled before it can select an entry.
    SetDlgItemInt(kIdCycleCount, 1);
    auto& units = *GetItem<ComboBox>(kIdCycleUnit);
    for (const char16_t* unit : kCycleUnits)
        units.AddString(QString::fromUtf16(unit));
    units.SetCurSel(1);
    GetItem<SpinButton>(kIdCycleSpin)->SetRange(1, 60);
    progress_->SetBarColor(0x00FF00);
    SetDlgItemInt(kIdInitMoney, 100000000);
    ShowSettings();
    ReloadStrategyIntoChart();
    return true;
}

// Places everything from the client size and the bottom height h. With 1284 x 800 and h = 200 the
// chart spans y 50 to 595, the edge 595 to 600 and the tabs 600 to 790, while the curve takes b =
// (800 - 70) / 4 = 182 at the lower left.
void CDlgPreViewKline::LayOut() {
    if (!chart_.IsWindow()) return;
    const QRect client = GetClientRect();
    const int W = client.width(), H = client.height();
    // A drag of the edge changed the bottom height since the last layout.
    if (lastClientHeight_ > 0) bottomHeight_ = lastClientHeight_ - tabs_.GetRectInParent().top();
    // The bottom part leaves at least 200 for the rest, but never drops below 120 itself. In a
    // client only 300 high the upper limit would be 100, and the outer max() makes it 120.
    bottomHeight_ = std::max(120, std::min(bottomHeight_, H - 200));
    lastClientHeight_ = H;
    const int h = bottomHeight_, b = (H - 70) / 4;
    // Takes edges rather than sizes and keeps width and height at 1 or more, so a very small
    // window gives no negative rectangle.
    const auto box = [](int l, int t, int r, int bottom) {
        return QRect(l, t, std::max(r - l, 1), std::max(bottom - t, 1));
    };
    views_.Statistics().MoveWindow(box(10, 50, 245, H - b - 15));
    views_.Curve().MoveWindow(box(10, H - b - 5, 245, H - 10));
    chart_.MoveWindow(box(255, 50, W - 230, H - h - 5));
    params_.MoveWindow(box(W - 220, 50, W - 2, H - 10));
    tabs_.MoveWindow(box(255, H - h, W - 230, H - 10));
    edge_.MoveWindow(box(255, H - h - 5, W - 230, H - h));
    PlaceNotice();
}

void CDlgPreViewKline::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    // A minimized window is not laid out: its client size would spoil bottomHeight_ and
    // lastClientHeight_. The notice is hidden here and comes back with the next other size change
    // if a run is still on.
    if (type == SIZE_MINIMIZED) {
        if (notice_ != nullptr) notice_->ShowWindow(SW_HIDE);
        return;
    }
    LayOut();
    if (running_) ShowNotice(true);
}

void CDlgPreViewKline::OnMove(const QPoint& topLeft) {
    Dialog::OnMove(topLeft);
    PlaceNotice();
}

void CDlgPreViewKline::PlaceNotice() {
    if (notice_ == nullptr || !notice_->IsWindow()) return;
    const QRect chart = chart_.GetWindowRect();
    const QRect notice = notice_->GetWindowRect();
    // The notice needs a chart more than 100 higher and more than 120 wider than itself. A 200 x
    // 100 notice is hidden over a chart of 320 x 200 or less in either direction. It is only shown
    // again by ShowNotice(true), which OnSize calls during a run.
    if (chart.height() <= notice.height() + 100 || chart.width() <= notice.width() + 120) {
        notice_->ShowWindow(SW_HIDE);
        return;
    }
    const int x = chart.left() + chart.width() / 2 - notice.width() / 2;
    const int y = chart.top() + chart.height() / 2 + notice.height() / 2 - 20;
    notice_->MoveWindow(x, y, notice.width(), notice.height());
}

// The notice is created on first use and then reused, so hiding one that was never shown does
// nothing. It is placed after being shown, and PlaceNotice may hide it again when the chart is too
// small.
void CDlgPreViewKline::ShowNotice(bool show) {
    if (show && notice_ == nullptr) {
        notice_ = std::make_unique<CEsCueDlg>(this);
        notice_->CreateModeless();
    }
    if (notice_ == nullptr) return;
    notice_->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (show) PlaceNotice();
}

Dialog* CDlgPreViewKline::Notice() const {
    return notice_.get();
}

bool CDlgPreViewKline::IsNoticeShown() const {
    return notice_ != nullptr && notice_->IsWindowVisible();
}

// Changes only the contract under test; the chart keeps chartCode_. A cancelled choice leaves
// everything as it was.
void CDlgPreViewKline::PickContract() {
    ContractChoice chosen;
    if (!Panekit_PickContract(PanekitWording::kExclaimed, this, chosen)) return;
    SetDlgItemText(kIdTestCode, Text_FromGbk(chosen.code));
    settings_.strCode = chosen.code;
    settings_.strCodeName = chosen.name;
}

void CDlgPreViewKline::OnCycleUnitChanged() {
    struct Range {
        int lower, upper, step, pos;
    };
    static constexpr Range kRanges[] = {{1, 60, 5, 5}, {1, 120, 1, 1}, {1, 3, 1, 1}, {1, 1, 1, 1}};
    const int sel = GetItem<ComboBox>(kIdCycleUnit)->GetCurSel();
    // Without a selection the spin keeps its range and position.
    if (sel < 0 || sel > 3) return;
    auto& spin = *GetItem<SpinButton>(kIdCycleSpin);
    spin.SetRange(kRanges[sel].lower, kRanges[sel].upper);
    spin.SetPos(kRanges[sel].pos);
}

int CDlgPreViewKline::CycleSecondsOfList() const {
    const int sel = GetItem<ComboBox>(kIdCycleUnit)->GetCurSel();
    return sel >= 0 && sel < 4 ? kCycleSeconds[sel] : 1;
}

// Both times are written even when the result is false. StartTest relies on that: it ignores the
// result and compares whole days instead.
bool CDlgPreViewKline::PickerRange(std::int64_t& start, std::int64_t& end) const {
    start = GetItem<DateTimeCtrl>(kIdStartDate)->GetTime();
    end = GetItem<DateTimeCtrl>(kIdEndDate)->GetTime();
    return start <= end && end <= Fun_GetCurTime();
}

// Checks the dates, capital, trading days and period in turn; the first failure warns and returns
// before settings_, run_ or the running model is touched. After that it takes over the input,
// removes the runner's old entries from the chart, passes values and settings to slot 0 and starts
// it. The timer then carries the run to its end.
void CDlgPreViewKline::StartTest(bool klineMode) {
    CStockGraph& g = chart_.Graph();
    g.lastVisible = -1;
    g.firstVisible = 0;
    std::int64_t start = 0, end = 0;
    PickerRange(start, end);
    const std::string startDate = DayText(start, kTimeDate), endDate = DayText(end, kTimeDate);
    // Compared as day texts, so an end of today is accepted even if the picker's clock time is
    // later than now, which PickerRange would reject.
    if (startDate > endDate || endDate > Fun_GetCurTimeString(kTimeDate)) {
        Warn(u"评测：结束时间必须大于等于开始时间，且结束时间不能大于今天"_s, this);
        return;
    }
    const long long capital = GetDlgItemInt(kIdInitMoney);
    if (capital <= 0) {
        Warn(u"初始资金需大于0！"_s, this);
        return;
    }
    const std::string startDay = DayText(start, kTimeCompactDate), endDay = DayText(end, kTimeCompactDate);
    if (!CFuturesInstrumentInfo::HasValidTradeDays(settings_.strCode, startDay, endDay)) {
        Warn(NoTradesText(settings_.strCode, start, end), this);
        return;
    }
    const int count = static_cast<int>(GetDlgItemInt(kIdCycleCount)), unit = CycleSecondsOfList();
    if (const QString refusal = PeriodCheckText(count, unit); !refusal.isEmpty()) {
        Warn(refusal, this);
        return;
    }
    settings_.nCycle = count;
    settings_.emCycleType = unit;
    settings_.tradeDate1 = start;
    settings_.tradeDate2 = end;
    // The edit can hold more than 32 bits, so 3,000,000,000 becomes 2,147,483,647 instead of
    // wrapping.
    capital_ = static_cast<std::int32_t>(std::min<long long>(capital, INT32_MAX));
    startTime_ = start;
    endTime_ = end;

    // The runner's descriptions leave the chart: its thread fills them during the run.
    DropRunnerIndicators();
    InstrumentRecord instrument;
    CFuturesInstrumentInfo::GetInstrumentInfo(settings_.strCode, instrument);
    // run_ describes this run as it started. ShowResult computes from it, so edits made in the
    // dialog meanwhile do not change the figures.
    run_ = {};
    run_.strategyName = strategyName_;
    run_.code = settings_.strCode;
    run_.cycleText = Backtest_CycleText(count, unit);
    run_.rangeText = Backtest_RangeText(start, end);
    run_.startTime = start;
    run_.endTime = end;
    run_.kindText = klineMode ? "K线" : "Tick";
    run_.evaluationTime = Fun_GetCurTimeString(kTimeDateTime);
    run_.capital = capital_;
    run_.decimals = instrument.decimals;
    decimals_ = instrument.decimals;

    // Empties the views at once, so trades of the previous run are not taken for those of the new
    // one.
    result_ = {};
    views_.Refresh(result_, capital_, decimals_);

    std::vector<std::int32_t> values;
    // strtol takes the leading whole number: "12" gives 12, and a text that does not start with a
    // number gives 0. The order of paramValues_ must be kept, since the values are passed without
    // their names.
    for (const std::string& v : paramValues_)
        values.push_back(static_cast<std::int32_t>(std::strtol(v.c_str(), nullptr, 10)));
    Evaluation_SetVar(values, 0);
    Evaluation_ResetSetting(settings_, 0);
    Evaluation_StartAll(startDay, endDay, capital_, klineMode);

    EnableRunButtons(false);
    ShowNotice(true);
    running_ = true;
    stopped_ = false;
    // Stores the input at the start, so the next preview opens with it however this run ends.
    WritePreviewFile();

    int done = 0, total = 0;
    std::wstring text;
    Evaluation_GetProgress(done, total, text);
    SetDlgItemText(kIdProgressText, Text_FromWide(text));
    progress_->SetRange(0, total);
    progress_->SetPos(0);
    SetTimer(kProgressTimer, 1000);
}

void CDlgPreViewKline::OnTimer(int id) {
    if (id == kProgressTimer) {
        PollProgress();
        return;
    }
    Dialog::OnTimer(id);
}

// Progress is shown before the idle check, so the last state still reaches the bar. The run gives
// no signal of its own here; its end is noticed at the next tick, up to about a second late.
void CDlgPreViewKline::PollProgress() {
    int done = 0, total = 0;
    std::wstring text;
    Evaluation_GetProgress(done, total, text);
    SetDlgItemText(kIdProgressText, Text_FromWide(text));
    progress_->SetPos(done);
    if (Evaluation_IsAllIdle()) FinishRun();
}

void CDlgPreViewKline::FinishRun() {
    ShowResult();
    RedrawChartFromModel();
    // A run over days the data server holds no bars of ends without a word otherwise.
    if (!stopped_ && RunBarCount() == 0) Warn(NoTradesText(settings_.strCode, startTime_, endTime_), this);
    EnableRunButtons(true);
    ShowNotice(false);
    running_ = false;
    KillTimer(kProgressTimer);
    progress_->SetPos(0);
    SetDlgItemText(kIdProgressText, {});
}

void CDlgPreViewKline::ShowResult() {
    ModalInfo info;
    Evaluation_GetModalInfo(info, 0); // joins the run's thread before the trades are read
    // The capital of the run, not what the edit holds now: it stays open during a run.
    capital_ = run_.capital;
    // A model without a trade list is computed as an empty one, which still gives the views a
    // valid result.
    result_ = Backtest_Compute(info.trades != nullptr ? *info.trades : std::vector<ModalTradeInfo>{}, run_,
                               Backtest_InstrumentCosts());
    views_.Refresh(result_, capital_, decimals_);
    const auto& trades = result_.trades;
    const auto timeOf = [](const ModalTradeInfo& t) {
        return Fun_TimeToString(static_cast<std::int64_t>(t.time), kTimeDateTime);
    };
    Sys_DebugPrint("preview run %s %s: %d opening trades, %zu trades, first %s, last %s\n", run_.kindText.c_str(),
                   run_.code.c_str(), result_.statistics.trades, trades.size(),
                   trades.empty() ? "-" : timeOf(trades.front()).c_str(),
                   trades.empty() ? "-" : timeOf(trades.back()).c_str());
}

void CDlgPreViewKline::RedrawChartFromModel() {
    ModalInfo info;
    Evaluation_GetModalInfo(info, 0);
    // The dialog's own entries leave the engine; the chart then shows the runner's model alone.
    ReleaseChartIndicators({});
    // The chart now lists the runner's entries, whose view differs from View(). shownModel_ is
    // kept with them and is cleared wherever they leave the list, in DropRunnerIndicators and
    // ReloadStrategyIntoChart.
    SignalChart_ShowModel(chart_.Graph(), info, settings_.strCode, settings_.nCycle, settings_.emCycleType);
    shownModel_ = info;
    Pm_SetPolicyRunMode(View(), 1);
    Pm_UseHisCalPolicyFromKbarNum(Fun_GetCurTime(), 1000, kPreviewEntryKind, View());
    chart_.Invalidate();
}

std::size_t CDlgPreViewKline::RunBarCount() const {
    ModalInfo info;
    Evaluation_GetModalInfo(info, 0);
    // The lock covers both fetching the bar vector and reading its size; only the count leaves the
    // function. A model without K-line information or bars counts as 0, which makes FinishRun
    // warn.
    PmLockGuard lock(L"CDlgPreViewKline::RunBarCount");
    const std::vector<BarRecord>* bars =
        info.klineInfo != nullptr ? info.klineInfo->outputs[0].kline : nullptr;
    return bars != nullptr ? bars->size() : 0;
}

// Only asks the run to stop. The timer keeps polling, and FinishRun shows what was produced once
// the evaluation is idle. stopped_ keeps it from warning about missing trades, which would be no
// surprise after a stop.
void CDlgPreViewKline::Stop() {
    if (Evaluation_IsAllIdle()) return;
    stopped_ = true;
    Evaluation_StopAll();
    EnableRunButtons(true);
}

void CDlgPreViewKline::EnableRunButtons(bool enable) {
    for (const int id : kRunButtons)
        EnableItem(id, enable);
}

void CDlgPreViewKline::TakeContractIntoChart(const std::string& code) {
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    chart_.Graph().TakeInstrument(code, record);
}

void CDlgPreViewKline::DropRunnerIndicators() {
    auto& list = chart_.Graph().klineIndicators;
    // The entries are only taken off the list, not released, because the evaluation owns them. The
    // selected and hovered pointers are cleared as they may point to one of them.
    std::erase_if(list, [this](const IndicatorInfo* info) { return info->view != View(); });
    chart_.Graph().selectedIndicator = chart_.Graph().hoverIndicator = nullptr;
    shownModel_ = {};
}

// Releases the dialog's own entries (of that name, or all for an empty name) and takes them off
// the chart; the runner's entries only leave the list.
void CDlgPreViewKline::ReleaseChartIndicators(const std::string& name) {
    auto& list = chart_.Graph().klineIndicators;
    for (auto it = list.begin(); it != list.end();) {
        IndicatorInfo* info = *it;
        if (info->view != View() || (!name.empty() && !SameName(*info, name))) {
            ++it;
            continue;
        }
        // The entry is released through its own view and index, so this must come before the
        // pointer leaves the list. erase() returns the next position, which is why the loop
        // advances only when it skips an entry.
        Pm_ReleasePolicy(info->view, info->index);
        it = list.erase(it);
    }
    chart_.Graph().selectedIndicator = chart_.Graph().hoverIndicator = nullptr;
}

// Keeps the period for entries added later and sets it on the graph. Existing entries are neither
// bound again nor computed; the caller does that, as OnCommand shows.
void CDlgPreViewKline::SetChartPeriod(int count, int unitSeconds) {
    chartCycleCount_ = count;
    chartCycleSeconds_ = unitSeconds;
    chart_.Graph().cycleValue = count;
    chart_.Graph().cycleUnit = unitSeconds;
}

void CDlgPreViewKline::RecalculateChart(std::int64_t upTo) {
    PreviewEntries_Compute(View(), upTo);
    chart_.Invalidate();
}

void CDlgPreViewKline::ReloadStrategyIntoChart() {
    std::vector<FormulaCategory> catalogue;
    File_LoadFormulaList(catalogue, UserIdentity::GetUserId());
    CStockGraph& g = chart_.Graph();
    // What the last run showed leaves the chart: it shows the dialog's own view again.
    g.klineIndicators.erase(
        std::remove_if(g.klineIndicators.begin(), g.klineIndicators.end(),
                       [this](const IndicatorInfo* info) { return info->view != View(); }),
        g.klineIndicators.end());
    shownModel_ = {};
    // Uses the name of the last load, since strategyName_ may have changed since. The K-line entry
    // normally stays; on the first load the name is still empty and everything of this view is
    // released.
    ReleaseChartIndicators(shownStrategyName_);
    TakeContractIntoChart(chartCode_);
    // Area 0 belongs to the main chart, so the first formula with an area of its own gets 1.
    int nextArea = 1;
    const auto add = [&](const std::string& name) -> IndicatorInfo* {
        IndicatorInfo* info = PreviewEntries_Add(View(), name, nextArea);
        if (info == nullptr) return nullptr;
        PreviewEntries_Bind(View(), *info, chartCode_, chartCycleCount_, chartCycleSeconds_);
        chart_.RegisterIndicatorId(info, chartCode_); // into the chart's list
        return info;
    };
    // After a run the dialog's own K-line entry is gone, as RedrawChartFromModel released it, and
    // it is added again here. After a plain reload it is still listed and must not be added twice.
    const bool hasBars =
        std::any_of(g.klineIndicators.begin(), g.klineIndicators.end(),
                    [](const IndicatorInfo* info) { return std::strcmp(info->name, kKlineEntry) == 0; });
    if (!hasBars) add(kKlineEntry);
    shownStrategyName_ = strategyName_;
    if (strategyName_ != kKlineEntry)
        if (const IndicatorInfo* info = add(strategyName_)) PreviewEntries_LogParameters(*info);
    ShowSettings();
    Pm_SetPolicyRunMode(View(), 1);
    RecalculateChart(endTime_ > 0 ? endTime_ : Fun_GetCurTime());
    chart_.StartRepaintTimer(kPreviewRepaintMs);
}

bool CDlgPreViewKline::OnCommand(int id, int code) {
    if (id >= kCmdReloadStrategy && id <= kCmdLastChartPeriod && code == BN_CLICKED) {
        if (id == kCmdReloadStrategy) {
            ReloadStrategyIntoChart();
            return true;
        }
        static constexpr std::pair<int, int> kPeriods[] = {{1, 3600}, {2, 3600}, {3, 3600}, {1, 60}, {3, 60},
                                                           {5, 60},   {10, 60},  {15, 60},  {30, 60}};
        // The first command after the reload command gives index 0, {1, 3600}, and the sixth gives
        // index 5, {5, 60}.
        const auto [count, unit] = kPeriods[id - kCmdReloadStrategy - 1];
        SetChartPeriod(count, unit);
        // Only the dialog's own entries are bound to the new period; entries of a finished run
        // keep the period they were computed with.
        for (IndicatorInfo* info : chart_.Graph().klineIndicators)
            if (info->view == View()) PreviewEntries_Bind(View(), *info, chartCode_, count, unit);
        RecalculateChart(endTime_ > 0 ? endTime_ : Fun_GetCurTime());
        return true;
    }
    return Dialog::OnCommand(id, code);
}

// A date after today is refused and the picker goes back to the last accepted end, or to the start
// of today if there is none. An accepted date clears the view's data before computing again, so
// the bars are built for the new end.
void CDlgPreViewKline::OnEndDateChanged() {
    auto& picker = *GetItem<DateTimeCtrl>(kIdEndDate);
    const std::int64_t end = picker.GetTime();
    if (DayText(end, kTimeDate) > Fun_GetCurTimeString(kTimeDate)) {
        Warn(u"日期不能大于今天！"_s, this);
        picker.SetTime(static_cast<std::time_t>(endTime_ > 0 ? endTime_ : Fun_GetTodayStart()));
        return;
    }
    endTime_ = end;
    Pm_ClearData(View(), 0);
    RecalculateChart(endTime_);
}

void CDlgPreViewKline::GotoTime(double time) {
    SignalChart_GotoTime(chart_.Graph(), time);
    chart_.Invalidate();
}

// A refused value leaves the old one in place. An accepted one is kept as text and takes effect
// with the next StartTest, which converts the list; the run in progress is not changed.
void CDlgPreViewKline::SetParamValue(int index, int value) {
    if (value < 0 || value > 10000) {
        Warn(u"请输入0到10000间的整数值！"_s, this);
        return;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= paramValues_.size()) return;
    paramValues_[static_cast<std::size_t>(index)] = std::to_string(value);
}

// Overwrites only what is valid: a capital of 0 or less, or a range that is reversed or ends later
// than now, leaves the record's loaded values standing. The period is copied without such a check.
void CDlgPreViewKline::FillRunFields(PreviewKlineParam& record) const {
    if (const long long capital = GetDlgItemInt(kIdInitMoney); capital > 0)
        record.dInitMoney = static_cast<double>(capital);
    record.strCode = settings_.strCode;
    record.strCodeName = settings_.strCodeName;
    std::int64_t start = 0, end = 0;
    if (PickerRange(start, end)) {
        record.ttStartTime = start;
        record.ttEndTime = end;
    }
    record.nCycle = static_cast<std::int32_t>(GetDlgItemInt(kIdCycleCount));
    record.emCycleType = CycleSecondsOfList();
}

// Loads the file before changing the record, so fields not set here keep their stored values.
// Update() is given no record and works on the one passed to Load, which therefore has to outlive
// the call.
void CDlgPreViewKline::WritePreviewFile() {
    PreviewKlineParam record;
    CPreviewKlineFileToJson file;
    file.Load(File_GetUserSetFilePath(kUserFilePreviewKline), record);
    FillRunFields(record);
    const auto texts = TimeTexts(record);
    for (std::size_t i = 0; i < texts.size(); ++i)
        *texts[i] = timeSet_.texts[i];
    file.Update();
}

// Writes the run fields and parameter values to the strategy's own settings, then the shared
// preview file as well. A strategy without a settings path is skipped without a message.
void CDlgPreViewKline::SaveConfig() {
    const std::string path = File_GetFormulaJsonPath(strategyName_);
    if (path.empty()) return;
    PreviewKlineParam record;
    CPreviewKlineFileToJson file;
    file.Load(path, record);
    FillRunFields(record);
    // Rebuilt from nothing, or each save would append to the previous text. Values 5, 10 and 20
    // become "5/10/20", in the order of the parameters.
    record.strParam.clear();
    for (std::size_t i = 0; i < paramValues_.size(); ++i)
        record.strParam += (i == 0 ? "" : "/") + paramValues_[i];
    file.Update();
    File_SetConfigModify(UserIdentity::GetUserId(), strategyName_);
    Inform(u"保存配置成功"_s, this);
    WritePreviewFile();
}

void CDlgPreViewKline::DeleteConfig() {
    if (PreviewSettings_Delete(strategyName_)) Inform(u"已删除"_s, this);
}

void CDlgPreViewKline::ShowTimeSettings() {
    // The dialog works on its own copy, so cancelling leaves timeSet_ unchanged.
    CTimeSetDlg dialog(this);
    dialog.SetTimeSetInfo(timeSet_);
    if (dialog.DoModal() == IDOK) timeSet_ = dialog.GetTimeSetInfo();
}

void CDlgPreViewKline::OnDestroy() {
    // The timer stops first, so no poll can start FinishRun while the entries and the model are
    // being taken down.
    KillTimer(kProgressTimer);
    DropRunnerIndicators();
    ReleaseChartIndicators({});
    Evaluation_Release(); // frees the runner's descriptions, which the chart no longer lists
    if (notice_ != nullptr && notice_->IsWindow()) notice_->DestroyWindow();
    Dialog::OnDestroy();
}
