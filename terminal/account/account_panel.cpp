/*
 * Fills a narrow column with a logo, an account grid, a notice page and a money curve, and keeps
 * the figures current from the trading core. OnCreate notes the rectangle in which CreateControls
 * later lays out the children. FillAccountRows writes captions, colours and values once, after
 * which RefreshAccountValues touches only the values. StartTimers begins two polls, and OnTimer
 * takes a core flag before redrawing the part it stands for. The curve goes through view_, which
 * skips unchanged points, and a separate curve window shares the same flag with the panel.
 */
#include "terminal/account/account_panel.h"

#include <QPainter>
#include <algorithm>

#include "foundation/server_table.h"
#include "refdata/http_transfer.h"
#include "terminal/account/money_curve.h"
#include "terminal/account/money_curve_dlg.h"
#include "terminal/account/window_style.h"
#include "trading/orders/trade_env.h"
#include "ui/font.h"
#include "ui/text.h"

namespace {

using account_style::kBeige;
using account_style::kBlack;
using account_style::kBlue;
using account_style::Place;
constexpr int kLogoHeight = 92;
constexpr int kLogoBitmap = 162;

QString SimSun() {
    return QString::fromUtf16(u"宋体");
}

} // namespace

// A row's position here is its grid row and the number AccountPanel_RowTip switches on, so
// reordering means changing both. Values are copied out of `info`, while captions point at
// literals, so the result may outlive the record.
std::array<AccountRow, kAccountRows> AccountPanel_Rows(const RealAccountInfo& info) {
    return {{{u"购买力", info.strBuyPower, kBlack},
             {u"资产净值", info.strNetAsset, kBlack},
             {u"追收金额", info.strMarginCall, kBlack},
             {u"商品盈亏", info.strCommodityPL, kBlue},
             {u"基本保证金", info.strBaseMargin, kBlue},
             {u"维持保证金", info.strKeepMargin, kBlue},
             {u"保证金水平", info.strMarginRatio, kBlue},
             {u"最高保证金", info.strMaxMargin, kBlue},
             {u"时段", info.strPeriod, kBlack},
             {u"现金结余", info.strCashBalance, kBlack},
             {u"信贷限额", info.strCreditLimit, kBlack},
             {u"控制级数", info.strControlLevel, kBlack},
             {u"保证金类别", info.strMarginClass, kBlack},
             {u"经纪", info.strBroker, kBlack},
             {u"实盘登录", info.strLoginState, kBlack}}};
}

// The cases are positions in AccountPanel_Rows: 3 is 商品盈亏 and 6 is 保证金水平. An empty answer makes
// OnGridHover switch the tip off.
QString AccountPanel_RowTip(int row) {
    switch (row) {
    case 0:
        return QString::fromUtf16(u"购买力 = 现金结余 + 信贷限额 + 商品盈亏 - 基本保证金");
    case 1:
        return QString::fromUtf16(u"资产净值 = 现金结余 + 商品盈亏");
    case 3:
        return QString::fromUtf16(u"商品盈亏 = 平仓盈亏 + 持仓盈亏");
    case 6:
        return QString::fromUtf16(u"保证金水平 = (现金总额 + 信贷金额 + 商品盈亏) / 基本保证金 * 100%");
    default:
        return {};
    }
}

// A point outside the cells isn't reported, so the owner keeps the tip of the last cell until
// another one is hit.
bool CAccountGrid::OnMouseMove(const ui::MouseEvent& e) {
    const ui::CellID cell = GetCellFromPt(e.point);
    if (onHover_ && cell.IsValid()) onHover_(cell.row, cell.col);
    return ui::GridCtrl::OnMouseMove(e);
}

void CAccountGrid::OnSize(int type, int cx, int cy) {
    ui::GridCtrl::OnSize(type, cx, cy);
    const int rows = GetRowCount();
    // Guards the division below while the grid has no rows or no height.
    if (rows <= 0 || cy <= 0) return;
    // The border takes a pixel on each side.
    const int height = std::clamp((cy - 2) / rows, kAccountMinRowHeight, kAccountRowHeight);
    // With 15 rows, a height of 302 gives 300 / 15 = 20 pixels; 200 gives 13, raised to 16, and
    // 400 gives 26, held at 22.
    for (int row = 0; row < rows; ++row)
        if (GetRowHeight(row) != height) SetRowHeight(row, height);
}

