/*
 * Runs a compiled strategy over past bars in a dialog and shows its chart, parameters and money
 * curve. Loading adds the K-line, the indicators and then the strategy to the chart, applies the
 * saved settings and runs the history. Later changes of contract, period or parameter bind the
 * affected entries again and then go through Recompute, which calculates, reads the fills and
 * redraws the curves. The chart entries are held as plain pointers in several members, so they are
 * dropped together in ReleaseEntries. A null strategy_ means that none is loaded, and the methods
 * that need one then return early.
 */
#include "generator/preview/strategy_preview_dlg.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdio>

#include "editor/backtest/preview_entries.h"
#include "foundation/config_modify.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/program_files.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "foundation/user_settings.h"
#include "refdata/instrument_info.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"
#include "terminal/quotes/panekit_call.h"
#include "ui/font.h"
#include "ui/metrics.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

using D = CDlgStrategyPreview;

constexpr int kRowTop = 92, kRowStep = 29, kRowHeight = 24;
constexpr int kLeftColumn = 230, kChartTop = 50, kEdge = 10, kCurveTop = 690;
// Counts c[0] to c[10] below. The parameter rows are stored right behind them, so another fixed
// control needs a higher count here.
constexpr int kFixedControls = 11;

constexpr std::array<ControlSpec, kFixedControls + 3 * D::kParamRows> MakeControls() {
    std::array<ControlSpec, kFixedControls + 3 * D::kParamRows> c{};
    c[0] = {IDC_STATIC, ControlKind::Static, u"测试品种", {}, {10, 15, 56, 18}};
    c[1] = {D::kIdCode, ControlKind::Edit, u"", {}, {68, 12, 80, 24}, ES_READONLY};
    c[2] = {D::kIdPickContract, ControlKind::Button, u"...", {}, {150, 12, 26, 24}};
    c[3] = {IDC_STATIC, ControlKind::Static, u"结束日期", {}, {186, 15, 56, 18}};
    c[4] = {D::kIdEndDate, ControlKind::DateTime, u"", {}, {244, 12, 116, 24}};
    c[5] = {D::kIdTimeSet, ControlKind::Button, u"时间设置", {}, {850, 12, 72, 24}};
    c[6] = {D::kIdSaveConfig, ControlKind::Button, u"保存配置", {}, {928, 12, 72, 24}};
    c[7] = {D::kIdDeleteConfig, ControlKind::Button, u"删除配置", {}, {1006, 12, 72, 24}};
    c[8] = {IDC_STATIC, ControlKind::Group, u"参数修改", {}, {5, 46, 220, 636}};
    c[9] = {IDC_STATIC, ControlKind::Static, u"名称", {}, {14, 68, 100, 18}};
    c[10] = {IDC_STATIC, ControlKind::Static, u"当前值", {}, {122, 68, 90, 18}};
    // Each row takes three slots and 29 units of height. Row 2 lies at y = 92 + 29 * 2 = 150 and
    // fills c[17] to c[19]; the last row, 19, ends with c[70].
    for (int i = 0; i < D::kParamRows; ++i) {
        const int y = kRowTop + kRowStep * i;
        c[kFixedControls + 3 * i] = {D::kIdParamName + i, ControlKind::Edit, u"", {}, {12, y, 106, kRowHeight},
                                     ES_READONLY};
        c[kFixedControls + 3 * i + 1] = {D::kIdParamValue + i, ControlKind::Edit, u"", {}, {122, y, 72, kRowHeight}};
        c[kFixedControls + 3 * i + 2] = {D::kIdParamSpin + i,
                                         ControlKind::Spin,
                                         u"",
                                         {},
                                         {194, y, 18, kRowHeight},
                                         UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_ALIGNRIGHT};
    }
    return c;
}
constexpr auto kControls = MakeControls();
constexpr DialogTemplate kTemplate{D::kIdd, u"预览", {1546, 944}, kControls};

