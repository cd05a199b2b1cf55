#include "evaluation/desk/assaydesk_dlg.h"

#include <QCursor>
#include <QDateTime>
#include <algorithm>
#include <limits>

#include "charts/dialogs/tool_box_dlg.h"
#include "dialogs/code_time_slot_dlg.h"
#include "editor/app/side_program.h"
#include "editor/backtest/run_progress_bar.h"
#include "editor/backtest/signal_chart.h"
#include "editor/evaluation/evaluation.h"
#include "editor/views/cue_dlg.h"
#include "evaluation/desk/desk_instance.h"
#include "evaluation/desk/evaluation_config.h"
#include "evaluation/combination/policy_group_dlg.h"
#include "evaluation/publish/policy_pub_editor_dlg.h"
#include "evaluation/settings/load_model_config_dlg.h"
#include "evaluation/store/evaluation_facade.h"
#include "foundation/formula_catalogue.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "terminal/quotes/panekit_call.h"
#include "terminal/trading/auto_trade_dlg.h"
#include "ui/font.h"
#include "ui/metrics.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

using D = CAssaydeskDlg;

constexpr int kRowTop = 10, kRowHeight = 24;
constexpr QRect Place(int x, int width, int dy = 0) {
    return {x, kRowTop + dy, width, kRowHeight - dy};
}

constexpr ControlSpec kControls[] = {
    {IDC_STATIC, ControlKind::Static, u"初始资金", {}, Place(10, 54, 5)},
    {D::kIdCapital, ControlKind::Edit, u"", {}, Place(66, 80), ES_NUMBER},
    {IDC_STATIC, ControlKind::Static, u"元", {}, Place(150, 16, 5)},
    {IDC_STATIC, ControlKind::Static, u"评测数据", {}, Place(176, 54, 5)},
    {D::kIdStartDate, ControlKind::DateTime, u"", {}, Place(232, 104)},
    {IDC_STATIC, ControlKind::Static, u"至", {}, Place(340, 14, 5)},
    {D::kIdEndDate, ControlKind::DateTime, u"", {}, Place(356, 104)},
    {D::kIdHistoryRange, ControlKind::Button, u"选择历史合约", {}, Place(466, 90)},
    {D::kIdKlineRun, ControlKind::Button, u"K线评测", {}, Place(562, 66)},
    {D::kIdTickRun, ControlKind::Button, u"Tick评测", {}, Place(632, 70)},
    {D::kIdStop, ControlKind::Button, u"停止", {}, Place(706, 46)},
    {D::kIdCombined, ControlKind::Button, u"组合结果", {}, Place(756, 66)},
    {D::kIdCombination, ControlKind::Button, u"组合优化", {}, Place(826, 66)},
    {D::kIdSaveRecords, ControlKind::Button, u"保存评测记录", {}, Place(896, 90)},
    {D::kIdOpenRecords, ControlKind::Button, u"打开评测记录", {}, Place(990, 90)},
    {D::kIdPublish, ControlKind::Button, u"发布出租出售信息", {}, Place(1084, 114)},
    {IDC_STATIC, ControlKind::Static, u"评测进度：", {}, Place(1204, 66, 5)},
    {D::kIdProgress, ControlKind::Custom, u"", {}, {1272, kRowTop + 4, 120, 14}},
    // Below the bar, as high as a line of its text: "正在评测 20261222 的数据" whole.
    {D::kIdProgressText, ControlKind::Static, u"", {}, {1272, kRowTop + 19, 180, 20}},
};
// 970 x 520 dialog units of the desk's template, in pixels.
constexpr DialogTemplate kTemplate{D::kIdd, u"雀弓评测系统", {1455, 845}, kControls};

// The controls a run disables and its end enables again (the stop button stays enabled).
constexpr int kRunLocked[] = {D::kIdCapital,      D::kIdStartDate,   D::kIdEndDate,    D::kIdKlineRun,
                              D::kIdTickRun,      D::kIdPublish,     D::kIdCombined,   D::kIdSaveRecords,
                              D::kIdHistoryRange, D::kIdOpenRecords, D::kIdCombination};

struct ListButton {
    const char16_t* text;
    int width;
};
constexpr ListButton kListButtons[] = {{u"删除", 50},    {u"生效", 50},     {u"无效", 50},
                                       {u"全删除", 60},  {u"智能加载", 70}, {u"保存配置", 70},
                                       {u"加载配置", 70}, {u"关于", 50}};

constexpr ColorRef kHeaderColour = Rgb(236, 233, 217);
constexpr ColorRef kEdgeColour = Rgb(236, 233, 217);
constexpr int kCueMarginHeight = 100, kCueMarginWidth = 120;