CWndBaseInfo::CWndBaseInfo()
    : edge1_(CAdjustEdgeCtrl::Form::Terminal), edge2_(CAdjustEdgeCtrl::Form::Terminal),
      view_(u"Curve1", 0x0000FF, u"资金曲线") {
    SetWindowClassName(QString::fromUtf16(u"CWndBaseInfo"));
    SetOwnerPaint(true);
    SetOpaquePaint(true);
    // The handlers are mapped before any child exists; they run only once CreateControls has made
    // the controls that send to them.
    MapCommand(kIdCurveKind, ui::CBN_SELCHANGE, [this] { RefreshMoneyCurve(); });
    MapCommand(kIdSpareCombo, ui::CBN_SELCHANGE, [] {});
    MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) { curveTip_.Update(curve_, point); });
    MapMessage(kCtlCurveDblClk, [this](const std::optional<CurvePointValue>&) { OnCurveDoubleClick(); });
}

// Defined here, where CMoneyCurveDlg is complete, because the header only forward-declares the
// type that the unique_ptr deletes.
CWndBaseInfo::~CWndBaseInfo() = default;

int CWndBaseInfo::OnCreate() {
    createRect_ = GetRectInParent();
    return 0;
}

QString CWndBaseInfo::NoticeAddress() const {
    std::string host;
    int port = 0;
    // Looked up on each call, so every navigation uses the server table's current entry. A port of
    // 8080 adds ":8080"; zero adds nothing and leaves HTTP's default.
    File_GetSeverValue(host, port, kBusinessServer);
    // The port is kept: the business server need not listen on 80.
    const std::string portPart = port > 0 ? std::string(":").append(std::to_string(port)) : "";
    return QString::fromStdString("http://" + host + portPart + "/Notice/info.aspx?s=1");
}

// Children are created with empty rectangles and get their places from LayoutControls, which
// therefore runs after all of them exist.
void CWndBaseInfo::CreateControls() {
    logo_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_NOTIFY | ui::SS_CENTER, QRect(), this, kIdLogo);
    logo_.SetBitmap(kLogoBitmap);
    CreateGrid();
    CreateCurveControls();
    notice_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(), this, kIdNotice);
    if (!noticeFetcher_)
        noticeFetcher_ = [](const QString& url) -> std::optional<QByteArray> {
            std::string body;
            if (!HttpDownloadFileToMemW(url.toStdWString(), body)) return std::nullopt;
            return QByteArray::fromStdString(body);
        };
    // The fetcher has to be in place before the first Navigate, which needs it to load the page.
    notice_.SetPageFetcher(noticeFetcher_);
    notice_.Navigate(NoticeAddress());
    // Fires once after five seconds, since the callback kills its own timer.
    SetTimer(kNoticeTimer, 5000, [this] { RepaintNoticeOnce(); });
    CreateEdges();
    LayoutControls(createRect_);
    grid_.SetOnHover([this](int row, int) { OnGridHover(row); });
}

void CWndBaseInfo::CreateGrid() {
    grid_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_TABSTOP, QRect(), this, kIdGrid);
    grid_.SetRowCount(kAccountRows);
    grid_.SetColumnCount(2);
    // Without fixed rows or columns, grid row 0 is the first figure and the indexes match
    // AccountPanel_Rows.
    grid_.SetFixedRowCount(0);
    grid_.SetFixedColumnCount(0);
    grid_.SetGridLines(false);
    grid_.SetDefCellHeight(kAccountRowHeight);
    for (int row = 0; row < kAccountRows; ++row)
        grid_.SetRowHeight(row, kAccountRowHeight);
    grid_.SetColumnWidth(0, 80);
    grid_.SetColumnWidth(1, 120);
    grid_.SetBkColor(kBeige);
    grid_.ShowScrollBars(false, false);
    grid_.SetEditable(false);
    grid_.EnableSelection(false);
}

