/*
 * Runs the main window: two account grids and a profit curve on the left, records and lists panes
 * on the right. Selecting an account sets selected_, which the lists pane and the curve follow;
 * pausing, deleting and logging in again go to the copy engine, after which grids are refilled
 * from its account lists. Changes made elsewhere arrive as global flags that two timers poll.
 * OnInitDialog builds everything in a fixed order, and initialised_ holds back tab, size and timer
 * handlers until it is done.
 */
#include "copytrade/app/mirrordesk_dlg.h"

#include <algorithm>

#include "copytrade/app/grid_cell_button.h"
#include "copytrade/copy_engine.h"
#include "copytrade/dialogs/add_user_dlg.h"
#include "copytrade/dialogs/copy_texts.h"
#include "copytrade/dialogs/dtary_set_dlg.h"
#include "copytrade/dialogs/main_account_login.h"
#include "copytrade/records/server_records.h"
#include "refdata/instrument_info.h"
#include "refdata/transfer_limits.h"
#include "terminal/lists/note_list_rows.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/menu.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

using Dlg = CMirrordeskDlg;

const ui::DialogTemplate kTemplate{Dlg::kIdd, u"雀弓跟单系统", QSize(1280, 720), {}};

constexpr ui::ColorRef kWhite = 0xFFFFFF;
constexpr ui::ColorRef kBlack = 0;
constexpr unsigned kCentred = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_END_ELLIPSIS;

const char16_t* const kRecordsTabs[] = {u"运行情况", u"账号成交纪录", u"跟单纪录"};
// The labels are also keys: the active tab's text is what the table builders receive, and OnTimer
// compares it with literals, so a changed label must change in those places too.
const char16_t* const kListsTabs[] = {u"模型运行", u"委托单", u"条件单", u"持仓明细", u"成交记录"};
const char* const kAccountCaptions[] = {"序号", "账号", "登录状态", "运行状态"};
constexpr int kAccountWidths[] = {50, 80, 80, 80};
// Index into the captions and widths above; FillAccountGrid puts the button cell there and
// OnAccountPress treats a left press on it as start or stop.
constexpr int kRunStateColumn = 3;

// The window's thread waits for the business server at most this long per user action.
std::chrono::milliseconds ServerReadBudget() {
    return std::chrono::seconds(Http_GetLimits().requestMaxSeconds);
}

void SetupListGrid(CNoteListEx& grid, bool fixedColumn) {
    grid.DeleteAllItems();
    grid.SetDefCellHeight(22);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(fixedColumn ? 1 : 0);
    grid.SetGridLines(true);
    grid.SetBkColor(kWhite);
    grid.SetEditable(false);
    grid.EnableSelection(true);
    grid.SetListMode(true);
    grid.SetSingleRowSelection(true);
}

} // namespace

// ---- the account grid ----

bool AccountGrid::OnLButtonDown(const ui::MouseEvent& e) {
    // The base class goes first, so the grid has dealt with the press before the callback, which
    // may refill the grid. Its result is kept for the return.
    const bool handled = CNoteListEx::OnLButtonDown(e);
    if (onPress_) onPress_(e.point, false);
    return handled;
}

bool AccountGrid::OnRButtonDown(const ui::MouseEvent& e) {
    const bool handled = CNoteListEx::OnRButtonDown(e);
    if (onPress_) onPress_(e.point, true);
    return handled;
}

// ---- the window ----

