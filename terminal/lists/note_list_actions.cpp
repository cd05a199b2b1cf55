// The list panel's hands: the buttons on its tab strips, the grids' double clicks and right
// presses, the strategy runs' context menu, strategy loading and the closing of positions.

#include <QCursor>
#include <algorithm>
#include <cstdlib>

#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "strategy/models.h"
#include "terminal/app/login_report.h"
#include "terminal/lists/change_position_dlg.h"
#include "terminal/lists/note_list.h"
#include "terminal/trading/auto_trade_dlg.h"
#include "terminal/trading/trading_prompt.h"
#include "trading/books/last_quote.h"
#include "trading/books/trading_core.h"
#include "trading/orders/trade_env.h"
#include "trading/realaccount/real_order_routing.h"
#include "ui/menu.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

// Button ids from this value up act on the position side. OnTabButton sends them to
// DoPositionButton before it makes its playback checks.
constexpr int kFirstPositionButton = 20;

// One strip button: orderSide picks the tab strip that becomes its parent, and x and width are in
// pixels on that strip.
struct ButtonSpec {
    int id;
    const char16_t* caption;
    bool orderSide;
    int x;
    int width;
};
// The ids are the values DoListButton and DoPositionButton branch on, so an id changed here must
// change there too. Neighbours on a strip stand 2 pixels apart: 删除 covers 195 to 245 and 生效 starts
// at 247.
constexpr ButtonSpec kButtons[] = {
    {1, u"删除", true, 195, 50},     {2, u"生效", true, 247, 50},    {3, u"无效", true, 299, 50},
    {4, u"全删除", true, 351, 60},   {5, u"全生效", true, 413, 60},  {6, u"全无效", true, 475, 60},
    {7, u"智能加载", true, 537, 70}, {20, u"平33%", false, 220, 60}, {21, u"平50%", false, 282, 60},
    {22, u"平100%", false, 344, 60}, {23, u"反手", false, 406, 60},  {24, u"一键全平", false, 468, 70},
};

// A row too short for the column gives 0, and so does text that does not start with a number,
// because atoi finds no digits.
int Number(const NoteRow& row, int col) {
    return col < static_cast<int>(row.size()) ? std::atoi(row[col].c_str()) : 0;
}

double Decimal(const NoteRow& row, int col) {
    return col < static_cast<int>(row.size()) ? std::atof(row[col].c_str()) : 0;
}

std::string Text(const NoteRow& row, int col) {
    return col < static_cast<int>(row.size()) ? row[col] : std::string();
}

// Smallest price step of the contract, or 0 when the instrument table does not know the code; the
// price allowance of a closing order then becomes 0 too.
double MinChange(const std::string& code) {
    InstrumentRecord instrument;
    return Trade_Core().instruments->GetInstrument(code, instrument) ? instrument.minChange : 0;
}

// A lot count and, when it is not 0, its price from two columns of a 策略运行 row.
PositionPair PairOf(const NoteRow& row, int lotsCol) {
    // The price stands in the column right after the lots: for lotsCol 12 the lots come from
    // column 12 and the price from column 13.
    PositionPair pair{Number(row, lotsCol), 0};
    if (pair.lots != 0) pair.price = Decimal(row, lotsCol + 1);
    return pair;
}

} // namespace

void CWndNoteList::CreateActionButtons() {
    for (const ButtonSpec& entry : kButtons) {
        NoteTabs& strip = entry.orderSide ? orderTabs_ : positionTabs_;
        auto button = std::make_unique<ui::Button>();
        button->Create(QString::fromUtf16(entry.caption), ui::WS_CHILD | ui::WS_VISIBLE,
                       QRect(entry.x, 1, entry.width, 20), &strip, entry.id);
        button->SetFont(font_);
        // The strip gets a plain pointer while buttons_ owns the button. Moving the unique_ptr
        // afterwards leaves the button at the same address, so the strip's pointer stays good.
        strip.AddStripButton(button.get(), entry.x, entry.width);
        buttons_.push_back(std::move(button));
    }
}