void Warn(const QString& text, Wnd* owner) {
    MessageBox(text, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, owner);
}
// An application message box, captioned as every box of the suite.
void Tell(const QString& text, Wnd* owner) {
    MessageBox(text, QString::fromUtf16(kMessageCaption), MB_OK, owner);
}

QRect Box(int l, int t, int r, int b) {
    return {l, t, std::max(r - l, 1), std::max(b - t, 1)};
}

std::int64_t LocalMidnight(std::int64_t time) {
    return Fun_ParseDateCompact(Fun_TimeToString(time, kTimeCompactDate));
}

} // namespace

CAssaydeskDlg::CAssaydeskDlg(std::string userId, Wnd* parent)
    : Dialog(kTemplate, parent), userId_(std::move(userId)), progress_(std::make_unique<RunProgressBar>()) {
    SubclassDlgItem(kIdProgress, *progress_);
    MapCommand(kIdKlineRun, BN_CLICKED, [this] { StartRun(true); });
    MapCommand(kIdTickRun, BN_CLICKED, [this] { StartRun(false); });
    MapCommand(kIdStop, BN_CLICKED, [this] { StopRun(); });
    MapCommand(kIdHistoryRange, BN_CLICKED, [this] { PickHistoryRange(); });
    MapCommand(kIdPublish, BN_CLICKED, [this] { OpenPublishing(); });
    MapCommand(kIdCombination, BN_CLICKED, [this] { OpenCombination(); });
    MapCommand(kIdCombined, BN_CLICKED, [this] { ShowCombinedResult(); });
    MapCommand(kIdSaveRecords, BN_CLICKED, [this] { SaveRecords(); });
    MapCommand(kIdOpenRecords, BN_CLICKED, [this] { OpenRecords(); });
    MapMessage(kCtlTabCommand, [this](int id) { OnListButton(id); });
    MapMessage(kCtlGridLButtonDown, [this](const QPoint&) {
        // The strategy list's press selects its row; the trade list's belongs to its views.
        if (list_.GetWindowRect().contains(QCursor::pos())) selectedRow_ = -1;
    });
    MapMessage(kCtlGridDblClk, [this](const QPoint& point) {
        if (running_) return;
        // Told apart by where the pointer is: the strategy list's width or the trade list's.
        const int x = QCursor::pos().x();
        const QRect strategies = list_.GetWindowRect(), trades = views_.Trades().GetWindowRect();
        if (x >= strategies.left() && x <= strategies.right()) {
            if (const CellID cell = list_.GetCellFromPt(point); cell.row >= 1) ShowStrategyResult(cell.row);
        } else if (x >= trades.left() && x <= trades.right()) {
            GoToTrade(views_.Trades().GetCellFromPt(point).row);
        }
    });
    MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) { views_.OnCurveHover(point); });
    MapMessage(kDeskRaise, [this](std::intptr_t) { Raise(); });
    MapMessage(kCtlConfigChosen, [this](std::int32_t optionId) { LoadConfiguration(optionId); });
    MapNotify(kIdUpperTabs, kTcnSelChange, [this] { ShowUpperPage(upperTabs_.GetCurSel()); });
    MapNotify(kIdStrategyTabs, kTcnSelChange, [this] { RefreshList(); });
    MapNotify(kIdTradeTabs, kTcnSelChange, [this] { views_.Trades().Refresh(); });
}

CAssaydeskDlg::~CAssaydeskDlg() {
    if (IsWindow()) DestroyWindow();
}

