/*
 * Shows the trading lists in two halves parted by a draggable edge, where each half is a tab
 * control whose three tabs share one grid. The order half copies texts into its grid, while the
 * position half keeps its rows in positionRows_ and lets a virtual grid fetch text and colours
 * through callbacks. A tab change forces a rebuild, and the timers refresh a list after its change
 * flag was raised. CreatePanel has to come first, because the refreshes return early while their
 * grid has no window.
 */
#include "terminal/lists/note_list.h"

#include "terminal/lists/model_run_link.h"

#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "foundation/log_writer.h"
#include "strategy/models.h"
#include "trading/books/account_view.h"
#include "trading/books/trading_core.h"
#include "trading/orders/instrument_source.h"
#include "trading/orders/trade_env.h"
#include "trading/realaccount/real_account_session.h"
#include "ui/gdi.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

constexpr unsigned kCellFormat = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_END_ELLIPSIS;
constexpr std::array<NoteTab, 3> kOrderSide = {NoteTab::Strategies, NoteTab::Orders, NoteTab::Conditions};
constexpr std::array<NoteTab, 3> kPositionSide = {NoteTab::Closed, NoteTab::Positions, NoteTab::Fills};

// Gives null when the window has no widget yet or a widget of another class, so callers test the
// result.
QTabWidget* TabWidgetOf(const ui::Wnd& tabs) {
    return qobject_cast<QTabWidget*>(tabs.GetWidget());
}

void SetupGrid(NoteGrid& grid) {
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetGridLines(true);
    grid.SetDefCellHeight(22);
    grid.SetBkColor(ui::Rgb(255, 255, 255));
    grid.SetGridLineColor(kNoteGridLine);
    grid.SetFixedBkColor(kNoteBeige);
    grid.SetListMode(true);
}

} // namespace

// ---- NoteTabs ----

void NoteTabs::AddStripButton(ui::Wnd* button, int x, int width) {
    // The offset and width are stored with the button because PlaceChildren works out its
    // rectangle anew after every resize.
    buttons_.push_back({button, x, width});
    PlaceChildren();
}

void NoteTabs::PlaceChildren() {
    QTabWidget* tabs = TabWidgetOf(*this);
    if (tabs == nullptr) return;
    // The strip's place comes from its height at the bottom, not from the bar's position: the
    // tab widget moves its bar after this resize, so before the window is shown (the main
    // window sizes its panels then) the position is stale and the page would get no height.
    const QRect client = GetClientRect();
    const QTabBar* bar = tabs->tabBar();
    // isVisibleTo asks whether the bar would show once its parent does, so it is already true
    // before the main window appears, when isVisible would still be false.
    const int stripHeight = bar->isVisibleTo(tabs) ? bar->sizeHint().height() : 0;
    // With a client height of 300 and a bar 24 high, a bottom strip starts at 276 and the page
    // covers 0 to 276. With the strip on top, the page starts at 24 and is again 276 high.
    const int stripTop = stripOnTop_ ? 0 : std::max(0, client.height() - stripHeight);
    if (page_ != nullptr && page_->IsWindow()) {
        const int pageTop = stripOnTop_ ? stripHeight : 0;
        const int pageHeight = stripOnTop_ ? client.height() - stripHeight : stripTop;
        page_->MoveWindow(QRect(0, pageTop, client.width(), std::max(0, pageHeight)));
        // The page is placed by hand over the tab widget's own pages, so it has to be raised above
        // them. The buttons are raised after it and therefore stay on top.
        page_->GetWidget()->raise();
    }
    for (const StripButton& b : buttons_)
        if (b.button->IsWindow()) {
            b.button->MoveWindow(QRect(b.x, stripTop + 1, b.width, 20));
            b.button->GetWidget()->raise();
        }
}

void NoteTabs::OnSize(int type, int cx, int cy) {
    CMFCTabCtrlEx::OnSize(type, cx, cy);
    PlaceChildren();
}

// ---- NoteGrid ----