CMirrordeskDlg::CMirrordeskDlg(std::string userId)
    : ui::Dialog(kTemplate), userId_(std::move(userId)), buttonFont_(ui::Font_Point(110, u"宋体"_s)),
      gridFont_(ui::Font_Point(90, u"宋体"_s)) {
    MapCommand(kIdAddUser, ui::BN_CLICKED, [this] { OnAddUser(); });
    MapCommand(kIdCopySettings, ui::BN_CLICKED, [this] { OnCopySettings(); });
    MapCommand(kIdStartCopy, ui::BN_CLICKED, [this] { OnStartCopy(); });
    // The three ids also come from the popup menu, which calls OnAccountCommand directly with the
    // chosen one.
    for (int id : {kIdDeleteUser, kIdModifyUser, kIdRelogin})
        MapCommand(id, ui::BN_CLICKED, [this, id] { OnAccountCommand(id); });
    MapMessage(kCtlTabCommand, [this](int id) { OnTabCommand(id); });
    MapMessage(kMirrordeskSecondStart, [this](std::intptr_t) {
        ShowWindow(ui::SW_RESTORE);
        SetForegroundWindow();
    });
    MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) { tip_.Update(curve_, point); });
    MapMessage(kCtlCurveDblClk, [this](const std::optional<CurvePointValue>&) { OpenMoneyCurve(); });
    // The tabs added at start report changes before the panes are whole; the start fills them.
    MapNotify(kIdRecordsTabs, ui::kTcnSelChange, [this] {
        if (initialised_) FillRecordsPane(ActiveLabel(recordsTabs_));
    });
    MapNotify(kIdListsTabs, ui::kTcnSelChange, [this] {
        if (!initialised_) return;
        const TransferDeadline bound(ServerReadBudget());
        // Makes RefreshListsPane redraw even when both the old and the new tab have nothing but a
        // header, since their captions differ.
        listsSwitching_ = true;
        RefreshListsPane(ActiveLabel(listsTabs_));
        listsSwitching_ = false;
    });
}

CMirrordeskDlg::~CMirrordeskDlg() {
    // The panes go before the tab containers, whose removal reports tab changes.
    initialised_ = false;
}

bool CMirrordeskDlg::OnInitDialog() {
    EnableKeyPreview(true);
    if (QWidget* w = GetWidget()) w->setWindowFlags(w->windowFlags() | Qt::WindowMinMaxButtonsHint);
    SetWindowText(u"雀弓跟单系统-"_s + ui::Text_FromGbk(userId_));
    const QRect client = GetClientRect();
    // Comes before any pane exists: it moves no window yet but fills panes_, from which the Init
    // methods below take their rectangles.
    Layout(client.width(), client.height());
    struct ButtonSpec {
        ui::Button& button;
        const char16_t* text;
        QRect rect;
        int id;
    };
    // QRect built from two corner points includes both, so the first button is 81 wide and 24
    // high.
    const ButtonSpec buttons[] = {{addUser_, u"添加用户", QRect(QPoint(15, 10), QPoint(95, 33)), kIdAddUser},
                                  {copySettings_, u"跟单设置", QRect(QPoint(110, 10), QPoint(190, 33)), kIdCopySettings},
                                  {startCopy_, u"启动跟单", QRect(QPoint(205, 10), QPoint(285, 33)), kIdStartCopy}};
    for (const ButtonSpec& b : buttons) {
        b.button.Create(QString::fromUtf16(b.text), ui::WS_CHILD | ui::WS_VISIBLE, b.rect, this, b.id);
        b.button.SetFont(buttonFont_);
    }
    // Measured before the panes are built, because filling them sizes columns and header rows from
    // these two numbers.
    const QSize one = ui::Gdi_TextExtent(gridFont_, u"1"_s);
    charWidth_ = one.width();
    charHeight_ = one.height();
    InitAccountPane(Pane::Product);
    InitAccountPane(Pane::Broker);
    InitRecordsPane();
    InitListsPane();
    InitProfitCurve();
    CreateTabButtons();
    Qry_StartCopyEngine();
    SetTimer(kAccountTimer, 1000);
    SetTimer(kListTimer, 200);
    // Last step: from here on tab changes, resizing and timer ticks are acted upon.
    initialised_ = true;
    return true;
}

// Claims Enter and Escape, the keys that accept or cancel a dialog, so that a stray press does not
// close the main window.
bool CMirrordeskDlg::PreTranslateKey(const ui::KeyEvent& e) {
    return e.virtualKey == ui::VK_RETURN || e.virtualKey == ui::VK_ESCAPE;
}