bool CAssaydeskDlg::OnInitDialog() {
    File_Log("CAssaydeskDlg::OnInitDialog", "%s", userId_.c_str());
    SetWindowText(Text_FromGbk(Desk_MainTitle(userId_)));
    // Fit to the screen: a window too wide ends at x = 1200, one too high at the screen's bottom.
    const QRect work = WorkArea();
    QRect r = GetWindowRect();
    if (r.width() > work.width() || r.height() > work.height()) {
        if (r.width() > work.width()) r.setRight(1200);
        if (r.height() > work.height()) r.setBottom(work.bottom());
        MoveWindow(r);
    }
    SetDlgItemInt(kIdCapital, 1000000);
    auto* start = GetItem<DateTimeCtrl>(kIdStartDate);
    auto* end = GetItem<DateTimeCtrl>(kIdEndDate);
    start->SetFormat(u"yyyy-MM-dd"_s);
    end->SetFormat(u"yyyy-MM-dd"_s);
    start->SetTime(LocalMidnight(Fun_GetCurTime()));
    end->SetTime(LocalMidnight(Fun_GetCurTime()));
    const std::string contract = LoadConfig();

    font_ = Font_Point(90, u"宋体"_s);
    ComputeLayout();
    CreateSignalChart(contract);
    upperTabs_.Create({}, WS_VISIBLE, tabStrip_, this, kIdUpperTabs);
    upperTabs_.InsertItem(0, u"信号浏览"_s);
    upperTabs_.InsertItem(1, u"资金曲线"_s);
    strategyTabs_.Create({}, WS_VISIBLE, lowerLeft_, this, kIdStrategyTabs);
    list_.Create({}, WS_VISIBLE, QRect(0, 0, 400, 200), &strategyTabs_, kIdStrategyList);
    list_.SetFont(font_);
    list_.SetListMode(true);
    list_.SetSingleRowSelection(true);
    list_.SetEditable(false);
    list_.SetFixedBkColor(kHeaderColour);
    strategyTabs_.AddTab(list_, u"策略列表"_s);
    tradeTabs_.Create({}, WS_VISIBLE, lowerRight_, this, kIdTradeTabs);
    views_.Create(*this, tradeTabs_, font_);
    upDown_.Create(u"UpDownEdge"_s, WS_VISIBLE, upDownEdge_, this);
    upDown_.SetFillColor(kEdgeColour);
    upDown_.SetDragHost(this);
    upDown_.AddFirstSideWindows({chart_.get(), &views_.Curve()});
    upDown_.AddSecondSideWindows({&strategyTabs_, &tradeTabs_});
    leftRight_.Create(u"LeftRightEdge"_s, WS_VISIBLE, leftRightEdge_, this);
    leftRight_.SetFillColor(kEdgeColour);
    leftRight_.SetOrientation(1);
    leftRight_.AddFirstSideWindows({&strategyTabs_});
    leftRight_.AddSecondSideWindows({&tradeTabs_});
    CreateListButtons();
    RefreshList();
    ShowUpperPage(0);
    initialised_ = true;
    LayOut();
    chart_->StartRepaintTimer(80);
    if (windowReady_) windowReady_(GetSafeHwnd());
    return true;
}

std::string CAssaydeskDlg::LoadConfig() {
    const EvaluationConfig config = EvaluationConfig_Read();
    if (config.capital) SetDlgItemInt(kIdCapital, *config.capital);
    if (config.startDate) GetItem<DateTimeCtrl>(kIdStartDate)->SetTime(*config.startDate);
    if (config.endDate) GetItem<DateTimeCtrl>(kIdEndDate)->SetTime(*config.endDate);
    return config.contract.value_or(kEvaluationStartContract);
}

void CAssaydeskDlg::CreateListButtons() {
    int x = 90;
    for (std::size_t i = 0; i < listButtons_.size(); ++i) {
        listButtons_[i] = std::make_unique<Button>();
        listButtons_[i]->Create(QString::fromUtf16(kListButtons[i].text), WS_VISIBLE,
                                QRect(x, 1, kListButtons[i].width, 21), &strategyTabs_,
                                static_cast<int>(i) + 1);
        x += kListButtons[i].width + 2;
    }
}

void CAssaydeskDlg::ComputeLayout() {
    const QRect c = GetClientRect();
    const int x0 = c.left(), y0 = c.top(), x1 = c.left() + c.width(), y1 = c.top() + c.height();
    const int h = lowerHeight_;
    const int m = x0 + (x1 - 193) / 2 + 255;
    left_ = Box(x0 + 10, y0 + 42, x0 + 245, y1 - 10);
    upper_ = Box(x0 + 255, y0 + 65, x1 - 10, y1 - h - 5);
    upDownEdge_ = Box(x0 + 255, y1 - h - 5, x1 - 10, y1 - h);
    lowerLeft_ = Box(x0 + 255, y1 - h, m, y1 - 10);
    leftRightEdge_ = Box(m, y1 - h, m + 5, y1 - 10);
    lowerRight_ = Box(m + 5, y1 - h, x1 - 10, y1 - 10);
    tabStrip_ = Box(x0 + 255, y0 + 40, x0 + 400, y0 + 65);
}

void CAssaydeskDlg::LayOut() {
    if (!initialised_ || minimised_) return;
    ComputeLayout();
    views_.Statistics().MoveWindow(left_);
    views_.Curve().MoveWindow(upper_);
    chart_->MoveWindow(upper_);
    upperTabs_.MoveWindow(tabStrip_);
    upDown_.MoveWindow(upDownEdge_);
    strategyTabs_.MoveWindow(lowerLeft_);
    leftRight_.MoveWindow(leftRightEdge_);
    tradeTabs_.MoveWindow(lowerRight_);
    for (const auto& button : listButtons_)
        button->BringWindowToTop();
    if (running_) ShowCue(true);
}

void CAssaydeskDlg::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    if (EdgeLayout_Resize(type, GetClientRect().height(), cue_.get(), initialised_, minimised_, lowerHeight_))
        LayOut();
}

void CAssaydeskDlg::OnMove(const QPoint& topLeft) {
    Dialog::OnMove(topLeft);
    PostMessage(GetSafeHwnd(), kWmSize, SIZE_RESTORED);
}