void CWndNoteList::OnTabButton(int id) {
    if (id >= kFirstPositionButton) {
        DoPositionButton(id);
        return;
    }
    // During market playback, strategy loading is refused on whichever tab is active, while the
    // other order-side buttons are refused on the strategy tab and still work for orders and
    // conditional orders.
    if (g_tradeEnv.load() == ENV_HIS_SIM) {
        if (id == 7) {
            Trading_Tell(u"行情回放下不能使用!", this);
            return;
        }
        if (ActiveOrderTab() == NoteTab::Strategies) {
            Trading_Tell(u"行情回放下，策略项不能使用!", this);
            return;
        }
    }
    DoListButton(id);
}

// Runs one order-side button and then rebuilds the order grid. The rebuild is skipped when
// EnableSelected or EnableAll refused, and after strategy loading, which refreshes the grid
// itself.
void CWndNoteList::DoListButton(int id) {
    bool rebuild = true;
    switch (id) {
    case 1:
        DeleteSelected();
        break;
    case 2:
    case 3:
        rebuild = EnableSelected(id == 2);
        break;
    case 4:
        DeleteAll();
        break;
    case 5:
    case 6:
        rebuild = EnableAll(id == 5);
        break;
    case 7:
        SmartLoadStrategy();
        rebuild = false;
        break;
    default:
        break;
    }
    if (rebuild) RefreshOrderList(ActiveOrderLabel(), false);
}

// Gives the topmost selected data row, or 0 for none. Row 0 is the caption and is dropped, so a
// selection of 0, 4 and 2 gives 2. With nothing selected, a grid of caption plus one row gives
// that row, so a lone entry needs no click.
int CWndNoteList::ChosenRow(NoteGrid& grid) const {
    std::vector<int> selected = grid.GetSelectedRows();
    selected.erase(std::remove_if(selected.begin(), selected.end(), [](int r) { return r < 1; }),
                   selected.end());
    if (!selected.empty()) return *std::min_element(selected.begin(), selected.end());
    return grid.GetRowCount() == 2 ? 1 : 0;
}

bool CWndNoteList::EnableSelected(bool enable) {
    const int row = ChosenRow(orderGrid_);
    const NoteTab tab = ActiveOrderTab();
    if (row == 0 || tab == NoteTab::Orders) {
        Trading_Tell(u"请先选择策略运行或条件单列表！", this);
        return false;
    }
    // conditionKeys_ has no caption entry, so grid row r belongs to key r - 1. The size check
    // covers a grid that shows more rows than there are keys.
    if (tab == NoteTab::Conditions && row - 1 < static_cast<int>(conditionKeys_.size()))
        Trade_EnableOptionVar(conditionKeys_[row - 1], enable);
    if (tab == NoteTab::Strategies) Modal_ChangeModal(row - 1, enable ? 1 : 7);
    return true;
}

bool CWndNoteList::EnableAll(bool enable) {
    const NoteTab tab = ActiveOrderTab();
    if (tab == NoteTab::Orders) {
        Trading_Tell(u"请先点击策略运行或条件单！", this);
        return false;
    }
    const int rows = orderGrid_.GetRowCount();
    if (rows <= 1) {
        Trading_Tell(u"没有可修改的！", this);
        return false;
    }
    // Here i counts data rows from 0, matching key and model indexes: a grid of 4 rows, caption
    // included, runs i from 0 to 2.
    for (int i = 0; i <= rows - 2; ++i) {
        if (tab == NoteTab::Conditions && i < static_cast<int>(conditionKeys_.size()))
            Trade_EnableOptionVar(conditionKeys_[i], enable);
        if (tab == NoteTab::Strategies) Modal_ChangeModal(i, enable ? 1 : 7);
    }
    return true;
}