void CWndBaseInfo::CreateCurveControls() {
    const QFont font = ui::Font_Point(90, SimSun());
    curveKind_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE | ui::CBS_DROPDOWNLIST, QRect(), this, kIdCurveKind);
    curveKind_.SetFont(font);
    // The order of the two strings is the meaning of the selection: index 0 is the curve per
    // trade, index 1 per day.
    curveKind_.AddString(QString::fromUtf16(u"按笔盈亏资金曲线"));
    curveKind_.AddString(QString::fromUtf16(u"按日盈亏资金曲线"));
    curveKind_.SetCurSel(0);
    // Created without WS_VISIBLE, so it stays hidden although it is laid out over the right half
    // of curveKind_.
    spareCombo_.Create({}, ui::WS_CHILD | ui::CBS_DROPDOWNLIST, QRect(), this, kIdSpareCombo);
    spareCombo_.SetFont(font);
    curve_.SetWindowClassName(QString::fromUtf16(u"KWCurveCtrl"));
    curve_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(), this, kIdCurve);
    curve_.SetColors(kBeige, 0, 0, 0, 0);
    curve_.SetMargins(50, 20, 10, 30);
}

// The notice page is the second side of edge1_ and the first side of edge2_, so both edges border
// on it. The edges receive pointers to members of this panel.
void CWndBaseInfo::CreateEdges() {
    edge1_.SetWindowText(QString::fromUtf16(u"CBaseInfoEdge1"));
    edge1_.Create(QString::fromUtf16(u"CBaseInfoEdge1"), ui::WS_CHILD | ui::WS_VISIBLE, QRect(), this,
                  0xFFFF);
    edge1_.SetOrientation(0);
    edge1_.SetFillColor(kBeige);
    edge1_.AddFirstSideWindows({&grid_});
    edge1_.AddSecondSideWindows({&notice_});
    edge2_.Create(QString::fromUtf16(u"CBaseInfoEdge2"), ui::WS_CHILD | ui::WS_VISIBLE, QRect(), this,
                  0xFFFF);
    edge2_.SetOrientation(0);
    edge2_.SetFillColor(kBeige);
    edge2_.AddFirstSideWindows({&notice_});
    edge2_.AddSecondSideWindows({&curve_, &curveKind_, &spareCombo_});
}

void CWndBaseInfo::LayoutControls(const QRect& rect) {
    const int w = rect.width();
    const int h = rect.height();
    // The running edges are single-precision sums of the shares of the height, each truncated.
    const float fh = static_cast<float>(h);
    float y = kLogoHeight;
    // Each top is the previous bottom, truncated from the same running sum, so neighbours meet
    // without gaps. For h = 1000 the bottoms are 421 (grid), 427 (edge), 706 (notice) and 711
    // (edge), leaving the curve 736 to 1000.
    const auto next = [&](float share) {
        const int top = static_cast<int>(y);
        y += fh * share;
        return std::pair(top, static_cast<int>(y));
    };
    Place(logo_, 0, 0, w, kLogoHeight);
    const auto [gridTop, y1] = next(65.0f / 197.0f);
    Place(grid_, 0, gridTop, w + 1, y1);
    const auto [e1Top, y2] = next(1.0f / 197.0f);
    Place(edge1_, 0, e1Top, w, y2);
    const auto [noticeTop, y3] = next(55.0f / 197.0f);
    Place(notice_, 0, noticeTop, w, y3);
    const auto [e2Top, y4] = next(1.0f / 197.0f);
    Place(edge2_, 0, e2Top, w, y4);
    Place(curveKind_, 10, y4, w - 10, y4 + 15);
    Place(spareCombo_, w / 2, y4, w, y4 + 15);
    Place(curve_, 0, y4 + 25, w, h);
}

void CWndBaseInfo::FillAccountRows() {
    RealAccountInfo info;
    Trade_FillAccountInfo(info);
    SetAccountCells(AccountPanel_Rows(info));
}

