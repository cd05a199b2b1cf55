/*
 * Builds and paints a two-sided page: a result grid whose rows the owner fills, and a virtual
 * trade grid whose cells are computed on demand. A left click stores its row in a selection shared
 * by the whole process and reports it to the target. ShowTrades then takes over the trades and
 * points to show, and TradeText and TradeStyle answer the trade grid from them, giving no trade
 * contents while the selection is negative. CreatePage has to run before LayOut can place
 * anything.
 */
#include "optimiser/app/optimization_result_page.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "refdata/instrument_info.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/text.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kBlack = 0;
constexpr ColorRef kRed = Rgb(255, 0, 0);
constexpr ColorRef kBlue = Rgb(0, 0, 255);
constexpr ColorRef kGridLines = Rgb(255, 138, 138);
constexpr ColorRef kResultHeader = Rgb(236, 233, 217);
constexpr ColorRef kTradeHeader = Rgb(233, 236, 217);
constexpr unsigned kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// One selection for the process, not one per page. It starts at 0, the header row, which is not
// negative, so trades handed over before any click are still drawn.
int g_selectedRow = 0;

// In GBK a Chinese character takes two bytes and an ASCII one takes one, so the byte count works
// as a width in digits. 优化参数 counts 8.
int GbkLength(const QString& text) {
    return static_cast<int>(Text_ToGbk(text).size());
}

void SetUpGrid(GridCtrl& grid, const QFont& font) {
    grid.SetFont(font);
    grid.SetBkColor(kWhite);
    grid.SetGridLines(true);
    grid.SetGridLineColor(kGridLines);
    grid.SetEditable(false);
    grid.SetListMode(true);
    grid.SetSingleRowSelection(true);
}

// A price, fee or point figure with the contract's decimals, rounded as printf rounds.
QString Fixed(double value, int decimals) {
    // Two passes: the doubled percent leaves a single one behind, so decimals 2 makes the format
    // %.2lf, and that turns 3.14159 into 3.14.
    char format[16];
    char text[64];
    std::snprintf(format, sizeof format, "%%.%dlf", decimals);
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

} // namespace

bool COptimizationResultGridCtrl::OnLButtonDown(const MouseEvent& e) {
    const CellID cell = GetCellFromPt(e.point);
    // Stored before the message goes out, because the message carries the stored value. A click on
    // no cell stores -1, which blanks the trade cells.
    CDlgOptimizationResult::SetSelectedRow(cell.IsValid() ? cell.row : -1);
    if (target_ != nullptr) SendMessage(target_, kResultRowClicked, CDlgOptimizationResult::SelectedRow());
    return GridCtrl::OnLButtonDown(e);
}

bool COptimizationResultGridCtrl::OnRButtonDown(const MouseEvent& e) {
    if (target_ != nullptr) SendMessage(target_, kCtlGridRButtonDown, e.point);
    return GridCtrl::OnRButtonDown(e);
}

const std::vector<QString>& CDlgOptimizationResult::ResultTitles() {
    // The order matters beyond this page: Ranking_SortBy picks columns 4, 5, 9 and 2 by position,
    // which here are 净值, 年收益率, 最大回撤 and 综合评分.
    static const std::vector<QString> titles = {u" 序号"_s,   u"优化参数"_s, u" 综合评分"_s, u" 最终净值"_s,
                                                u" 净值"_s,   u"年收益率"_s, u"总收益率"_s,  u"胜率"_s,
                                                u"盈亏比"_s,  u"最大回撤"_s, u"手续费"_s,    u"回撤时间"_s};
    return titles;
}

const std::vector<QString>& CDlgOptimizationResult::TradeTitles() {
    // The order matches the case numbers in TradeText, and TradeStyle colours columns 2 and 7 by
    // position, so the three change together.
    static const std::vector<QString> titles = {u" 序号"_s, u" 合约"_s, u" 买卖"_s,   u"开平"_s,    u"价格"_s,
                                                u"手数"_s,  u"手续费"_s, u"盈亏点数"_s, u"成交时间"_s};
    return titles;
}

int CDlgOptimizationResult::SelectedRow() {
    return g_selectedRow;
}

void CDlgOptimizationResult::SetSelectedRow(int row) {
    g_selectedRow = row;
}

CDlgOptimizationResult::CDlgOptimizationResult() : font_(Font_Point(90, u"宋体"_s)) {
    // The page's children report to it; what concerns the window goes on to the target.
    MapMessage(kCtlTabCommand, [this](int id) {
        if (target_ != nullptr) SendMessage(target_, kCtlTabCommand, id);
    });
}

