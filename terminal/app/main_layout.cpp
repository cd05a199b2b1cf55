/*
 * Works out where the main window's panes go and keeps them there. Main_LayoutPanes is pure
 * arithmetic on the client size, the two panel flags and the list height; MainLayout feeds it its
 * own state, stores the clamped height back and moves the windows. Create has to run before the
 * accessors that dereference the top bar, account or list panel. Changes to the flags or the list
 * height move nothing until the next LayoutPanes. The two tab rows act as one choice: picking a
 * tab in one clears the other and switches the container's page.
 */
#include "terminal/app/main_layout.h"

#include <QPainter>
#include <algorithm>

#include "terminal/workspace/zep_wnd.h"
#include "ui/color.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/metrics.h"

namespace {

constexpr ui::ColorRef kPanelColour = ui::Rgb(236, 233, 217);
constexpr int kTopBarHeight = 60;
constexpr int kToolbarBottom = 97;
constexpr int kAccountWidth = 210;

// A rectangle from its edges, the right and bottom ones left out as Windows has them.
QRect Edges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

} // namespace

MainPaneRects Main_LayoutPanes(const QRect& client, bool accountShown, bool listShown, int listHeight,
                               bool minimised) {
    MainPaneRects r;
    const int right = client.width();
    const int bottom = client.height();
    int h = listHeight;
    // A minimised client would squeeze the height to 0, so it passes through unchanged and is
    // still there when the window is restored.
    if (!minimised) {
        // The container keeps 223 pixels when the list has to give way: with a client height of
        // 500 and a list of 200, the list shrinks to 130. The minimum of 120 holds only where this
        // test fails, so a height of 450 gives 80.
        if (bottom < h + 370)
            h = std::max(bottom - 370, 0);
        else if (h < 120)
            h = 120;
    }
    r.listHeight = h;
    r.topBar = Edges(0, 0, right, kTopBarHeight);
    const int x = accountShown ? kAccountWidth : 0;
    if (accountShown) {
        r.account = QRect(0, kTopBarHeight, kAccountWidth, bottom - kTopBarHeight);
        // The toolbar starts two pixels left of the container's edge, 208 against 210, and
        // likewise -2 against 0 without the account panel.
        r.toolbar = Edges(208, kTopBarHeight, right, kToolbarBottom);
    } else {
        r.toolbar = Edges(-2, kTopBarHeight, right, kToolbarBottom);
    }
    if (listShown) {
        // 147 is the toolbar's bottom, 97, plus the 50 pixels of the tab rows. With a client
        // height of 800 and h = 200 the container spans 97 to 550, the splitter 550 to 555 and the
        // list 555 to 750, so the visible list is five pixels shorter than h.
        r.container = QRect(x, kToolbarBottom, right - x, bottom - h - 147);
        r.splitter = Edges(x, bottom - h - 50, right, bottom - h - 45);
        r.list = Edges(x, bottom - h - 45, right, bottom - 50);
    } else {
        r.container = QRect(x, kToolbarBottom, right - x, bottom - 147);
    }
    r.upperTabs = Edges(x, bottom - 50, right, bottom - 27);
    r.lowerTabs = Edges(x, bottom - 25, right, bottom - 2);
    return r;
}

const std::vector<QString>& Main_MarketTabNames() {
    // Built on the first call and kept until the program ends, so the reference stays valid.
    // OnMarketTabChange passes these texts on as page names, so changing one also changes the page
    // that is asked for.
    static const std::vector<QString> names = [] {
        std::vector<QString> out;
        for (const char16_t* name :
             {u"纽约NYMEX", u"纽约COMEX", u"纽约NYBOT", u"芝加哥CME", u"芝加哥CBOT", u"洲际ICE", u"欧洲EUREX",
              u"伦敦金属LME", u"东京TOCOM", u"新加坡SGX", u"香港恒指HKEX", u"全球指数期货", u"国际金属期货",
              u"国际外汇期货", u"国际能源期货", u"全部主力期货", u"全部主连期货", u"最新新闻", u"自选"})
            out.push_back(U(name));
        return out;
    }();
    return names;
}

// ---- the drag guide ----