// ---- layout ----

void CMirrordeskDlg::Layout(int w, int h) {
    const int a = (h - 45) / 3, m = h / 2;
    const auto box = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); };
    panes_ = {box(2, 45, 300, 45 + a), box(2, 50 + a, 300, h - a - 5), box(2, h - a, 300, h - 2),
              box(302, 10, w - 2, m), box(302, m + 5, w - 2, h - 2)};
    // Same order as panes_; the Init methods use the same positions as indexes (0 product, 1
    // broker, 2 curve, 3 records, 4 lists), so a reordering must cover all of them.
    ui::Wnd* windows[] = {&productTabs_, &brokerTabs_, &curve_, &recordsTabs_, &listsTabs_};
    for (std::size_t i = 0; i < panes_.size(); ++i)
        if (windows[i]->IsWindow()) windows[i]->MoveWindow(panes_[i]);
}

void CMirrordeskDlg::OnSize(int type, int cx, int cy) {
    ui::Dialog::OnSize(type, cx, cy);
    // During creation there is nothing complete to move, and a minimised window has no useful size
    // to divide.
    if (!initialised_ || type == ui::SIZE_MINIMIZED) return;
    Layout(cx, cy);
}

// A tab container over one grid that all its tabs show; false when the container cannot be made.
bool CMirrordeskDlg::CreateTabbedGrid(NoteTabs& tabs, int tabsId, const QRect& rect, CNoteListEx& grid, int gridId,
                                      bool fixedColumn, std::span<ui::Wnd> pages,
                                      std::span<const char16_t* const> labels) {
    if (!tabs.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, rect, this, tabsId)) return false;
    tabs.SetStripOnTop(true);
    tabs.SetFont(gridFont_);
    grid.Create({}, ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER, QRect(0, 0, 100, 100), &tabs, gridId);
    SetupListGrid(grid, fixedColumn);
    grid.SetFont(gridFont_);
    tabs.SetSharedPage(&grid);
    // The pages are bare windows that just carry a tab each; what is seen is the shared grid,
    // refilled when the tab changes. Extra pages or labels beyond the shorter list are ignored.
    for (std::size_t i = 0; i < pages.size() && i < labels.size(); ++i) {
        pages[i].Create({}, ui::WS_CHILD, QRect(), &tabs);
        tabs.AddTab(pages[i], QString::fromUtf16(labels[i]));
    }
    return true;
}

// ---- the account panes ----

void CMirrordeskDlg::InitAccountPane(Pane pane) {
    NoteTabs& tabs = Tabs(pane);
    AccountGrid& grid = Grid(pane);
    const bool product = pane == Pane::Product;
    static const char16_t* const kLabels[] = {u"雀弓账户", u"期货账户"};
    if (!CreateTabbedGrid(tabs, product ? kIdProductTabs : kIdBrokerTabs, panes_[product ? 0 : 1], grid,
                          product ? kIdProductGrid : kIdBrokerGrid, false,
                          std::span<ui::Wnd>(product ? &productPage_ : &brokerPage_, 1),
                          std::span(&kLabels[product ? 0 : 1], 1)))
        return;
    grid.SetFixedBkColor(kNoteBeige);
    grid.SetOnPress([this, pane](const QPoint& point, bool right) { OnAccountPress(pane, point, right); });
    tabs.SetActiveTab(0);
    grid.SetColumnCount(4);
    grid.SetRowCount(1);
    for (int c = 0; c < 4; ++c) {
        grid.SetColumnWidth(c, kAccountWidths[c]);
        SetGridCell(grid, 0, c, kAccountCaptions[c], kBlack, kNoteBeige);
    }
    FillAccountGrid(pane);
}

