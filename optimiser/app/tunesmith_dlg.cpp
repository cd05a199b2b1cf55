/*
 * Runs a strategy over a grid of parameter values and shows the outcomes ranked. OnInitDialog
 * fills the parameter grid and starts a collector thread; OnStart saves the inputs, and
 * StartOptimize checks them and hands the grid to engine_. The collector takes finished results
 * from the engine, computes their figures and pushes them through inbox_ to the UI thread, where
 * TakeCollected adds them to ranking_ until RankResults shows the table. collectLock_ guards the
 * context and generation that the collector reads. OnDestroy must join the collector before the
 * members it uses go away.
 */
#include "optimiser/app/tunesmith_dlg.h"

#include <QDate>
#include <QDateTime>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "editor/backtest/backtest_views.h"
#include "editor/backtest/time_set_dlg.h"
#include "editor/evaluation/evaluation.h"
#include "foundation/config_modify.h"
#include "foundation/edition.h"
#include "foundation/launcher.h"
#include "foundation/server_table.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "foundation/user_settings.h"
#include "refdata/instrument_info.h"
#include "terminal/brokerlogin/broker_login_dlg.h"
#include "terminal/quotes/panekit_call.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/menu.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;
using namespace Qt::StringLiterals;
using namespace Tunesmith;

namespace {

using D = CTunesmithDlg;

constexpr const char* kStartTag = "CTunesmithDlg::StartOptimize";
constexpr int kTop = 8, kRowHeight = 24;
// dy lowers the top and shortens the height by the same amount, so the bottom edge stays put:
// Place(90, 56, 5) gives y 13 and height 19, ending at 32 like the 24-high controls that start at
// 8.
constexpr QRect Place(int x, int width, int dy = 0) {
    return {x, kTop + dy, width, kRowHeight - dy};
}

constexpr ControlSpec kControls[] = {
    {D::kIdTimeSet, ControlKind::Button, u"时间设置", {}, Place(8, 70)},
    {IDC_STATIC, ControlKind::Static, u"初始资金", {}, Place(90, 56, 5)},
    {D::kIdCapital, ControlKind::Edit, u"", {}, Place(148, 90)},
    {IDC_STATIC, ControlKind::Static, u"测试品种", {}, Place(250, 56, 5)},
    {D::kIdContract, ControlKind::Edit, u"", {}, Place(308, 80), ES_READONLY | WS_DISABLED},
    {D::kIdContractPicker, ControlKind::Button, u"...", {}, Place(390, 26)},
    {IDC_STATIC, ControlKind::Static, u"评测数据", {}, Place(428, 56, 5)},
    {D::kIdStartDate, ControlKind::DateTime, u"", {}, Place(486, 110)},
    {1019, ControlKind::Static, u"至", {}, Place(600, 16, 5)},
    {D::kIdEndDate, ControlKind::DateTime, u"", {}, Place(618, 110)},
    {IDC_STATIC, ControlKind::Static, u"K线周期", {}, Place(742, 50, 5)},
    {D::kIdCycleCount, ControlKind::Edit, u"", {}, Place(794, 44), ES_NUMBER},
    {D::kIdCycleSpin,
     ControlKind::Spin,
     u"",
     {},
     Place(822, 16),
     UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS},
    {D::kIdCycleUnit, ControlKind::Combo, u"", {}, Place(842, 70)},
    {D::kIdKlineStart, ControlKind::Button, u"K线优化", {}, Place(926, 72)},
    {D::kIdTickStart, ControlKind::Button, u"Tick优化", {}, Place(1002, 72)},
    {D::kIdStop, ControlKind::Button, u"停止优化", {}, Place(1078, 72)},
    {D::kIdParamPane, ControlKind::Custom, u"", {}, {8, 40, 300, 500}},
    {D::kIdCurvePane, ControlKind::Custom, u"", {}, {316, 40, 790, 400}},
    {D::kIdResultPane, ControlKind::Custom, u"", {}, {316, 444, 790, 260}},
    {D::kIdStatisticsPane, ControlKind::Custom, u"", {}, {1112, 40, 246, 700}},
    {D::kIdStatusLabel, ControlKind::Static, u"当前状态：", {}, {8, 600, 70, 18}},
    {D::kIdProgress, ControlKind::Custom, u"", {}, {80, 602, 228, 14}},
    {D::kIdStatusPane, ControlKind::Custom, u"", {}, {8, 620, 300, 110}},
};
constexpr DialogTemplate kTemplate{D::kIdd, u"策略优化", {D::kMinWidth, D::kMinHeight - 30}, kControls};

// EnableRunControls switches these together. kIdContract is not among them: it is created
// read-only and disabled, and changes through the picker button.
constexpr int kRunControls[] = {D::kIdTimeSet,  D::kIdCapital,   D::kIdContractPicker, D::kIdStartDate,
                                D::kIdEndDate,  D::kIdCycleCount, D::kIdCycleSpin,     D::kIdCycleUnit,
                                D::kIdKlineStart, D::kIdTickStart};
// Parallel to kUnitTexts: the combo box index selects the same entry in both, so a new unit must
// go at the same place in each. UnitSeconds also checks the index against a literal 4.
constexpr int kUnitSeconds[] = {1, 60, 3600, 86400};
constexpr const char16_t* kUnitTexts[] = {u"秒", u"分钟", u"小时", u"日"};
constexpr int kStatusHeight = 110, kStatisticsWidth = 246, kParamWidth = 300, kMargin = 8, kResultHeight = 260;

constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kGridLines = Rgb(255, 138, 138);
constexpr ColorRef kFirstColumn = Rgb(236, 233, 217);
constexpr unsigned kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

void Warn(const QString& text, Wnd* owner) {
    MessageBox(text, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, owner);
}

std::string DateText(const DateTimeCtrl& picker) {
    return Fun_TimeToString(picker.GetTime(), kTimeCompactDate);
}

// The period text of the statistics: the count, a blank and the unit ("1 分钟").
std::string PeriodText(int count, int unitSeconds) {
    const auto* unit = std::find(std::begin(kUnitSeconds), std::end(kUnitSeconds), unitSeconds);
    const QString text = unit == std::end(kUnitSeconds) ? QString() : QString::fromUtf16(kUnitTexts[unit - kUnitSeconds]);
    return std::to_string(count) + " " + Text_ToGbk(text);
}

} // namespace