void EdgeDragGuide::OnPaint(QPainter& dc) {
    dc.fillRect(GetClientRect(), QColor(60, 60, 60));
}

// ---- the layout ----

MainLayout::MainLayout(ui::Wnd& window, CZEPWnd& container) : window_(window), container_(container) {}

MainLayout::~MainLayout() = default;

void MainLayout::Create(const CDlgMenu::Host& topBarHost) {
    const QRect client = window_.GetClientRect();
    topBar_ = std::make_unique<CDlgMenu>(topBarHost);
    topBar_->Create({}, ui::WS_CHILD | ui::WS_VISIBLE,
                    QRect(0, 0, std::max(client.width(), 1920), kTopBarHeight), &window_, kIdTopBarHost);
    toolbar_.SetOwnerWnd(&window_);
    toolbar_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE,
                    Edges(208, kTopBarHeight, client.width(), kToolbarBottom), &window_);
    // The panels lay out their children in their first rectangle and keep the shares after.
    const MainPaneRects first = Main_LayoutPanes(client, true, true, listHeight_, false);
    account_ = std::make_unique<CWndBaseInfo>();
    account_->Create({}, ui::WS_CHILD | ui::WS_VISIBLE, first.account, &window_, kIdAccount);
    account_->CreateControls();
    account_->FillAccountRows();
    account_->StartTimers();
    list_ = std::make_unique<CWndNoteList>();
    list_->CreatePanel(&window_, first.list);
    list_->StartTimers();
    splitter_.SetFillColor(kPanelColour);
    // The splitter reports its drag to this object, through ShowEdgeDragLine and
    // SubtractSplitHeight.
    splitter_.SetDragHost(this);
    splitter_.Create(U(u"ClientEdge"), ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 10, 5), &window_,
                     kIdSplitter);
    splitter_.AddFirstSideWindows({&container_});
    // The list panel has to exist by now, because the splitter is given its raw pointer while
    // list_ keeps the ownership.
    splitter_.AddSecondSideWindows({list_.get()});
    guide_.Create({}, ui::WS_CHILD, QRect(0, 0, 10, 2), &window_);

    for (CReTabCtrl* tabs : {&upperTabs_, &lowerTabs_}) {
        tabs->Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 10, 23), &window_,
                     tabs == &upperTabs_ ? kIdUpperTabs : kIdLowerTabs);
    }
    for (const QString& name : Main_MarketTabNames())
        upperTabs_.InsertItem(upperTabs_.GetItemCount(), name);
    // No market is chosen at the start. The handlers are mapped only after the row is filled and
    // cleared, so nothing done to it up to here reaches them.
    upperTabs_.SetCurSel(-1);
    window_.MapNotify(kIdLowerTabs, ui::kTcnSelChange, [this] { OnPageTabChange(); });
    window_.MapNotify(kIdUpperTabs, ui::kTcnSelChange, [this] { OnMarketTabChange(); });
}

void MainLayout::Place(ui::Wnd& wnd, const QRect& rect, bool shown) {
    // Panes without a window yet are skipped, so a layout may run before Create.
    if (!wnd.IsWindow()) return;
    wnd.ShowWindow(shown ? ui::SW_SHOW : ui::SW_HIDE);
    // In a very small client the edges can cross, which gives negative sizes; normalized() swaps
    // them back before the move.
    if (shown) wnd.MoveWindow(rect.normalized());
}

void MainLayout::LayoutPanes(const QRect& client, bool minimised) {
    const MainPaneRects r = Main_LayoutPanes(client, accountShown_, listShown_, listHeight_, minimised);
    // The clamped height becomes the new wish, so a list squeezed by a small window does not grow
    // back by itself when the window is enlarged.
    listHeight_ = r.listHeight;
    if (topBar_) topBar_->MoveWindow(r.topBar);
    Place(toolbar_, r.toolbar, true);
    if (account_) {
        Place(*account_, r.account, accountShown_);
        if (accountShown_) account_->LayoutControls(r.account);
    }
    Place(container_, r.container, true);
    // Follows the container's move, so that its sub-windows are arranged in the new size.
    container_.Relayout();
    Place(splitter_, r.splitter, listShown_);
    if (list_) Place(*list_, r.list, listShown_);
    Place(upperTabs_, r.upperTabs, true);
    Place(lowerTabs_, r.lowerTabs, true);
}