void CMirrordeskDlg::CreateTabButtons() {
    const char16_t* const texts[] = {u"全启动", u"全停止"};
    // Buttons 0 and 1 belong to the product tabs, 2 and 3 to the broker tabs; even ones start all,
    // odd ones stop all. Their ids are i + 1, which OnTabCommand takes apart again, so i = 3
    // becomes id 4: stop all broker accounts.
    for (int i = 0; i < 4; ++i) {
        NoteTabs& tabs = i < 2 ? productTabs_ : brokerTabs_;
        if (!tabs.IsWindow()) continue;
        ui::Button& button = tabButtons_[i];
        const int x = i % 2 == 0 ? 174 : 234;
        button.Create(QString::fromUtf16(texts[i % 2]), ui::WS_CHILD | ui::WS_VISIBLE, QRect(x, 1, 55, 20), &tabs, i + 1);
        button.SetFont(buttonFont_);
        tabs.AddStripButton(&button, x, 55);
    }
}

void CMirrordeskDlg::FillProductAccountGrid() {
    FillAccountGrid(Pane::Product);
}

void CMirrordeskDlg::FillBrokerAccountGrid() {
    FillAccountGrid(Pane::Broker);
}

// Rebuilds the pane from the engine's current lists. The keys vector is refilled in step with the
// rows, so key i belongs to row i + 1; OnAddUser counts accounts by these vectors.
void CMirrordeskDlg::FillAccountGrid(Pane pane) {
    AccountGrid& grid = Grid(pane);
    if (!grid.IsWindow()) return;
    std::vector<CopyAccountEntry> product, broker;
    Qry_GetAccountLists(product, broker);
    const std::vector<CopyAccountEntry>& list = pane == Pane::Product ? product : broker;
    std::vector<std::string>& keys = pane == Pane::Product ? productKeys_ : brokerKeys_;
    keys.clear();
    grid.DeleteNonFixedRows();
    grid.SetRowCount(static_cast<int>(list.size()) + 1);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const CopyAccountEntry& entry = list[i];
        keys.push_back(entry.strId);
        const int row = static_cast<int>(i) + 1;
        const std::string texts[] = {std::to_string(row), entry.strId, entry.bLogin ? "已登录" : "未登录",
                                     entry.bPause ? "已停止" : "运行中"};
        for (int c = 0; c < 4; ++c)
            SetGridCell(grid, row, c, texts[c], kBlack, kWhite);
        // A new button per row, because it remembers its own pressed state; a shared one would
        // show every row pushed in.
        grid.SetCellType(row, kRunStateColumn, std::make_shared<CGridCellButton>());
    }
    grid.Invalidate();
}

void CMirrordeskDlg::ShowMainAccountState() {
    // The title says whether copies can go out: the main account is logged in.
    const QString title = u"雀弓跟单系统-"_s + ui::Text_FromGbk(userId_) +
                          (Qry_IsAccountLogin(CFuturesInstrumentInfo::GetUserId()) ? u"  主账户已登录"_s : QString());
    // Called every second by the account timer, so the title is set only when its text really
    // changes.
    if (GetWindowText() != title) SetWindowText(title);
}

bool CMirrordeskDlg::CheckMainAccount() {
    if (Qry_IsAccountLogin(CFuturesInstrumentInfo::GetUserId())) return true;
    Copy_Tell(u"还没有启动跟单,请启动跟单并登陆主账户再重试!", this);
    return false;
}

