/*
 * Lets the user pick a group size, runs every combination of that size on background threads and
 * shows the ranked groups with the detail of a chosen one. OnInitDialog moves the input into
 * analysis_, which the views read from then on. The run's threads touch the window only by posting
 * messages, so the list, timer and controls change on the window's thread alone. A run goes from
 * the start button through OnRunStarted and the timer ticks to FinishRun. Closing joins the
 * threads before the window goes.
 */
#include "evaluation/combination/policy_group_dlg.h"

#include <QCursor>
#include <algorithm>
#include <thread>

#include "charts/dialogs/tool_box_dlg.h"
#include "editor/backtest/run_progress_bar.h"
#include "editor/views/cue_dlg.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

using D = CPolicyGroupDlg;

// The texts with a 2 in them fit two strategies; OnInitDialog replaces them when there are more.
constexpr ControlSpec kControls[] = {
    {D::kIdTotalText, ControlKind::Static, u"一共有2条策略评测纪录，请在里面选择", {}, QRect(10, 14, 250, 20)},
    {D::kIdGroupSize, ControlKind::Edit, u"", {}, QRect(262, 10, 44, 24), ES_CENTER},
    {D::kIdRangeText, ControlKind::Static, u"(2)条纪录进行优化", {}, QRect(312, 14, 150, 20)},
    {D::kIdStart, ControlKind::Button, u"开始优化", {}, QRect(466, 8, 80, 28)},
    {D::kIdSave, ControlKind::Button, u"保存组合", {}, QRect(552, 8, 80, 28)},
    {IDC_STATIC, ControlKind::Static, u"优化进度：", {}, QRect(648, 14, 70, 20)},
    {D::kIdProgress, ControlKind::Custom, u"", {}, QRect(720, 17, 200, 14)},
    {D::kIdElapsed, ControlKind::Static, u"", {}, QRect(928, 14, 60, 20), 0, false},
};
// 973 x 482 dialog units of the template, in pixels.
constexpr DialogTemplate kTemplate{D::kIdd, u"组合优化", {1460, 783}, kControls};

constexpr ColorRef kWhite = Rgb(255, 255, 255);
constexpr ColorRef kHeader = Rgb(233, 236, 217);
constexpr ColorRef kFirstColumn = Rgb(236, 233, 217);
constexpr ColorRef kEdge = Rgb(236, 233, 217);
constexpr int kCueMarginHeight = 100, kCueMarginWidth = 120;
constexpr const char16_t* kSortButtons[] = {u"按净值", u"按年化", u"按回撤", u"按评分"};
const QString kCurveName = u"Curve"_s;
const QString kStrategyTab = u"策略列表"_s;
const QString kTradeTab = u"盈亏统计"_s;

// Takes edges and gives a size of at least 1 x 1, so a window too small for the layout yields no
// negative sizes: Box(10, 42, 245, 30) is 235 wide and 1 high.
QRect Box(int l, int t, int r, int b) {
    return {l, t, std::max(r - l, 1), std::max(b - t, 1)};
}

void Tell(const QString& text, Wnd* owner) {
    MessageBox(text, QString::fromUtf16(kMessageCaption), MB_OK, owner);
}