void CWndNoteList::DeleteSelected() {
    const int row = ChosenRow(orderGrid_);
    if (row == 0) {
        Trading_Tell(u"请先选择策略运行、委托单或条件单列表！", this);
        return;
    }
    const NoteTab tab = ActiveOrderTab();
    if (tab == NoteTab::Orders || tab == NoteTab::Conditions) DeleteRow(row, tab);
    if (tab == NoteTab::Strategies) {
        // Closing a window erases its entry and moves the next one into place i, so i stays put in
        // that case. Windows of lower rows move up by one: deleting row 2 with windows on rows 2,
        // 3 and 5 leaves windows on rows 2 and 4.
        for (std::size_t i = 0; i < runWindows_.size();) {
            if (runWindows_[i].row == row) {
                CloseModelRunWindow(i);
                continue;
            }
            if (runWindows_[i].row > row) {
                --runWindows_[i].row;
                runWindows_[i].window->SetRow(runWindows_[i].row);
            }
            ++i;
        }
        // The engine model, the loaded record, the grid row and the cached row are removed
        // together. This keeps record i, model i and row i + 1 about the same strategy, which the
        // other handlers rely on when they index by row - 1.
        Modal_DelModal(row - 1);
        if (row - 1 < static_cast<int>(strategies_.size()))
            strategies_.erase(strategies_.begin() + (row - 1));
        orderGrid_.DeleteRow(row);
        if (row < static_cast<int>(orderRows_.size())) orderRows_.erase(orderRows_.begin() + row);
    }
    orderGrid_.Invalidate();
}

// For an order this sends a cancel request and leaves orderRows_ as it is, so DeleteAll can walk
// the rows upwards. For a conditional order it also drops the key, which shifts the later keys
// down by one.
void CWndNoteList::DeleteRow(int row, NoteTab kind) {
    if (kind == NoteTab::Orders) {
        if (row >= static_cast<int>(orderRows_.size())) return;
        const std::string number = Text(orderRows_[row], kOrderNumberColumn);
        // A cancel goes out only for an order number that orderRowMap_ holds; other rows are
        // passed over without a message.
        if (orderRowMap_.count(number) != 0)
            Trade_OrderCancel(Number(orderRows_[row], kOrderRefText), number);
    } else if (kind == NoteTab::Conditions && row - 1 < static_cast<int>(conditionKeys_.size())) {
        // The key must be used before it is erased, since the erase puts the next key in its
        // place.
        Trade_DelOptionByGuid(conditionKeys_[row - 1]);
        conditionKeys_.erase(conditionKeys_.begin() + (row - 1));
    }
}

void CWndNoteList::DeleteAll() {
    const int rows = orderGrid_.GetRowCount();
    if (rows <= 1) {
        Trading_Tell(u"没有可删除的！", this);
        return;
    }
    switch (ActiveOrderTab()) {
    case NoteTab::Conditions:
        Trade_DelAllLimitOrder();
        break;
    case NoteTab::Orders:
        for (int r = 1; r < rows; ++r)
            DeleteRow(r, NoteTab::Orders);
        break;
    case NoteTab::Strategies:
        ClearStrategyRuns();
        break;
    default:
        break;
    }
    orderGrid_.Invalidate();
}

void CWndNoteList::ClearStrategyRuns() {
    // Each pass removes the model at index 0, because the remaining ones move up: three strategies
    // mean three deletes of index 0. strategies_ is cleared after the loop since its size is the
    // loop's bound.
    for (std::size_t i = 0; i < strategies_.size(); ++i) {
        if (!runWindows_.empty()) CloseModelRunWindow(0);
        Modal_DelModal(0);
    }
    runWindows_.clear();
    strategies_.clear();
}

