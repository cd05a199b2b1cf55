#pragma once

// The main window's panes and their geometry: the top bar at the top, the toolbar under it,
// the account panel at the left, the sub-window container in the middle, the list panel under
// the container with a draggable splitter between them, and two rows of tabs at the bottom (the
// upper one the markets, the lower one the user's shown pages).

#include <QRect>
#include <memory>
#include <vector>

#include "terminal/account/account_panel.h"
#include "terminal/app/main_toolbar.h"
#include "terminal/app/tick_road.h"
#include "terminal/app/top_bar.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "terminal/lists/note_list.h"
#include "ui/wnd.h"

class CZEPWnd;

// Where the panes go in a client rectangle, and the list panel's height after its clamp.
struct MainPaneRects {
    QRect topBar, toolbar, account, container, splitter, list, upperTabs, lowerTabs;
    int listHeight = 0;
};
MainPaneRects Main_LayoutPanes(const QRect& client, bool accountShown, bool listShown, int listHeight,
                               bool minimised);

// The 19 market pages of the upper tab row, in order.
const std::vector<QString>& Main_MarketTabNames();

// The splitter's drag line: a thin dark window over the panes.
class EdgeDragGuide : public ui::Wnd {
public:
    EdgeDragGuide() { SetOwnerPaint(true); }

protected:
    void OnPaint(QPainter& dc) override;
};

// The road's consumers of the main window: charts and lists in the container, the price
// captions in the top bar.
class MainTickConsumers : public TickConsumers {
public:
    MainTickConsumers(TickConsumers& container, CDlgMenu& topBar) : container_(container), topBar_(topBar) {}
    void DispatchTickToCharts(const TickRecord& tick) override { container_.DispatchTickToCharts(tick); }
    void DispatchTickToLists(const TickRecord& tick) override { container_.DispatchTickToLists(tick); }
    void OnTopBarTick(const TickRecord& tick) override { topBar_.OnQuickContractTick(tick); }

private:
    TickConsumers& container_;
    CDlgMenu& topBar_;
};

class MainLayout : public EdgeDragHost {
public:
    static constexpr int kIdTopBarHost = 1000;
    static constexpr int kIdAccount = CWndBaseInfo::kId;
    static constexpr int kIdList = CWndNoteList::kControlId;
    static constexpr int kIdLowerTabs = 10013;
    static constexpr int kIdUpperTabs = 10014;
    static constexpr int kIdSplitter = 0xFFFF;
    static constexpr int kInitialListHeight = 200;
    static constexpr const char16_t* kPlaybackPage = u"历史回放";

    MainLayout(ui::Wnd& window, CZEPWnd& container);
    ~MainLayout() override;

    // The creators in their order, the market tabs and the toolbar's two state buttons.
    void Create(const CDlgMenu::Host& topBarHost);
    void LayoutPanes(const QRect& client, bool minimised = false);
    // The panel flags of the layout choices (message 15000); the next layout shows them.
    void SetPanelsShown(bool account, bool list);
    bool AccountShown() const { return accountShown_; }
    bool ListShown() const { return listShown_; }
    int ListHeight() const { return listHeight_; }
    void SetListHeight(int height) { listHeight_ = height; }

    // The page tabs from the shown pages, the current page's tab selected.
    void FillPageTabs(const std::vector<QString>& shown, const QString& current);
    void OnPageTabChange();
    void OnMarketTabChange();
    // The state images of buttons 3028 and 3029 from the flags.
    void InitToggleButtons(bool signalsShown, bool soundOn);

    CDlgMenu& TopBar() { return *topBar_; }
    CMyMFCToolBar& ToolBar() { return toolbar_; }
    CReTabCtrl& PageTabs() { return lowerTabs_; }
    CReTabCtrl& MarketTabs() { return upperTabs_; }
    CWndBaseInfo& AccountPanel() { return *account_; }
    CWndNoteList& ListPanel() { return *list_; }
    CAdjustEdgeCtrl& Splitter() { return splitter_; }
    ui::Wnd& EdgeGuide() { return guide_; }

    // EdgeDragHost: the splitter's drag.
    void ShowEdgeDragLine(bool show, const QPoint& clientPoint) override;
    void SubtractSplitHeight(int step) override;

private:
    bool ContainerInPlayback() const;
    void KeepPlaybackTab();
    void Place(ui::Wnd& wnd, const QRect& rect, bool shown);

    ui::Wnd& window_;
    CZEPWnd& container_;
    std::unique_ptr<CDlgMenu> topBar_;
    CMyMFCToolBar toolbar_;
    std::unique_ptr<CWndBaseInfo> account_;
    std::unique_ptr<CWndNoteList> list_;
    CAdjustEdgeCtrl splitter_;
    EdgeDragGuide guide_;
    CReTabCtrl upperTabs_;
    CReTabCtrl lowerTabs_;
    bool accountShown_ = true;
    bool listShown_ = true;
    int listHeight_ = kInitialListHeight;
};
