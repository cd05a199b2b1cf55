#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "terminal/account/curve_view.h"
#include "terminal/controls/list_grids.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "trading/books/account_view.h"
#include "ui/browser.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"

class CMoneyCurveDlg;

// One figure of the account grid: caption, value (8-bit code page) and text colour.
struct AccountRow {
    const char16_t* caption = u"";
    std::string value;
    ui::ColorRef color = 0;
};

inline constexpr int kAccountRows = 15;
inline constexpr int kAccountRowHeight = 22;
inline constexpr int kAccountMinRowHeight = 16; // the 12-pixel figures and a margin

// The fifteen rows of the grid for an account record, in the panel's order.
std::array<AccountRow, kAccountRows> AccountPanel_Rows(const RealAccountInfo& info);
// The explanation shown when pointing at a row (rows 0, 1, 3 and 6); empty for the others.
QString AccountPanel_RowTip(int row);

// The account grid: it tells its owner which cell the pointer is over.
class CAccountGrid : public ui::GridCtrl {
public:
    void SetOnHover(std::function<void(int row, int col)> onHover) { onHover_ = std::move(onHover); }

protected:
    bool OnMouseMove(const ui::MouseEvent& e) override;
    // A short panel (a 900-pixel window) narrows the rows, down to a text line and a margin, so
    // that every figure shows instead of the last ones being cut off.
    void OnSize(int type, int cx, int cy) override;

private:
    std::function<void(int, int)> onHover_;
};

// The account panel (CWndBaseInfo): the narrow column at the left of the main window with the
// logo, the fifteen figures of the current trading environment, the service's notice page, and
// the money curve per trade or per day. It owns no data: it redraws from the trading core when
// the core's account and money-curve flags are raised, polled once a second while shown.
class CWndBaseInfo : public ui::Wnd {
public:
    static constexpr int kId = 2000;
    static constexpr int kIdLogo = 2005;
    static constexpr int kIdGrid = 11314;
    static constexpr int kIdNotice = 7402;
    static constexpr int kIdCurveKind = 7400;
    static constexpr int kIdSpareCombo = 7401;
    static constexpr int kIdCurve = 1000;
    static constexpr int kNoticeTimer = 1;
    static constexpr int kAccountTimer = 1504;
    static constexpr int kCurveTimer = 1505;

    using NoticeFetcher = ui::BrowserWnd::PageFetcher;

    CWndBaseInfo();
    ~CWndBaseInfo() override;

    // The notice page's fetch; the business server over HTTP unless set before CreateControls.
    void SetNoticeFetcher(NoticeFetcher fetcher) { noticeFetcher_ = std::move(fetcher); }

    // After Create: the children, laid out in the creation rectangle.
    void CreateControls();
    void FillAccountRows();
    // A new rectangle in the parent's coordinates.
    void LayoutControls(const QRect& rect);
    void StartTimers();
    void StopTimers();
    // Rewrites the value cells that changed.
    void RefreshAccountValues();
    void RefreshMoneyCurve();

    // What the panel shows, for its owner and its tests.
    CAccountGrid& Grid() { return grid_; }
    ui::ComboBox& CurveKind() { return curveKind_; }
    CKWCurveCtrlEx& Curve() { return curve_; }
    ui::BrowserWnd& Notice() { return notice_; }
    CAdjustEdgeCtrl& Edge(int index) { return index == 0 ? edge1_ : edge2_; }
    ui::Picture& Logo() { return logo_; }
    const CurveView& View() const { return view_; }
    const QString& CurveTipText() const { return curveTip_.Text(); }
    // The grid tip's text, empty while it is off.
    const QString& GridTipText() const { return gridTip_; }
    // The money curve window, made at the first double click on the curve.
    CMoneyCurveDlg* MoneyCurveDialog() const { return moneyCurve_.get(); }

protected:
    int OnCreate() override;
    void OnPaint(QPainter& dc) override;
    void OnTimer(int id) override;
    void OnDestroy() override;

private:
    void CreateGrid();
    void CreateCurveControls();
    void CreateEdges();
    void SetAccountCells(const std::array<AccountRow, kAccountRows>& rows);
    void RepaintNoticeOnce();
    void OnGridHover(int row);
    void OnCurveDoubleClick();
    QString NoticeAddress() const;

    QRect createRect_;
    ui::Picture logo_;
    CAccountGrid grid_;
    CAdjustEdgeCtrl edge1_;
    CAdjustEdgeCtrl edge2_;
    ui::BrowserWnd notice_;
    ui::ComboBox curveKind_;
    ui::ComboBox spareCombo_;
    CKWCurveCtrlEx curve_;
    CurveView view_;
    CurveHoverTip curveTip_;
    QString gridTip_;
    int lastTipRow_ = -1;
    NoticeFetcher noticeFetcher_;
    std::unique_ptr<CMoneyCurveDlg> moneyCurve_;
};