constexpr ControlSpec kMoneyControls[] = {
    {13020, ControlKind::Custom, u"Curve", {}, {0, 0, 1126, 736}},
};
constexpr DialogTemplate kMoneyTemplate{5100, u"实时资金曲线", {1126, 736}, kMoneyControls};
// Repeats the control id 13020 of the template above, so the two must change together.
constexpr MoneyCurveLook kMoneyLook{&kMoneyTemplate, 13020, 0, {50, 30, 30, 30}, true, true};

void Warn(const QString& text, Wnd* owner) {
    MessageBox(text, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, owner);
}
void Inform(const QString& text, Wnd* owner) {
    MessageBox(text, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONINFORMATION, owner);
}

// A parameter's group: its name up to the first "_".
std::string GroupOf(const char* name) {
    const std::string text(name);
    // Without a "_", find gives npos and substr returns the whole name, so such a parameter forms
    // a group under its full name.
    return text.substr(0, text.find('_'));
}

// Rounds to a whole number without decimals, so 12.0 becomes "12". LinkParameterGroups compares
// this text with the indicators' values text, so another format would break the links.
std::string WholeNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0lf", value);
    return text;
}

// Minute, hour and day in seconds. A unit of 1 is not included; LoadConfig and SaveConfig treat it
// on their own.
bool KnownUnit(int unit) {
    return unit == 60 || unit == 3600 || unit == 86400;
}

// The period button's face: its label on the chart's black.
QPixmap PeriodFace(const char16_t* label) {
    QPixmap face(26, 26);
    face.fill(Qt::black);
    QPainter painter(&face);
    painter.setPen(QColor(220, 220, 10));
    painter.setFont(Font_Point(80, u"宋体"_s));
    painter.drawText(face.rect(), Qt::AlignCenter, QString::fromUtf16(label));
    return face;
}

} // namespace

const std::vector<D::PeriodButton>& CDlgStrategyPreview::PeriodButtons() {
    static const std::vector<PeriodButton> buttons{
        {13105, 1, 60, u"1分"},    {13106, 3, 60, u"3分"},    {13107, 5, 60, u"5分"},
        {13108, 10, 60, u"10分"},  {13109, 15, 60, u"15分"},  {13111, 30, 60, u"30分"},
        {13102, 1, 3600, u"1时"}, {13103, 2, 3600, u"2时"}, {13104, 3, 3600, u"3时"}};
    return buttons;
}

CDlgStrategyPreview::CDlgStrategyPreview(Wnd* parent) : Dialog(kTemplate, parent) {
    endTime_ = Fun_GetCurTime();
    const std::string defCode = File_GetSysSetValue("ScriptDefCode");
    // The setting holds "name/code". Without a slash the whole text is the name and the code stays
    // empty, which leads to the catalogue's contract below.
    const std::size_t slash = defCode.find('/');
    defaultName_ = Fun_Utf8ToGbk(defCode.substr(0, slash));
    defaultCode_ = slash == std::string::npos ? std::string() : defCode.substr(slash + 1);
    // Without a setting, the catalogue's first contract, as the editor's preview opens on.
    if (defaultCode_.empty()) defaultCode_ = PreviewEntries_Contract({});
    shownCode_ = defaultCode_;

    MapCommand(kIdPickContract, BN_CLICKED, [this] { PickContract(); });
    MapCommand(kIdTimeSet, BN_CLICKED, [this] { ShowTimeSettings(); });
    MapCommand(kIdSaveConfig, BN_CLICKED, [this] { SaveConfig(); });
    MapCommand(kIdDeleteConfig, BN_CLICKED, [this] { DeleteConfig(); });
    MapNotify(kIdEndDate, kDtnDateTimeChange, [this](std::time_t) {
        if (applyDates_) ApplyEndDate();
    });
    // While the calendar is open, date changes are ignored, so browsing through it does not
    // recompute each time. Closing it applies the final date once and lets changes through again.
    MapNotify(kIdEndDate, kDtnDropDown, [this] { applyDates_ = false; });
    MapNotify(kIdEndDate, kDtnCloseUp, [this] {
        ApplyEndDate();
        applyDates_ = true;
    });
    for (int i = 0; i < kParamRows; ++i)
        MapCommand(kIdParamValue + i, EN_CHANGE, [this, i] { OnValueChanged(i); });
    for (const PeriodButton& b : PeriodButtons())
        MapCommand(b.id, BN_CLICKED, [this, b] { ChangePeriod(b.count, b.unitSeconds); });
    MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) { tip_.Update(curve_, point); });
    MapMessage(kCtlCurveDblClk, [this](const std::optional<CurvePointValue>&) { ShowMoneyCurveWindow(); });
}