void CAssaydeskDlg::ShowEdgeDragLine(bool show, const QPoint& clientPoint) {
    if (dragLine_ == nullptr) {
        dragLine_ = std::make_unique<CEdgeDlg>();
        dragLine_->CreateModeless();
        dragLine_->ShowWindow(SW_HIDE);
    }
    const QRect edge = upDown_.GetWindowRect();
    dragLine_->ShowAt(show, edge, ClientToScreen(clientPoint).y());
}

void CAssaydeskDlg::SubtractSplitHeight(int step) {
    lowerHeight_ -= step;
}

bool CAssaydeskDlg::OnKeyDown(const KeyEvent& e) {
    // Enter and Escape never close the desk.
    if (e.virtualKey == VK_RETURN || e.virtualKey == VK_ESCAPE) return true;
    return Dialog::OnKeyDown(e);
}

bool CAssaydeskDlg::OnCommand(int id, int code) {
    return Dialog::OnCommand(id, code);
}

void CAssaydeskDlg::Raise() {
    File_Log("CAssaydeskDlg::Raise", "%s", userId_.c_str());
    ShowWindow(SW_SHOWNORMAL);
    SetForegroundWindow();
}

// ---- The signal chart -------------------------------------------------------------------------

void CAssaydeskDlg::CreateSignalChart(const std::string& code) {
    chart_ = std::make_unique<CZEPStockGraphCtrl>();
    SetChartContract(*chart_, code, 1, 60);
    chart_->Create(u"StockGraph"_s, WS_VISIBLE, upper_, this, kIdSignalChart);
    chart_->SetOwner(this);
    chart_->Invalidate();
}

void CAssaydeskDlg::SetChartContract(CZEPStockGraphCtrl& chart, const std::string& code,
                                     std::int32_t cycleCount, std::int32_t cycleSeconds) {
    SignalChart_SetContract(chart.Graph(), code, cycleCount, cycleSeconds);
}

void CAssaydeskDlg::SetDefaultLineColours(IndicatorInfo* info) {
    SignalChart_SetDefaultLineColours(info);
}

void CAssaydeskDlg::ClearChartMarks() {
    if (chart_ != nullptr) SignalChart_ClearMarks(chart_->Graph());
}

void CAssaydeskDlg::ShowUpperPage(int page) {
    const bool chart = page != 1;
    if (upperTabs_.GetCurSel() != page) upperTabs_.SetCurSel(page);
    chart_->ShowWindow(chart ? SW_SHOW : SW_HIDE);
    views_.Curve().ShowWindow(chart ? SW_HIDE : SW_SHOW);
}

// ---- The strategy list ------------------------------------------------------------------------

void CAssaydeskDlg::RefreshList() {
    settings_.clear();
    for (unsigned i = 0; RunModalClass* runner = Evaluation_GetModal(i); ++i)
        settings_.push_back(runner->ModelSettings());
    // A run's columns stay with the rows that ran.
    std::vector<StrategyRow> rows;
    for (std::size_t i = 0; i < settings_.size(); ++i) {
        StrategyRow row = Desk_StrategyRow(settings_[i], static_cast<int>(i) + 1);
        if (i < rows_.size() && rows_[i][3] == row[3] && rows_[i][1] == row[1])
            for (std::size_t c : {std::size_t{7}, std::size_t{8}, std::size_t{9}})
                if (rows_[i][c] != "无") row[c] = rows_[i][c];
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);

    const auto& titles = Desk_StrategyColumnTitles();
    list_.SetRedraw(false);
    list_.DeleteAllItems();
    list_.SetColumnCount(static_cast<int>(kStrategyColumns));
    list_.SetRowCount(static_cast<int>(rows_.size()) + 1);
    list_.SetFixedRowCount(1);
    const QFontMetrics metrics(font_);
    for (std::size_t c = 0; c < kStrategyColumns; ++c) {
        const QString title = Text_FromGbk(titles[c]);
        list_.SetItemText(0, static_cast<int>(c), title);
        int width = metrics.horizontalAdvance(title);
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const QString text = Text_FromGbk(rows_[r][c]);
            list_.SetItemText(static_cast<int>(r) + 1, static_cast<int>(c), text);
            list_.SetItemBkColour(static_cast<int>(r) + 1, static_cast<int>(c),
                                  c == 0 ? kHeaderColour : Rgb(255, 255, 255));
            width = std::max(width, metrics.horizontalAdvance(text));
        }
        list_.SetColumnWidth(static_cast<int>(c), width + 30);
    }
    list_.SetRowHeight(0, metrics.height() + 15);
    list_.SetRedraw(true);
    list_.Invalidate();
}