bool NoteGrid::OnLButtonDblClk(const ui::MouseEvent& e) {
    // Runs before the base class handles the click, so inputGrid_ already names this grid when the
    // panel's handler is called; that handler receives a point and no grid.
    if (onInput_) onInput_();
    return CNoteListEx::OnLButtonDblClk(e);
}

bool NoteGrid::OnRButtonDown(const ui::MouseEvent& e) {
    if (onInput_) onInput_();
    return CNoteListEx::OnRButtonDown(e);
}

// ---- CWndNoteList ----

CWndNoteList::CWndNoteList()
    : font_(ui::Font_Point(90, u"宋体"_s)), runWindowFactory_(NoteList_ModelRunDlgFactory()) {
    SetWindowClassName(u"CWndNoteList"_s);
    MapNotify(kIdOrderTabs, ui::kTcnSelChange, [this] { OnTabChanged(orderTabs_); });
    MapNotify(kIdPositionTabs, ui::kTcnSelChange, [this] { OnTabChanged(positionTabs_); });
    MapMessage(kCtlTabCommand, [this](int id) { OnTabButton(id); });
    // Both grids report under the same message codes, so these handlers depend on inputGrid_,
    // which the SetOnInput callbacks below keep up to date.
    MapMessage(kCtlGridDblClk, [this](const QPoint& point) { OnGridDblClk(point); });
    MapMessage(kCtlGridRButtonDown, [this](const QPoint& point) { OnGridRButtonDown(point); });
    MapMessage(kCtlGridLButtonDown, [](const QPoint&) {});
    MapCommand(kCmdResetPosition, 0, [this] { OnResetPosition(); });
    MapCommand(kCmdModifyPosition, 0, [this] { OnModifyPosition(); });
    MapCommand(kCmdApplyLogicPosition, 0, [this] { OnApplyLogicPosition(); });
    orderGrid_.SetOnInput([this] { inputGrid_ = &orderGrid_; });
    positionGrid_.SetOnInput([this] { inputGrid_ = &positionGrid_; });
}

CWndNoteList::~CWndNoteList() {
    // The tab controls report their last tab changes while they go; the lists are gone by then.
    destroying_ = true;
    // The timers stop first so that no refresh starts during the teardown. The child windows are
    // then destroyed here in the body, while the members their callbacks use still exist.
    StopTimers();
    runWindows_.clear();
    buttons_.clear();
    for (ui::Wnd* child : {static_cast<ui::Wnd*>(&orderTabs_), static_cast<ui::Wnd*>(&positionTabs_),
                           static_cast<ui::Wnd*>(&edge_)})
        child->DestroyWindow();
}

// The order of the steps matters: the edge is given both tab controls and so needs them created,
// and PlaceSides does nothing until all three windows exist. If the panel's own window cannot be
// created, no child is attempted.
bool CWndNoteList::CreatePanel(ui::Wnd* parent, const QRect& rect) {
    if (!Create({}, ui::WS_CHILD | ui::WS_VISIBLE, rect, parent, kControlId)) return false;
    CreateTopTabs();
    CreateBottomTabs();
    CreateEdge();
    LayoutControls();
    CreateActionButtons();
    return true;
}

int CWndNoteList::OnCreate() {
    SetFont(font_);
    return 0;
}

void CWndNoteList::CalcStrLen() {
    // The width of one letter is the unit for column widths and the height sets the caption row.
    // Both sides use them, so they are measured before the first tab change builds a list.
    const QSize extent = ui::Gdi_TextExtent(font_, u"A"_s);
    cw_ = extent.width();
    ch_ = extent.height();
}

void CWndNoteList::CreateTabs(NoteTabs& tabs, int id, std::array<ui::Wnd, 3>& pages, NoteGrid& grid,
                              int gridId, const std::array<NoteTab, 3>& labels) {
    tabs.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 100, 100), this, id);
    tabs.SetFont(font_);
    if (QTabWidget* widget = TabWidgetOf(tabs)) {
        widget->setTabPosition(QTabWidget::South);
        widget->setDocumentMode(true);
    }
    grid.Create({}, ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_TABSTOP, QRect(0, 0, 100, 100),
                &tabs, gridId);
    SetupGrid(grid);
    grid.SetFont(font_);
    // The three pages stay empty and serve only to give the control its tabs; the grid is the
    // shared page shown for whichever tab is active. It is set before the tabs are added.
    tabs.SetSharedPage(&grid);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i].Create({}, ui::WS_CHILD, QRect(), &tabs);
        tabs.AddTab(pages[i], NoteList_Label(labels[i]));
    }
}