CDlgStrategyPreview::~CDlgStrategyPreview() {
    // The window is destroyed here while the object is still a CDlgStrategyPreview. In the base
    // destructor the OnDestroy override could no longer be reached and the entries would not be
    // released.
    if (IsWindow()) DestroyWindow();
}

void CDlgStrategyPreview::SetStrategyIndicators(std::map<std::string, std::string>& indicators) {
    indicators_ = std::move(indicators);
    // A moved-from map may still hold anything, so only clear guarantees the caller an empty one.
    indicators.clear();
}

std::string CDlgStrategyPreview::SettingsPath() const {
    return PreviewSettings_Path(strategyName_);
}

const IndicatorInfo* CDlgStrategyPreview::Indicator(const std::string& values) const {
    const auto it = indicatorEntries_.find(values);
    return it == indicatorEntries_.end() ? nullptr : it->second;
}

// The order matters: the window is shrunk to the work area before its client size is read, the
// curve and the date picker are set up before FirstLoad writes to them, and the parameter panel is
// filled once the strategy has been loaded.
bool CDlgStrategyPreview::OnInitDialog() {
    const QRect work = WorkArea();
    const QRect r = GetWindowRect();
    if (r.width() > work.width() || r.height() > work.height())
        MoveWindow(QRect(r.topLeft(), r.size().boundedTo(work.size())));
    ResetParamPanel();
    const QRect client = GetClientRect();
    curve_.Create(u"Curve"_s, WS_VISIBLE,
                  QRect(0, kCurveTop, kLeftColumn, std::max(client.height() - kEdge - kCurveTop, 1)), this, kIdCurve);
    curve_.SetColors(0xFFFFFF, 9868950, 0, 0, 12632256);
    curve_.SetMargins(50, 10, 20, 20);
    GetItem<DateTimeCtrl>(kIdEndDate)->SetFormat(u"yyyy/M/d"_s);
    GetItem<DateTimeCtrl>(kIdEndDate)->SetTime(static_cast<std::time_t>(endTime_));
    FirstLoad();
    FillParamPanel();
    // The buttons stand 40 apart, so the last of the nine starts at 480 + 8 * 40 = 800.
    int x = 480;
    for (const PeriodButton& b : PeriodButtons()) {
        auto button = std::make_unique<Button>();
        button->Create({}, WS_VISIBLE, QRect(x, 7, 30, 30), this, b.id);
        button->SetIcon(PeriodFace(b.label));
        button->SetToolTip(QString::number(b.count) + (b.unitSeconds == 60 ? u"分钟"_s : u"小时"_s));
        periodButtons_.push_back(std::move(button));
        x += 40;
    }
    LayOut();
    return true;
}

void CDlgStrategyPreview::FirstLoad() {
    std::vector<FormulaCategory> catalogue;
    File_LoadFormulaList(catalogue, UserIdentity::GetUserId());
    CreateChart();
    // Runs last because LoadConfig, at the end of CreateChart, can still change the contract, the
    // period and the end time.
    RunHistory();
}

// Also called by Reload. The run mode is set before the calculation, and the trades are read after
// it, since the fills come from the calculated strategy.
void CDlgStrategyPreview::RunHistory() {
    Pm_SetPolicyRunMode(View(), 1);
    PreviewEntries_Compute(View(), endTime_);
    chart_.SetAutoHistory(false, kPreviewRepaintMs);
    chart_.ShowQuotePanel(false);
    RefreshTrades();
    chart_.Invalidate();
}