// The panes are bound to their template items here as empty frames; OnInitDialog creates the
// grids, the curve and the result page inside them. Of the messages mapped below, kRaiseWindow is
// posted for a later start of the program and kCollected is the one inbox_ is set up with.
CTunesmithDlg::CTunesmithDlg(std::string userId, std::string strategyName)
    : Dialog(kTemplate), userId_(std::move(userId)), strategyName_(std::move(strategyName)),
      costs_(Backtest_InstrumentCosts()), engine_(std::make_unique<TunesmithClass>()),
      font_(Font_Point(90, u"宋体"_s)), progress_(std::make_unique<CLoginProgress>()) {
    // Past one machine the grid goes to the cluster that config.ini names; each task starts
    // with this program's argument.
    engine_->SetCluster(optimiser::Optimise_ReadClusterSettings(File_GetConfigIniPath()), File_GetCommandVar());
    SubclassDlgItem(kIdProgress, *progress_);
    SubclassDlgItem(kIdParamPane, paramPane_);
    SubclassDlgItem(kIdCurvePane, curvePane_);
    SubclassDlgItem(kIdResultPane, resultPane_);
    SubclassDlgItem(kIdStatisticsPane, statisticsPane_);
    SubclassDlgItem(kIdStatusPane, statusPane_);
    MapCommand(kIdTimeSet, BN_CLICKED, [this] {
        CTimeSetDlg dialog(this, TimeSetForm::Optimiser);
        dialog.DoModal();
    });
    MapCommand(kIdContractPicker, BN_CLICKED, [this] { PickContract(); });
    MapCommand(kIdKlineStart, BN_CLICKED, [this] { OnStart(true); });
    MapCommand(kIdTickStart, BN_CLICKED, [this] { OnStart(false); });
    MapCommand(kIdStop, BN_CLICKED, [this] { StopOptimize(); });
    MapCommand(kIdCycleUnit, CBN_SELCHANGE, [this] { ApplyUnitRule(); });
    MapCommand(kCmdSaveParams, BN_CLICKED, [this] { SaveChosenParams(); });
    MapNotify(kIdCycleSpin, kUdnDeltaPos, [this](const SpinDelta& d) -> std::intptr_t {
        // Seconds step by 5.
        if (UnitSeconds() != 1) return 0;
        auto* spin = GetItem<SpinButton>(kIdCycleSpin);
        // The clamp holds at the ends: 60 plus 5 stays 60, and 5 minus 5 gives 5. Returning 1 says
        // the step is already done, so the control does not add its own; the other units return 0
        // and keep the normal step.
        spin->SetPos(std::clamp(spin->GetPos() + (d.delta > 0 ? 5 : -5), 5, 60));
        return 1;
    });
    MapMessage(kResultRowClicked, [this](std::intptr_t row) { SelectRow(static_cast<int>(row)); });
    MapMessage(kCtlTabCommand, [this](int id) { SortBy(id); });
    MapMessage(kCtlGridRButtonDown, [this](const QPoint& point) { OnResultRightClick(point); });
    MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) { curveTip_.Update(curve_, point); });
    MapMessage(kRaiseWindow, [this](std::intptr_t) {
        ShowWindow(SW_SHOWNORMAL);
        GetWidget()->raise();
        GetWidget()->activateWindow();
    });
    MapMessage(kCollected, [this](std::intptr_t) { TakeCollected(); });
}

// DestroyWindow must run here and not in the base destructor: OnDestroy of this class stops and
// joins the collector, and that override is no longer reached once this part of the object is
// gone.
CTunesmithDlg::~CTunesmithDlg() {
    if (IsWindow()) DestroyWindow();
}

QString CTunesmithDlg::StatusText() const {
    return statusText_.GetWindowText();
}

