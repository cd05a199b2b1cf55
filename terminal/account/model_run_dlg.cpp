/*
 * Shows one strategy model in a modeless window: its chart or its profit curve above a splitter,
 * its trade list below. The factory builds the dialog and shows it through ShowAgain, which
 * creates the window on first use. RefreshTradeList reloads records_ and turns them into rows_,
 * which the virtual grid reads; ShowProfitCurve computes profit_ from the loaded records and draws
 * it. chart_ stays null when no contract is known, so its users check it first. Closing hides the
 * window and slows the chart's timer.
 */
#include "terminal/account/model_run_dlg.h"

#include "charts/container/custom_graph.h"
#include "foundation/log_writer.h"
#include "refdata/instrument_info.h"
#include "strategy/history_calc.h"
#include "strategy/models.h"
#include "strategy/view_manager.h"
#include "terminal/account/window_style.h"
#include "terminal/workspace/zep_wnd.h"
#include "trading/books/trading_core.h"
#include "ui/font.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

using account_style::kBeige;
using account_style::kRed;
using account_style::Place;
constexpr int kColumns = 13;
// One day in milliseconds (24 * 3600 * 1000), long enough to keep a hidden chart from repainting
// without stopping its timer.
constexpr int kHiddenTimerMs = 86400000;
constexpr char kLogTag[] = "CModelRunDlg::GetPlCurveData";

const ControlSpec kControls[] = {
    {CModelRunDlg::kIdChartButton, ControlKind::Button, u"K 线图", {}, QRect()},
    {CModelRunDlg::kIdCurveButton, ControlKind::Button, u"盈亏曲线", {}, QRect()},
    {CModelRunDlg::kIdParamsButton, ControlKind::Button, u"策略参数", {}, QRect()},
};
const ui::DialogTemplate kTemplate{CModelRunDlg::kIdd, u"模型运行", QSize(1000, 680), kControls};

const char16_t* const kCaptions[kColumns] = {u"序号",     u"合约",   u"名称",   u"买卖",     u"开平",
                                             u"价格",     u"手数",   u"手续费", u"盈亏点数", u"盈亏金额",
                                             u"成交时间", u"报单号", u"成交号"};
const char16_t kTradeTab[] = u"成交记录";

// One editor serves all the windows. As a local static it is built on first use, so
// SetParamsEditor may be called before any window exists.
CModelRunDlg::ParamsEditor& Editor() {
    static CModelRunDlg::ParamsEditor editor;
    return editor;
}

// The contract of the last record sets the decimals for the whole list; an empty list or an
// unknown contract gives 2.
int PriceDecimals(const std::vector<TradeRecord>& records) {
    InstrumentRecord inst;
    if (records.empty() || !CFuturesInstrumentInfo::GetInstrumentInfo(records.back().strCode, inst)) return 2;
    return inst.decimals;
}

} // namespace

ModelRunWindowFactory ModelRun_WindowFactory() {
    return [](ui::Wnd& owner, std::size_t index, const trading::AutoTradeModel& param, int row,
              const QString& title) -> std::unique_ptr<ModelRunWindow> {
        auto window = std::make_unique<CModelRunDlg>(static_cast<std::int32_t>(index), param,
                                                     QString::number(row), title, &owner);
        window->ShowAgain();
        return window;
    };
}

CModelRunDlg::CModelRunDlg(std::int32_t modelIndex, const trading::AutoTradeModel& params,
                           const QString& rowKey, const QString& title, ui::Wnd* owner)
    : ui::Dialog(kTemplate, owner), modelIndex_(modelIndex), params_(params), rowKey_(rowKey), title_(title),
      reader_(Trade_ReadModelPolicyList), fee_(ModelRun_CatalogueFee), view_(u"Curve", kRed, u"资金曲线") {
    MapCommand(kIdChartButton, ui::BN_CLICKED, [this] { ShowChart(); });
    MapCommand(kIdCurveButton, ui::BN_CLICKED, [this] { ShowProfitCurve(); });
    MapCommand(kIdParamsButton, ui::BN_CLICKED, [this] { EditStrategyParams(); });
    MapNotify(kIdTabs, ui::kTcnSelChange, [this] { RefreshTradeList(tabs_.GetItemText(tabs_.GetCurSel())); });
    MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) { tip_.Update(curve_, point); });
}

CModelRunDlg::~CModelRunDlg() {
    // Destroyed while this class is still whole: once the base destructor runs, a virtual call
    // would no longer reach the OnDestroy here, and the members would be gone.
    if (IsWindow()) DestroyWindow();
}

void CModelRunDlg::SetParamsEditor(ParamsEditor editor) {
    Editor() = std::move(editor);
}