void CDlgStrategyPreview::CreateChart() {
    chart_.ClearTickDetails();
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(shownCode_, record);
    CStockGraph& g = chart_.Graph();
    g.TakeInstrument(shownCode_, record);
    g.cycleValue = periodCount_;
    g.cycleUnit = periodUnit_;
    const QRect client = GetClientRect();
    chart_.Create(u"StockGraph"_s, WS_VISIBLE,
                  QRect(kLeftColumn, kChartTop, std::max(client.width() - kLeftColumn - kEdge, 1),
                        std::max(client.height() - kChartTop - kEdge, 1)),
                  this, kIdChart);
    LoadIndicators();
    chart_.Invalidate();
    // Must follow LoadIndicators: a saved contract or period is applied by binding the entries
    // that are already in the chart.
    LoadConfig();
}

void CDlgStrategyPreview::Reload() {
    std::vector<FormulaCategory> catalogue;
    File_LoadFormulaList(catalogue, UserIdentity::GetUserId());
    // The old entries go first, because LoadIndicators adds to the chart and refills the maps
    // without emptying the chart itself.
    ReleaseEntries();
    LoadIndicators();
    LoadConfig();
    if (strategy_ != nullptr) PreviewEntries_LogParameters(*strategy_);
    RunHistory();
    // Clears every row before filling, so that a strategy with fewer parameters leaves no names or
    // values of the previous one behind.
    ResetParamPanel();
    FillParamPanel();
}

// Returns null when the entry could not be added; callers must check before using it. The pointer
// is valid only until ReleaseEntries.
IndicatorInfo* CDlgStrategyPreview::AddChartIndicator(const std::string& name) {
    lastAdded_ = name;
    IndicatorInfo* info = PreviewEntries_Add(View(), name, nextArea_);
    if (info != nullptr) chart_.RegisterIndicatorId(info, shownCode_);
    return info;
}

void CDlgStrategyPreview::BindIndicatorData(IndicatorInfo& entry) {
    PreviewEntries_Bind(View(), entry, shownCode_, periodCount_, periodUnit_);
}

// Adds the K-line first, then the indicators, and the strategy last, as LinkParameterGroups needs
// both the strategy's parameters and the finished indicatorEntries_.
void CDlgStrategyPreview::LoadIndicators() {
    nextArea_ = 1;
    if (IndicatorInfo* bars = AddChartIndicator(kKlineEntry)) BindIndicatorData(*bars);
    for (const auto& [call, value] : indicators_) {
        // "MA|5,10" gives the name "MA" and the values "5,10", which set parameters 0 and 1 to 5
        // and 10. Surplus values are ignored, and parameters without a value keep the one they
        // have.
        const std::size_t bar = value.find('|');
        const std::string name = value.substr(0, bar);
        const std::string values = bar == std::string::npos ? std::string() : value.substr(bar + 1);
        IndicatorInfo* info = AddChartIndicator(name);
        if (info == nullptr) continue; // not in the catalogue: left out of the chart
        std::vector<std::string> parts;
        Fun_SplitString(values, ",", parts);
        int k = 0;
        for (const std::string& part : parts) {
            if (k >= info->parameterCount) break;
            info->parameters[static_cast<std::size_t>(k++)].value = std::strtol(part.c_str(), nullptr, 10);
        }
        Pm_SetVar(View(), info->index);
        BindIndicatorData(*info);
        // The key is the values text alone, so of two indicators with equal values the later one
        // is found.
        indicatorEntries_[values] = info;
    }
    strategy_ = AddChartIndicator(strategyName_);
    if (strategy_ == nullptr) return;
    BindIndicatorData(*strategy_);
    LinkParameterGroups();
}

// Links a parameter group to the indicator whose values text equals the group's joined values.
// With A_1 = 5, A_2 = 10 and B_1 = 20 the groups are A ("5,10", first index 0) and B ("20", first
// index 2); an indicator loaded with "5,10" is then linked to A.
void CDlgStrategyPreview::LinkParameterGroups() {
    links_.clear();
    std::map<std::string, std::pair<std::string, int>> groups; // group -> (values text, first index)
    std::vector<std::string> order;
    for (int i = 0; i < strategy_->parameterCount; ++i) {
        const auto& parameter = strategy_->parameters[static_cast<std::size_t>(i)];
        const std::string group = GroupOf(parameter.name);
        // try_emplace inserts only for a new group, so the index stays that of the group's first
        // parameter.
        auto [it, added] = groups.try_emplace(group, std::string(), i);
        if (!added) it->second.first += ",";
        it->second.first += WholeNumber(parameter.value);
    }
    for (const auto& [group, values] : groups)
        if (const auto entry = indicatorEntries_.find(values.first); entry != indicatorEntries_.end())
            links_[group] = {entry->second, values.second};
}