int CAssaydeskDlg::TargetStrategy() {
    const std::vector<int> selected = list_.GetSelectedRows();
    if (!selected.empty() && selected.front() >= 1 && selected.front() <= StrategyCount())
        return selected.front() - 1;
    if (selectedRow_ >= 0 && selectedRow_ < StrategyCount()) return selectedRow_;
    if (StrategyCount() == 1) return 0;
    if (StrategyCount() == 0) return -1;
    Warn(u"请选择策略列表！"_s, this);
    return -1;
}

void CAssaydeskDlg::SelectStrategyRow(int row) {
    selectedRow_ = row;
    list_.ClearSelection();
    if (row >= 0 && row < StrategyCount())
        list_.SetSelectedRange(row + 1, 0, row + 1, static_cast<int>(kStrategyColumns) - 1);
}

void CAssaydeskDlg::OnListButton(int id) {
    if (running_) return;
    switch (id) {
    case kListRemove:
        if (const int index = TargetStrategy(); index >= 0) RemoveStrategy(index);
        return;
    case kListEnable:
    case kListDisable:
        if (const int index = TargetStrategy(); index >= 0) SetRunState(index, id == kListEnable ? 1 : 7);
        return;
    case kListRemoveAll:
        if (StrategyCount() > 0) RemoveAllStrategies();
        return;
    case kListAdd:
        OnAddStrategy();
        return;
    case kListSaveConfig:
        SaveConfiguration();
        return;
    case kListLoadConfig:
        OpenConfigurations();
        return;
    case kListAbout:
        SideProgram_ShowAbout(u"Assaydesk"_s, this);
        return;
    default:
        return;
    }
}

void CAssaydeskDlg::OnAddStrategy() {
    if (StrategyCount() >= kMaxStrategies) {
        Warn(u"策略最多可运行%1个！"_s.arg(kMaxStrategies), this);
        return;
    }
    CAutoTradeDlg dialog(CAutoTradeDlg::DeskForm{}, this);
    if (dialog.DoModal() != IDOK) return;
    AddStrategy(dialog.GetAutoTradeParam());
}

bool CAssaydeskDlg::AddStrategy(trading::AutoTradeModel settings) {
    if (StrategyCount() >= kMaxStrategies) {
        Warn(u"策略最多可运行%1个！"_s.arg(kMaxStrategies), this);
        return false;
    }
    const int status = CreateRunner(settings);
    if (status == -1) {
        Tell(u"指标不存在,请确认!"_s, this);
        return false;
    }
    if (status == -2) {
        Tell(u"策略指标的版本不一致,请重新编译指标!"_s, this);
        return false;
    }
    if (status < 0) return false;
    strategyTabs_.SetActiveTab(0);
    results_.resize(static_cast<std::size_t>(StrategyCount()) + 1);
    runs_.resize(results_.size());
    RefreshList();
    evaluated_ = false;
    return true;
}

int CAssaydeskDlg::CreateRunner(trading::AutoTradeModel settings) {
    settings.hrType = 1; // history data
    const int status = Evaluation_CreatModal(settings);
    if (status >= 0 && File_IsMultiPeriodFormula(settings.strPolicyModel, userId_))
        Tell(u"\"%1\"策略加载了多周期指标,使用K线评测数据会不准确,需要使用Tick评测才能得到准确的开仓数据."_s.arg(
                 Text_FromGbk(settings.strPolicyModel)),
             this);
    return status;
}

void CAssaydeskDlg::RemoveStrategy(int index) {
    ModalInfo info;
    Evaluation_GetModalInfo(info, static_cast<unsigned>(index));
    auto& shown = chart_->Graph().klineIndicators;
    std::erase_if(shown, [&](const IndicatorInfo* i) { return i == info.klineInfo || i == info.policyInfo; });
    chart_->Graph().selectedIndicator = chart_->Graph().hoverIndicator = nullptr;
    Evaluation_DeleteModal(static_cast<unsigned>(index));
    // The result entries go with their row, so the later rows keep theirs.
    if (static_cast<std::size_t>(index) < results_.size()) {
        results_.erase(results_.begin() + index);
        runs_.erase(runs_.begin() + index);
    }
    combined_ = {};
    if (static_cast<std::size_t>(index) < rows_.size()) rows_.erase(rows_.begin() + index);
    views_.Clear();
    shownRow_ = -1;
    selectedRow_ = -1;
    RefreshList();
    chart_->Invalidate();
}

void CAssaydeskDlg::SetRunState(int index, std::int32_t tradeMode) {
    const std::int32_t current = rows_[static_cast<std::size_t>(index)][6] == "全自动" ? 1 : 7;
    if (current == tradeMode) return;
    RunModalClass* runner = Evaluation_GetModal(static_cast<unsigned>(index));
    if (runner == nullptr) return;
    trading::AutoTradeModel settings = runner->ModelSettings();
    settings.emTradeMode = tradeMode;
    Evaluation_ResetSetting(settings, static_cast<unsigned>(index));
    RefreshList();
}