void CWndNoteList::CreateTopTabs() {
    CalcStrLen();
    CreateTabs(orderTabs_, kIdOrderTabs, orderPages_, orderGrid_, kIdOrderGrid, kOrderSide);
    // Each activation arrives as a tab change: the 委托单 list and then the 策略运行 list are built.
    orderTabs_.SetActiveTab(1);
    // Going back to the first tab counts as a change because the second was selected just before,
    // so its list is built as well.
    orderTabs_.SetActiveTab(0);
}

void CWndNoteList::CreateBottomTabs() {
    CreateTabs(positionTabs_, kIdPositionTabs, positionPages_, positionGrid_, kIdPositionGrid, kPositionSide);
    // In virtual mode the grid asks for the cells it needs, so its row count has to follow the
    // size of positionRows_.
    positionGrid_.SetVirtualMode(true);
    positionGrid_.SetCallbackFunc([this](int r, int c) {
        NoteCell cell;
        // A request outside the rows is logged and answered with the text of a fresh NoteCell. The
        // column count in the log comes from the captions, so logging works even when
        // positionRows_ is empty.
        if (!NoteList_PositionCell(positionRows_, ActivePositionTab(), r, c, cell))
            File_Log("CWndNoteList::CbRightNL", "nRow=%d, nCol=%d, vData.size=%d, vData.at(0).size()=%d", r,
                     c, static_cast<int>(positionRows_.size()),
                     static_cast<int>(NoteList_Captions(ActivePositionTab()).size()));
        return cell.text;
    });
    positionGrid_.SetStyleCallback([this](int r, int c) {
        NoteCell cell;
        NoteList_PositionCell(positionRows_, ActivePositionTab(), r, c, cell);
        return ui::GridCtrl::CellStyle{cell.fg, cell.bk, kCellFormat};
    });
    // Selected after the callbacks are installed, because the tab change builds the 持仓 side's list
    // and the grid then asks for cells.
    positionTabs_.SetActiveTab(1);
}

void CWndNoteList::CreateEdge() {
    edge_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 5, 100), this, 0xFFFF);
    edge_.SetOrientation(1);
    edge_.SetFillColor(kNoteBeige);
    edge_.AddFirstSideWindows({&orderTabs_});
    edge_.AddSecondSideWindows({&positionTabs_});
}

void CWndNoteList::LayoutControls() {
    const QRect client = GetClientRect();
    PlaceSides(client.width(), client.height());
}

// Every resize lays both sides out again: the order side keeps its share of the width (half, or
// what the edge was dragged to), the position side takes the rest.
void CWndNoteList::PlaceSides(int cx, int cy) {
    // A resize can arrive while the panel is still being built, so layout waits until all three
    // windows exist.
    if (!orderTabs_.IsWindow() || !edge_.IsWindow() || !positionTabs_.IsWindow()) return;
    const int dragged = orderTabs_.GetRectInParent().width();
    // The edge resizes the tabs without passing through here, so a width other than the one last
    // laid out means a drag. If 1000 was laid out with 500 on the left and the left is now 300,
    // the share becomes 0.3, and a new width of 2000 gives 600. The test of laidWidth_ prevents a
    // division by zero on the first layout.
    if (laidWidth_ > 0 && dragged != laidLeft_) orderShare_ = static_cast<double>(dragged) / laidWidth_;
    // The upper bound is itself held at 0 or more, because std::clamp requires that it is not
    // below the lower one, which a panel narrower than the edge would otherwise break.
    const int left =
        std::clamp(static_cast<int>(std::lround(orderShare_ * cx)), 0, std::max(0, cx - kEdgeWidth));
    orderTabs_.MoveWindow(QRect(0, 0, left, cy));
    edge_.MoveWindow(QRect(left, 0, kEdgeWidth, cy));
    positionTabs_.MoveWindow(QRect(left + kEdgeWidth, 0, std::max(0, cx - left - kEdgeWidth), cy));
    laidWidth_ = cx;
    // The width after rounding and clamping is stored, not the share times the width, so rounding
    // alone is not mistaken for a drag and the share does not drift over many resizes.
    laidLeft_ = left;
}