// Handles a press in either account grid: right opens the menu, left on the run-state column
// toggles copying, left elsewhere selects the account. Presses on the header row or outside the
// cells are dropped.
void CMirrordeskDlg::OnAccountPress(Pane pane, const QPoint& point, bool right) {
    AccountGrid& grid = Grid(pane);
    const ui::CellID cell = grid.GetCellFromPt(point);
    if (!cell.IsValid() || cell.row < 1 || cell.row >= grid.GetRowCount()) return;
    // The account id is taken from the cell itself, column 1, and turned back into the GBK form
    // FillAccountGrid started from.
    const std::string key = ui::Text_ToGbk(grid.GetItemText(cell.row, 1));
    if (right) {
        // Stored before the menu opens, since OnAccountCommand gets just the command id and takes
        // pane and account from here.
        menuPane_ = pane;
        menuKey_ = key;
        ui::Menu menu;
        menu.AppendMenu(ui::MF_STRING, kIdDeleteUser, u"删除用户"_s);
        menu.AppendMenu(ui::MF_STRING, kIdModifyUser, u"修改数据"_s);
        menu.AppendMenu(ui::MF_STRING, kIdRelogin, u"重新登录"_s);
        // TPM_RETURNCMD makes the choice the return value instead of a command message; 0 means
        // the menu was dismissed.
        const int chosen = menu.TrackPopupMenu(ui::TPM_RETURNCMD, grid.ClientToScreen(point), this);
        if (chosen != 0) OnAccountCommand(chosen);
        return;
    }
    if (cell.col == kRunStateColumn) {
        if (!CheckMainAccount()) return;
        // The second argument is the new pause state: a cell showing "运行中" gives true and stops
        // the account, one showing "已停止" gives false and starts it. The refill then shows what the
        // engine holds.
        Qry_SetPause(key, grid.GetItemText(cell.row, kRunStateColumn) != u"已停止"_s);
        FillAccountGrid(pane);
        return;
    }
    SelectAccount(pane, key);
}

void CMirrordeskDlg::SelectAccount(Pane pane, const std::string& key) {
    // The server reads of a selection wait no longer than one request may.
    const TransferDeadline bound(ServerReadBudget());
    // Must precede the refresh and the curve read below, which both use it.
    selected_ = key;
    // Each grid keeps its own selection, so the other one is cleared to leave a single account
    // marked.
    Grid(pane == Pane::Product ? Pane::Broker : Pane::Product).ClearSelection();
    FillRecordsPane(ActiveLabel(recordsTabs_));
    RefreshListsPane(ActiveLabel(listsTabs_));
    std::vector<MoneyCurvePoint> points;
    Trade_GetServerMoneyCurve(points, selected_);
    curvePoints_.clear();
    for (const MoneyCurvePoint& p : points)
        curvePoints_.push_back({p.value, p.time});
    DrawProfitCurve();
    Qry_SendCommand(CMD_QRY_ENTRUST, selected_);
}

// Odd ids start and even ids stop; 1 and 2 address the product accounts, 3 and 4 the broker ones.
// Nothing is sent while the main account is logged out.
void CMirrordeskDlg::OnTabCommand(int id) {
    if (id < 1 || id > 4) return;
    if (!CheckMainAccount()) return;
    const bool pause = id % 2 == 0;
    if (id <= 2) {
        Qry_SetPauseProductAccounts(pause);
        FillAccountGrid(Pane::Product);
    } else {
        Qry_SetPauseBrokerAccounts(pause);
        FillAccountGrid(Pane::Broker);
    }
}

void CMirrordeskDlg::OnAddUser() {
    // Counts both panes together. The number in the message is fixed text and has to be changed
    // along with kMaxAccounts.
    if (productKeys_.size() + brokerKeys_.size() >= kMaxAccounts) {
        Copy_Warn(u"最多可添加20个用户", this);
        return;
    }
    CAddUserDlg dlg(this);
    if (dlg.DoModal() != ui::IDOK) return;
    FillAccountGrid(Pane::Product);
    FillAccountGrid(Pane::Broker);
}

void CMirrordeskDlg::OnCopySettings() {
    CDtarySetDlg(this).DoModal();
}

void CMirrordeskDlg::OnStartCopy() {
    CTradeAccountLoginDlg(this, Copy_MainAccountRoute()).DoModal();
}

void CMirrordeskDlg::OnAccountCommand(int id) {
    switch (id) {
    case kIdDeleteUser:
        Qry_DeleteUser(menuKey_);
        FillAccountGrid(menuPane_);
        break;
    case kIdModifyUser: {
        CAddUserDlg dlg(this);
        dlg.SetModifyMode(menuKey_);
        dlg.DoModal();
        break;
    }
    case kIdRelogin:
        Qry_Relogin(menuKey_);
        break;
    default:
        break;
    }
}

// ---- timers ----