// The order matters. The unit list is filled before ApplySettings selects from it, Evaluation_Init
// comes before LoadProbe builds a model, and the inbox exists before the thread that pushes into
// it. LayOut follows the building steps because it moves panes and a splitter that must already be
// there.
bool CTunesmithDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    charWidth_ = Gdi_TextExtent(font_, u"1"_s).width();
    SetWindowText(u"策略优化-"_s + Text_FromGbk(userId_) + u"-"_s + Text_FromGbk(strategyName_));
    GetWidget()->setMinimumSize(kMinWidth - 40, kMinHeight - 80);

    BuildParamGrid();
    BuildStatistics();
    SetDlgItemText(kIdCapital, u"100000"_s);
    auto* units = GetItem<ComboBox>(kIdCycleUnit);
    for (const char16_t* text : kUnitTexts)
        units->AddString(QString::fromUtf16(text));
    units->SetCurSel(0);

    statusText_.Create({}, WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, statusPane_.GetClientRect(),
                       &statusPane_, kIdStatusText);
    statusText_.SetFont(font_);
    statusPane_.SetContent(&statusText_);
    page_.CreatePage(resultPane_, *this);
    resultPane_.SetContent(&page_);
    splitter_.Create(u"SplitTab"_s, WS_VISIBLE, QRect(316, 440, 790, 4), this, 65534);
    splitter_.SetOrientation(0);
    splitter_.AddFirstSideWindows({&curvePane_});
    splitter_.AddSecondSideWindows({&resultPane_});
    splitter_.SetFillColor(Rgb(220, 220, 220));

    auto* spin = GetItem<SpinButton>(kIdCycleSpin);
    SetDlgItemInt(kIdCycleCount, 1);
    spin->SetRange(1, 120);
    spin->SetPos(1);

    Evaluation_Init();
    LoadProbe();

    inbox_ = std::make_unique<Inbox<CollectedResult>>(GetSafeHwnd(), kCollected);
    // Set before the thread starts, since CollectorThread leaves its loop as soon as it reads
    // false.
    collecting_ = true;
    collector_ = std::thread([this] { CollectorThread(); });

    ApplySettings();
    GetItem<Button>(kIdStop)->EnableWindow(false);

    curve_.Create(u"PlCurve"_s, WS_VISIBLE, curvePane_.GetClientRect(), &curvePane_, kIdCurve);
    curve_.SetColors(0, Rgb(150, 150, 150), kWhite, kWhite, Rgb(192, 192, 192));
    curve_.SetMargins(50, 20, 10, 30);
    curvePane_.SetContent(&curve_);
    Backtest_FillMoneyCurve(curve_, {}, 0);

    static constexpr const char16_t* kSortTexts[] = {u"按净值", u"按年化", u"按回撤", u"按评分"};
    // The ids run from 1 to 4 in the order of the captions, and SortBy passes the id it gets on to
    // Ranking_SortBy. The left edges are 110, 172, 234 and 296, which leaves 2 pixels between
    // buttons 60 wide.
    for (int i = 0; i < 4; ++i) {
        auto button = std::make_unique<Button>();
        button->Create(QString::fromUtf16(kSortTexts[i]), WS_VISIBLE, QRect(110 + 62 * i, 1, 60, 20),
                       &page_.LeftTabs(), i + 1);
        button->SetFont(font_);
        sortButtons_.push_back(std::move(button));
    }
    LayOut();
    if (onCreated_) onCreated_();
    return true;
}

// Only the heading row is made here. LoadProbe adds a row for each strategy parameter, and
// StartOptimize reads the columns back by position, so their order must match what ParamTable_Read
// expects.
void CTunesmithDlg::BuildParamGrid() {
    paramGrid_.Create({}, WS_VISIBLE, paramPane_.GetClientRect(), &paramPane_, kIdParamGrid);
    paramPane_.SetContent(&paramGrid_);
    paramGrid_.SetFont(font_);
    paramGrid_.SetBkColor(kWhite);
    paramGrid_.SetGridLines(true);
    paramGrid_.SetGridLineColor(kGridLines);
    paramGrid_.SetEditable(true);
    paramGrid_.SetColumnCount(5);
    paramGrid_.SetRowCount(1);
    paramGrid_.SetFixedRowCount(1);
    paramGrid_.SetFixedColumnCount(0);
    static constexpr const char16_t* kTitles[] = {u"参数名", u"参数值", u"起始值", u"结束值", u"步长"};
    for (int c = 0; c < 5; ++c) {
        paramGrid_.SetItemText(0, c, QString::fromUtf16(kTitles[c]));
        paramGrid_.SetItemFormat(0, c, kCentred);
        paramGrid_.SetColumnWidth(c, c == 0 ? 80 : 50);
    }
}