void CWndNoteList::SmartLoadStrategy() {
    if (LoadedStrategyCount() >= kStrategyLimit) {
        Trading_Tell(QString::fromUtf16(u"策略策略最多可加载%1个！").arg(kStrategyLimit), this);
        return;
    }
    CAutoTradeDlg dialog(this);
    if (dialog.DoModal() != ui::IDOK) return;
    trading::AutoTradeModel record = dialog.GetAutoTradeParam();
    // Set before the model is made, so that the engine call, the saved record and the entry in
    // strategies_ all get this value.
    record.hrType = 2;
    // A result of 0 or more is the index of the new model. Results -1 and -2 have their own
    // messages, and other negative values end the load silently, with nothing started, saved or
    // added.
    const std::int32_t index = Modal_CreatModal(record);
    if (index == -1) {
        Trading_Tell(u"指标不存在,请确认!", this);
        return;
    }
    if (index == -2) {
        Trading_Tell(u"策略指标的版本不一致,请重新编译指标!", this);
        return;
    }
    // Other loader failures give no model either.
    if (index < 0) return;
    Modal_StartModal(static_cast<std::size_t>(index));
    Trade_Core().db.SaveOneRecordToModalOption(record, true, true);
    // Appended once the model exists, so the new record takes the next free index, as
    // LoadedStrategies promises.
    strategies_.push_back(record);
    orderTabs_.SetActiveTab(0);
    if (ActiveOrderTab() == NoteTab::Strategies) RefreshOrderList(ActiveOrderLabel(), false);
}

void CWndNoteList::OnGridDblClk(const QPoint& point) {
    if (g_tradeEnv.load() == ENV_HIS_SIM) return;
    // inputGrid_ tells which grid was clicked last. The point is relative to that grid, so it must
    // be looked up in the same one.
    if (inputGrid_ == &orderGrid_ && ActiveOrderTab() == NoteTab::Strategies) {
        const ui::CellID cell = orderGrid_.GetCellFromPt(point);
        if (cell.row >= 1) OpenModelRunWindow(cell.row);
        return;
    }
    if (inputGrid_ != &positionGrid_) return;
    const ui::CellID cell = positionGrid_.GetCellFromPt(point);
    const int count = static_cast<int>(positionRows_.size());
    if (cell.row < 1 || cell.row >= count) return;
    // The position grid shows its rows in reverse order, with the caption at index 0 of
    // positionRows_. With count 4, grid row 1 is entry 3 and grid row 3 is entry 1.
    const NoteRow& row = positionRows_[count - cell.row];
    picked_ = {Text(row, 2), Text(row, 1)};
    if (ui::Wnd* parent = GetParent()) ui::PostMessage(parent->GetSafeHwnd(), kCtlPickContract, picked_);
}

void CWndNoteList::OpenModelRunWindow(int row) {
    if (row >= static_cast<int>(orderRows_.size())) return;
    const NoteRow& texts = orderRows_[row];
    // The title reads columns up to 11, so a row with fewer than 12 cells opens nothing.
    if (texts.size() < 12) return;
    const QString title = ui::Text_FromGbk(texts[1] + "  " + texts[2] + "  " + texts[5] + "  " + texts[11]);
    // A strategy row has at most one run window; a second double click brings back the open one
    // instead of making another.
    for (RunWindow& open : runWindows_)
        if (open.row == row) {
            open.window->ShowAgain();
            return;
        }
    if (row - 1 >= static_cast<int>(strategies_.size()) || !runWindowFactory_) return;
    if (auto window = runWindowFactory_(*this, row - 1, strategies_[row - 1], row, title))
        runWindows_.push_back({std::move(window), row});
}

// Erasing the entry destroys the window, because runWindows_ holds its unique_ptr. Later entries
// move down one place, so callers must not keep old indexes.
void CWndNoteList::CloseModelRunWindow(std::size_t at) {
    if (at < runWindows_.size()) runWindows_.erase(runWindows_.begin() + static_cast<std::ptrdiff_t>(at));
}