void CAssaydeskDlg::RemoveAllStrategies() {
    chart_->Graph().klineIndicators.clear();
    chart_->Graph().selectedIndicator = chart_->Graph().hoverIndicator = nullptr;
    Evaluation_Release();
    ClearResults();
    ClearChartMarks();
    rows_.clear();
    RefreshList();
    chart_->Invalidate();
}

// ---- Runs -------------------------------------------------------------------------------------

bool CAssaydeskDlg::StartRun(bool klineMode) {
    if (running_) return false;
    // A refused start changes nothing: the shown results stay until the run starts.
    if (StrategyCount() == 0) {
        Warn(u"请先加载策略！"_s, this);
        return false;
    }
    const std::int64_t start = LocalMidnight(GetItem<DateTimeCtrl>(kIdStartDate)->GetTime());
    const std::int64_t end = LocalMidnight(GetItem<DateTimeCtrl>(kIdEndDate)->GetTime());
    if (end < start || end > Fun_GetCurTime()) {
        Warn(u"评测：结束时间必须大于等于开始时间，且结束时间不能大于今天"_s, this);
        return false;
    }
    bool digits = false;
    const long long capital = GetDlgItemInt(kIdCapital, &digits, true);
    if (!digits || capital <= 0) {
        Warn(u"初始资金需大于0！"_s, this);
        return false;
    }
    if (capital > std::numeric_limits<std::int32_t>::max()) {
        Warn(u"初始资金不能大于%1元！"_s.arg(std::numeric_limits<std::int32_t>::max()), this);
        return false;
    }
    const std::string startDay = Fun_TimeToString(start, kTimeCompactDate);
    const std::string endDay = Fun_TimeToString(end, kTimeCompactDate);
    if (!CFuturesInstrumentInfo::HasValidTradeDays(settings_.front().strCode, startDay, endDay)) {
        Tell(u"您选择的时间段无交易，请重新输入时间！"_s, this);
        return false;
    }

    ClearChartMarks();
    ClearResults();
    capital_ = static_cast<std::int32_t>(capital);
    startTime_ = start;
    endTime_ = end;
    klineMode_ = klineMode;
    results_.assign(settings_.size(), BacktestResult{});
    runs_.assign(settings_.size(), BacktestRun{});
    combined_ = {};
    ClearResultViews();
    incomplete_.clear();
    const std::string now = Fun_GetCurTimeString(kTimeDateTime);
    for (std::size_t i = 0; i < settings_.size(); ++i) {
        InstrumentRecord instrument;
        CFuturesInstrumentInfo::GetInstrumentInfo(settings_[i].strCode, instrument);
        BacktestRun& run = runs_[i];
        run.strategyName = settings_[i].strPolicyModel;
        run.code = settings_[i].strCode;
        run.cycleText = rows_[i][5]; // 周期
        run.form = StatisticsForm::Desk;
        run.rangeText = Desk_RunRangeText(start, end);
        run.startTime = start;
        run.endTime = end;
        run.kindText = Desk_RunKindText(klineMode);
        run.evaluationTime = now;
        run.capital = capital_;
        run.decimals = instrument.decimals;
    }
    // The runners' entries leave the chart: their threads fill them during the run.
    chart_->Graph().klineIndicators.clear();
    chart_->Graph().selectedIndicator = chart_->Graph().hoverIndicator = nullptr;
    indexRunSet_.emplace();
    Evaluation_StartAll(startDay, endDay, capital_, klineMode);
    EvaluationConfig_Write(capital_, start, end);

    EnableControls(false);
    running_ = true;
    ShowCue(true);
    int done = 0, total = 0;
    std::wstring text;
    Evaluation_GetProgress(done, total, text);
    SetDlgItemText(kIdProgressText, Text_FromWide(text));
    progress_->SetRange(0, total);
    progress_->SetPos(0);
    SetTimer(kProgressTimer, 1000);

    for (StrategyRow& row : rows_) {
        row[7] = Desk_RunRangeText(start, end);
        row[8] = Desk_RunKindText(klineMode);
        row[9] = now;
    }
    RefreshList();
    evaluated_ = true;
    return true;
}

void CAssaydeskDlg::StopRun() {
    if (Evaluation_IsAllIdle()) return;
    Evaluation_StopAll(); // joins every runner's thread
    EnableControls(true);
}

void CAssaydeskDlg::OnTimer(int id) {
    if (id == kProgressTimer) {
        PollProgress();
        return;
    }
    Dialog::OnTimer(id);
}

void CAssaydeskDlg::PollProgress() {
    int done = 0, total = 0;
    std::wstring text;
    Evaluation_GetProgress(done, total, text);
    SetDlgItemText(kIdProgressText, Text_FromWide(text));
    progress_->SetRange(0, total);
    progress_->SetPos(done);
    if (Evaluation_IsAllIdle()) FinishRun();
}