// The names in column 0 stay; SelectRow writes column 1 and ClearDetails blanks it. Names and
// values meet by row index alone, so both lists must keep the same order.
void CTunesmithDlg::BuildStatistics() {
    statistics_.Create({}, WS_VISIBLE, statisticsPane_.GetClientRect(), &statisticsPane_, kIdStatistics);
    statisticsPane_.SetContent(&statistics_);
    statistics_.SetFont(font_);
    statistics_.SetBkColor(kWhite);
    statistics_.SetGridLines(true);
    statistics_.SetGridLineColor(kGridLines);
    statistics_.SetEditable(false);
    statistics_.SetColumnCount(2);
    statistics_.SetRowCount(static_cast<int>(kStatisticTexts));
    statistics_.SetFixedRowCount(0);
    statistics_.SetFixedColumnCount(0);
    statistics_.SetColumnWidth(0, 96);
    statistics_.SetColumnWidth(1, 130);
    for (int r = 0; r < static_cast<int>(kStatisticTexts); ++r) {
        statistics_.SetItemText(r, 0, Text_FromGbk(Backtest_StatisticNames(StatisticsForm::Desk)[static_cast<std::size_t>(r)]));
        statistics_.SetItemFormat(r, 0, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        statistics_.SetItemFormat(r, 1, kCentred);
    }
}

// Builds the strategy once on a sample contract to learn which parameters it has, then lists them
// in the grid. The contract and period come from the saved preview record. If the model cannot be
// created, the failure is shown and the grid keeps just its heading.
void CTunesmithDlg::LoadProbe() {
    PreviewKlineParam record;
    const std::string path = File_GetUserSetFilePath(kUserFilePreviewKline);
    if (std::filesystem::exists(File_GetFullPath(path))) {
        CPreviewKlineFileToJson file;
        file.Load(path, record);
    }
    // An entry without a contract name is dropped as a whole, so its period and times go back to
    // the defaults too and do not carry over to the substitute contract.
    if (record.strCodeName.empty()) {
        record = PreviewKlineParam();
        record.strCode = Sys_IsSpEdition() ? "HSIZL" : "ruZL";
    }
    InstrumentRecord instrument;
    CFuturesInstrumentInfo::GetInstrumentInfo(record.strCode, instrument);
    probe_ = trading::AutoTradeModel();
    probe_.strCode = record.strCode;
    probe_.strCodeName = instrument.displayName;
    probe_.strPolicyModel = strategyName_;
    probe_.hrType = 1;
    probe_.nCycle = record.nCycle;
    probe_.emCycleType = record.emCycleType;
    probe_.tradeDate1 = record.ttStartTime;
    probe_.tradeDate2 = record.ttEndTime;
    const int status = Evaluation_CreatModal(probe_);
    if (status < 0) {
        MessageBox(Text_FromGbk(Tunesmith_CreateFailureText(status)));
        return;
    }
    std::vector<std::pair<std::string, std::string>> params;
    Evaluation_GetOutputTexts(params, 0);
    // Row 0 is the heading, hence one row more than parameters: three parameters give four rows,
    // with params[0] in row 1.
    paramGrid_.SetRowCount(static_cast<int>(params.size()) + 1);
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        paramGrid_.SetItemText(row, 0, Text_FromGbk(params[i].first));
        paramGrid_.SetItemText(row, 1, Text_FromGbk(params[i].second));
        for (int c = 0; c < 5; ++c) {
            paramGrid_.SetItemFormat(row, c, kCentred);
            paramGrid_.SetItemBkColour(row, c, c < 2 ? kFirstColumn : kWhite);
        }
        // Name and current value are the strategy's.
        paramGrid_.SetItemReadOnly(row, 0);
        paramGrid_.SetItemReadOnly(row, 1);
    }
}

void CTunesmithDlg::ApplySettings() {
    // Dates up to yesterday of the local calendar.
    const QDate today = QDateTime::fromSecsSinceEpoch(Fun_GetCurTime()).date();
    // The upper limit is the last second of yesterday, so the whole of that day lies within the
    // range.
    const QDateTime yesterday(today.addDays(-1), QTime(23, 59, 59));
    const QDateTime earliest(QDate(1990, 1, 1), QTime(0, 0));
    GetItem<DateTimeCtrl>(kIdStartDate)->SetRange(earliest, yesterday);
    GetItem<DateTimeCtrl>(kIdEndDate)->SetRange(earliest, yesterday);
    setting_.ContractDef = Sys_IsSpEdition() ? "HSIZL" : "rbZL";
    if (!setting_.LoadSettings(userId_)) {
        setting_.Contract = setting_.ContractDef;
        setting_.CycType = 60;
        setting_.CycVal = 1;
        setting_.Capital = 1000000;
        setting_.TimeStart.clear();
        setting_.TimeEnd.clear();
    }
    SetDlgItemText(kIdContract, Text_FromGbk(setting_.Contract.empty() ? setting_.ContractDef : setting_.Contract));
    // Without a date of its own a picker shows the latest it allows, as a new picker shows today.
    const auto setDate = [this, &yesterday](int id, const std::string& text) {
        const std::int64_t time = text.empty() ? 0 : Fun_ParseTimeByKind(text, kTimeCompactDate);
        auto* picker = GetItem<DateTimeCtrl>(id);
        if (time > 0)
            picker->SetTime(static_cast<std::time_t>(time));
        else
            picker->SetDateTime(QDateTime(yesterday.date(), QTime(0, 0)));
    };
    setDate(kIdStartDate, setting_.TimeStart);
    setDate(kIdEndDate, setting_.TimeEnd);
    const auto* unit = std::find(std::begin(kUnitSeconds), std::end(kUnitSeconds), setting_.CycType);
    GetItem<ComboBox>(kIdCycleUnit)->SetCurSel(unit == std::end(kUnitSeconds) ? 1 : static_cast<int>(unit - kUnitSeconds));
    // Must come after the unit is chosen and before the saved count is written, because it resets
    // the count to the lowest of the unit. With 60 and 15 saved, it sets the range 1 to 120 and
    // the count 1, and the next lines restore 15.
    ApplyUnitRule();
    GetItem<SpinButton>(kIdCycleSpin)->SetPos(setting_.CycVal);
    SetDlgItemInt(kIdCycleCount, setting_.CycVal);
    SetDlgItemInt(kIdCapital, setting_.Capital);
}