// The rows of a table, header first, all cells centred on one line in the font; each column as
// wide as its widest text + 30 (an empty text measured as "字符串").
void FillTable(GridCtrl& grid, const QFont& font, const std::vector<std::vector<QString>>& table) {
    grid.SetRedraw(false);
    grid.DeleteAllItems();
    // The header row sets the column count, and every later row must have at least as many cells,
    // since they are read without a check.
    const int columns = table.empty() ? 0 : static_cast<int>(table.front().size());
    grid.SetColumnCount(columns);
    grid.SetRowCount(static_cast<int>(table.size()));
    grid.SetFixedRowCount(table.empty() ? 0 : 1);
    grid.SetFixedColumnCount(0); // a fixed column would hide its title "序号"
    for (int c = 0; c < columns; ++c) {
        int width = 0;
        for (int r = 0; r < static_cast<int>(table.size()); ++r) {
            const QString& text = table[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            grid.SetItemText(r, c, text);
            grid.SetItemBkColour(r, c, r == 0 ? kHeader : c == 0 ? kFirstColumn : kWhite);
            grid.SetItemFgColour(r, c, 0);
            grid.SetItemFormat(r, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            width = std::max(width, Gdi_TextExtent(font, text.isEmpty() ? u"字符串"_s : text).width());
        }
        grid.SetColumnWidth(c, width + 30);
    }
    if (!table.empty()) grid.SetRowHeight(0, Gdi_TextCell(font).height + 15);
    grid.SetRedraw(true);
    grid.Invalidate();
}

void SetUpListGrid(CNoteListEx& grid, const QFont& font) {
    grid.SetFont(font);
    grid.SetBkColor(kWhite);
    grid.SetDefCellHeight(22);
    grid.SetEditable(false);
    grid.SetListMode(true);
    grid.SetSingleRowSelection(true);
}

QString Gbk(const std::string& text) {
    return Text_FromGbk(text);
}

} // namespace

// A worker count of 0 or less means one per hardware thread; hardware_concurrency may return 0
// when it cannot tell, hence the lower limit of 1.
CPolicyGroupDlg::CPolicyGroupDlg(Wnd* parent, int workers)
    : Dialog(kTemplate, parent),
      workers_(workers > 0 ? workers : std::max(1, static_cast<int>(std::thread::hardware_concurrency()))),
      progress_(std::make_unique<RunProgressBar>()) {
    SubclassDlgItem(kIdProgress, *progress_);
    MapCommand(kIdStart, BN_CLICKED, [this] { OnBnClickedStartOptimize(); });
    MapCommand(kIdSave, BN_CLICKED, [this] { Tell(u"功能待实现"_s, this); });
    // The id is that of a sort button, 1 to 4, and serves unchanged as the key of
    // Group_SortResults.
    MapMessage(kCtlTabCommand, [this](int id) { SortResults(id); });
    MapMessage(kCtlGridDblClk, [this](const QPoint& point) {
        // Only a double click in the combination list counts.
        const QRect list = groupList_.GetWindowRect();
        // The two tab windows lie side by side, so the cursor's x alone tells the combination list
        // from the lower grids.
        const int x = QCursor::pos().x();
        if (x < list.left() || x > list.right()) return;
        const CellID cell = groupList_.GetCellFromPt(point);
        // Row 0 holds the titles, so only rows from 1 on open a detail.
        if (cell.row >= 1 && cell.col >= 0) ShowRowDetail(cell.row);
    });
    MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) { curveTip_.Update(curve_, point); });
    MapMessage(kGroupRunStarted, [this](std::intptr_t total) { OnRunStarted(static_cast<std::size_t>(total)); });
    MapMessage(kGroupWorkerDone, [this](std::intptr_t) {
        // Each worker used posts this at the end of its share, and Finish holds only when all
        // groups are done. The message may still be queued when the analysis is gone, hence the
        // null test.
        if (analysis_ != nullptr && analysis_->Finish()) FinishRun();
    });
    MapNotify(kIdUpperTabs, kTcnSelChange, [this] { RefreshGroupList(true); });
    MapNotify(kIdLowerTabs, kTcnSelChange,
              [this] { RefreshBottomGrid(lowerTabs_.GetTabLabel(lowerTabs_.GetActiveTab())); });
}

CPolicyGroupDlg::~CPolicyGroupDlg() {
    // Joined before the window is destroyed. OnCancel or OnDestroy may already have done this;
    // resetting an empty pointer then does nothing.
    EndThreads();
    if (IsWindow()) DestroyWindow();
}

// Has to be called before the dialog is initialised, because OnInitDialog moves the data on into
// the analysis.
void CPolicyGroupDlg::SetEvaluationData(CombinationInput input) {
    pending_ = std::move(input);
}

