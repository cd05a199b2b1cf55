/*
 * Shows contracts as grid rows and keeps them current with little repainting. Rows come from a
 * saved page, a market page or the contract dialog, and each path ends in RebuildDone. Ticks enter
 * rows_ on the refresh thread; the UI thread's timer compares them with shown_, its record of what
 * is on screen, and rewrites the cells that differ. Grid row 0 is the header, so contract i stands
 * at grid row i + 1. Contract commands are carried out here, while page and window commands go to
 * the parent as text messages.
 */
#include "terminal/quotes/quotation_list_ctrl.h"

#include <QFontMetrics>
#include <algorithm>
#include <iterator>
#include <string>

#include "refdata/instrument_info.h"
#include "terminal/app/background_duties.h"
#include "terminal/quotes/contract_selection.h"
#include "terminal/quotes/market_pages.h"
#include "terminal/quotes/quotation_colours.h"
#include "terminal/quotes/quote_list_messages.h"
#include "terminal/quotes/select_hy_dlg.h"
#include "terminal/quotes/user_selection.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/menu.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

// The pointer must move further than this on one axis before a press becomes a drag: 5 is still a
// click, 6 is a drag.
constexpr int kDragDistance = 5;

enum MenuCommand : int {
    kCmdNewPage = 30101,
    kCmdNewTemplatePage = 30102,
    kCmdInsertAbove = 30201,
    kCmdInsertBelow = 30202,
    kCmdInsertLeft = 30203,
    kCmdInsertRight = 30204,
    kCmdAddList = 30301,
    kCmdAddGraph = 30302,
    kCmdCloseWindow = 30401,
    kCmdSelectContracts = 30501,
    kCmdAddToUserSel = 30502,
    kCmdDeleteContracts = 30503,
    kCmdIgnored1 = 30601,
    kCmdSave = 30801,
    kCmdIgnored2 = 30901,
    kCmdBlack = 31001,
    kCmdWhite = 31101,
};

// The container's verb of each command that it carries out.
const char16_t* VerbOf(int command) {
    switch (command) {
    case kCmdNewPage:
        return u"New";
    case kCmdNewTemplatePage:
        return u"Template";
    case kCmdInsertAbove:
        return u"Top";
    case kCmdInsertBelow:
        return u"Bottom";
    case kCmdInsertLeft:
        return u"Left";
    case kCmdInsertRight:
        return u"Right";
    case kCmdAddList:
        return u"AddList";
    case kCmdAddGraph:
        return u"AddGraph";
    case kCmdCloseWindow:
        return u"CloseSplitter";
    case kCmdSave:
        return u"Save";
    case kCmdBlack:
        return u"Black";
    case kCmdWhite:
        return u"White";
    default:
        // Without a verb, OnCommand hands the id on to the base grid.
        return nullptr;
    }
}

QString Text(const char16_t* text) {
    return QString::fromUtf16(text);
}

} // namespace

// The list's own address gives the table a number that no other living list shares.
CZEPQuotationListCtrl::CZEPQuotationListCtrl() : rows_(reinterpret_cast<std::uintptr_t>(this)) {
    Quote_RegisterTable(&rows_);
}

CZEPQuotationListCtrl::~CZEPQuotationListCtrl() {
    // Out of the tick intake before the rows go.
    Quote_UnregisterTable(&rows_);
}

int CZEPQuotationListCtrl::Create(const QRect& rect, ui::Wnd* parent, int id) {
    if (!Wnd::Create({}, ui::WS_CHILD | ui::WS_VISIBLE, rect, parent, id)) return 0;
    InitHeader();
    return 1;
}

int CZEPQuotationListCtrl::OnCreate() {
    SetTimer(kRefreshTimer, kRefreshMs);
    return 0;
}