// With nothing selected the index falls outside the table and the unit counts as minutes.
int CTunesmithDlg::UnitSeconds() const {
    const int index = GetItem<ComboBox>(kIdCycleUnit)->GetCurSel();
    return index >= 0 && index < 4 ? kUnitSeconds[index] : 60;
}

// A change of unit drops the former count: going from 30 minutes to hours gives 1 in a range of 1
// to 3. Days allow just 1.
void CTunesmithDlg::ApplyUnitRule() {
    auto* spin = GetItem<SpinButton>(kIdCycleSpin);
    switch (UnitSeconds()) {
    case 1: spin->SetRange(5, 60); spin->SetPos(5); break;
    case 60: spin->SetRange(1, 120); spin->SetPos(1); break;
    case 3600: spin->SetRange(1, 3); spin->SetPos(1); break;
    default: spin->SetRange(1, 1); spin->SetPos(1); break;
    }
    SetDlgItemInt(kIdCycleCount, spin->GetPos());
}

void CTunesmithDlg::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    LayOut();
}

void CTunesmithDlg::LayOut() {
    // A size message can arrive before OnInitDialog has created the splitter, and until then there
    // is nothing to lay out.
    if (!splitter_.IsWindow()) return;
    const QRect client = GetClientRect();
    const int width = std::max(client.width(), kMinWidth - 40), height = std::max(client.height(), kMinHeight - 80);
    const int top = 40, bottom = height - kMargin;
    const int statsLeft = width - kMargin - kStatisticsWidth;
    statisticsPane_.MoveWindow(statsLeft, top, kStatisticsWidth, bottom - top);
    statusPane_.MoveWindow(kMargin, bottom - kStatusHeight, kParamWidth, kStatusHeight);
    GetDlgItem(kIdStatusLabel)->MoveWindow(kMargin, bottom - kStatusHeight - 20, 70, 18);
    progress_->MoveWindow(kMargin + 72, bottom - kStatusHeight - 18, kParamWidth - 72, 14);
    paramPane_.MoveWindow(kMargin, top, kParamWidth, bottom - kStatusHeight - 24 - top);
    const int middleLeft = kMargin + kParamWidth + kMargin;
    const int middleWidth = statsLeft - kMargin - middleLeft;
    // The result pane keeps its height unless the splitter moved it.
    const int resultHeight = resultPane_.GetRectInParent().height() > 40 ? resultPane_.GetRectInParent().height()
                                                                         : kResultHeight;
    // The result pane gives way when height is short: its top goes no higher than 160, so the
    // curve pane above keeps at least 160 - 4 - 40 = 116 pixels.
    const int resultTop = std::max(top + 120, bottom - resultHeight);
    resultPane_.MoveWindow(middleLeft, resultTop, middleWidth, bottom - resultTop);
    curvePane_.MoveWindow(middleLeft, top, middleWidth, resultTop - 4 - top);
    splitter_.MoveWindow(middleLeft, resultTop - 3, middleWidth, 2);
}

// Stop is the reverse of the other controls. Each way out of a run or a refused start has to call
// this with true, or the inputs stay locked.
void CTunesmithDlg::EnableRunControls(bool enable) {
    for (const int id : kRunControls)
        if (Wnd* control = GetDlgItem(id)) control->EnableWindow(enable);
    GetDlgItem(kIdStop)->EnableWindow(!enable);
}

void CTunesmithDlg::ClearDetails() {
    page_.ClearTrades();
    for (int r = 0; r < static_cast<int>(kStatisticTexts); ++r)
        statistics_.SetItemText(r, 1, {});
    Backtest_FillMoneyCurve(curve_, {}, 0);
}