bool CModelRunDlg::OnInitDialog() {
    made_ = true;
    if (!title_.isEmpty()) SetWindowText(title_);
    CreateChart();
    tabs_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(), this, kIdTabs);
    tabs_.InsertItem(0, QString::fromUtf16(kTradeTab));
    CreateGrid();
    curve_.Create(QStringLiteral("PlCurve"), ui::WS_CHILD, QRect(), this, kIdCurve);
    curve_.SetColors(0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
    curve_.SetMargins(50, 20, 20, 20);
    splitter_.Create(QStringLiteral("ModelRun"), ui::WS_CHILD | ui::WS_VISIBLE, QRect(), this, 0xFFFF);
    splitter_.SetFillColor(kBeige);
    splitter_.SetDragHost(this);
    dragLine_.Create({}, ui::WS_CHILD, QRect(), this);
    dragLine_.SetBkColor(0x000000);
    Layout();
    RefreshTradeList(QString::fromUtf16(kTradeTab));
    initialised_ = true;
    return true;
}

void CModelRunDlg::CreateChart() {
    const ModelFormulaInfo model = Modal_GetPolicyIndicatorInfo(static_cast<std::size_t>(modelIndex_));
    // The model's own contract comes before the one in the parameters. With neither there is
    // nothing to plot, and the window opens without a chart.
    const std::string code = model.code.empty() ? params_.strCode : model.code;
    if (code.empty()) return;
    chart_ = std::make_unique<CZEPCustomGraph>();
    chart_->Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(), this, kIdChart);
    chart_->SetWindowClassName(QStringLiteral("StockGraph"));
    chart_->ApplyLayout(NewChartLayout(params_.nCycle, params_.emCycleType, code), code);
    chart_->ChangeContract(code);
    // The model's strategy on its chart, calculated over history up to now.
    if (!model.name.empty()) chart_->CreateChiefIndicator(CZEPCustomGraph::kKindLive, 0, model.name, code);
    Pm_SetPolicyRunMode(chart_->View(), 1);
    Pm_UseHisCalPolicyFromKbarNum(0, 3000, 1, chart_->View());
    chart_->StartRepaintTimer(kChartTimerMs);
}

void CModelRunDlg::CreateGrid() {
    grid_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER, QRect(), this, kIdGrid);
    grid_.SetVirtualMode(true);
    grid_.SetCallbackFunc([this](int row, int col) -> QString {
        if (col < 0 || col >= kColumns) return {};
        if (row == 0) return QString::fromUtf16(kCaptions[col]);
        return row <= static_cast<int>(rows_.size()) ? rows_[row - 1][col] : QString();
    });
    grid_.SetColumnCount(kColumns);
    grid_.SetRowCount(1);
    grid_.SetFixedRowCount(1);
    grid_.SetFixedColumnCount(1);
    grid_.SetDefCellHeight(22);
    grid_.SetFixedBkColor(kBeige);
    grid_.SetEditable(false);
}

// splitHeight_ is the height of the lower part, measured from the bottom edge. With b = 680 and h
// = 200 the chart or curve ends at 475, the splitter fills 475 to 480, the tab 480 to 505 and the
// grid 505 to 670.
void CModelRunDlg::Layout() {
    const QRect c = GetClientRect();
    const int l = c.left(), t = c.top(), r = c.right() + 1, b = c.bottom() + 1, h = splitHeight_;
    Place(tabs_, l + 10, b - h, l + 90, b - h + 25);
    Place(grid_, l + 10, b - h + 25, r - 10, b - 10);
    if (chart_ != nullptr) Place(*chart_, l + 10, t + 10, r - 10, b - h - 5);
    Place(curve_, l + 10, t + 10, r - 10, b - h - 5);
    Place(*GetDlgItem(kIdChartButton), l + 100, b - h + 2, l + 175, b - h + 23);
    Place(*GetDlgItem(kIdCurveButton), l + 180, b - h + 2, l + 255, b - h + 23);
    Place(*GetDlgItem(kIdParamsButton), l + 260, b - h + 2, l + 335, b - h + 23);
    Place(splitter_, l + 10, b - h - 5, r - 10, b - h);
    // Shares of the width after the number column: the times and numbers get the most.
    static constexpr int kShares[kColumns] = {0, 2, 2, 1, 1, 2, 1, 2, 2, 2, 4, 3, 3};
    // The shares add up to 25. A grid 980 wide gives (980 - 50) / 25 = 37 pixels a share; the
    // floor of 16 keeps the columns readable, and below 450 pixels they run past the edge.
    const int unit = std::max((grid_.GetClientRect().width() - 50) / 25, 16);
    grid_.SetColumnWidth(0, 50);
    for (int col = 1; col < kColumns; ++col)
        grid_.SetColumnWidth(col, kShares[col] * unit);
    grid_.SetRowHeight(0, ui::Font_PointToPixels(90) + 15);
}