// Releases each policy while its entry can still be read, then clears every list and pointer that
// refers to the entries. Nothing may use strategy_, links_ or indicatorEntries_ until
// LoadIndicators has filled them again.
void CDlgStrategyPreview::ReleaseEntries() {
    CStockGraph& g = chart_.Graph();
    for (IndicatorInfo* info : g.klineIndicators)
        Pm_ReleasePolicy(info->view, info->index);
    g.klineIndicators.clear();
    g.timeShareIndicators.clear();
    g.selectedIndicator = g.hoverIndicator = nullptr;
    strategy_ = nullptr;
    indicatorEntries_.clear();
    links_.clear();
}

// Callers bind the changed entries first; this only calculates and redraws.
void CDlgStrategyPreview::Recompute() {
    PreviewEntries_Compute(View(), endTime_);
    RefreshTrades();
    chart_.Invalidate();
}

void CDlgStrategyPreview::RefreshTrades() {
    // Without a strategy the list stays empty, so the money curve is emptied too and does not keep
    // the former one.
    trades_.clear();
    if (strategy_ != nullptr) Pm_GetPolicyFills(View(), strategy_->index, trades_);
    points_ = MoneyCurve_Compute(trades_, MoneyCurve_CatalogueUnits());
    DrawMoneyCurve();
}

void CDlgStrategyPreview::DrawMoneyCurve() {
    std::vector<EvaluationCurvePoint> curve;
    curve.reserve(points_.size());
    for (const MoneyCurvePoint& p : points_)
        curve.emplace_back(p.value, p.time);
    // The hover tip refers to the former points, so it is dropped before the curve gets new ones.
    tip_.Forget();
    Backtest_FillMoneyCurve(curve_, curve, 0);
    if (moneyWindow_ != nullptr && moneyWindow_->IsWindow()) moneyWindow_->Fill(curve, 0);
}

// The period is kept twice, here for BindIndicatorData and in the graph for the chart, and both
// must agree before the entries are bound.
void CDlgStrategyPreview::ChangePeriod(int count, int unitSeconds) {
    periodCount_ = count;
    periodUnit_ = unitSeconds;
    chart_.Graph().cycleValue = count;
    chart_.Graph().cycleUnit = unitSeconds;
    chart_.ResetView();
    for (IndicatorInfo* info : chart_.Graph().klineIndicators)
        BindIndicatorData(*info);
    Recompute();
}

void CDlgStrategyPreview::PickContract() {
    ContractChoice chosen;
    // A cancelled choice or the contract already chosen changes nothing and saves a recalculation.
    if (!Panekit_PickContract(PanekitWording::kExclaimed, this, chosen) || chosen.code == chosenCode_) return;
    SetContract(chosen.name, chosen.code);
}

// An empty code selects the default contract together with its name.
void CDlgStrategyPreview::SetContract(const std::string& name, const std::string& code) {
    chosenName_ = code.empty() ? defaultName_ : name;
    chosenCode_ = code.empty() ? defaultCode_ : code;
    SetDlgItemText(kIdCode, Text_FromGbk(chosenCode_));
    // The edit is written before this test because on the first load the default contract is
    // already on the chart, while the edit is still blank.
    if (chosenCode_ == shownCode_) return;
    shownCode_ = chosenCode_;
    chart_.ClearTickDetails();
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(shownCode_, record);
    chart_.Graph().TakeInstrument(shownCode_, record);
    chart_.ResetView();
    for (IndicatorInfo* info : chart_.Graph().klineIndicators)
        BindIndicatorData(*info);
    Recompute();
}