// The inputs are saved before StartOptimize checks them, so an entry that is then refused has been
// saved as well. The controls are locked here, and StartOptimize unlocks them on each path where
// no run begins.
void CTunesmithDlg::OnStart(bool kline) {
    rows_.clear();
    ranking_.Clear();
    FillResultGrid();
    ClearDetails();
    setting_.Contract = Text_ToGbk(GetDlgItemText(kIdContract));
    setting_.CycType = UnitSeconds();
    setting_.CycVal = static_cast<std::int32_t>(GetDlgItemInt(kIdCycleCount));
    setting_.Capital = static_cast<std::int32_t>(GetDlgItemInt(kIdCapital));
    setting_.TimeStart = DateText(*GetItem<DateTimeCtrl>(kIdStartDate));
    setting_.TimeEnd = DateText(*GetItem<DateTimeCtrl>(kIdEndDate));
    setting_.SaveSettings(userId_);
    EnableRunControls(false);
    StartOptimize(kline);
}

// Splits the formula detail at each "|||" and looks at the fourth part. "a|||b|||c|||多周期指标"
// qualifies; a trailing separator would add an empty fifth part and fail the count. A strategy
// whose detail cannot be read counts as not multi-period.
bool CTunesmithDlg::IsMultiPeriod() const {
    std::wstring detail;
    if (!File_GetFormulaDetailInfo(strategyName_, detail, userId_)) return false;
    std::vector<std::wstring> parts;
    std::wstring::size_type from = 0;
    for (;;) {
        const auto at = detail.find(L"|||", from);
        parts.push_back(detail.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from));
        if (at == std::wstring::npos) break;
        from = at + 3;
    }
    return parts.size() == 4 && parts[3] == L"多周期指标";
}

// A run begins only when the grid reads without error, the capital and dates pass, the combination
// count is from 1 to kMaxCombinations and the engine returns 0. The numbered log lines show how
// far a start got.
void CTunesmithDlg::StartOptimize(bool kline) {
    File_Log(kStartTag, "1");
    rows_.clear();
    ranking_.Clear();
    skippedDays_.clear();
    ClearDetails();
    SetTimer(kProgressTimer, 2000);

    std::vector<ParamTableRow> table;
    for (int r = 1; r < paramGrid_.GetRowCount(); ++r)
        table.push_back({paramGrid_.GetItemText(r, 0), paramGrid_.GetItemText(r, 1), paramGrid_.GetItemText(r, 2),
                         paramGrid_.GetItemText(r, 3), paramGrid_.GetItemText(r, 4)});
    const ParamTableGrid grid = ParamTable_Read(table);
    File_Log(kStartTag, "2");
    std::int32_t capital = 0;
    // An error in the grid is reported first; the capital is then not parsed and stays 0.
    QString refusal = grid.error.isEmpty() ? ParamTable_CapitalError(GetDlgItemText(kIdCapital), capital) : grid.error;
    if (!refusal.isEmpty()) {
        Warn(refusal, this);
        EnableRunControls(true);
        return;
    }
    File_Log(kStartTag, "3");
    const std::string code = Text_ToGbk(GetDlgItemText(kIdContract));
    const auto& startPicker = *GetItem<DateTimeCtrl>(kIdStartDate);
    const auto& endPicker = *GetItem<DateTimeCtrl>(kIdEndDate);
    const std::string startDate = DateText(startPicker), endDate = DateText(endPicker);
    const int unit = UnitSeconds();
    const int count = static_cast<int>(GetDlgItemInt(kIdCycleCount));
    // This compares text, so it depends on kTimeCompactDate writing the year first and padding
    // month and day. Equal dates pass.
    if (startDate > endDate) {
        Warn(u"测试日期输入有误！"_s, this);
        EnableRunControls(true);
        return;
    }
    File_Log(kStartTag, "4");
    const std::uint32_t combinations = engine_->SetCombination(grid.current, grid.ranges, kline, IsMultiPeriod());
    if (combinations == 0) { // a run still going holds the grid
        EnableRunControls(true);
        return;
    }
    if (combinations > kMaxCombinations) {
        Warn(u"优化的组合为%1组数据,超过%2组数据了,请重新设置合理的参数优化,太多数据会导致软件异常!"_s.arg(combinations).arg(
                 kMaxCombinations),
             this);
        EnableRunControls(true);
        return;
    }
    runSettings_ = trading::AutoTradeModel();
    runSettings_.strCode = code;
    runSettings_.strPolicyModel = strategyName_;
    runSettings_.nCycle = count;
    runSettings_.hrType = 1;
    runSettings_.emCycleType = unit;
    context_ = ResultContext{strategyName_, code, PeriodText(count, unit), capital,
                             Fun_ParseTimeByKind(startDate, kTimeCompactDate),
                             Fun_ParseTimeByKind(endDate, kTimeCompactDate)};
    // The new number makes TakeCollected drop results still in the inbox from an earlier run.
    // taken_ restarts with it, so the count that RankResults waits for begins at zero.
    ++generation_;
    taken_ = 0;
    {
        // The collector works from its own copy of the context, replaced under the lock before the
        // engine starts, so that the first results are not computed with the former contract,
        // period or capital.
        const std::lock_guard guard(collectLock_);
        collectContext_ = context_;
        collectGeneration_ = generation_;
    }
    const int status = engine_->StartOptimize(runSettings_, startDate, endDate, capital, kline);
    File_Log(kStartTag, "5");
    if (status != 0) {
        const std::string text = Tunesmith_CreateFailureText(status);
        if (!text.empty()) Warn(Text_FromGbk(text), this);
        EnableRunControls(true);
        return;
    }
    running_ = true;
    ranked_ = false;
    SetTimer(kRankingTimer, 1000);
    // Shows the progress at once instead of after the first 2 seconds.
    OnTimer(kProgressTimer);
}