void CWndNoteList::OnSize(int type, int cx, int cy) {
    ui::Wnd::OnSize(type, cx, cy);
    PlaceSides(cx, cy);
}

void CWndNoteList::StartTimers() {
    SetTimer(kOrderTimer, 1000);
    SetTimer(kPositionTimer, 1000);
}

void CWndNoteList::StopTimers() {
    KillTimer(kOrderTimer);
    KillTimer(kPositionTimer);
}

// Empty until the tab control exists, which the refresh methods take as nothing to do.
QString CWndNoteList::ActiveOrderLabel() const {
    return orderTabs_.IsWindow() ? orderTabs_.GetTabLabel(orderTabs_.GetActiveTab()) : QString();
}

QString CWndNoteList::ActivePositionLabel() const {
    return positionTabs_.IsWindow() ? positionTabs_.GetTabLabel(positionTabs_.GetActiveTab()) : QString();
}

ui::Button* CWndNoteList::ActionButton(int id) const {
    for (const auto& button : buttons_)
        if (button->GetDlgCtrlID() == id) return button.get();
    return nullptr;
}

std::vector<int> CWndNoteList::OpenRunWindowRows() const {
    std::vector<int> rows;
    for (const RunWindow& w : runWindows_)
        rows.push_back(w.row);
    return rows;
}

// A change of the conditions touches the grid only while their tab is showing; a hidden list needs
// no update because activating its tab rebuilds it. Other codes have no effect.
void CWndNoteList::RefreshLists(int code) {
    if (code == kRefreshConditions) {
        if (ActiveOrderTab() == NoteTab::Conditions) RefreshOrderList(ActiveOrderLabel(), false);
    } else if (code == kRefreshBoth) {
        RefreshOrderList(ActiveOrderLabel(), false);
        RefreshPositionList(ActivePositionLabel());
    }
}

void CWndNoteList::OnTabChanged(NoteTabs& tabs) {
    if (destroying_) return;
    if (&tabs == &orderTabs_) {
        RefreshOrderList(ActiveOrderLabel(), true);
        return;
    }
    // Clearing the rows makes the fills list start again from its captions instead of appending to
    // the rows of another tab. The two flags make this one refresh fit the columns to the new list
    // and pass the early return for lists without data.
    positionRows_.clear();
    fitColumns_ = true;
    listForced_ = true;
    RefreshPositionList(ActivePositionLabel());
    listForced_ = false;
}