bool CPolicyGroupDlg::OnInitDialog() {
    font_ = Font_Point(90, u"宋体"_s);
    // Counted before pending_ is moved from below.
    const int n = static_cast<int>(pending_.rows.size());
    File_Log("CPolicyGroupDlg::OnInitDialog", "策略数=%d", n);
    // The threads start here and wait for their first run; the views read the analysis.
    const Hwnd self = GetSafeHwnd();
    // The callbacks run on the run's threads, so they capture the window handle and not the
    // dialog, and do no more than post.
    analysis_ = std::make_unique<CombinationAnalysis>(
        std::move(pending_), workers_,
        CombinationRun::Events{[self](std::size_t total) {
                                   PostMessage(self, kGroupRunStarted, static_cast<std::intptr_t>(total));
                               },
                               [self] { PostMessage(self, kGroupWorkerDone); }});
    // The tabs report their first page while they are made: the views show their headers.
    ComputeLayout();
    // Needs the rectangles from ComputeLayout, and the analysis as well, since tab notifications
    // during creation already refresh the views.
    CreateViews();
    if (n > 2) {
        SetDlgItemText(kIdTotalText, u"一共有%1条策略评测纪录，请在里面选择"_s.arg(n));
        SetDlgItemText(kIdRangeText, u"(2~%1)条纪录进行优化"_s.arg(n));
    } else {
        // With two strategies or fewer there is no size to choose, so no run can be started;
        // exactly two form a single pair, which is evaluated at once without a run.
        EnableItem(kIdGroupSize, false);
        EnableItem(kIdStart, false);
        SetDlgItemInt(kIdGroupSize, 2);
        if (n == 2) analysis_->EvaluateOnlyPair();
    }
    RefreshGroupList(true);
    RefreshDetailViews();
    // Set only when all windows exist: until then LayOut returns without moving anything.
    initialised_ = true;
    LayOut();
    return true;
}