// Two timers follow the run. The progress tick ends when the engine has finished; the ranking tick
// goes on, because the collector may still be computing results that the engine counts as done.
void CTunesmithDlg::OnTimer(int id) {
    if (id == kProgressTimer) {
        progress_->SetRange(0, engine_->Total());
        progress_->SetPos(engine_->DoneCount());
        if (engine_->Total() != 0) {
            std::wstring text;
            engine_->GetProgressText(text);
            statusText_.SetWindowText(QString::fromStdWString(text).replace(u"\r\n"_s, u"\n"_s));
        } else {
            statusText_.SetWindowText(u"没有优化的数据"_s);
        }
        if (engine_->Finished()) {
            KillTimer(kProgressTimer);
            running_ = false;
            EnableRunControls(true);
        }
        return;
    }
    if (id == kRankingTimer) {
        TakeCollected();
        // Both conditions are needed. With 200 done and 180 taken, ranking waits for a later tick;
        // with equal counts in the middle of a run, Finished keeps it from ranking too early.
        if (taken_ >= engine_->DoneCount() && engine_->Finished()) RankResults();
        return;
    }
    Dialog::OnTimer(id);
}

// Only the progress timer is stopped. The ranking timer keeps running, so the combinations done
// before the stop can still be collected and ranked once the engine reports that it has finished.
void CTunesmithDlg::StopOptimize() {
    if (MessageBox(u"优化还没有结束,确定要停止吗?"_s, QString::fromUtf16(kMessageCaption), MB_OKCANCEL, this) != IDOK)
        return;
    KillTimer(kProgressTimer);
    engine_->Stop();
    running_ = false;
    EnableRunControls(true);
    // The estimate of the stopped run no longer holds.
    statusText_.SetWindowText(Text_FromGbk(Tunesmith_StoppedText(engine_->Total(), engine_->DoneCount())));
}

// Runs on its own thread so that computing the figures does not hold up the window. It touches no
// controls: what it produces goes through inbox_. When the engine has nothing ready it sleeps a
// millisecond and looks at collecting_ again, so after the flag is cleared it ends once the result
// in hand is done.
void CTunesmithDlg::CollectorThread() {
    while (collecting_) {
        OptimizeResult result;
        if (!engine_->GetTradeDataLocal(result)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ResultContext context;
        CollectedResult collected;
        {
            // Context and generation are read under one lock so that they belong together; the
            // computing below uses the copy, outside the lock.
            const std::lock_guard guard(collectLock_);
            context = collectContext_;
            collected.generation = collectGeneration_;
        }
        // Read before the trades are moved away below. A combination without trades is pushed too,
        // with an empty row, because the ranking waits until as many results are taken as the
        // engine has done.
        collected.traded = !result.trades.empty();
        collected.skippedDays = std::move(result.skippedDays);
        if (collected.traded) {
            const ResultDetails details = Tunesmith_ComputeResult(result.trades, context, costs_);
            collected.row.texts = Tunesmith_ResultRow(0, result.paramText, details);
            // Moved last, after the figures were computed from it. The trades stay with the row so
            // that SelectRow can compute the full details again.
            collected.row.trades = std::move(result.trades);
        }
        inbox_->Push(std::move(collected));
    }
    File_Log("CalTradeDataThread", "g_CalTradeDataCy=%d", collecting_ ? 1 : 0);
}

// Runs on the UI thread, from the kCollected message and from the ranking timer. Results that
// carry an earlier generation, or that arrive after the ranking, are dropped and not counted.
void CTunesmithDlg::TakeCollected() {
    if (!inbox_) return;
    for (CollectedResult& result : inbox_->Drain()) {
        if (result.generation != generation_ || ranked_) continue;
        ++taken_;
        if (!result.skippedDays.empty()) skippedDays_.insert(result.skippedDays);
        if (result.traded) ranking_.Add(std::move(result.row));
    }
}

// The timer is stopped first because Warn below opens a message box, and ticks that went on
// meanwhile would call this again. ranked_ makes TakeCollected ignore what comes later, so the
// table stays as ranked.
void CTunesmithDlg::RankResults() {
    KillTimer(kRankingTimer);
    ranked_ = true;
    rows_ = ranking_.TakeRanked();
    File_Log("CTunesmithDlg::OnTimer", "排名完成 %d组", static_cast<int>(rows_.size()));
    FillResultGrid();
    if (!skippedDays_.empty()) {
        QString days;
        for (const std::string& text : skippedDays_)
            days += (days.isEmpty() ? u""_s : u"；"_s) + Text_FromGbk(text);
        const QString line = u"缺少这些交易日的数据，优化结果只含其余交易日：%1"_s.arg(days);
        AppendStatus(line);
        Warn(line, this);
    }
}

// rows_[i] is shown in row i + 1, and SelectRow and SaveChosenParams undo that shift. An empty
// rows_ leaves the heading alone, which is how OnStart clears the table.
void CTunesmithDlg::FillResultGrid() {
    auto& grid = page_.ResultGrid();
    grid.SetRowCount(static_cast<int>(rows_.size()) + 1);
    const int charWidth = page_.CharSize().width();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        for (int c = 0; c < static_cast<int>(kResultRowTexts); ++c) {
            const std::string& text = rows_[i].texts[static_cast<std::size_t>(c)];
            grid.SetItemText(row, c, Text_FromGbk(text));
            grid.SetItemFormat(row, c, kCentred);
            grid.SetItemBkColour(row, c, c == 0 ? kFirstColumn : kWhite);
            // The text is GBK, where a Chinese character takes two bytes, so the byte count
            // roughly follows the width: 8 bytes at 7 pixels give 86 with the margin of 30.
            // Columns are widened here but not narrowed.
            const int wanted = charWidth * static_cast<int>(text.size()) + 30;
            if (wanted > grid.GetColumnWidth(c)) grid.SetColumnWidth(c, wanted);
        }
    }
    grid.Refresh();
}