void CZEPQuotationListCtrl::InitHeader() {
    SetFont(ui::Font_FromLogFont(ui::Font_LogFont(17, Text(u"仿宋体"))));
    figureWidth_ = 0;
    // Measured once, after SetFont, as the bound that FitsUnmeasured relies on. The characters
    // must match kFigures there: a wider one listed only there could pass the test and be cut
    // short.
    for (const QChar ch : Text(u"0123456789.-+%:"))
        figureWidth_ = std::max(figureWidth_, QFontMetrics(GetFont()).horizontalAdvance(ch));
    SetColumnCount(kQuoteColumnCount);
    SetFixedRowCount(1);
    SetFixedColumnCount(2);
    SetRowCount(rows_.Count() + 1);
    // Each column starts at the larger of its set width and its header's width; SetCell only
    // widens it from there.
    for (int col = 0; col < kQuoteColumnCount; ++col)
        SetColumnWidth(col, std::max(Quote_ColumnWidths()[static_cast<std::size_t>(col)],
                                     TextWidth(Text(Quote_HeaderTexts()[static_cast<std::size_t>(col)]))));
    SetGridLines(false);
    SetListMode(true);
    SetSingleRowSelection(false);
    SetEditable(false);
    RecolourHeader();
}

void CZEPQuotationListCtrl::RecolourHeader() {
    const QuotationColours& colours = Quote_Colours();
    for (int col = 0; col < kQuoteColumnCount; ++col) {
        SetItemText(0, col, Text(Quote_HeaderTexts()[static_cast<std::size_t>(col)]));
        SetItemFgColour(0, col, colours.m_header);
        SetItemBkColour(0, col, colours.m_bk);
        SetItemFormat(0, col, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
    }
    SetBkColor(colours.m_bk);
    SetFixedBkColor(colours.m_bk);
    SetSelectedBkColour(colours.m_selRow);
    // Notes which reading the header now shows, so that RefreshRow recolours it again only after a
    // newer one.
    headerColours_ = Quote_ColourGeneration();
}

int CZEPQuotationListCtrl::LoadContracts(const Json::Value& page) {
    for (const std::string& code : QuotePage_Codes(page))
        rows_.AddRow(code);
    RebuildDone();
    return 1;
}

int CZEPQuotationListCtrl::SaveContracts(Json::Value& page) const {
    std::vector<QuotePageEntry> entries;
    for (int i = 0; i < rows_.Count(); ++i) {
        const QuoteListRow& row = rows_.Row(i);
        entries.push_back({row.EnCode, row.ZnCode, ui::Text_ToGbk(row.varietyName), row.nDecimal});
    }
    QuotePage_Write(entries, page);
    return 1;
}

void CZEPQuotationListCtrl::FillByMarket(const QString& marketName) {
    const std::string name = ui::Text_ToGbk(marketName);
    const auto codes = MarketPage_Codes(name, CFuturesInstrumentInfo::GetHqListData(), g_userSelCodes);
    if (!codes) return;
    // From here on the page stands for the user's own list, so SelectContracts and DeleteContracts
    // change and save that list too.
    if (marketName == Text(kUserSelPageName)) userSelPage_ = true;
    for (const std::string& code : *codes)
        rows_.AddRow(code);
    RebuildDone();
}

void CZEPQuotationListCtrl::RebuildDone() {
    UI_SetQuoteListCodes(rows_.Codes());
    // The grid must have its rows before RefreshAllRows writes to them: 3 contracts need 4 grid
    // rows, the last contract being at grid row 3.
    SetRowCount(rows_.Count() + 1);
    RefreshAllRows();
}

bool CZEPQuotationListCtrl::RemoveRow(const std::string& code) {
    // shown_ is left as it is: when another contract takes over an index, RefreshRow notices the
    // different code and rewrites the cells that differ.
    if (!rows_.RemoveRow(code)) return false;
    SetRowCount(rows_.Count() + 1);
    return true;
}

std::string CZEPQuotationListCtrl::GetDraggedCode() const {
    // The index is checked again because rows may have been removed since the drag began.
    return draggedRow_ >= 0 && draggedRow_ < rows_.Count() ? rows_.Row(draggedRow_).EnCode : std::string();
}

int CZEPQuotationListCtrl::RefreshAllRows() {
    const int count = rows_.Count();
    for (int i = 0; i < count; ++i)
        RefreshRow(i);
    return count;
}

void CZEPQuotationListCtrl::RefreshVisibleRows() {
    const int count = rows_.Count();
    if (count == 0 || !IsWindow()) return;
    const QRect header = GetCellRect(0, 2);
    // The first visible data row is found by asking which cell lies just below the header, in the
    // first column after the two fixed ones.
    const ui::CellID top = GetCellFromPt(QPoint(header.center().x(), header.bottom() + 2));
    if (!top.IsValid()) return;
    const int bottom = GetClientRect().bottom();
    // The same rows shown, no tick copied or row changed since, the same colours, a header that
    // needs none: nothing to do.
    const ShownPass pass{rows_.Changes(), Quote_ColourGeneration(), top.row, bottom};
    if (pass == lastPass_ && (headerColours_ == pass.colours || !IsWindowVisible())) return;
    // The pass was recorded before any row is read, so a tick that arrives during the loop makes
    // the next pass differ and is not missed.
    lastPass_ = pass;
    // Down to the last row that shows a part of itself.
    for (int row = top.row; row <= count && GetCellRect(row, 2).top() <= bottom; ++row)
        RefreshRow(row - 1);
}

// Works on a copy of the tick and its version, then compares code, version and colour reading with
// the shown_ entry. Only if one of them differs is the row formatted, and even then just the cells
// that changed are written.
void CZEPQuotationListCtrl::RefreshRow(int index) {
    TickRecord tick;
    std::uint64_t version = 0;
    if (!rows_.ReadTick(index, tick, version)) return;
    // New entries start as not valid, which forces every cell of a row to be written the first
    // time.
    if (shown_.size() < static_cast<std::size_t>(rows_.Count()))
        shown_.resize(static_cast<std::size_t>(rows_.Count()));
    const QuoteListRow& row = rows_.Row(index);
    ShownRow& shown = shown_[static_cast<std::size_t>(index)];
    const std::uint64_t colours = Quote_ColourGeneration();
    // A row whose contract, tick and colours are those on screen has nothing to repaint.
    if (!shown.valid || shown.code != row.EnCode || shown.version != version || shown.colours != colours) {
        const QuoteCells cells = Quote_FormatRow(row, tick, Quote_Colours());
        for (int col = 0; col < kQuoteColumnCount; ++col) {
            const auto c = static_cast<std::size_t>(col);
            if (shown.valid && shown.cells[c] == cells[c]) continue;
            SetCell(index + 1, col, cells[c]);
        }
        // Stored only after the loop, which still needs the old cells to compare with.
        shown = {row.EnCode, version, colours, true, cells};
    }
    // A hidden list leaves headerColours_ behind. RefreshVisibleRows checks for this once the
    // window is visible, and lets an otherwise unchanged pass through to reach this line.
    if (headerColours_ != colours && IsWindowVisible()) RecolourHeader();
}

bool CZEPQuotationListCtrl::FitsUnmeasured(const QString& text, int col) const {
    // Most cells are figures, and a figure changes with every quote: shaping it to measure it
    // costs more than drawing it. One no wider than its length in the widest figure character
    // (a pixel of slack each) fits without being measured.
    static constexpr char16_t kFigures[] = u"0123456789.-+%:";
    for (const QChar ch : text)
        if (std::char_traits<char16_t>::find(kFigures, std::size(kFigures) - 1, ch.unicode()) == nullptr)
            return false;
    // With a widest figure of 9 pixels, "3521.5" is taken as 6 * 10 + 10 = 70, so a column of 70
    // or more needs no measuring. A false result only means that SetCell measures the text.
    return text.size() * (figureWidth_ + 1) + kCellPadding <= GetColumnWidth(col);
}

int CZEPQuotationListCtrl::TextWidth(const QString& text) const {
    return ui::Gdi_TextExtent(GetFont(), text).width() + kCellPadding;
}

void CZEPQuotationListCtrl::SetCell(int gridRow, int col, const QuoteCell& cell) {
    // A column grows to the widest text it has shown, so no figure is cut short.
    if (!FitsUnmeasured(cell.text, col))
        if (const int width = TextWidth(cell.text); width > GetColumnWidth(col)) SetColumnWidth(col, width);
    SetItem(gridRow, col, cell.text, cell.colour, Quote_Colours().m_bk,
            ui::DT_RIGHT | ui::DT_VCENTER | ui::DT_SINGLELINE);
    ++cellsWritten_;
}

void CZEPQuotationListCtrl::OnTimer(int id) {
    if (id == kRefreshTimer)
        RefreshVisibleRows();
    else
        GridCtrl::OnTimer(id);
}

void CZEPQuotationListCtrl::OnDestroy() {
    KillTimer(kRefreshTimer);
    // The rows go with the window, but the table itself stays registered until the destructor.
    rows_.RemoveAll();
    shown_.clear();
}

// ---- commands ----

void CZEPQuotationListCtrl::SelectContracts() {
    ContractSelection selection;
    selection.Fill();
    std::vector<ContractCodeName> current;
    for (int i = 0; i < rows_.Count(); ++i)
        current.push_back({rows_.Row(i).ZnCode, rows_.Row(i).EnCode});
    CSelectHYDlg dialog(this);
    dialog.SetContractSelection(&selection);
    dialog.SetContractList(current);
    // Everything up to here works on copies, so a cancelled dialog leaves both the rows and the
    // user's list unchanged.
    if (dialog.DoModal() != ui::IDOK) return;
    const std::vector<ContractCodeName> chosen = dialog.GetContractList();
    if (userSelPage_) {
        // On the user's own page the choice replaces the stored list in the chosen order, and is
        // saved once after the last code.
        g_userSelCodes.clear();
        for (const ContractCodeName& pair : chosen)
            UI_AddUserSel(pair.code);
        UI_SaveUserSel();
    }
    rows_.RemoveAll();
    // The old record no longer describes these rows; without it, each cell of the new ones is
    // written afresh.
    shown_.clear();
    for (const ContractCodeName& pair : chosen)
        rows_.AddRow(pair.code);
    RebuildDone();
}

std::pair<int, int> CZEPQuotationListCtrl::SelectedGridRows() const {
    const std::vector<int> selected = GetSelectedRows();
    // An empty range for both callers: AddToUserSel starts at 1, beyond -1, and DeleteContracts
    // starts at -1, below 0, so neither loop runs.
    if (selected.empty()) return {0, -1};
    return {selected.front(), selected.back()};
}

void CZEPQuotationListCtrl::AddToUserSel() {
    const auto [first, last] = SelectedGridRows();
    // Starting at 1 skips the header, and grid row r is contract r - 1.
    for (int r = std::max(first, 1); r <= last && r <= rows_.Count(); ++r) {
        const std::string& code = rows_.Row(r - 1).EnCode;
        // A code already chosen stays listed once, so that one removal takes it out.
        if (std::find(g_userSelCodes.begin(), g_userSelCodes.end(), code) == g_userSelCodes.end())
            UI_AddUserSel(code);
    }
    UI_SaveUserSel();
}

void CZEPQuotationListCtrl::DeleteContracts() {
    const auto [first, last] = SelectedGridRows();
    // Goes from the bottom up because a removal shifts the rows below it. For rows 2 to 4 the
    // order is 4, 3, 2; going down, the old row 3 would become row 2 and be passed over.
    for (int r = std::min(last, rows_.Count()); r >= first && r >= 1; --r) {
        // A copy, not a reference: RemoveRow drops the row that holds the string.
        const std::string code = rows_.Row(r - 1).EnCode;
        if (userSelPage_)
            while (std::find(g_userSelCodes.begin(), g_userSelCodes.end(), code) != g_userSelCodes.end())
                UI_DelUserSel(code);
        RemoveRow(code);
    }
    if (userSelPage_) UI_SaveUserSel();
}

bool CZEPQuotationListCtrl::OnCommand(int id, int code) {
    switch (id) {
    case kCmdSelectContracts:
        SelectContracts();
        return true;
    case kCmdAddToUserSel:
        AddToUserSel();
        return true;
    case kCmdDeleteContracts:
        DeleteContracts();
        return true;
    case kCmdIgnored1:
    case kCmdIgnored2:
        // These two ids count as handled, which keeps them from the base grid, but they do
        // nothing.
        return true;
    default:
        break;
    }
    if (const char16_t* verb = VerbOf(id)) {
        // The template page is the one verb sent under the chart message; the others use the
        // quotes-list message.
        if (id == kCmdNewTemplatePage)
            PostText(kMsgChartText, Text(verb), u"SWND"_s);
        else
            PostText(kMsgQuoteListText, Text(verb), u"SWND"_s);
        return true;
    }
    return GridCtrl::OnCommand(id, code);
}

// ---- the container ----

template <class M>
void CZEPQuotationListCtrl::PostText(M message, const QString& wText, const QString& lText) {
    // Posted, so the parent acts only after the current handler has returned. Without a parent the
    // command is dropped.
    if (ui::Wnd* parent = GetParent())
        ui::PostMessage(parent->GetSafeHwnd(), message, 0, PaneTextCommand{wText, lText, {}, 0});
}

void CZEPQuotationListCtrl::PostPoint(const QPoint& point) {
    if (ui::Wnd* parent = GetParent())
        ui::PostMessage(parent->GetSafeHwnd(), kMsgQuoteListText, 0,
                        PaneTextCommand{{}, u"SWND_POINT"_s, point, 0});
}

bool CZEPQuotationListCtrl::OnLButtonDown(const ui::MouseEvent& e) {
    // Sent, not posted: the parent has handled the press, with this list's handle, before the grid
    // does.
    if (ui::Wnd* parent = GetParent())
        ui::SendMessage(parent, kMsgQuoteListText, 0,
                        PaneTextCommand{u"BUTTON_DOWN"_s, {}, {}, GetSafeHwnd()});
    pressPoint_ = e.point;
    dragArmed_ = true;
    // Forgets the row of the previous drag, which is kept past its release until this point.
    draggedRow_ = -1;
    return GridCtrl::OnLButtonDown(e);
}

bool CZEPQuotationListCtrl::OnMouseMove(const ui::MouseEvent& e) {
    const bool handled = GridCtrl::OnMouseMove(e);
    if (dragArmed_ && (std::abs(e.point.x() - pressPoint_.x()) > kDragDistance ||
                       std::abs(e.point.y() - pressPoint_.y()) > kDragDistance)) {
        // The dragged row is the one under the press point, not under the pointer now. A press on
        // the header gives 0 - 1 = -1, which means that nothing is dragged.
        const ui::CellID cell = GetCellFromPt(pressPoint_);
        draggedRow_ = cell.IsValid() ? cell.row - 1 : -1;
        SetCursor(QCursor(Qt::PointingHandCursor));
    }
    return handled;
}

bool CZEPQuotationListCtrl::OnLButtonUp(const ui::MouseEvent& e) {
    releasePoint_ = e.point;
    const bool handled = GridCtrl::OnLButtonUp(e);
    dragArmed_ = false;
    SetCursor(QCursor(Qt::ArrowCursor));
    const QRect client = GetClientRect();
    const bool outside = releasePoint_.x() < 0 || releasePoint_.x() > client.width() ||
                         releasePoint_.y() < 0 || releasePoint_.y() > client.height();
    // Only a contract row released outside this list is reported. draggedRow_ is not reset here,
    // because the message is posted and GetDraggedCode must still answer when the parent handles
    // it.
    if (outside && draggedRow_ >= 0)
        if (ui::Wnd* parent = GetParent())
            ui::PostMessage(
                parent->GetSafeHwnd(), kMsgQuoteListText, 0,
                PaneTextCommand{
                    {}, u"MODIFYGRAPH"_s, GetRectInParent().topLeft() + releasePoint_, GetSafeHwnd()});
    return handled;
}

bool CZEPQuotationListCtrl::OnLButtonDblClk(const ui::MouseEvent& e) {
    // Posted before the command below, so the parent has the position, in its own coordinates,
    // when the verb arrives.
    PostPoint(GetRectInParent().topLeft() + e.point);
    const bool handled = GridCtrl::OnLButtonDblClk(e);
    const ui::CellID cell = GetCellFromPt(e.point);
    // A double click on a contract sends its code; one on the header or on empty space sends the
    // plain "DBCLK".
    if (cell.IsValid() && cell.row >= 1 && cell.row <= rows_.Count())
        PostText(kMsgQuoteListText, ui::Text_FromGbk(rows_.Row(cell.row - 1).EnCode), u"ENTERGRAPH"_s);
    else
        PostText(kMsgQuoteListText, u"DBCLK"_s, u"SWND"_s);
    return handled;
}

bool CZEPQuotationListCtrl::OnContextMenu(const QPoint& screenPoint) {
    // The parent gets the click position, from its window's top left, before the menu opens, so a
    // verb chosen below arrives after it.
    if (ui::Wnd* parent = GetParent()) PostPoint(screenPoint - parent->GetWindowRect().topLeft());
    ui::Menu insertWindow;
    insertWindow.AppendMenu(ui::MF_STRING, kCmdInsertAbove, Text(u"在上方"));
    insertWindow.AppendMenu(ui::MF_STRING, kCmdInsertBelow, Text(u"在下方"));
    insertWindow.AppendMenu(ui::MF_STRING, kCmdInsertLeft, Text(u"在左侧"));
    insertWindow.AppendMenu(ui::MF_STRING, kCmdInsertRight, Text(u"在右侧"));
    ui::Menu insertContent;
    insertContent.AppendMenu(ui::MF_STRING, kCmdAddList, Text(u"报价列表"));
    insertContent.AppendMenu(ui::MF_STRING, kCmdAddGraph, Text(u"K线图表"));
    ui::Menu menu;
    menu.AppendMenu(ui::MF_STRING, kCmdNewPage, Text(u"新建页面"));
    menu.AppendMenu(ui::MF_STRING, kCmdNewTemplatePage, Text(u"新建多屏模板页面"));
    menu.AppendMenu(ui::MF_SEPARATOR, 0, {});
    menu.AppendPopup(ui::MF_POPUP, &insertWindow, Text(u"插入窗口"));
    menu.AppendPopup(ui::MF_POPUP, &insertContent, Text(u"插入内容"));
    menu.AppendMenu(ui::MF_STRING, kCmdCloseWindow, Text(u"关闭窗口"));
    menu.AppendMenu(ui::MF_SEPARATOR, 0, {});
    menu.AppendMenu(ui::MF_STRING, kCmdSelectContracts, Text(u"选择合约"));
    menu.AppendMenu(ui::MF_STRING, kCmdAddToUserSel, Text(u"加入自选"));
    menu.AppendMenu(ui::MF_STRING, kCmdDeleteContracts, Text(u"删除合约"));
    menu.AppendMenu(ui::MF_SEPARATOR, 0, {});
    menu.AppendMenu(ui::MF_STRING, kCmdBlack, Text(u"经典黑"));
    menu.AppendMenu(ui::MF_STRING, kCmdWhite, Text(u"时尚白"));
    // TPM_RETURNCMD makes the menu return the chosen id instead of sending a command. 0 means it
    // was closed without a choice; any other id takes the same path as a command from elsewhere.
    const int command = menu.TrackPopupMenu(ui::TPM_RETURNCMD, screenPoint, this);
    if (command != 0) OnCommand(command, 0);
    return true;
}