void CPolicyGroupDlg::CreateViews() {
    statistics_.Create({}, WS_VISIBLE, rects_[0], this, kIdStatistics);
    statistics_.SetFont(font_);
    statistics_.SetBkColor(kWhite);
    statistics_.SetColumnWidth(0, 95);
    statistics_.SetDefCellHeight(22);
    statistics_.SetColumnCount(2);
    statistics_.SetRowCount(static_cast<int>(kBacktestStatisticRows));
    statistics_.SetFixedRowCount(0);
    statistics_.SetFixedColumnCount(0);
    statistics_.SetColumnWidth(1, 130);
    statistics_.SetEditable(false);
    // Column 0 gets the fixed names here; column 1 is filled by RefreshStatisticsGrid for each
    // detail.
    const auto& names = Backtest_StatisticNames(StatisticsForm::Desk);
    for (int r = 0; r < static_cast<int>(kBacktestStatisticRows); ++r) {
        statistics_.SetItemText(r, 0, Gbk(names[static_cast<std::size_t>(r)]));
        for (int c = 0; c < 2; ++c)
            statistics_.SetItemFormat(r, c, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }

    upperTabs_.Create({}, WS_VISIBLE, rects_[3], this, kIdUpperTabs);
    groupList_.Create({}, WS_VISIBLE, QRect(0, 0, 400, 200), &upperTabs_, 0);
    SetUpListGrid(groupList_, font_);
    upperTabs_.AddTab(groupList_, u"组合列表"_s);

    lowerTabs_.Create({}, WS_VISIBLE, rects_[5], this, kIdLowerTabs);
    // Grid 0 is the strategy tab and grid 1 the trade tab; RefreshBottomGrid relies on this order.
    for (std::size_t i = 0; i < bottomGrids_.size(); ++i) {
        bottomGrids_[i].Create({}, WS_VISIBLE, QRect(0, 0, 400, 200), &lowerTabs_, static_cast<int>(i) + 1);
        SetUpListGrid(bottomGrids_[i], font_);
        lowerTabs_.AddTab(bottomGrids_[i], i == 0 ? kStrategyTab : kTradeTab);
    }

    curve_.Create(u"PGCurve"_s, WS_VISIBLE, rects_[1], this, kIdCurve);
    curve_.SetColors(0, Rgb(150, 150, 150), kWhite, kWhite, Rgb(192, 192, 192));
    curve_.SetMargins(50, 20, 20, 20);

    upDown_.Create(u"udEdge"_s, WS_VISIBLE, rects_[2], this);
    upDown_.SetFillColor(kEdge);
    upDown_.SetDragHost(this);
    // upDown_ parts the curve from everything below it, while leftRight_ parts the two tab windows
    // from each other.
    upDown_.AddFirstSideWindows({&curve_});
    upDown_.AddSecondSideWindows({&upperTabs_, &leftRight_, &lowerTabs_});
    leftRight_.Create(u"lrEdge"_s, WS_VISIBLE, rects_[4], this);
    leftRight_.SetFillColor(kEdge);
    leftRight_.SetOrientation(1);
    leftRight_.AddFirstSideWindows({&upperTabs_});
    leftRight_.AddSecondSideWindows({&lowerTabs_});

    // The ids run from 1 to 4 in the order of the sort keys: net value, annual return, drawdown,
    // score. The buttons sit on the upper tab window at x = 90, 152, 214 and 276.
    for (std::size_t i = 0; i < sortButtons_.size(); ++i) {
        sortButtons_[i] = std::make_unique<Button>();
        sortButtons_[i]->Create(QString::fromUtf16(kSortButtons[i]), WS_VISIBLE,
                                QRect(90 + 62 * static_cast<int>(i), 1, 60, 20), &upperTabs_, static_cast<int>(i) + 1);
    }
}

// ---- Layout -----------------------------------------------------------------------------------

void CPolicyGroupDlg::ComputeLayout() {
    const QRect c = GetClientRect();
    // Right and bottom are left + width and top + height, as QRect's own right() and bottom() are
    // one less.
    const int l = c.left(), t = c.top(), r = c.left() + c.width(), b = c.top() + c.height();
    const int h = lowerHeight_;
    // The border between the two tab windows. A client area 1460 wide starting at 0 gives 633 +
    // 255 = 888, so the upper tabs span 255 to 888, the edge 888 to 893 and the lower tabs 893 to
    // 1450.
    const int m = l + (r - 193) / 2 + 255;
    rects_[0] = Box(l + 10, t + 42, l + 245, b - 10);
    // Stacked from the bottom: with a height of 783 and lowerHeight_ 200 the curve ends at 578,
    // the edge takes 578 to 583 and the tabs 583 to 773.
    rects_[1] = Box(l + 255, t + 42, r - 10, b - h - 5);
    rects_[2] = Box(l + 255, b - h - 5, r - 10, b - h);
    rects_[3] = Box(l + 255, b - h, m, b - 10);
    rects_[4] = Box(m, b - h, m + 5, b - 10);
    rects_[5] = Box(m + 5, b - h, r - 10, b - 10);
}

void CPolicyGroupDlg::LayOut() {
    if (!initialised_ || minimised_) return;
    ComputeLayout();
    statistics_.MoveWindow(rects_[0]);
    curve_.MoveWindow(rects_[1]);
    upDown_.MoveWindow(rects_[2]);
    upperTabs_.MoveWindow(rects_[3]);
    leftRight_.MoveWindow(rects_[4]);
    lowerTabs_.MoveWindow(rects_[5]);
    // The tab window that carries the buttons has just been moved, so they are put back on top.
    for (const auto& button : sortButtons_)
        button->BringWindowToTop();
    if (IsRunning()) ShowBusyNotice(true);
}

void CPolicyGroupDlg::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    if (EdgeLayout_Resize(type, GetClientRect().height(), cue_.get(), initialised_, minimised_, lowerHeight_))
        LayOut();
}

void CPolicyGroupDlg::OnMove(const QPoint& topLeft) {
    Dialog::OnMove(topLeft);
    // The notice is a window of its own: it follows the dialog.
    if (IsRunning()) ShowBusyNotice(true);
}