void CAssaydeskDlg::FinishRun() {
    KillTimer(kProgressTimer);
    // Every runner is idle; a stopped one's thread was joined by the stop.
    Evaluation_StopAll();
    indexRunSet_.reset();
    ComputeResults();
    ShowStrategyResult(1);
    EnableControls(true);
    ShowCue(false);
    running_ = false;
    progress_->SetPos(0);
    SetDlgItemText(kIdProgressText, {});
    if (!incomplete_.empty()) {
        QString lines;
        for (const std::string& line : incomplete_) {
            lines += u"\n"_s + Text_FromGbk(line);
            File_Log("CAssaydeskDlg::FinishRun", "缺少数据的交易日 %s", line.c_str());
        }
        Warn(u"以下策略缺少这些交易日的数据，评测结果只含其余交易日：%1"_s.arg(lines), this);
    }
}

void CAssaydeskDlg::ComputeResults() {
    results_.assign(settings_.size(), BacktestResult{});
    runs_.resize(settings_.size());
    combined_ = {};
    incomplete_.clear();
    const BacktestCosts costs = Backtest_InstrumentCosts();
    std::vector<CombinationMember> members;
    std::int32_t ran = 0;
    for (std::size_t i = 0; i < settings_.size(); ++i) {
        if (settings_[i].emTradeMode != 1) continue;
        ++ran;
        ModalInfo info;
        Evaluation_GetModalInfo(info, static_cast<unsigned>(i));
        if (const RunModalClass* runner = Evaluation_GetModal(static_cast<unsigned>(i));
            runner != nullptr && runner->Incomplete()) {
            const std::string days = runner->SkippedDaysText();
            incomplete_.push_back(settings_[i].strPolicyModel + (days.empty() ? "" : "：" + days));
        }
        if (info.trades == nullptr || info.trades->empty()) continue;
        results_[i] = Backtest_Compute(*info.trades, runs_[i], costs);
        members.push_back(Evaluation_MemberOf(results_[i]));
    }
    // Every strategy that ran holds its capital in the combination, traded or not.
    if (members.size() >= 2) combined_ = Evaluation_CombineResults(members, ran, runs_.front());
    std::string counts;
    for (const BacktestResult& result : results_)
        counts += " 成交=" + std::to_string(result.trades.size());
    File_Log("CAssaydeskDlg::ComputeResults", "评测结束 策略数=%d%s", StrategyCount(), counts.c_str());
}

void CAssaydeskDlg::ShowStrategyResult(int row) {
    if (row < 1 || row > StrategyCount()) return;
    const std::size_t index = static_cast<std::size_t>(row) - 1;
    shownRow_ = row - 1;
    if (index < results_.size() && !results_[index].trades.empty())
        views_.ShowStrategy(results_[index], capital_, runs_[index].decimals, rows_[index][1]);
    else
        views_.Clear();
    const trading::AutoTradeModel& s = settings_[index];
    ModalInfo info;
    Evaluation_GetModalInfo(info, static_cast<unsigned>(index));
    ClearChartMarks();
    SignalChart_ShowModel(chart_->Graph(), info, s.strCode, s.nCycle, s.emCycleType);
    chart_->Invalidate();
}

void CAssaydeskDlg::GoToTrade(int row) {
    double time = 0;
    if (!views_.TradeTime(row, time)) return;
    ShowUpperPage(0); // the chart is laid out before it moves
    SignalChart_GotoTime(chart_->Graph(), time);
    chart_->Invalidate();
}

void CAssaydeskDlg::ShowCombinedResult() {
    if (StrategyCount() < 2) {
        Warn(u"请先添加两条或以上策略，评测后再查看组合结果"_s, this);
        return;
    }
    if (!evaluated_) {
        Warn(u"请先评测，再查看组合结果"_s, this);
        return;
    }
    ClearResultViews();
    ClearChartMarks();
    shownRow_ = -1;
    views_.ShowCombined(combined_);
    ShowUpperPage(1);
    File_Log("CAssaydeskDlg::ShowCombinedResult", "组合结果 点数=%zu", combined_.curve.size());
}