void CModelRunDlg::OnSize(int type, int cx, int cy) {
    ui::Dialog::OnSize(type, cx, cy);
    if (type == ui::SIZE_MINIMIZED) {
        SetMinimised(true);
        return;
    }
    if (minimised_) SetMinimised(false);
    if (!initialised_) return;
    // Keeps the splitter inside the window: a lower part that leaves less than 20 pixels above it,
    // or is itself under 50, is reset to half the height. With cy = 300 and splitHeight_ = 290 it
    // becomes 150.
    if (cy < splitHeight_ + 20 || splitHeight_ < 50) splitHeight_ = cy / 2;
    Layout();
    RefreshTradeList(tabs_.GetItemText(tabs_.GetCurSel()));
}

void CModelRunDlg::SetMinimised(bool minimised) {
    minimised_ = minimised;
    if (chart_ != nullptr) chart_->StartRepaintTimer(minimised ? kHiddenTimerMs : kChartTimerMs);
}

// Hiding is treated like minimising, so the repaint timer slows too; the window and its chart
// remain for ShowAgain.
void CModelRunDlg::OnCancel() {
    SetMinimised(true);
    ShowWindow(ui::SW_HIDE);
}

bool CModelRunDlg::OnClose() {
    OnCancel();
    return true;
}

void CModelRunDlg::OnShowWindow(bool show) {
    if (show && minimised_) SetMinimised(false);
}

void CModelRunDlg::OnDestroy() {
    if (chart_ != nullptr && chart_->IsWindow()) chart_->DestroyWindow();
    chart_.reset();
}

void CModelRunDlg::ShowAgain() {
    if (!made_) CreateModeless();
    RefreshTradeList(QString::fromUtf16(kTradeTab));
    SetMinimised(false);
    ShowWindow(ui::SW_SHOWNOACTIVATE);
}

// Moves just the marker line, to the pointer's height and across the splitter's width.
// splitHeight_ and the panes are untouched here, which spares a full layout while dragging.
void CModelRunDlg::ShowEdgeDragLine(bool show, const QPoint& clientPoint) {
    if (!show) {
        dragLine_.ShowWindow(ui::SW_HIDE);
        return;
    }
    const QRect bar = splitter_.GetRectInParent();
    dragLine_.MoveWindow(QRect(bar.left(), clientPoint.y(), bar.width(), 2));
    dragLine_.ShowWindow(ui::SW_SHOW);
}

// Does nothing until the grid has a window. A label other than the trade tab's leaves the list
// empty. The row count is set before the colours, because a row has to exist to be coloured.
void CModelRunDlg::RefreshTradeList(const QString& label) {
    if (label.isEmpty() || !grid_.IsWindow()) return;
    rows_.clear();
    if (label == QString::fromUtf16(kTradeTab)) FillTradeRows();
    grid_.SetRowCount(static_cast<int>(rows_.size()) + 1);
    for (int row = 1; row <= static_cast<int>(rows_.size()); ++row) {
        grid_.SetItemFgColour(row, 3, account_style::SideColour(rows_[row - 1][3]));
    }
    grid_.Refresh();
}

void CModelRunDlg::FillTradeRows() {
    records_.clear();
    if (reader_) reader_(records_, modelIndex_);
    rows_ = ModelRun_Rows(records_, profit_, fee_, PriceDecimals(records_));
}

void CModelRunDlg::GetPlCurveData() {
    if (records_.empty()) return;
    File_Log(kLogTag, "GetPlCurveData m_vecTradeRecord.size() = %d", static_cast<int>(records_.size()));
    profit_ = ModelRun_Profit(records_);
}

void CModelRunDlg::ShowChart() {
    if (chart_ != nullptr) chart_->ShowWindow(ui::SW_SHOW);
    curve_.ShowWindow(ui::SW_HIDE);
    viewMode_ = 1;
}

void CModelRunDlg::ShowProfitCurve() {
    curve_.ShowWindow(ui::SW_SHOW);
    if (chart_ != nullptr) chart_->ShowWindow(ui::SW_HIDE);
    viewMode_ = 2;
    // Computed before drawing, from the records of the last list refresh; with no records profit_
    // keeps its former value.
    GetPlCurveData();
    view_.Show(curve_, profit_.curve);
}

// Without an installed editor the button does nothing. An empty result leaves params_ as it was; a
// new set is stored but does not rebuild the chart, which reads params_ when it is created.
void CModelRunDlg::EditStrategyParams() {
    if (!Editor()) return;
    if (const auto edited = Editor()(this, params_, modelIndex_)) params_ = *edited;
}