void CPolicyGroupDlg::ShowEdgeDragLine(bool show, const QPoint& clientPoint) {
    // Made on the first drag and then kept hidden for the next; OnDestroy takes it down.
    if (dragLine_ == nullptr) {
        dragLine_ = std::make_unique<CEdgeDlg>();
        dragLine_->CreateModeless();
        dragLine_->ShowWindow(SW_HIDE);
    }
    // The line is placed in screen coordinates, so the point is converted first.
    dragLine_->ShowAt(show, upDown_.GetWindowRect(), ClientToScreen(clientPoint).y());
}

void CPolicyGroupDlg::SubtractSplitHeight(int step) {
    // A positive step shrinks the lower part and gives the height to the curve; the windows follow
    // at the next LayOut.
    lowerHeight_ -= step;
}

bool CPolicyGroupDlg::OnKeyDown(const KeyEvent& e) {
    // Enter and Escape never close the dialog.
    if (e.virtualKey == VK_RETURN || e.virtualKey == VK_ESCAPE) return true;
    return Dialog::OnKeyDown(e);
}

// ---- Runs -------------------------------------------------------------------------------------

void CPolicyGroupDlg::OnBnClickedStartOptimize() {
    if (analysis_ == nullptr) return;
    const int n = analysis_->StrategyCount();
    // Two strategies have only the pair that OnInitDialog evaluated.
    if (n == 2 || IsRunning()) return;
    // Read here, on the window's thread, before the control thread is woken.
    const int k = static_cast<int>(GetDlgItemInt(kIdGroupSize, nullptr, true));
    // The size of the last run would give the same groups again. A 0 is let through so that it
    // gets the range message instead of no answer.
    if (k == analysis_->RunGroupSize() && k != 0) return;
    // A refused size changes nothing: the shown results stay and the edit box gets the focus back.
    if (k < 2 || k > n) {
        MessageBox(u"请选择(2~%1)条纪录进行优化"_s.arg(n), QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING,
                   this);
        if (Wnd* edit = GetDlgItem(kIdGroupSize)) edit->SetFocus();
        return;
    }
    // The controls go off before the run begins and come back in FinishRun. The timer is not set
    // here but in OnRunStarted, once the number of groups is known.
    EnableRunControls(false);
    analysis_->Start(k);
    ShowBusyNotice(true);
    elapsed_ = 0;
    RefreshGroupList(true);
    RefreshDetailViews();
}

void CPolicyGroupDlg::OnRunStarted(std::size_t total) {
    if (analysis_ == nullptr) return;
    // The range is the number of groups, so the timer can pass the finished count as the position.
    progress_->SetRange(0, static_cast<int>(total));
    progress_->SetPos(0);
    // Set before Finish is asked, because FinishRun kills the timer; the other way round it would
    // go on ticking after a very short run.
    SetTimer(kRunTimer, 1000);
    if (analysis_->Finish()) FinishRun(); // a run whose workers were quicker than this message
}

void CPolicyGroupDlg::OnTimer(int id) {
    if (id != kRunTimer || analysis_ == nullptr) {
        Dialog::OnTimer(id);
        return;
    }
    // Counts ticks of one second and not clock time, so delayed ticks make the figure lag.
    SetDlgItemInt(kIdElapsed, ++elapsed_);
    progress_->SetPos(static_cast<int>(analysis_->Progress()));
    if (analysis_->Finish()) FinishRun();
}

void CPolicyGroupDlg::FinishRun() {
    KillTimer(kRunTimer);
    File_Log("CPolicyGroupDlg::FinishRun", "组合优化结束 组合数=%zu 显示=%zu", analysis_->Total(),
             analysis_->Shown().size());
    progress_->SetPos(0);
    ShowBusyNotice(false);
    elapsed_ = 0;
    // The ranked rows are there only after Finish, so this is the first refresh that can show
    // them.
    RefreshGroupList(true);
    EnableRunControls(true);
}

void CPolicyGroupDlg::EnableRunControls(bool enable) {
    EnableItem(kIdStart, enable);
    EnableItem(kIdSave, enable);
    for (const auto& button : sortButtons_)
        button->EnableWindow(enable);
}