void MainLayout::SetPanelsShown(bool account, bool list) {
    // A hidden panel's timers stop with it.
    if (account_ && account != accountShown_) account ? account_->StartTimers() : account_->StopTimers();
    // Timers are touched only on a real change, which needs the old flags; they are therefore
    // overwritten last. Create starts both panels' timers, matching the initial flags of true.
    if (list_ && list != listShown_) list ? list_->StartTimers() : list_->StopTimers();
    accountShown_ = account;
    listShown_ = list;
}

void MainLayout::FillPageTabs(const std::vector<QString>& shown, const QString& current) {
    lowerTabs_.DeleteAllItems();
    int selected = -1;
    for (const QString& name : shown) {
        // The item count before the insertion is the index the new tab will get. If the current
        // page is not among the shown ones, selected stays -1 and no tab is marked.
        if (name == current) selected = lowerTabs_.GetItemCount();
        lowerTabs_.InsertItem(lowerTabs_.GetItemCount(), name);
    }
    lowerTabs_.SetCurSel(selected);
}

bool MainLayout::ContainerInPlayback() const {
    const WorkSpace* page = container_.Current();
    return page != nullptr && page->name == U(kPlaybackPage);
}

// The playback page cannot be left through the tabs.
void MainLayout::KeepPlaybackTab() {
    upperTabs_.SetCurSel(-1);
    for (int i = 0; i < lowerTabs_.GetItemCount(); ++i)
        if (lowerTabs_.GetItemText(i) == U(kPlaybackPage)) lowerTabs_.SetCurSel(i);
}

void MainLayout::OnPageTabChange() {
    if (ContainerInPlayback()) return KeepPlaybackTab();
    const int index = lowerTabs_.GetCurSel();
    if (index < 0) return;
    const QString name = lowerTabs_.GetItemText(index);
    // Leaving a market page saves nothing; leaving a saved page saves it first.
    const bool fromMarket = upperTabs_.GetCurSel() >= 0;
    // The market selection is read before it is cleared, since it decides whether the switch
    // saves.
    if (fromMarket) upperTabs_.SetCurSel(-1);
    container_.SwitchWorkSpace(name, !fromMarket, true);
}

void MainLayout::OnMarketTabChange() {
    if (ContainerInPlayback()) return KeepPlaybackTab();
    const int index = upperTabs_.GetCurSel();
    if (index < 0) return;
    const QString name = upperTabs_.GetItemText(index);
    const bool fromPage = lowerTabs_.GetCurSel() >= 0;
    if (fromPage) lowerTabs_.SetCurSel(-1);
    // From a page tab the switch saves first; from one market to another the lower row has no
    // selection, so fromPage is false. The last argument is false for market pages and true for
    // the user's own.
    container_.SwitchWorkSpace(name, fromPage, false);
}

void MainLayout::InitToggleButtons(bool signalsShown, bool soundOn) {
    // Images 0 and 1 are the signal button's off and on, 2 and 3 the sound button's.
    toolbar_.SetUserImage(CMyMFCToolBar::kSignalCommand, signalsShown ? 1 : 0);
    toolbar_.SetUserImage(CMyMFCToolBar::kSoundCommand, soundOn ? 3 : 2);
}

void MainLayout::ShowEdgeDragLine(bool show, const QPoint& clientPoint) {
    if (!show) {
        guide_.ShowWindow(ui::SW_HIDE);
        return;
    }
    const QRect edge = splitter_.GetRectInParent();
    // The line takes its left edge and width from the splitter and only its height from the mouse.
    // It is moved before it is shown, so it does not appear at its former place.
    guide_.MoveWindow(QRect(edge.left(), clientPoint.y(), edge.width(), 2));
    guide_.ShowWindow(ui::SW_SHOW);
}

void MainLayout::SubtractSplitHeight(int step) {
    // A positive step shortens the list: 200 less 30 gives 170. No limit is applied here; the next
    // LayoutPanes clamps the result.
    listHeight_ -= step;
}