// Clicks on the heading or past the last result are ignored. The figures are computed again from
// the stored trades with context_, the settings of the run, and not from what the controls show
// now.
void CTunesmithDlg::SelectRow(int row) {
    if (rows_.empty() || row <= 0 || static_cast<std::size_t>(row) > rows_.size()) return;
    const RankedResult& chosen = rows_[static_cast<std::size_t>(row) - 1];
    const ResultDetails details = Tunesmith_ComputeResult(chosen.trades, context_, costs_);
    page_.ShowTrades(details.trades, details.runningPoints);
    for (int r = 0; r < static_cast<int>(kStatisticTexts); ++r)
        statistics_.SetItemText(r, 1, Text_FromGbk(details.texts[static_cast<std::size_t>(r)]));
    Backtest_FillMoneyCurve(curve_, details.moneyCurve, context_.capital);
    curveTip_.Forget();
}

// Sorting moves the rows, so the details on screen may no longer belong to the row that was
// clicked and are cleared. When Ranking_SortBy returns false, the table and the details stay.
void CTunesmithDlg::SortBy(int buttonId) {
    if (!Ranking_SortBy(rows_, buttonId)) return;
    FillResultGrid();
    ClearDetails();
}

void CTunesmithDlg::OnResultRightClick(const QPoint& point) {
    auto& grid = page_.ResultGrid();
    if (!grid.GetClientRect().contains(point)) return;
    const CellID cell = grid.GetCellFromPt(point);
    if (cell.row <= 0 || cell.col < 0 || static_cast<std::size_t>(cell.row) > rows_.size()) return;
    // The menu command carries no row, so it is kept here for SaveChosenParams.
    rightClickedRow_ = cell.row;
    Menu menu;
    menu.AppendMenu(MF_STRING, kCmdSaveParams, u"保存优化参数"_s);
    menu.TrackPopupMenu(0, grid.ClientToScreen(point), this);
}

void CTunesmithDlg::SaveChosenParams() {
    if (rightClickedRow_ <= 0 || static_cast<std::size_t>(rightClickedRow_) > rows_.size()) return;
    const std::string path = File_GetFormulaJsonPath(strategyName_);
    if (path.empty()) {
        Warn(u"找不到策略的配置文件"_s, this);
        return;
    }
    // The record is loaded from the strategy's file first and only strParam is replaced, so the
    // other settings in it keep their values.
    PreviewKlineParam record;
    CPreviewKlineFileToJson file;
    file.Load(path, record);
    record.strParam = ParamTable_StrParam(rows_[static_cast<std::size_t>(rightClickedRow_) - 1].texts[1]);
    if (!file.Update()) {
        Warn(u"保存优化参数失败"_s, this);
        return;
    }
    File_SetConfigModify(userId_, strategyName_);
    AppendStatus(u"已保存优化参数 "_s + Text_FromGbk(record.strParam));
}

void CTunesmithDlg::AppendStatus(const QString& line) {
    const QString text = statusText_.GetWindowText();
    statusText_.SetWindowText(text.isEmpty() ? line : text + u"\n"_s + line);
}

// Clearing collecting_ is what lets the join return; the other way round it would wait for ever.
// The join comes while engine_, inbox_ and the window still exist, since the collector uses them
// up to its last pass.
void CTunesmithDlg::OnDestroy() {
    KillTimer(kProgressTimer);
    KillTimer(kRankingTimer);
    collecting_ = false;
    if (collector_.joinable()) collector_.join();
    engine_->Stop();
    sortButtons_.clear();
    Dialog::OnDestroy();
}

// The contract box cannot be typed in, so this is how the user changes it. When the picker returns
// false, the box keeps its contract.
void CTunesmithDlg::PickContract() {
    ContractChoice chosen;
    if (Panekit_PickContract(PanekitWording::kPlain, this, chosen))
        SetDlgItemText(kIdContract, Text_FromGbk(chosen.code));
}