// Applies the saved contract, period and end time. SetContract and ChangePeriod may recompute with
// the former end time, so callers must run RunHistory afterwards.
void CDlgStrategyPreview::LoadConfig() {
    if (strategy_ == nullptr) return;
    PreviewKlineParam record;
    const std::string path = File_GetFormulaJsonPath(strategyName_);
    if (!path.empty() && File_IsAppFileExist(path)) CPreviewKlineFileToJson().Load(path, record);
    SetContract(record.strCodeName, record.strCode);
    // A saved period counts only together with a contract and a count from 1 to 1000. A count of 5
    // with unit 60 gives five minutes; an unknown unit becomes 1.
    if (!record.strCode.empty() && record.nCycle > 0 && record.nCycle <= kParamMax) {
        const int unit = KnownUnit(record.emCycleType) ? record.emCycleType : 1;
        if (record.nCycle != periodCount_ || unit != periodUnit_) ChangePeriod(record.nCycle, unit);
    }
    const std::int64_t now = Fun_GetCurTime();
    // An end time that is missing or lies in the future is replaced by the current time.
    endTime_ = record.ttEndTime > 0 && record.ttEndTime <= now ? record.ttEndTime : now;
    if (auto* picker = GetItem<DateTimeCtrl>(kIdEndDate)) picker->SetTime(static_cast<std::time_t>(endTime_));
}

void CDlgStrategyPreview::SaveConfig() {
    if (strategy_ == nullptr) return;
    const std::string path = File_GetFormulaJsonPath(strategyName_);
    if (path.empty()) return;
    PreviewKlineParam record;
    CPreviewKlineFileToJson file;
    // Loading first keeps the stored fields that are not set below. Update takes no record, so
    // this one has to be handed over here.
    file.Load(path, record);
    record.ttEndTime = GetItem<DateTimeCtrl>(kIdEndDate)->GetTime();
    record.strCode = chosenCode_;
    record.strCodeName = chosenName_;
    record.nCycle = periodCount_;
    if (periodUnit_ == 1 || KnownUnit(periodUnit_)) record.emCycleType = periodUnit_;
    // Joins the values of all parameters, including those beyond the panel's 20 rows: 5, 10 and 20
    // become "5/10/20".
    record.strParam.clear();
    for (int i = 0; i < strategy_->parameterCount; ++i)
        record.strParam += (i == 0 ? "" : "/") + WholeNumber(strategy_->parameters[static_cast<std::size_t>(i)].value);
    file.Update();
    File_SetConfigModify(UserIdentity::GetUserId(), strategyName_);
    Inform(u"保存配置成功"_s, this);
}

void CDlgStrategyPreview::DeleteConfig() {
    if (strategy_ != nullptr && PreviewSettings_Delete(strategyName_)) Inform(u"已删除"_s, this);
}

void CDlgStrategyPreview::ShowTimeSettings() {
    CTimeSetDlg dialog(this);
    dialog.SetTimeSetInfo(timeSet_);
    // Any other way of closing the dialog keeps the former settings.
    if (dialog.DoModal() == IDOK) timeSet_ = dialog.GetTimeSetInfo();
}

void CDlgStrategyPreview::ResetParamPanel() {
    // Must come first: clearing a value edit can report a change, and its empty text would be read
    // as 0 and stored in the strategy.
    panelFilled_ = false;
    for (int i = 0; i < kParamRows; ++i) {
        auto* spin = GetItem<SpinButton>(kIdParamSpin + i);
        spin->SetBuddy(GetDlgItem(kIdParamValue + i));
        spin->SetRange(0, kParamMax);
        for (const int id : {kIdParamName + i, kIdParamValue + i}) {
            SetDlgItemText(id, {});
            EnableItem(id, false);
        }
    }
}

void CDlgStrategyPreview::FillParamPanel() {
    if (strategy_ == nullptr) return;
    // A strategy with 26 parameters shows the first 20; one with 3 leaves the other 17 rows blank
    // and disabled.
    const int rows = std::min(strategy_->parameterCount, kParamRows);
    for (int i = 0; i < rows; ++i) {
        const auto& parameter = strategy_->parameters[static_cast<std::size_t>(i)];
        SetDlgItemText(kIdParamName + i, Text_FromGbk(parameter.name));
        SetDlgItemText(kIdParamValue + i, QString::fromStdString(WholeNumber(parameter.value)));
        EnableItem(kIdParamName + i, true);
        EnableItem(kIdParamValue + i, true);
    }
    // Set only after all values are written, so that filling the panel does not count as input and
    // recompute for every row.
    panelFilled_ = true;
}