bool CDlgOptimizationResult::CreatePage(Wnd& parent, Wnd& target) {
    // Only the address is kept, so the target has to outlive the page's messages.
    target_ = &target;
    if (!Create({}, WS_VISIBLE, parent.GetClientRect(), &parent, 129)) return false;
    // Measured before the columns are set up, since the column widths and header heights below are
    // multiples of it.
    charSize_ = Gdi_TextExtent(font_, u"1"_s);
    leftTabs_.Create({}, WS_VISIBLE, QRect(0, 0, 200, 100), this, kIdLeftTabs);
    rightTabs_.Create({}, WS_VISIBLE, QRect(0, 0, 200, 100), this, kIdRightTabs);
    leftTabs_.SetFont(font_);
    rightTabs_.SetFont(font_);

    results_.SetTarget(&target);
    results_.Create({}, WS_VISIBLE, QRect(0, 0, 200, 100), &leftTabs_, kIdResultGrid);
    SetUpGrid(results_, font_);
    trades_.Create({}, WS_VISIBLE, QRect(0, 0, 200, 100), &rightTabs_, kIdTradeGrid);
    SetUpGrid(trades_, font_);
    // In virtual mode the two callbacks supply text and style, the header included. That is why no
    // titles are written into row 0 here, unlike in the result grid.
    trades_.SetVirtualMode(true);
    trades_.SetCallbackFunc([this](int row, int col) { return TradeText(row, col); });
    trades_.SetStyleCallback([this](int row, int col) { return TradeStyle(row, col); });
    leftTabs_.AddTab(results_, u"优化结果"_s);
    rightTabs_.AddTab(trades_, u"成交记录"_s);
    leftTabs_.SetActiveTab(0);
    rightTabs_.SetActiveTab(0);

    const auto& titles = ResultTitles();
    results_.SetColumnCount(static_cast<int>(titles.size()));
    results_.SetRowCount(1);
    results_.SetFixedRowCount(1);
    results_.SetFixedColumnCount(0);
    for (int c = 0; c < static_cast<int>(titles.size()); ++c) {
        results_.SetItemText(0, c, titles[static_cast<std::size_t>(c)]);
        results_.SetItemBkColour(0, c, kResultHeader);
        results_.SetItemFormat(0, c, kCentred);
        results_.SetColumnWidth(c, charSize_.width() * GbkLength(titles[static_cast<std::size_t>(c)]) + 30);
    }
    results_.SetRowHeight(0, charSize_.height() + 15);

    const auto& tradeTitles = TradeTitles();
    trades_.SetColumnCount(static_cast<int>(tradeTitles.size()));
    trades_.SetRowCount(1);
    trades_.SetFixedRowCount(1);
    trades_.SetFixedColumnCount(0);
    for (int c = 0; c < static_cast<int>(tradeTitles.size()); ++c) {
        const QString& title = tradeTitles[static_cast<std::size_t>(c)];
        // The time cells run to 19 characters while their title counts only 8, hence the extra 60.
        trades_.SetColumnWidth(c, charSize_.width() * GbkLength(title) + 30 + (title == u"成交时间"_s ? 60 : 0));
    }
    trades_.SetRowHeight(0, charSize_.height() + 15);

    edge_.Create(u"Split"_s, WS_VISIBLE, QRect(0, 0, 4, 100), this, 65535);
    edge_.SetOrientation(1);
    edge_.AddFirstSideWindows({&leftTabs_});
    edge_.AddSecondSideWindows({&rightTabs_});
    edge_.SetFillColor(Rgb(220, 220, 220));
    // Comes last because LayOut returns early until the edge has a window. It replaces the
    // provisional rectangles given above.
    LayOut();
    return true;
}

void CDlgOptimizationResult::OnSize(int type, int cx, int cy) {
    Wnd::OnSize(type, cx, cy);
    // The page insists on covering its parent. After the move the rectangles agree, so the size
    // event that follows gets past this test and reaches LayOut.
    if (Wnd* parent = GetParent(); parent != nullptr && GetRectInParent() != parent->GetClientRect()) {
        MoveWindow(parent->GetClientRect());
        return; // the move sizes the page again
    }
    LayOut();
}