std::vector<NoteRow> CWndNoteList::BuildOrderRows(NoteTab tab) {
    // Cleared for every tab, so report numbers of an order list no longer shown cannot lead to a
    // row of another list.
    orderRowMap_.clear();
    std::vector<NoteRow> rows;
    switch (tab) {
    case NoteTab::Strategies: {
        rows.push_back(NoteList_Captions(tab));
        std::vector<trading::AutoTradeModel> models;
        Modal_GetAllData(models);
        for (const auto& model : models) {
            // A replay without a strategy of its own (none set in its panel) runs none: no row.
            if (model.strPolicyModel.empty()) continue;
            // The captions hold row 0, so the current size is both the index and the number of the
            // row being added: 1 for the first model. Models skipped above leave no gap.
            rows.push_back(NoteList_StrategyRow(
                static_cast<int>(rows.size()), model,
                trading::Trade_PriceDecimals(*Trade_Core().instruments, model.strCode)));
        }
        break;
    }
    case NoteTab::Orders: {
        rows.push_back(NoteList_Captions(tab));
        std::vector<EntrustRecord> orders;
        TradeList_FormatOrderRows(orders, "");
        std::reverse(orders.begin(), orders.end());
        for (const EntrustRecord& order : orders) {
            // Recorded before the row is appended, while the size still equals the index the row
            // is about to get.
            orderRowMap_[order.strReportNo] = static_cast<int>(rows.size());
            rows.push_back(NoteList_OrderRow(static_cast<int>(rows.size()), order));
        }
        break;
    }
    case NoteTab::Conditions: {
        rows.push_back(NoteList_Captions(tab));
        conditionKeys_.clear();
        std::vector<OptionRowRecord> options;
        Trade_GetEntrustRows(options);
        std::reverse(options.begin(), options.end());
        for (const OptionRowRecord& option : options) {
            rows.push_back(NoteList_ConditionRow(static_cast<int>(rows.size()), option));
            // The captions have no key, so the key at index i belongs to grid row i + 1.
            conditionKeys_.push_back(option.strGuid);
        }
        break;
    }
    default:
        break;
    }
    return rows;
}

void CWndNoteList::SetOrderCell(int row, int col, const std::string& text, ui::ColorRef bk) {
    orderGrid_.SetItemText(row, col, ui::Text_FromGbk(text));
    orderGrid_.SetItemBkColour(row, col, bk);
    orderGrid_.SetItemFgColour(row, col, ui::Rgb(0, 0, 0));
    orderGrid_.SetItemFormat(row, col, kCellFormat);
}

void CWndNoteList::RefreshOrderList(const QString& label, bool forced) {
    if (label.isEmpty() || !orderGrid_.IsWindow()) return;
    std::vector<NoteRow> rows = BuildOrderRows(NoteList_TabOf(label));
    const int rowCount = static_cast<int>(rows.size());
    const int colCount = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    // A forced call rebuilds even when the row count is equal, since two tabs can have the same
    // number of rows but different columns. Otherwise an unchanged count takes the branch below,
    // which updates texts and leaves widths and colours alone.
    if (forced || orderGrid_.GetRowCount() != rowCount) {
        orderGrid_.DeleteNonFixedRows();
        orderGrid_.SetRowCount(rowCount);
        orderGrid_.SetColumnCount(colCount);
        // An unknown tab yields no rows, and the minimum then keeps the fixed counts from
        // exceeding the grid's size.
        orderGrid_.SetFixedRowCount(std::min(1, rowCount));
        orderGrid_.SetFixedColumnCount(std::min(1, colCount));
        for (int c = 0; c < colCount; ++c)
            orderGrid_.SetColumnWidth(c, NoteList_ColumnWidth(rows, c, cw_));
        if (rowCount > 0) orderGrid_.SetRowHeight(0, ch_ + 15);
        for (int r = 0; r < rowCount; ++r)
            for (int c = 0; c < colCount; ++c)
                SetOrderCell(r, c, rows[r][c], r == 0 || c == 0 ? kNoteBeige : ui::Rgb(255, 255, 255));
    } else {
        const int gridCols = orderGrid_.GetColumnCount();
        // Starts below the captions, which stay the same while the tab does. Texts are compared
        // first so that unchanged cells are not written again.
        for (int r = 1; r < rowCount; ++r)
            for (int c = 0; c < std::min(gridCols, static_cast<int>(rows[r].size())); ++c) {
                const QString text = ui::Text_FromGbk(rows[r][c]);
                if (orderGrid_.GetItemText(r, c) != text) orderGrid_.SetItemText(r, c, text);
            }
    }
    orderRows_ = std::move(rows);
    orderGrid_.Invalidate();
}