void CWndNoteList::OnGridRButtonDown(const QPoint& point) {
    if (inputGrid_ != &orderGrid_ || ActiveOrderTab() != NoteTab::Strategies) return;
    const ui::CellID cell = orderGrid_.GetCellFromPt(point);
    if (cell.row < 1 || cell.row >= static_cast<int>(orderRows_.size())) return;
    // The row and its position pairs are stored because the menu commands arrive in separate
    // handlers that do not get the clicked point.
    menuRow_ = cell.row;
    const NoteRow& row = orderRows_[cell.row];
    // The model's own positions: actual from the 实际 columns, logic from the 理论 columns.
    pairs_ = {PairOf(row, 12), PairOf(row, 14), PairOf(row, 8), PairOf(row, 10)};
    ui::Menu menu;
    menu.AppendMenu(ui::MF_STRING, kCmdResetPosition, u"复位持仓参数"_s);
    menu.AppendMenu(ui::MF_STRING, kCmdModifyPosition, u"修改持仓参数"_s);
    menu.TrackPopupMenu(0, orderGrid_.ClientToScreen(point), this);
}

void CWndNoteList::OnResetPosition() {
    // The grid may have shrunk since the right press, so the remembered row is checked against the
    // current row count.
    if (menuRow_ <= 0 || menuRow_ >= orderGrid_.GetRowCount()) return;
    Modal_ModifyModalVar(menuRow_ - 1, 0, 0, -1, -1, 0, 0, 0, 0);
    RefreshOrderList(NoteList_Label(NoteTab::Strategies), false);
}

void CWndNoteList::OnModifyPosition() {
    if (menuRow_ <= 0) return;
    // The dialog starts from the pairs read at the right press, not from the row as it stands now.
    CChangePositionDataDlg dialog(menuRow_ - 1, pairs_, this);
    dialog.DoModal();
}

void CWndNoteList::OnApplyLogicPosition() {
    if (menuRow_ > 0 && menuRow_ - 1 < static_cast<int>(strategies_.size()))
        Modal_SetLogicPosition(menuRow_ - 1, strategies_[menuRow_ - 1]);
}

// Tells the user why the contract cannot be traded now, so a caller just stops on false. Playback
// skips both checks, as they compare with today's date and the current time.
bool CWndNoteList::CheckTradeTime(const std::string& code) {
    if (g_tradeEnv.load() == ENV_HIS_SIM) return true;
    const auto& instruments = *Trade_Core().instruments;
    if (!instruments.IsValidTradeDay(code, Fun_GetTodayStart())) {
        Trading_Tell(u"今天不是当前合约的交易日或者合约已经过期!", this);
        return false;
    }
    if (!instruments.IsInTradeTime(code, Fun_GetCurTime())) {
        Trading_Tell(u"现在不是当前合约的交易时段!", this);
        return false;
    }
    return true;
}

bool CWndNoteList::BuildCloseOrder(const NoteRow& row, std::int32_t lots, TradeVar& order) {
    const std::string code = Text(row, 1);
    const bool isLong = ui::Text_FromGbk(Text(row, 3)) == u"多"_s;
    order.strCode = code;
    order.strCodeChName = Text(row, 2);
    order.tradeDirection = isLong ? DIR_CLOSE_LONG : DIR_CLOSE_SHORT;
    order.vol = lots;
    BarRecord bar{};
    Trade_GetLastQuote(bar, code);
    // Closing a long position sells, so it takes the bid; closing a short one buys back, so it
    // takes the ask.
    order.price = isLong ? bar.bidPrice : bar.askPrice;
    // An allowance of two price steps: with a step of 5 this is 10. DoPositionButton raises it to
    // three steps for a reversal.
    order.addPriceValue = 2 * MinChange(code);
    order.addPrice = 0;
    return !Fun_CompareDouble(kCompareEqual, order.price, 0);
}