void CDlgStrategyPreview::OnValueChanged(int row) {
    if (!panelFilled_ || strategy_ == nullptr) return;
    const long long value = GetDlgItemInt(kIdParamValue + row, nullptr, true); // no number reads as 0
    // A value out of range is reported and not stored; the parameter keeps its last accepted
    // value.
    if (value < 0 || value > kParamMax) {
        Warn(u"请输入0到1000间的整数值！"_s, this);
        return;
    }
    if (row >= strategy_->parameterCount) return;
    auto& parameter = strategy_->parameters[static_cast<std::size_t>(row)];
    // The link goes by group name and was made at loading, so it still holds once edited values
    // differ from the original text.
    if (const auto link = links_.find(GroupOf(parameter.name)); link != links_.end()) {
        IndicatorInfo& indicator = *link->second.indicator;
        // With a group that starts at parameter 2, row 3 gives k = 1, the indicator's second
        // parameter. This relies on a group's parameters standing next to each other.
        const int k = row - link->second.first;
        if (k >= 0 && k < indicator.parameterCount) {
            indicator.parameters[static_cast<std::size_t>(k)].value = static_cast<double>(value);
            Pm_SetVar(View(), indicator.index);
            BindIndicatorData(indicator);
        }
    }
    parameter.value = static_cast<double>(value);
    Pm_SetVar(View(), strategy_->index);
    BindIndicatorData(*strategy_);
    Recompute();
}

void CDlgStrategyPreview::ApplyEndDate() {
    auto& picker = *GetItem<DateTimeCtrl>(kIdEndDate);
    const std::int64_t picked = picker.GetTime();
    if (picked > Fun_GetCurTime()) {
        Warn(u"日期不能大于今天！"_s, this);
        // Puts the picker back to the end time in use, so the refused date does not stay on
        // display.
        picker.SetTime(static_cast<std::time_t>(endTime_));
        return;
    }
    // Closing the calendar without a new date ends here, without a recalculation.
    if (picked == endTime_) return;
    endTime_ = picked;
    Pm_ClearData(View(), 0);
    Recompute();
}

void CDlgStrategyPreview::ShowMoneyCurveWindow() {
    // Created once and then reused. DrawMoneyCurve follows because earlier redraws skipped the
    // window while it did not exist.
    if (moneyWindow_ == nullptr) {
        moneyWindow_ = std::make_unique<PreviewMoneyCurveDlg>(this, kMoneyLook);
        moneyWindow_->CreateModeless();
    }
    moneyWindow_->ShowWindow(SW_SHOWNOACTIVATE);
    DrawMoneyCurve();
}

// Does nothing until the chart exists, since a size change can arrive before CreateChart. A client
// area of 1546 by 944 gives a chart of 1306 by 884 and a curve 244 high; the minimum of 1 keeps
// sizes positive in a small window.
void CDlgStrategyPreview::LayOut() {
    if (!chart_.IsWindow()) return;
    const QRect client = GetClientRect();
    chart_.MoveWindow(QRect(kLeftColumn, kChartTop, std::max(client.width() - kLeftColumn - kEdge, 1),
                            std::max(client.height() - kChartTop - kEdge, 1)));
    if (curve_.IsWindow())
        curve_.MoveWindow(QRect(0, kCurveTop, kLeftColumn, std::max(client.height() - kEdge - kCurveTop, 1)));
}

void CDlgStrategyPreview::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    LayOut();
}

void CDlgStrategyPreview::OnDestroy() {
    // The entries are released while the chart and its graph still exist, before the base class
    // finishes the destruction.
    ReleaseEntries();
    if (moneyWindow_ != nullptr && moneyWindow_->IsWindow()) moneyWindow_->DestroyWindow();
    periodButtons_.clear();
    Dialog::OnDestroy();
}