void CWndNoteList::BuildPositionRows(const QString& label) {
    const NoteTab tab = NoteList_TabOf(label);
    if (tab == NoteTab::Closed) {
        std::vector<ContractRowRecord> contracts;
        TradeList_FormatEntrustRows(contracts);
        positionRows_.assign(1, NoteList_Captions(tab));
        for (const ContractRowRecord& c : contracts)
            positionRows_.push_back(NoteList_ClosedRow(c));
    } else if (tab == NoteTab::Positions) {
        std::vector<PositionRowRecord> positions;
        Trade_GetPositionRows(positions);
        positionRows_.assign(1, NoteList_Captions(tab));
        for (const PositionRowRecord& p : positions)
            positionRows_.push_back(NoteList_PositionRow(p));
    } else if (tab == NoteTab::Fills) {
        // The captions are not counted. An empty list gives -1, which differs from a database
        // count of 0 or more and so leads to a read.
        const int shown = static_cast<int>(positionRows_.size()) - 1;
        if (label != lastPositionLabel_ || Trade_Core().db.ReadTradeDataNum() != shown) {
            const bool playback = IsPlaybackShown();
            const bool login = Trade_IsLogin();
            // Fills read under another playback or login state do not belong with the new ones, so
            // the list is emptied and read from the start.
            if (playback != lastPlaybackShown_ || login != lastLogin_) {
                lastPlaybackShown_ = playback;
                lastLogin_ = login;
                positionRows_.clear();
            }
            if (positionRows_.empty()) positionRows_.push_back(NoteList_Captions(tab));
            std::vector<TradeRecord> fills;
            // The second argument is the number of fills already held: 6 rows with the captions
            // give 5. The records returned are appended, so the list grows without being rebuilt.
            Trade_ReadTradeRecords(fills, static_cast<std::int32_t>(positionRows_.size()) - 1);
            for (const TradeRecord& fill : fills)
                positionRows_.push_back(NoteList_FillRow(fill));
        }
    }
    lastPositionLabel_ = label;
}

void CWndNoteList::FitPositionColumns() {
    // The column count is taken from the first row, so there has to be one.
    if (positionRows_.empty()) return;
    positionGrid_.SetRowCount(static_cast<int>(positionRows_.size()));
    const int cols = static_cast<int>(positionRows_.front().size());
    positionGrid_.SetColumnCount(cols);
    positionGrid_.SetFixedRowCount(1);
    positionGrid_.SetFixedColumnCount(std::min(1, cols));
    for (int c = 0; c < cols; ++c)
        positionGrid_.SetColumnWidth(c, NoteList_ColumnWidth(positionRows_, c, cw_));
    positionGrid_.SetRowHeight(0, ch_ + 15);
    positionGrid_.Invalidate();
}

void CWndNoteList::RefreshPositionList(const QString& label) {
    if (label.isEmpty() || !positionGrid_.IsWindow()) return;
    BuildPositionRows(label);
    const int count = static_cast<int>(positionRows_.size());
    // A list that had only captions and still has only captions needs no redraw. A tab change must
    // pass, because the new captions differ while the count stays 1.
    if (!listForced_ && lastPositionCount_ == 1 && count == 1) return;
    lastPositionCount_ = count;
    if (fitColumns_) {
        FitPositionColumns();
        // The fit stays pending while there are only captions, so the first data gets columns that
        // suit it. With 4 rows it is done, and later refreshes keep the widths as they are.
        fitColumns_ = count <= 1;
    }
    if (positionGrid_.GetRowCount() != count) positionGrid_.SetRowCount(count);
    positionGrid_.Refresh();
}

void CWndNoteList::OnTimer(int id) {
    if (id == kOrderTimer) {
        if (Trade_TakeFlag(g_bTradeListChanged)) {
            RefreshOrderList(ActiveOrderLabel(), false);
            // The positions tab is left out because it follows its own flag in the other timer.
            if (ActivePositionTab() != NoteTab::Positions) RefreshPositionList(ActivePositionLabel());
        }
    } else if (id == kPositionTimer) {
        // The tab is tested first, so the flag is not taken while another tab is showing and the
        // change is still pending when the positions tab returns.
        if (ActivePositionTab() == NoteTab::Positions && Trade_TakeFlag(g_bPositionListChanged))
            RefreshPositionList(ActivePositionLabel());
    }
    ui::Wnd::OnTimer(id);
}