void CWndNoteList::DoPositionButton(int id) {
    if (g_tradeEnv.load() == ENV_REAL && g_accountRunStatus.load() == 3) {
        Trading_Tell(u"已禁止交易，请和管理员联系", this);
        return;
    }
    if (id == 24) {
        CloseAllPositions();
        return;
    }
    const int count = static_cast<int>(positionRows_.size());
    const int dataRows = count - 1;
    std::vector<int> selected = positionGrid_.GetSelectedRows();
    selected.erase(std::remove_if(selected.begin(), selected.end(), [](int r) { return r < 1; }),
                   selected.end());
    // A single position needs no selection. With several, at least one data row must be selected
    // and none may lie past the rows held in positionRows_, or the reversed index below would
    // leave the list.
    const bool refused = ActivePositionTab() != NoteTab::Positions || dataRows < 1 ||
                         (dataRows != 1 && (selected.empty() ||
                                            *std::max_element(selected.begin(), selected.end()) > dataRows));
    if (refused) {
        Trading_Tell(u"请先点击持仓明细列表选择持仓！", this);
        return;
    }
    const int gridRow = dataRows == 1 ? 1 : *std::min_element(selected.begin(), selected.end());
    // Copied rather than referenced, so the order is built from one fixed row even if
    // positionRows_ is rebuilt in the meantime.
    const NoteRow row = positionRows_[count - gridRow];
    if (!CheckTradeTime(Text(row, 1))) return;
    const int usable = Number(row, 7);
    // Integer division rounds down: 7 usable lots give 2 for 平33%, 3 for 平50% and 7 for 平100% and
    // 反手. With 2 lots, 平33% gives 0 and is refused below.
    const int lots = id == 20 ? usable / 3 : id == 21 ? usable / 2 : usable;
    if (lots == 0) {
        Trading_Tell(u"平仓手数不能为0！", this);
        return;
    }
    TradeVar order;
    if (!BuildCloseOrder(row, lots, order)) {
        Trading_Tell(u"平仓价格为0不能交易！", this);
        return;
    }
    // A reversal starts as the full closing order built above; the condition type marks it as a
    // reversal, and the wider allowance replaces the one from BuildCloseOrder.
    if (id == 23) {
        order.conditionType = kConditionReverse;
        order.addPriceValue = 3 * MinChange(order.strCode);
        order.strMemo = ui::Text_ToGbk(u"反手开仓"_s);
    }
    if (TradeOrder(order) != TRADE_OK) Trading_Tell(ui::Text_FromGbk(order.strMemo), this);
}

void CWndNoteList::CloseAllPositions() {
    if (ActivePositionTab() != NoteTab::Positions) {
        Trading_Tell(u"请先点击持仓明细！", this);
        return;
    }
    // The loop works on a copy, so the count and the reversed indexes stay right if the position
    // list is rebuilt while orders go out.
    const std::vector<NoteRow> rows = positionRows_;
    const int count = static_cast<int>(rows.size());
    if (count <= 1) {
        Trading_Tell(u"没有持仓单！", this);
        return;
    }
    QString collected;
    const auto collect = [&collected](const QString& entry) {
        if (!collected.isEmpty()) collected += u'\n';
        collected += entry;
    };
    for (int r = 1; r < count; ++r) {
        const NoteRow& row = rows[count - r];
        const QString code = ui::Text_FromGbk(Text(row, 1));
        // The first contract outside its trading time ends the whole run, and the positions after
        // it are not tried. A missing price or a failed order is noted, and the loop goes on to
        // the next row.
        if (!CheckTradeTime(Text(row, 1))) {
            // The orders already sent stay sent: say which of them failed before stopping.
            if (!collected.isEmpty()) Trading_Tell(collected, this);
            return;
        }
        TradeVar order;
        if (!BuildCloseOrder(row, Number(row, 7), order)) {
            collect(code + u" 平仓价格为0不能交易"_s);
            continue;
        }
        if (TradeOrder(order) != TRADE_OK) collect(code + u' ' + ui::Text_FromGbk(order.strMemo));
    }
    // Failures are gathered one per line and shown in a single message; when every order was
    // accepted, nothing is shown.
    if (!collected.isEmpty()) Trading_Tell(collected, this);
}