void CDlgOptimizationResult::LayOut() {
    if (!edge_.IsWindow()) return;
    const QRect r = GetClientRect();
    // right and bottom lie one past the last pixel, while the point pairs below are inclusive,
    // hence each -1.
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    // With a client width of 1000, m is 500 and x is 497: the left tabs cover 0 to 496, the edge
    // 495 to 498 and the right tabs 503 to 999. The split is worked out from the width alone, so
    // each call puts it back in the middle.
    const int m = (right - left) / 2;
    const int x = left + m - 3;
    leftTabs_.MoveWindow(QRect(QPoint(left, top), QPoint(x - 1, bottom - 1)));
    edge_.MoveWindow(QRect(QPoint(x - 2, top), QPoint(x + 1, bottom - 1)));
    rightTabs_.MoveWindow(QRect(QPoint(right - m + 3, top), QPoint(right - 1, bottom - 1)));
    results_.Invalidate();
    trades_.Invalidate();
}

void CDlgOptimizationResult::ShowTrades(std::vector<ModalTradeInfo> trades, std::vector<double> points) {
    shownTrades_ = std::move(trades);
    shownPoints_ = std::move(points);
    // The lists are replaced first, so a cell asked for after the count changes comes from the new
    // trades. The extra row is the header, which is all that remains after ClearTrades.
    trades_.SetRowCount(static_cast<int>(shownTrades_.size()) + 1);
    trades_.Refresh();
}

int CDlgOptimizationResult::Decimals(const std::string& code) const {
    // Cached per code because the cell callbacks ask again for each row drawn. A code the lookup
    // does not know is cached as 0 as well.
    auto it = decimals_.find(code);
    if (it != decimals_.end()) return it->second;
    InstrumentRecord instrument;
    const int decimals = CFuturesInstrumentInfo::GetInstrumentInfo(code, instrument) ? instrument.decimals : 0;
    return decimals_[code] = decimals;
}

double CDlgOptimizationResult::PointsOf(std::size_t trade) const {
    // With points 2 and 5, trade 0 gets 2, trade 1 gets 5 and trade 4 gets 5 again. The empty list
    // is ruled out first because back() needs an element.
    if (shownPoints_.empty()) return 0;
    return trade < shownPoints_.size() ? shownPoints_[trade] : shownPoints_.back();
}

QString CDlgOptimizationResult::TradeText(int row, int col) const {
    if (row == 0) return col < static_cast<int>(TradeTitles().size()) ? TradeTitles()[static_cast<std::size_t>(col)] : QString();
    if (shownTrades_.empty() || g_selectedRow < 0) return {};
    // Row 1 is trade 0. A negative row wraps to a huge index and fails the bound below.
    const auto t = static_cast<std::size_t>(row - 1);
    if (t >= shownTrades_.size()) return {};
    const ModalTradeInfo& trade = shownTrades_[t];
    const int decimals = Decimals(trade.code);
    switch (col) {
    case 0: return QString::number(row);
    case 1: return Text_FromGbk(trade.code);
    // Together with the next column, type 1 reads 卖 开, 2 reads 买 平, 3 reads 买 开, and other values
    // read 卖 平.
    case 2: return trade.type == 2 || trade.type == 3 ? u"买"_s : u"卖"_s;
    case 3: return trade.type == 1 || trade.type == 3 ? u"开"_s : u"平"_s;
    case 4: return Fixed(trade.price, decimals);
    case 5: return QString::number(trade.quantity);
    // The fee column is filled from the field called reserved.
    case 6: return Fixed(trade.reserved, decimals);
    case 7: return Fixed(PointsOf(t), decimals);
    case 8: {
        const std::time_t seconds = static_cast<std::time_t>(trade.time);
        std::tm local{};
        localtime_r(&seconds, &local);
        char text[32];
        const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return QString::fromLatin1(text, static_cast<int>(length));
    }
    default: return {};
    }
}

GridCtrl::CellStyle CDlgOptimizationResult::TradeStyle(int row, int col) const {
    GridCtrl::CellStyle style;
    style.format = kCentred;
    style.fg = kBlack;
    style.bk = row == 0 || col == 0 ? kTradeHeader : kWhite;
    if (row == 0 || shownTrades_.empty() || g_selectedRow < 0) return style;
    const auto t = static_cast<std::size_t>(row - 1);
    if (t >= shownTrades_.size()) return style;
    const int type = shownTrades_[t].type;
    if (col == 2) style.fg = type == 2 || type == 3 ? kRed : kBlue;
    if (col == 7) {
        const double points = PointsOf(t);
        // Points closer to zero than 0.00001 count as zero, so rounding noise in a running sum
        // stays black: 0.5 is blue and -0.5 red.
        style.fg = points >= 0.00001 ? kBlue : (std::fabs(points) < 0.00001 ? kBlack : kRed);
    }
    return style;
}