void CAssaydeskDlg::SaveRecords() {
    if (StrategyCount() == 0) {
        Warn(u"请先添加策略，评测后再保存纪录"_s, this);
        return;
    }
    if (!evaluated_) {
        Warn(u"请先评测，再保存纪录"_s, this);
        return;
    }
    lastSave_ = {};
    for (const BacktestResult& r : results_) {
        if (r.trades.empty()) continue;
        switch (Trade_SaveEvaluation(r.record, r.trades, r.cumulativePoints, r.cumulativeMoney, r.equity)) {
        case EvaluationSaveOutcome::Saved:
            ++lastSave_.saved;
            break;
        case EvaluationSaveOutcome::Exists:
            ++lastSave_.existing;
            break;
        case EvaluationSaveOutcome::Failed:
            ++lastSave_.failed;
            break;
        }
    }
    File_Log("CAssaydeskDlg::SaveRecords", "保存=%d 已存在=%d 失败=%d", lastSave_.saved, lastSave_.existing,
             lastSave_.failed);
    QString text;
    if (lastSave_.existing == 0 && lastSave_.failed == 0)
        text = u"保存评测记录成功"_s;
    else if (lastSave_.saved == 0 && lastSave_.failed == 0)
        text = u"评测记录已存在"_s;
    else
        text = u"已保存评测记录 %1 条，已存在 %2 条，保存失败 %3 条"_s.arg(lastSave_.saved)
                   .arg(lastSave_.existing)
                   .arg(lastSave_.failed);
    MessageBox(text, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONINFORMATION, this);
}

void CAssaydeskDlg::OpenRecords() {
    if (const auto show =
            Panekit_Bind<ShowEvaluationDlgFn>("ShowEvaluationDlg", PanekitWording::kExclaimed, this))
        show(userId_);
}

void CAssaydeskDlg::ClearResultViews() {
    views_.Clear();
}

void CAssaydeskDlg::ClearResults() {
    for (BacktestResult& result : results_)
        result = {};
    combined_ = {};
    views_.Clear();
    shownRow_ = -1;
}

void CAssaydeskDlg::EnableControls(bool enable) {
    for (const int id : kRunLocked)
        EnableItem(id, enable);
    for (const auto& button : listButtons_)
        button->EnableWindow(enable);
}

// ---- Combinations and publishing --------------------------------------------------------------

void CAssaydeskDlg::OpenCombination() {
    if (StrategyCount() < 2) {
        Warn(u"请先添加两条或以上策略，评测后再组合优化"_s, this);
        return;
    }
    if (!evaluated_) {
        Warn(u"请先评测，再组合优化"_s, this);
        return;
    }
    CPolicyGroupDlg dialog(this);
    dialog.SetEvaluationData({rows_, results_, capital_, startTime_, endTime_});
    dialog.DoModal();
}

void CAssaydeskDlg::OpenPublishing() {
    CDlgPolicyPubEditor(userId_, this).DoModal();
}

// ---- The cue and the date range ---------------------------------------------------------------

void CAssaydeskDlg::PlaceCue() {
    if (cue_ == nullptr || !cue_->IsWindow()) return;
    const QRect area(ClientToScreen(upper_.topLeft()), upper_.size());
    const QRect cue = cue_->GetWindowRect();
    if (area.height() <= cue.height() + kCueMarginHeight || area.width() <= cue.width() + kCueMarginWidth) {
        cue_->ShowWindow(SW_HIDE);
        return;
    }
    const int x = area.left() + area.width() / 2 - cue.width() / 2;
    const int y = area.top() + area.height() / 2 + cue.height() / 2 - 20;
    cue_->MoveWindow(x, y, cue.width(), cue.height());
    cue_->ShowWindow(SW_SHOWNOACTIVATE);
}

void CAssaydeskDlg::ShowCue(bool show) {
    if (show && cue_ == nullptr) {
        cue_ = std::make_unique<CEsCueDlg>(this);
        cue_->CreateModeless();
    }
    if (cue_ == nullptr) return;
    if (!show || minimised_) {
        cue_->ShowWindow(SW_HIDE);
        return;
    }
    PlaceCue();
}

bool CAssaydeskDlg::IsCueShown() const {
    return cue_ != nullptr && cue_->IsWindowVisible();
}

void CAssaydeskDlg::PickHistoryRange() {
    CCodeTimeSlotDlg dialog(this);
    if (dialog.DoModal() != IDOK) return;
    const MainContractSpan slot = dialog.GetSelectedSlot();
    GetItem<DateTimeCtrl>(kIdStartDate)->SetTime(LocalMidnight(slot.startTime));
    GetItem<DateTimeCtrl>(kIdEndDate)->SetTime(LocalMidnight(slot.endTime));
}

// ---- Shutdown ---------------------------------------------------------------------------------

void CAssaydeskDlg::OnDestroy() {
    if (shutdownWait_) shutdownWait_();
    KillTimer(kProgressTimer);
    // The chart lets go of the runners' entries before the runners go.
    if (chart_ != nullptr) chart_->Graph().klineIndicators.clear();
    Evaluation_Release();
    if (cue_ != nullptr && cue_->IsWindow()) cue_->DestroyWindow();
    if (dragLine_ != nullptr && dragLine_->IsWindow()) dragLine_->DestroyWindow();
    if (chart_ != nullptr && chart_->IsWindow()) chart_->DestroyWindow();
    Dialog::OnDestroy();
}