void CWndBaseInfo::SetAccountCells(const std::array<AccountRow, kAccountRows>& rows) {
    const QFont font = ui::Font_Point(88, SimSun());
    grid_.SetFont(font, false);
    for (int row = 0; row < kAccountRows; ++row) {
        const AccountRow& r = rows[row];
        grid_.SetItemText(row, 0, QString::fromUtf16(r.caption));
        // Values arrive as GBK bytes and need converting, unlike the UTF-16 captions.
        grid_.SetItemText(row, 1, ui::Text_FromGbk(r.value));
        for (int col = 0; col < 2; ++col) {
            grid_.SetItemFgColour(row, col, r.color);
            grid_.SetItemBkColour(row, col, kBeige);
        }
    }
    grid_.Refresh();
}

void CWndBaseInfo::RefreshAccountValues() {
    RealAccountInfo info;
    Trade_FillAccountInfo(info);
    const auto rows = AccountPanel_Rows(info);
    for (int row = 0; row < kAccountRows; ++row) {
        const QString value = ui::Text_FromGbk(rows[row].value);
        // Both sides are compared as converted text, so a figure that stayed the same costs no
        // cell write.
        if (grid_.GetItemText(row, 1) != value) grid_.SetItemText(row, 1, value);
    }
    grid_.Refresh();
}

void CWndBaseInfo::RefreshMoneyCurve() {
    // Makes the call harmless before CreateControls has created the curve window.
    if (!curve_.IsWindow()) return;
    view_.Show(curve_, MoneyCurve_Points(curveKind_.GetCurSel() == 0 ? 0 : 1));
}

void CWndBaseInfo::StartTimers() {
    SetTimer(kAccountTimer, 1000);
    SetTimer(kCurveTimer, 1000);
    // Draws at once, without waiting for the core to raise the money-curve flag.
    RefreshMoneyCurve();
}

void CWndBaseInfo::StopTimers() {
    KillTimer(kAccountTimer);
    KillTimer(kCurveTimer);
}

void CWndBaseInfo::OnTimer(int id) {
    // The timer id is tested first so that one timer's tick can't use up the other's flag.
    if (id == kAccountTimer && Trade_TakeFlag(g_bAccountChanged)) {
        RefreshAccountValues();
    } else if (id == kCurveTimer && Trade_TakeFlag(g_bMoneyCurveChanged)) {
        // One flag serves both curves: the large window follows the change it would miss.
        RefreshMoneyCurve();
        if (moneyCurve_ != nullptr && moneyCurve_->IsWindowVisible()) moneyCurve_->RefreshCurve();
    }
}

void CWndBaseInfo::RepaintNoticeOnce() {
    KillTimer(kNoticeTimer);
    notice_.Invalidate();
    notice_.Navigate(NoticeAddress());
}

void CWndBaseInfo::OnGridHover(int row) {
    const QString tip = AccountPanel_RowTip(row);
    if (tip.isEmpty()) {
        // Forgetting the row lets the tip be set again when the pointer comes back to it.
        gridTip_.clear();
        lastTipRow_ = -1;
        grid_.SetToolTip({}, 0);
        return;
    }
    // Moves within one row arrive repeatedly; the tip is set only on entering the row.
    if (row == lastTipRow_) return;
    lastTipRow_ = row;
    gridTip_ = tip;
    grid_.SetToolTip(gridTip_, 0);
}

void CWndBaseInfo::OnCurveDoubleClick() {
    if (moneyCurve_ == nullptr) {
        moneyCurve_ = std::make_unique<CMoneyCurveDlg>();
        // The window may take the shared flag before this panel's poll does, so it calls back to
        // keep the small curve current. Capturing `this` holds because the panel owns the window.
        moneyCurve_->SetOnFlagTaken([this] { RefreshMoneyCurve(); });
    }
    moneyCurve_->Open(curveKind_.GetCurSel() == 0 ? 0 : 1);
}

void CWndBaseInfo::OnPaint(QPainter& dc) {
    // Covers the strips that no child occupies, such as the one between the combo box and the
    // curve.
    dc.fillRect(GetClientRect(), ui::Color_FromRef(kBeige));
}

void CWndBaseInfo::OnDestroy() {
    StopTimers();
    KillTimer(kNoticeTimer);
}