void CMirrordeskDlg::OnTimer(int id) {
    if (!initialised_) return;
    if (id == kAccountTimer) ShowMainAccountState();
    // The exchange reads and clears the flag in one step and before the refill, so a change
    // arriving during the refill is picked up on the next tick. The id is tested first, otherwise
    // the list timer would use up the flag.
    if (id == kAccountTimer && g_bAccountChanged.exchange(0)) {
        FillAccountGrid(Pane::Product);
        FillAccountGrid(Pane::Broker);
    }
    if (id == kListTimer && g_bListChanged.exchange(false)) {
        const QString label = ActiveLabel(listsTabs_);
        // Two tabs follow changes live. For the others the flag is simply consumed; they are
        // rebuilt when their tab is chosen or an account is selected.
        if (label == u"委托单"_s || label == u"持仓明细"_s) RefreshListsPane(label);
    }
    ui::Dialog::OnTimer(id);
}

// ---- the records and lists panes ----

QString CMirrordeskDlg::ActiveLabel(NoteTabs& tabs) const {
    if (!tabs.IsWindow()) return {};
    const int active = tabs.GetActiveTab();
    return active < 0 ? QString() : tabs.GetTabLabel(active);
}

void CMirrordeskDlg::SetGridCell(ui::GridCtrl& grid, int row, int col, const std::string& text, ui::ColorRef fg,
                                 ui::ColorRef bk) {
    grid.SetItemText(row, col, ui::Text_FromGbk(text));
    grid.SetItemFgColour(row, col, fg);
    grid.SetItemBkColour(row, col, bk);
    grid.SetItemFormat(row, col, kCentred);
}

// Takes the column count from the header row; an empty table yields a grid of no rows and no
// columns. The header's height follows the font, 27 for a character height of 12, while other rows
// keep the default set by SetupListGrid.
void CMirrordeskDlg::LayoutTable(ui::GridCtrl& grid, const WindowTable& table) {
    grid.SetRowCount(static_cast<int>(table.size()));
    grid.SetColumnCount(table.empty() ? 0 : static_cast<int>(table[0].size()));
    for (int c = 0; !table.empty() && c < static_cast<int>(table[0].size()); ++c)
        grid.SetColumnWidth(c, NoteList_ColumnWidth(table, c, charWidth_));
    if (!table.empty()) grid.SetRowHeight(0, charHeight_ + 15);
}

void CMirrordeskDlg::InitRecordsPane() {
    if (!CreateTabbedGrid(recordsTabs_, kIdRecordsTabs, panes_[3], recordsGrid_, kIdRecordsGrid, true, recordsPages_,
                          kRecordsTabs))
        return;
    recordsGrid_.SetGridLineColor(kNoteGridLine);
    recordsTabs_.SetActiveTab(1);
    recordsTabs_.SetActiveTab(0);
    // Filled by hand, as the tab handler ignores changes until initialised_ is set.
    FillRecordsPane(ActiveLabel(recordsTabs_));
}

void CMirrordeskDlg::FillRecordsPane(const QString& label) {
    if (label.isEmpty() || !recordsGrid_.IsWindow()) return;
    WindowTable table;
    Copy_BuildRecordsTable(ui::Text_ToGbk(label), table);
    recordsGrid_.DeleteNonFixedRows();
    LayoutTable(recordsGrid_, table);
    // The caption row and the first column get the beige of the grid's fixed cells, everything
    // else white.
    for (std::size_t r = 0; r < table.size(); ++r)
        for (std::size_t c = 0; c < table[r].size(); ++c)
            SetGridCell(recordsGrid_, static_cast<int>(r), static_cast<int>(c), table[r][c], kBlack,
                        r == 0 || c == 0 ? kNoteBeige : kWhite);
    recordsGrid_.Invalidate();
}