void CPolicyGroupDlg::SortResults(int key) {
    // A key that Sort does not know leaves the views as they are.
    if (analysis_ == nullptr || IsRunning() || !analysis_->Sort(key)) return;
    RefreshGroupList(true);
    RefreshDetailViews();
}

void CPolicyGroupDlg::ShowRowDetail(int row) {
    // Grid row 1 is shown row 0, because of the title row. When no detail can be made, the views
    // keep the last one.
    if (analysis_ == nullptr || !analysis_->ShowDetail(row - 1)) return;
    const GroupDetail& detail = analysis_->Detail();
    File_Log("CPolicyGroupDlg::ShowRowDetail", "%s 成员=%zu 成交=%zu", detail.texts[0].c_str(), detail.members.size(),
             detail.trades.size());
    RefreshDetailViews();
}

// Reads analysis_ without a test, so callers must make sure it exists.
void CPolicyGroupDlg::RefreshDetailViews() {
    const bool shown = analysis_->HasDetail();
    // Without a detail the empty label clears both lower grids.
    RefreshBottomGrid(shown ? lowerTabs_.GetTabLabel(lowerTabs_.GetActiveTab()) : QString());
    RefreshStatisticsGrid(shown);
    RefreshCurve(shown);
}

// ---- Views ------------------------------------------------------------------------------------

void CPolicyGroupDlg::RefreshGroupList(bool show) {
    // Starts with one row for the titles, so an empty list still shows its header.
    std::vector<std::vector<QString>> table(1);
    for (const char* title : Group_ResultColumns())
        table[0].push_back(Gbk(title));
    if (show)
        for (const GroupRow& row : analysis_->Shown()) {
            std::vector<QString>& cells = table.emplace_back();
            for (const std::string& text : row.texts)
                cells.push_back(Gbk(text));
        }
    FillTable(groupList_, font_, table);
}

void CPolicyGroupDlg::RefreshBottomGrid(const QString& label) {
    // An empty label matches neither tab: grid 0 is then filled with an empty table here and grid
    // 1 by the last line.
    const int tab = label == kTradeTab ? 1 : 0;
    std::vector<std::vector<QString>> table;
    const GroupDetail& detail = analysis_->Detail();
    if (label == kStrategyTab) {
        table.emplace_back();
        for (const char* title : Desk_StrategyColumnTitles())
            table[0].push_back(Gbk(title));
        for (const StrategyRow& member : detail.members) {
            std::vector<QString>& cells = table.emplace_back();
            for (const std::string& text : member)
                cells.push_back(Gbk(text));
        }
    } else if (label == kTradeTab) {
        table.push_back({u"序号"_s, u"策略名"_s, u"单笔盈亏"_s, u"总盈亏"_s, u"成交时间"_s});
        // Running total in time order: trades of 12.50 and -3.00 show 12.50 and 9.50.
        double total = 0;
        for (std::size_t i = 0; i < detail.trades.size(); ++i) {
            const GroupTradeRow& trade = detail.trades[i];
            total += trade.net;
            // trade.strategy counts from 1 over all strategies of the input, not over the group's
            // members, so the name comes from the input's rows.
            const StrategyRow& owner = analysis_->Input().rows[static_cast<std::size_t>(trade.strategy - 1)];
            table.push_back({QString::number(i + 1), Gbk(owner[3]), QString::number(trade.net, 'f', 2),
                             QString::number(total, 'f', 2),
                             Gbk(Fun_TimeToString(static_cast<std::int64_t>(trade.time), kTimeDateTime))});
        }
    }
    // Only the grid of the given tab is filled; the other one catches up when its tab is selected
    // and the notification calls this again.
    FillTable(bottomGrids_[static_cast<std::size_t>(tab)], font_, table);
    if (label.isEmpty()) FillTable(bottomGrids_[1], font_, {});
}

void CPolicyGroupDlg::RefreshStatisticsGrid(bool show) {
    const GroupDetail& detail = analysis_->Detail();
    for (int r = 0; r < static_cast<int>(kBacktestStatisticRows); ++r) {
        // Rows past the end of the texts are blanked, so nothing of an earlier group stays behind.
        const QString text = show && static_cast<std::size_t>(r) < detail.texts.size()
                                 ? Gbk(detail.texts[static_cast<std::size_t>(r)])
                                 : QString();
        if (statistics_.GetItemText(r, 1) != text) statistics_.SetItemText(r, 1, text);
    }
    statistics_.Invalidate();
}

void CPolicyGroupDlg::RefreshCurve(bool show) {
    // The curve is removed and added anew, which drops the points of the group shown before.
    curve_.RemoveAllCurves();
    curve_.AddCurve(kCurveName, Rgb(255, 255, 0), 0, 1, QString(), false);
    curve_.EnableLastValueMark(kCurveName, true, false);
    curveTip_.Forget();
    const GroupDetail& detail = analysis_->Detail();
    // Each point is the group's capital plus the summed net result: a capital of 20000 and a sum
    // of 350 plot 20350. The last argument is true for the final point only.
    if (show)
        for (std::size_t i = 0; i < detail.curve.size(); ++i)
            curve_.AddData(kCurveName, detail.capital + detail.curve[i].first, detail.curve[i].second,
                           i + 1 == detail.curve.size());
    curve_.Invalidate();
}

void CPolicyGroupDlg::ShowBusyNotice(bool show) {
    // Made on the first show and afterwards only hidden, so later runs use the same window.
    if (show && cue_ == nullptr) {
        cue_ = std::make_unique<CEsCueDlg>(this);
        cue_->CreateModeless();
        cue_->SetDlgItemText(CEsCueDlg::kIdText, u"正在优化，请稍后查询优化结果"_s);
    }
    if (cue_ == nullptr) return;
    if (!show || minimised_) {
        cue_->ShowWindow(SW_HIDE);
        return;
    }
    // The notice is placed in screen coordinates, over the curve's area.
    const QRect area(ClientToScreen(rects_[1].topLeft()), rects_[1].size());
    const QRect cue = cue_->GetWindowRect();
    // Hidden when the curve leaves too little room around it: a notice 60 high needs an area more
    // than 160 high. Each layout or move during a run decides this again.
    if (area.height() <= cue.height() + kCueMarginHeight || area.width() <= cue.width() + kCueMarginWidth) {
        cue_->ShowWindow(SW_HIDE);
        return;
    }
    // Centred across, but below the middle: in an area 400 high a notice of 60 starts at 200 + 30
    // - 20 = 210.
    cue_->MoveWindow(area.left() + area.width() / 2 - cue.width() / 2,
                     area.top() + area.height() / 2 + cue.height() / 2 - 20, cue.width(), cue.height());
    // Shown without activation, so the dialog keeps the keyboard focus.
    cue_->ShowWindow(SW_SHOWNOACTIVATE);
}

bool CPolicyGroupDlg::IsCueShown() const {
    return cue_ != nullptr && cue_->IsWindowVisible();
}

// ---- Closing ----------------------------------------------------------------------------------

void CPolicyGroupDlg::EndThreads() {
    // Stops a run in progress, wakes and joins every thread; the run's rows are dropped.
    analysis_.reset();
}

void CPolicyGroupDlg::OnCancel() {
    KillTimer(kRunTimer);
    // May block for a moment: a worker looks at the stop flag only between groups, so the group in
    // hand is finished first.
    EndThreads();
    Dialog::OnCancel();
}

void CPolicyGroupDlg::OnDestroy() {
    // Repeats the steps of OnCancel for a window that is destroyed without it.
    KillTimer(kRunTimer);
    EndThreads();
    // The notice and the drag line are windows of their own and are taken down here if they were
    // ever made.
    if (cue_ != nullptr && cue_->IsWindow()) cue_->DestroyWindow();
    if (dragLine_ != nullptr && dragLine_->IsWindow()) dragLine_->DestroyWindow();
    for (auto& button : sortButtons_)
        if (button != nullptr && button->IsWindow()) button->DestroyWindow();
    Dialog::OnDestroy();
}