void CMirrordeskDlg::InitListsPane() {
    if (!CreateTabbedGrid(listsTabs_, kIdListsTabs, panes_[4], listsGrid_, kIdListsGrid, true, listsPages_, kListsTabs))
        return;
    listsGrid_.SetGridLineColor(kNoteGridLine);
    // The grid holds no cell texts here: both callbacks below read listsTable_ on demand, so
    // whenever that table changes, the grid's row and column counts have to follow.
    listsGrid_.SetVirtualMode(true);
    // The row test comes before listsTable_[0] is looked at, so an empty table is rejected without
    // reading its missing header.
    const auto inTable = [this](int r, int c) {
        return r >= 0 && c >= 0 && r < static_cast<int>(listsTable_.size()) &&
               c < static_cast<int>(listsTable_[0].size());
    };
    listsGrid_.SetCallbackFunc([this, inTable](int r, int c) {
        if (!inTable(r, c)) return QString();
        const auto& row = listsTable_[static_cast<std::size_t>(r)];
        // A row may be shorter than the header; its missing cells show as blank.
        return c < static_cast<int>(row.size()) ? ui::Text_FromGbk(row[static_cast<std::size_t>(c)]) : QString();
    });
    listsGrid_.SetStyleCallback([this, inTable](int r, int c) {
        ui::GridCtrl::CellStyle style{kBlack, kWhite, kCentred};
        if (!inTable(r, c)) return style;
        const auto& row = listsTable_[static_cast<std::size_t>(r)];
        if (r == 0 || c == 0) style.bk = kNoteBeige;
        if (r > 0 && c < static_cast<int>(row.size())) {
            const std::string& text = row[static_cast<std::size_t>(c)];
            // Matches the cell's whole text in any column below the header, so buy shows red and
            // sell blue wherever the table puts them.
            if (text == "买") style.fg = kNoteRed;
            if (text == "卖") style.fg = kNoteBlue;
        }
        return style;
    });
    listsSwitching_ = true;
    listsTabs_.SetActiveTab(3);
    RefreshListsPane(ActiveLabel(listsTabs_));
    listsSwitching_ = false;
}

void CMirrordeskDlg::RefreshListsPane(const QString& label) {
    if (label.isEmpty() || !listsGrid_.IsWindow()) return;
    // Builds straight into the table the grid's callbacks read. Going from 5 rows to 1 or from 1
    // to 5 lays the grid out again; from 1 to 1 takes the early return below unless a tab switch
    // is under way.
    Copy_BuildListsTable(ui::Text_ToGbk(label), selected_, listsTable_);
    const int rows = static_cast<int>(listsTable_.size());
    // Only a header after only a header, outside a tab switch, leaves the grid as it is.
    if (!listsSwitching_ && listedRows_ == 1 && rows == 1) return;
    listedRows_ = rows;
    LayoutTable(listsGrid_, listsTable_);
    listsGrid_.Refresh();
}

// ---- the curves ----

void CMirrordeskDlg::InitProfitCurve() {
    curve_.Create(u"Curve"_s, ui::WS_CHILD | ui::WS_VISIBLE, panes_[2], this, kIdCurve);
    curve_.SetColors(0xFFFFFF, 0x969696, 0, 0, 0xC0C0C0);
    curve_.SetMargins(50, 20, 10, 30);
    DrawProfitCurve();
}

void CMirrordeskDlg::DrawProfitCurve() {
    if (curve_.IsWindow()) CurveView_Draw(curve_, u"Curve"_s, 0x0000FF, u"盈亏曲线"_s, curvePoints_);
}

// The big curve window is created on first use, maximised, and then kept and shown again. It gets
// the points anew on each double click; selecting another account by itself redraws only the small
// curve.
void CMirrordeskDlg::OpenMoneyCurve() {
    if (!moneyCurve_) {
        moneyCurve_ = std::make_unique<CMoneyCurveDlg>(CMoneyCurveDlg::Form::GivenPoints);
        moneyCurve_->CreateModeless();
        moneyCurve_->ShowWindow(ui::SW_SHOWMAXIMIZED);
    } else {
        moneyCurve_->ShowWindow(ui::SW_SHOW);
    }
    moneyCurve_->SetCurveData(curvePoints_);
}
