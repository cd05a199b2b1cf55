/*
 * Keeps one current page whose panes each hold a chart, a quotes list or nothing, and splits,
 * fills, saves and swaps them. Menu commands and text verbs end in methods that act either on the
 * pane under m_ptCurrent or on the focused charts, so the point or the focus must be set first.
 * Panes hold plain pointers to views that the container frees itself. Views are swapped under
 * g_hqListLock, which nested calls take again on the same thread, so it has to be a recursive
 * lock. After a change of panes, Relayout places the views.
 */
#include "terminal/workspace/zep_wnd.h"

#include <QPainter>
#include <QPen>
#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "charts/container/chart_hooks.h"
#include "charts/dialogs/line_order_dlgs.h"
#include "charts/kline/line_order_store.h"
#include "foundation/config_modify.h"
#include "foundation/identity.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "strategy/history_calc.h"
#include "terminal/quotes/quote_list_messages.h"
#include "terminal/quotes/user_selection.h"
#include "terminal/workspace/page_dialogs.h"
#include "terminal/workspace/playback_message.h"
#include "ui/menu.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

// The command handler compares only the low 16 bits of wParam, so each id has to stay below 65536.
enum ContainerCommand : int {
    kCmdAbove = 21101,
    kCmdBelow = 21102,
    kCmdLeft = 21103,
    kCmdRight = 21104,
    kCmdList = 21201,
    kCmdChart = 21202,
    kCmdClose = 21301,
};

constexpr char kDefaultContract[] = "HSIZL";
// Bars a history load asks for, as a chart's first load does.
constexpr std::int32_t kHistoryBars = 1000;

QString Text(const char16_t* text) {
    return QString::fromUtf16(text);
}

// A layout without a chief contract gives an empty code, because reading a missing member of a
// const Json value yields null.
std::string ChiefCode(const Json::Value& layout) {
    const Json::Value& code = layout["chief"]["contractCode"];
    return code.isString() ? code.asString() : std::string();
}

// The contracts of the same product as `code`, the code's own first.
std::vector<std::string> SiblingContracts(const std::string& code) {
    GoodsMap goods;
    ExchangeProductList products;
    ProductKindMap kinds;
    CFuturesInstrumentInfo::CopyGoodsTables(goods, products, kinds);
    const auto own = goods.find(code);
    // An unknown code gives an empty list, on which AddMultiContractPage opens no page.
    if (own == goods.end()) return {};
    std::vector<std::string> codes{code};
    for (const auto& [other, entry] : goods)
        if (other != code && entry.productName == own->second.productName) codes.push_back(other);
    return codes;
}

// The chart rebuilt from the layout; the switch to its contract binds the indicators and
// calculates their history. A playback chart's indicators are fed by the playback, every other
// chart's by live data: only those are of the kind the live ticks and the history load serve.
void ShowLayout(CZEPCustomGraph& chart, const Json::Value& layout, const std::string& code) {
    if (chart.Mode() == 1) {
        chart.ApplyLayout(layout, code);
    } else {
        // A layout that carries no integer type is shown as a candle chart.
        const Json::Value& type = layout["graphType"];
        chart.SetLayoutFromJson(layout, type.isInt() ? type.asInt() : kGraphKline);
    }
    chart.ChangeContract(code);
}

} // namespace

// Builds the smallest layout ShowLayout can open: one chief contract with a single candle
// indicator. The cycle is count times unitSeconds, so 5 and 60 mean five-minute bars, and it is
// written twice, at the top level and again inside the indicator.
Json::Value NewChartLayout(int count, int unitSeconds, const std::string& code) {
    Json::Value layout(Json::objectValue);
    layout["cycleValue"] = count;
    layout["cycleUnit"] = unitSeconds;
    layout["graphType"] = 0;
    layout["showQuotation"] = false;
    Json::Value& chief = layout["chief"];
    chief["contractCode"] = code;
    Json::Value kline(Json::objectValue);
    kline["name"] = "K线";
    kline["chName"] = "K线";
    kline["numShowRect"] = 0;
    kline["unitCycle"] = unitSeconds;
    kline["valCycle"] = count;
    Json::Value candles(Json::objectValue);
    candles["name"] = "K线";
    candles["targetStyle"] = 2;
    // Appending to a member that does not exist yet turns it into an array, so no empty array has
    // to be made first.
    kline["arryTarget"].append(candles);
    chief["idctrArry"].append(kline);
    chief["idctrArryMinute"] = Json::Value(Json::arrayValue);
    chief["idctrArryTick"] = Json::Value(Json::arrayValue);
    return layout;
}

CZEPWnd::CZEPWnd() {
    SetOwnerPaint(true);
    SetOpaquePaint(true);
}

// If OnDestroy has already closed the page, the second CloseCurrent finds no current page and
// frees nothing twice.
CZEPWnd::~CZEPWnd() {
    if (IsWindow()) DestroyWindow();
    // The views' windows may have gone with the parent's; their objects go here.
    CloseCurrent();
}

int CZEPWnd::OnCreate() {
    SetWindowClassName(QString::fromUtf8("ZEPWND"));
    // Qt reports moves without a pressed button only when tracking is on, and OnMouseMove needs
    // them to find the divider under the mouse before a press.
    GetWidget()->setMouseTracking(true);
    // Only these two verbs carry a point worth keeping; any other message leaves m_ptCurrent
    // alone. SWND_POINT thus sets the place where the next split, insert or close will act, and
    // MODIFYGRAPH the place where a list row is dropped.
    const auto text = [this](std::intptr_t, const PaneTextCommand& c) {
        if (c.lText == u"SWND_POINT" || c.lText == u"MODIFYGRAPH") m_ptCurrent = c.point;
        OnTextCommand(c.wText, c.lText, c.window);
    };
    MapMessage(kMsgQuoteListText, text);
    MapMessage(kMsgChartText, text);
    // Commands of the context menu act on m_ptCurrent, which OnContextMenu sets before the menu
    // opens.
    MapMessage(ui::kWmCommand, [this](std::intptr_t wParam) {
        switch (static_cast<int>(wParam & 0xFFFF)) {
        case kCmdAbove:
            SplitPane(SplitDirection::Above);
            break;
        case kCmdBelow:
            SplitPane(SplitDirection::Below);
            break;
        case kCmdLeft:
            SplitPane(SplitDirection::Left);
            break;
        case kCmdRight:
            SplitPane(SplitDirection::Right);
            break;
        case kCmdList:
            InsertListAtPoint();
            break;
        case kCmdChart:
            InsertChartAtPoint(CZEPCustomGraph::kKindLive, kDefaultContract);
            break;
        case kCmdClose:
            ClosePane();
            break;
        default:
            break;
        }
    });
    return 0;
}

void CZEPWnd::OnDestroy() {
    CloseCurrent();
}

void CZEPWnd::Tell(const char16_t* text) {
    ui::MessageBox(Text(text), Text(ui::kMessageCaption), ui::MB_OK, this);
}

// ---- layout ----

void CZEPWnd::CalcPaneRects() {
    WorkSpace* page = Current();
    if (page == nullptr) {
        m_arryPaneRect.clear();
        return;
    }
    const QRect client = GetClientRect();
    // When no rects come back the old ones stay, so their number can differ from that of the
    // panes; Relayout and DropListRow stop at the shorter of the two.
    if (auto rects = Layout_CalcPaneRects(*page, client.width(), client.height(), m_bZoomed, m_nZoomPane))
        m_arryPaneRect = std::move(*rects);
}

void CZEPWnd::Relayout() {
    CalcPaneRects();
    if (WorkSpace* page = Current())
        for (std::size_t i = 0; i < page->panes.size() && i < m_arryPaneRect.size(); ++i)
            if (ui::Wnd* view = page->panes[i].view) {
                // A pane narrower than the space its view leaves free would give a negative size,
                // hence the clamp to 0.
                const PaneRect r = Layout_ViewRect(m_arryPaneRect[i]);
                view->MoveWindow(QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())),
                                 false);
            }
    Invalidate();
}

// The rects are worked out afresh on each call, so a resize since the last layout cannot mislead
// the hit test. A negative result means no pane lies under the point.
int CZEPWnd::PaneUnderPoint() {
    CalcPaneRects();
    return Layout_PaneAt(m_arryPaneRect, m_ptCurrent);
}

void CZEPWnd::SplitPane(SplitDirection side) {
    // Zoom is dropped before the rects are calculated, so that the hit test and the split both
    // work on the full page and not on the zoomed view.
    m_bZoomed = false;
    CalcPaneRects();
    WorkSpace* page = Current();
    if (page == nullptr) return;
    // Tested before anything is changed, so a refused split leaves the panes as they were, though
    // the zoom flag is already off.
    if (static_cast<int>(page->panes.size()) >= kMaxPanes) {
        Tell(u"拆分窗口达到上限！");
        return;
    }
    const int pane = Layout_PaneAt(m_arryPaneRect, m_ptCurrent);
    if (pane < 0) return;
    {
        const std::lock_guard lock(g_hqListLock);
        Layout_SplitPane(*page, m_arryPaneRect, pane, side);
    }
    Relayout();
}

void CZEPWnd::ClosePane() {
    WorkSpace* page = Current();
    const int pane = PaneUnderPoint();
    if (page == nullptr || pane < 0) return;
    {
        const std::lock_guard lock(g_hqListLock);
        // The layout takes the pane out of the page and hands it back by value. Its view pointer
        // is then held by nothing else, so it must be destroyed here. An empty result means the
        // pane was not closed.
        std::optional<RectLine> closed = Layout_ClosePane(*page, m_arryPaneRect, pane);
        if (!closed) return;
        DestroyPaneView(*closed);
    }
    Relayout();
}

// Zooms the pane under the point, or ends the zoom when one is on. A point outside every rect
// changes nothing, and without a page the rects are empty, so the loop does not run.
void CZEPWnd::ToggleZoom() {
    CalcPaneRects();
    for (std::size_t i = 0; i < m_arryPaneRect.size(); ++i)
        if (m_arryPaneRect[i].Contains(m_ptCurrent)) {
            m_nZoomPane = static_cast<int>(i);
            m_bZoomed = !m_bZoomed;
        }
    Relayout();
}

// Records what the pane shows so that RestorePaneContent can bring it back. It reads the content
// from the live view, so it has to run before DestroyPaneView. An empty pane is recorded too, with
// a null layout.
void CZEPWnd::PushPaneHistory(RectLine& pane) {
    PaneHistoryEntry entry;
    entry.kind = pane.kind;
    if (pane.kind == kPaneChart)
        static_cast<CZEPCustomGraph*>(pane.view)->GetLayoutJson(entry.layout);
    else if (pane.kind == kPaneList)
        static_cast<CZEPQuotationListCtrl*>(pane.view)->SaveContracts(entry.layout);
    pane.history.push_back(std::move(entry));
}

// Frees the view but leaves pane.kind as it was, so the caller must set a new kind or drop the
// pane. Returns false only for a kind that is neither chart, list nor empty.
bool CZEPWnd::DestroyPaneView(RectLine& pane) {
    if (pane.kind != kPaneChart && pane.kind != kPaneList) return pane.kind == kPaneEmpty;
    const std::lock_guard lock(g_hqListLock);
    // Declared after the lock, so the view is deleted before the lock is released. The pane's
    // pointer is cleared first, and whatever DestroyWindow sets off finds no view there.
    std::unique_ptr<ui::Wnd> view(pane.view);
    pane.view = nullptr;
    if (view != nullptr && view->IsWindow()) view->DestroyWindow();
    return true;
}

// The caller owns the returned chart. It is created with an empty rectangle and gets its size from
// the next Relayout. The mode set here decides later which branch ShowLayout takes.
CZEPCustomGraph* CZEPWnd::NewChart(int mode) {
    auto chart = std::make_unique<CZEPCustomGraph>();
    chart->SetMode(mode == CZEPCustomGraph::kKindPlayback ? 1 : 0);
    chart->Create({}, ui::WS_VISIBLE, QRect(), this, manager_.m_nNextViewId++);
    chart->SetGraphOwner(this);
    chart->SetOwner(this);
    if (chartMainWindow_ != nullptr) chart->SetChartMainWindow(chartMainWindow_);
    return chart.release();
}

// The caller owns the returned list, which has no size and no contracts yet.
CZEPQuotationListCtrl* CZEPWnd::NewList(int id) {
    auto list = std::make_unique<CZEPQuotationListCtrl>();
    list->Create(QRect(), this, id);
    return list.release();
}

// Overwrites pane.view without freeing it, so the pane must hold no view: RestorePaneContent
// destroys the old one first, and LoadWorkSpace passes panes of a page not yet in use.
void CZEPWnd::FillPane(RectLine& pane, PaneKind kind, const Json::Value& content) {
    // Built before it is put in place: its data requests never run while the ticks wait.
    std::unique_ptr<ui::Wnd> view;
    if (kind == kPaneChart) {
        std::unique_ptr<CZEPCustomGraph> chart(NewChart(CZEPCustomGraph::kKindLive));
        ShowLayout(*chart, content, ChiefCode(content));
        view = std::move(chart);
    } else if (kind == kPaneList) {
        std::unique_ptr<CZEPQuotationListCtrl> list(NewList(manager_.m_nNextViewId++));
        list->LoadContracts(content);
        view = std::move(list);
    }
    const std::lock_guard lock(g_hqListLock);
    // A kind that is neither chart nor list builds no view and leaves the pane empty.
    pane.kind = view != nullptr ? kind : kPaneEmpty;
    pane.view = view.release();
}

// Shared steps for putting new content under the point: keep the old content in the history,
// destroy its view, let fill set the new view and kind, then lay out. The fill function must not
// add or remove panes, because it works on a reference into page->panes.
void CZEPWnd::ReplacePaneAtPoint(const std::function<void(RectLine& pane, int index)>& fill) {
    WorkSpace* page = Current();
    const int p = PaneUnderPoint();
    if (page == nullptr || p < 0) return;
    RectLine& pane = page->panes[static_cast<std::size_t>(p)];
    PushPaneHistory(pane);
    DestroyPaneView(pane);
    fill(pane, p);
    Relayout();
}

// Puts in a list without contracts; a caller that wants rows fills it afterwards, as
// Workspace_Open does.
void CZEPWnd::InsertListAtPoint() {
    ReplacePaneAtPoint([this](RectLine& pane, int) {
        CZEPQuotationListCtrl* list = NewList(m_nNextListId++);
        const std::lock_guard lock(g_hqListLock);
        pane.view = list;
        pane.kind = kPaneList;
    });
}

void CZEPWnd::InsertChartAtPoint(int mode, const std::string& code) {
    // The cycle of 1 x 60 makes one-minute bars. AddGraph destroys the pane's view once more,
    // which does nothing here since the pointer is already null.
    ReplacePaneAtPoint([&](RectLine&, int index) { AddGraph(index, mode, 1, 60, code); });
}

// Takes each focused pane back one step. With a history of list, then chart, the chart is shown
// and the list stays for the next call. The content that is replaced is not recorded, so a restore
// cannot itself be undone.
bool CZEPWnd::RestorePaneContent() {
    WorkSpace* page = Current();
    if (page == nullptr) return false;
    const bool anyFocus =
        std::any_of(page->panes.begin(), page->panes.end(), [](const RectLine& p) { return p.focus; });
    if (!anyFocus) {
        if (page->panes.empty()) {
            Tell(u"无有效分区焦点！");
            return false;
        }
        // With a focus now set, the repeated call cannot come back to this branch.
        page->panes[0].focus = true;
        return RestorePaneContent();
    }
    for (RectLine& pane : page->panes) {
        if (!pane.focus) continue;
        // Stops at the first focused pane without history; panes after it are not touched.
        if (pane.history.empty()) return false;
        // Copied, not referenced, so the entry stays whole while the pane is rebuilt and is
        // removed only once the new view is in place.
        PaneHistoryEntry entry = pane.history.back();
        if (entry.kind == kPaneEmpty) continue;
        DestroyPaneView(pane);
        FillPane(pane, entry.kind, entry.layout);
        pane.history.pop_back();
        Relayout();
    }
    return true;
}

// ---- pages ----

void CZEPWnd::ClearCurrent() {
    WorkSpace* page = Current();
    if (page == nullptr) return;
    const std::lock_guard lock(g_hqListLock);
    for (RectLine& pane : page->panes)
        DestroyPaneView(pane);
    page->lines.clear();
    page->panes.clear();
}

// The saved rects and the zoom belong to the panes just destroyed, so they are reset together with
// the page. The lock is held throughout, and ClearCurrent and DestroyPaneView take it again.
void CZEPWnd::CloseCurrent() {
    const std::lock_guard lock(g_hqListLock);
    ClearCurrent();
    manager_.m_pCurSpace.reset();
    m_arryPaneRect.clear();
    m_bZoomed = false;
}

// Replaces whatever the pane shows, without a history entry and without placing the chart; the
// caller runs Relayout afterwards. An index outside the page is ignored, so callers may ask for
// more charts than the template has panes.
void CZEPWnd::AddGraph(int p, int mode, int count, int unitSeconds, const std::string& code) {
    WorkSpace* page = Current();
    if (page == nullptr || p < 0 || p >= static_cast<int>(page->panes.size())) return;
    // Built before it is put in place: its data requests never run while the ticks wait.
    std::unique_ptr<CZEPCustomGraph> chart(NewChart(mode));
    ShowLayout(*chart, NewChartLayout(count, unitSeconds, code), code);
    const std::lock_guard lock(g_hqListLock);
    RectLine& pane = page->panes[static_cast<std::size_t>(p)];
    DestroyPaneView(pane);
    pane.view = chart.release();
    pane.kind = kPaneChart;
}

void CZEPWnd::LoadWorkSpace(const QString& name) {
    // The page is built aside and then made current, so no tick waits for its views.
    auto page = std::make_unique<WorkSpace>();
    page->name = name;
    page->serial = ++manager_.m_nSpaceSerial;
    Json::Value root;
    std::vector<Json::Value> contents;
    // The name is tested first, so one that cannot be a file name never becomes a path.
    const bool read = Page_IsFileName(name) && WorkSpace_ReadJson(WorkSpace_PagePath(name), root) &&
                      Page_FromJson(root, *page, contents);
    if (!read) {
        // A page whose file does not exist opens the default silently; the message is for a file
        // that is there but could not be read.
        if (Page_IsFileName(name) && std::filesystem::exists(WorkSpace_PagePath(name)))
            ui::MessageBox(QString::fromUtf16(u"页面“%1”的文件已损坏，已打开默认页面。").arg(name),
                           Text(ui::kMessageCaption), ui::MB_OK, this);
        // A failed read may have filled the page in part, so lines and panes are both set anew:
        // one focused pane with a one-minute chart.
        page->lines.clear();
        page->panes.assign(1, RectLine{});
        page->panes[0].focus = true;
        contents.assign(1, NewChartLayout(1, 60, kDefaultContract));
        page->panes[0].kind = kPaneChart;
    }
    for (std::size_t i = 0; i < page->panes.size(); ++i) {
        // The kind is taken out and the pane marked empty until FillPane has built its view, so no
        // pane claims a chart or list it does not hold yet. contents must have one entry for each
        // pane.
        RectLine& pane = page->panes[i];
        const PaneKind kind = pane.kind;
        pane.kind = kPaneEmpty;
        FillPane(pane, kind, contents[i]);
    }
    // Closing the old page and installing the new one under one lock keeps other holders of it
    // from seeing the container without a page. The views get their places from the caller's
    // Relayout.
    const std::lock_guard lock(g_hqListLock);
    CloseCurrent();
    manager_.m_pCurSpace = std::move(page);
}

bool CZEPWnd::SaveWorkSpace(bool changeMark) {
    WorkSpace* page = Current();
    // Market pages, the playback page and names unfit for a file are not saved; false tells the
    // caller so.
    if (page == nullptr || page->marketPage || page->name == Text(kPlaybackPageName) ||
        !Page_IsFileName(page->name))
        return false;
    std::vector<Json::Value> contents;
    for (const RectLine& pane : page->panes) {
        Json::Value content;
        if (pane.kind == kPaneChart && pane.view != nullptr)
            static_cast<CZEPCustomGraph*>(pane.view)->GetLayoutJson(content);
        else if (pane.kind == kPaneList && pane.view != nullptr)
            static_cast<CZEPQuotationListCtrl*>(pane.view)->SaveContracts(content);
        // A list that gave no contracts is stored as an empty object, which keeps it apart from
        // the null written for an empty pane. Every pane adds one entry, so contents stay in step
        // with the panes.
        if (pane.kind == kPaneList && content.isNull()) content = Json::Value(Json::objectValue);
        contents.push_back(std::move(content));
    }
    const std::string path = WorkSpace_PagePath(page->name);
    WorkSpace_WriteJson(path, Page_ToJson(*page, contents));
    auto& all = manager_.m_arryWorkSpace;
    // A page becomes known to the full list at its first save, so SaveWorkSpaceList should follow
    // SaveWorkSpace and not precede it.
    if (std::find(all.begin(), all.end(), page->name) == all.end()) all.push_back(page->name);
    if (changeMark) File_SetConfigModify(UserIdentity::GetUserId(), path);
    return true;
}

// Writes names only: all pages, the shown ones and the current one, which ReadWorkSpaceList opens
// next time. The content of the pages is left to SaveWorkSpace.
void CZEPWnd::SaveWorkSpaceList() {
    WorkSpaceList list{manager_.m_arryWorkSpace, manager_.m_arryWorkSpaceShow,
                       Current() != nullptr ? Current()->name : QString()};
    WorkSpace_WriteJson(WorkSpace_ListPath(), WorkSpaceList_ToJson(list));
}

void CZEPWnd::ReadWorkSpaceList() {
    CloseCurrent();
    manager_.m_arryWorkSpace.clear();
    manager_.m_arryWorkSpaceShow.clear();
    Json::Value root;
    WorkSpaceList list;
    // A missing or unreadable list leaves both name lists empty, which leads to a new page below.
    if (WorkSpace_ReadJson(WorkSpace_ListPath(), root)) list = WorkSpaceList_FromJson(root);
    manager_.m_arryWorkSpace = list.all;
    manager_.m_arryWorkSpaceShow = list.shown;
    if (!manager_.m_arryWorkSpaceShow.empty()) {
        // Without a recorded current page the first shown one opens.
        LoadWorkSpace(!list.showing.isEmpty() ? list.showing : manager_.m_arryWorkSpaceShow.front());
    } else {
        AddWorkSpace(Text(kNewPageName), -1, 0, 0);
    }
    Relayout();
}

int CZEPWnd::AddWorkSpace(const QString& name, int templateNo, int width, int height) {
    // The page being left is saved before its views are destroyed, since its content is read from
    // them. The new page itself is not written here, only at its first SaveWorkSpace.
    SaveWorkSpace(false);
    auto page = std::make_unique<WorkSpace>();
    page->name = name;
    page->serial = ++manager_.m_nSpaceSerial;
    const std::lock_guard lock(g_hqListLock);
    ClearCurrent();
    Layout_BuildTemplate(*page, templateNo, width, height);
    auto& all = manager_.m_arryWorkSpace;
    // Names are added only when absent, so using an existing name does not list it twice.
    if (std::find(all.begin(), all.end(), name) == all.end()) all.push_back(name);
    auto& shown = manager_.m_arryWorkSpaceShow;
    if (std::find(shown.begin(), shown.end(), name) == shown.end()) shown.push_back(name);
    CloseCurrent();
    manager_.m_pCurSpace = std::move(page);
    return 1;
}

void CZEPWnd::AddNewPage(int templateNo) {
    const std::lock_guard lock(g_hqListLock);
    const QRect client = GetClientRect();
    // The name is chosen against the full list, so pages that are hidden count as well.
    AddWorkSpace(Page_NewName(manager_.m_arryWorkSpace), templateNo, client.width(), client.height());
    Relayout();
}

void CZEPWnd::SwitchWorkSpace(const QString& name, bool saveCurrent, bool savedPage) {
    // A caller that has already dropped the current page, as DeleteWorkSpace does, passes false.
    if (saveCurrent) SaveWorkSpace(false);
    if (savedPage) {
        LoadWorkSpace(name);
    } else {
        // A market page: one list of that market, never saved.
        auto page = std::make_unique<WorkSpace>();
        page->name = name;
        page->serial = ++manager_.m_nSpaceSerial;
        // This mark is what makes SaveWorkSpace refuse the page. The list is filled before the
        // lock is taken.
        page->marketPage = true;
        page->panes.emplace_back();
        auto* list = NewList(manager_.m_nNextViewId++);
        page->panes.front().view = list;
        page->panes.front().kind = kPaneList;
        list->FillByMarket(name);
        const std::lock_guard lock(g_hqListLock);
        CloseCurrent();
        manager_.m_pCurSpace = std::move(page);
    }
    Relayout();
}

void CZEPWnd::AddMultiContractPage(const std::vector<std::string>& codes) {
    if (codes.empty()) return;
    const std::size_t n = codes.size();
    // The template grows with the number of contracts: 4 take template 3, 5 take template 6, 7
    // take template 8, and 9 or more take template 9. Contracts beyond the panes it provides are
    // dropped.
    AddNewPage(n <= 4 ? 3 : n <= 6 ? 6 : n <= 8 ? 8 : 9);
    for (std::size_t k = 0; k < n && k < Current()->panes.size(); ++k)
        AddGraph(static_cast<int>(k), CZEPCustomGraph::kKindLive, 1, 60, codes[k]);
    Relayout();
}

void CZEPWnd::AddMultiCyclePage(const std::string& code) {
    // Pairs of count and unit in seconds: 1 to 30 minutes, 1 to 3 hours, one day, then 432000 and
    // 2592000 seconds, which are 5 and 30 days.
    static constexpr std::pair<int, int> kCycles[] = {{1, 60},   {3, 60},    {5, 60},     {10, 60},
                                                      {15, 60},  {30, 60},   {1, 3600},   {2, 3600},
                                                      {3, 3600}, {1, 86400}, {1, 432000}, {1, 2592000}};
    AddNewPage(9);
    for (std::size_t k = 0; k < std::size(kCycles) && k < Current()->panes.size(); ++k)
        AddGraph(static_cast<int>(k), CZEPCustomGraph::kKindLive, kCycles[k].first, kCycles[k].second, code);
    Relayout();
}

// Takes a page off the shown list only; its name stays in the full list and its file is kept. The
// sole shown page cannot go, so there is one left to switch to.
int CZEPWnd::RemoveShown(const QString& name) {
    auto& shown = manager_.m_arryWorkSpaceShow;
    if (shown.size() == 1 && shown.front() == name) {
        Tell(u"无法移除唯一显示工作区！");
        return 0;
    }
    const auto it = std::find(shown.begin(), shown.end(), name);
    if (it == shown.end()) return 0;
    // The name may be the current page's own string, as the CloseWorkSpace verb passes it, so it
    // is compared before the switch frees that page and is not read afterwards.
    const bool wasCurrent = Current() != nullptr && Current()->name == name;
    shown.erase(it);
    if (wasCurrent) SwitchWorkSpace(shown.front(), true, true);
    return 1;
}

// Removes the page from both lists and deletes its file. The name is still read after the current
// page is closed, so it must not refer to that page's own string. Returns false for the sole shown
// page or a name missing from the full list.
bool CZEPWnd::DeleteWorkSpace(const QString& name) {
    auto& shown = manager_.m_arryWorkSpaceShow;
    if (shown.size() == 1 && shown.front() == name) {
        Tell(u"无法删除唯一显示工作区！");
        return false;
    }
    const bool wasCurrent = Current() != nullptr && Current()->name == name;
    if (wasCurrent) {
        // The page goes: nothing of it is saved when the next one opens.
        const std::lock_guard lock(g_hqListLock);
        CloseCurrent();
    }
    const auto hidden = std::find(shown.begin(), shown.end(), name);
    if (hidden != shown.end()) shown.erase(hidden);
    if (wasCurrent && !shown.empty()) SwitchWorkSpace(shown.front(), false, true);
    auto& all = manager_.m_arryWorkSpace;
    const auto it = std::find(all.begin(), all.end(), name);
    if (it == all.end()) return false;
    all.erase(it);
    if (Page_IsFileName(name)) {
        // With an error code the removal does not throw, so a page that was never saved goes the
        // same way.
        std::error_code ec;
        std::filesystem::remove(WorkSpace_PagePath(name), ec);
    }
    return true;
}

int CZEPWnd::RenameWorkSpace(const QString& oldName, const QString& newName) {
    auto& all = manager_.m_arryWorkSpace;
    const auto it = std::find(all.begin(), all.end(), oldName);
    // A name already taken would overwrite that page's file.
    if (it == all.end() || !Page_IsFileName(newName) ||
        std::find(all.begin(), all.end(), newName) != all.end())
        return 0;
    std::error_code ec;
    // A page not yet saved has no file; then only the names change.
    if (Page_IsFileName(oldName) && std::filesystem::exists(WorkSpace_PagePath(oldName)))
        std::filesystem::rename(WorkSpace_PagePath(oldName), WorkSpace_PagePath(newName), ec);
    *it = newName;
    // The current page, the full list and the shown list each hold their own copy of the name. All
    // three change before the main window is told.
    if (Current() != nullptr && Current()->name == oldName) Current()->name = newName;
    for (QString& shown : manager_.m_arryWorkSpaceShow)
        if (shown == oldName) shown = newName;
    // The main window relabels its page tabs.
    OnTextCommand(QStringLiteral("MODIFYNAME_SHOW"), newName, GetSafeHwnd());
    return 1;
}

int CZEPWnd::MoveShown(const QString& name, int step) {
    auto& shown = manager_.m_arryWorkSpaceShow;
    const auto it = std::find(shown.begin(), shown.end(), name);
    if (it == shown.end()) return 0;
    const int i = static_cast<int>(it - shown.begin());
    // A positive step moves towards the front: from index 2, step 1 gives 1 and step -1 gives 3.
    // The clamp keeps the ends in place, so step 1 at index 0 swaps the name with itself. A larger
    // step exchanges two names and does not shift those between.
    const int j = std::clamp(i - step, 0, static_cast<int>(shown.size()) - 1);
    std::swap(shown[static_cast<std::size_t>(i)], shown[static_cast<std::size_t>(j)]);
    // The main window rebuilds its page tabs in the new order.
    OnTextCommand(QStringLiteral("MOVE_SHOW"), {}, GetSafeHwnd());
    return 1;
}

// Gives the contract of the chart under the point, or an empty string when there is no pane or the
// pane holds no chart.
std::string CZEPWnd::GetChartCodeAtPoint() {
    const int p = PaneUnderPoint();
    WorkSpace* page = Current();
    if (page == nullptr || p < 0) return {};
    const RectLine& pane = page->panes[static_cast<std::size_t>(p)];
    if (pane.kind != kPaneChart || pane.view == nullptr) return {};
    return static_cast<CZEPCustomGraph*>(pane.view)->Graph().contractCode;
}

// ---- the focused charts ----

bool CZEPWnd::ForEachFocusedChart(const std::function<void(RectLine&, CZEPCustomGraph&)>& act,
                                  const char16_t* noChart) {
    WorkSpace* page = Current();
    if (page == nullptr) return false;
    const auto isChart = [](const RectLine& p) { return p.kind == kPaneChart && p.view != nullptr; };
    // When no chart has the focus, the first chart of the page receives it and the action runs
    // there. A focused list keeps its focus but is passed over. Only a page without charts brings
    // up the message.
    if (std::none_of(page->panes.begin(), page->panes.end(),
                     [&](const RectLine& p) { return p.focus && isChart(p); })) {
        const auto first = std::find_if(page->panes.begin(), page->panes.end(), isChart);
        if (first == page->panes.end()) {
            Tell(noChart);
            return false;
        }
        first->focus = true;
    }
    for (RectLine& pane : page->panes)
        if (pane.focus && isChart(pane)) act(pane, *static_cast<CZEPCustomGraph*>(pane.view));
    return true;
}

// Changes a chart by taking its layout out, editing it and building the chart again from it. The
// history entry is made first so that it holds the layout before the edit.
void CZEPWnd::RebuildChart(RectLine& pane, CZEPCustomGraph& chart, const std::function<void(Json::Value&)>& edit,
                           bool keepHistory) {
    if (keepHistory) PushPaneHistory(pane);
    Json::Value layout;
    chart.GetLayoutJson(layout);
    edit(layout);
    // Copied before the rebuild, because the chart's own contract is replaced along the way; the
    // tool data is saved before then too.
    const std::string code = chart.Graph().contractCode;
    chart.SaveToolData();
    ShowLayout(chart, layout, code);
}

void CZEPWnd::RebuildFocusedCharts(const std::function<void(Json::Value&)>& edit, bool keepHistory) {
    ForEachFocusedChart(
        [&](RectLine& pane, CZEPCustomGraph& chart) { RebuildChart(pane, chart, edit, keepHistory); },
        u"此操作需先进入k线图！");
}

void CZEPWnd::SetChartCycle(int count, int unitSeconds) {
    RebuildFocusedCharts(
        [&](Json::Value& layout) {
            layout["cycleValue"] = count;
            layout["cycleUnit"] = unitSeconds;
        },
        true);
    // The replay's chart is recalculated by the playback for the new cycle.
    if (Current() != nullptr && Current()->name == Text(kPlaybackPageName) && GetParent() != nullptr)
        ui::SendMessage(GetParent(), kMsgPlayback, 0, PlaybackCommand{Text(u"ADDTIME")});
}

void CZEPWnd::SetChartGraphType(int graphType) {
    // A chart of that type already stays as it is, its pane history too.
    ForEachFocusedChart(
        [&](RectLine& pane, CZEPCustomGraph& chart) {
            if (chart.GraphType() == graphType) return;
            RebuildChart(pane, chart, [&](Json::Value& layout) { layout["graphType"] = graphType; }, true);
        },
        u"此操作需先进入k线图！");
}

void CZEPWnd::ToggleChartSignals() {
    WorkSpace* page = Current();
    const auto isChart = [](const RectLine& p) { return p.kind == kPaneChart && p.view != nullptr; };
    // Tested up front so that a page without charts shows one message; the two calls below would
    // each bring up their own.
    if (page == nullptr || std::none_of(page->panes.begin(), page->panes.end(), isChart)) {
        Tell(u"无此操作需先进入k线图！");
        return;
    }
    // The switch rebuilds charts of another type, so the flag is flipped only afterwards, on the
    // chart that remains.
    SetChartGraphType(kGraphKline);
    ForEachFocusedChart(
        [](RectLine&, CZEPCustomGraph& chart) {
            chart.Graph().showTradeSignals = !chart.Graph().showTradeSignals;
            chart.Invalidate();
        },
        u"无此操作需先进入k线图！");
}

void CZEPWnd::ReloadChartData() {
    // The layout goes back unedited; the point is that ShowLayout binds the contract again.
    // Nothing changes for the user to undo, so no history entry is made.
    RebuildFocusedCharts([](Json::Value&) {}, false);
}

void CZEPWnd::ChangeChartContract(const std::string& code) {
    ForEachFocusedChart(
        [&](RectLine& pane, CZEPCustomGraph& chart) {
            // Recorded before the switch, so RestorePaneContent returns to the former contract.
            PushPaneHistory(pane);
            chart.ChangeContract(code);
        },
        u"此操作需先进入k线图！");
}

void CZEPWnd::InvertFocusedChartAxis() {
    // Unlike ForEachFocusedChart, this gives no chart the focus and shows no message; without a
    // focused chart nothing happens.
    if (WorkSpace* page = Current())
        for (RectLine& pane : page->panes)
            if (pane.focus && pane.kind == kPaneChart && pane.view != nullptr)
                static_cast<CZEPCustomGraph*>(pane.view)->OnInvertAxis();
}

// Answers for the first focused chart. The 0 for no chart is also the type NewChartLayout writes,
// so a caller cannot tell the two apart.
int CZEPWnd::GetFocusedGraphType() {
    if (WorkSpace* page = Current())
        for (RectLine& pane : page->panes)
            if (pane.focus && pane.kind == kPaneChart && pane.view != nullptr)
                return static_cast<CZEPCustomGraph*>(pane.view)->GraphType();
    return 0;
}

// ---- draw-line orders ----

void CZEPWnd::ArmOrderTool(const LineOrder& request) {
    WorkSpace* page = Current();
    if (page == nullptr) return;
    // The request goes into the record the charts share before any of them is armed. Only kind and
    // volume are copied.
    LineOrder& shared = StockGraph_Shared().drawOrderRequest;
    shared.kind = request.kind;
    shared.volume = request.volume;
    for (RectLine& pane : page->panes) {
        if (pane.view == nullptr) continue;
        if (pane.kind == kPaneChart) {
            static_cast<CZEPCustomGraph*>(pane.view)->ArmTool(kToolDrawOrder);
            m_bToolMode = true;
        } else {
            // Lists are disabled while the tool is armed, leaving just the charts to take clicks;
            // EndToolMode enables them again.
            pane.view->EnableWindow(false);
            pane.view->Invalidate();
        }
    }
}

// Undoes ArmOrderTool for the whole page: each chart loses its tool and each view is enabled,
// whichever chart finished the drawing.
void CZEPWnd::EndToolMode() {
    if (WorkSpace* page = Current())
        for (RectLine& pane : page->panes)
            if (pane.kind == kPaneChart && pane.view != nullptr)
                static_cast<CZEPCustomGraph*>(pane.view)->ArmTool(kToolNone);
    m_bToolMode = false;
    SetViewsEnabled(true);
}

void CZEPWnd::OnChartVerb(const QString& verb, CZEPStockGraphCtrl& chart) {
    if (verb == u"BUTTON_DOWN") {
        // The clicked chart becomes the only focused pane, since the comparison also clears the
        // others.
        if (WorkSpace* page = Current())
            for (RectLine& pane : page->panes)
                pane.focus = pane.view == &chart;
    } else if (verb == u"ADDTIME") {
        if (WorkSpace* page = Current())
            for (RectLine& pane : page->panes)
                if (pane.kind == kPaneChart && pane.view == &chart) {
                    LoadOlderHistory(*static_cast<CZEPCustomGraph*>(pane.view));
                    break;
                }
    } else if (verb == u"TOOL_DOWN" || verb == u"SIGNAL_DOWN" || verb == u"DRAWORDER_DOWN" ||
               verb == u"TEXTREMARKS_DOWN") {
        EndToolMode();
    }
}

const AnnotationText* CZEPWnd::OnAnnotationText(CZEPStockGraphCtrl&) {
    // Tool mode ends before the dialog opens, so the views are enabled again whatever the user
    // answers.
    EndToolMode();
    const auto ask = Chart_GetDialogHooks().askText;
    const std::optional<TextDialogAnswer> answer = ask ? ask() : std::nullopt;
    // A cancelled dialog, an empty text or a missing hook gives null. Otherwise the result points
    // to a record that the next call overwrites, so it has to be used or copied before then.
    if (!answer || answer->text.isEmpty()) return nullptr;
    static AnnotationText result; // TextToolResult: one record for the whole process
    result.text = answer->text.toStdU16String();
    result.font = answer->font;
    result.color = answer->color;
    result.frame = answer->frame ? 1 : 0;
    return &result;
}

void CZEPWnd::OnTextRemark(TextRemark& remark) {
    // A cancelled dialog leaves the remark unchanged. An empty text is taken over here, unlike in
    // OnAnnotationText.
    if (const auto ask = Chart_GetDialogHooks().askText)
        if (const std::optional<TextDialogAnswer> answer = ask()) {
            remark.text = answer->text.toStdU16String();
            remark.font = answer->font;
        }
    EndToolMode();
}

void CZEPWnd::LoadOlderHistory(CZEPCustomGraph& chart) {
    // The chart paints nothing while its bars are replaced.
    chart.EnablePainting(false);
    // A chart that has not asked for history yet reports 0, and the load then starts from the
    // current day. The same day is passed as both ends of the request.
    const std::int64_t start = chart.RequestedHistoryStartSeconds();
    const std::string day = Fun_TimeToString(start != 0 ? start : Fun_GetCurTime(), kTimeCompactDate);
    // The road of the chart's own first load: the store pages on to the next older files.
    Pm_LoadViewHisData(chart.View(), CZEPCustomGraph::kKindLive, kHistoryBars, day, day);
    // The main window recalculates the chart's formulas over what the store holds now.
    if (GetParent() != nullptr)
        ui::SendMessage(GetParent(), kMsgMainTextCommand, 0,
                        PaneTextCommand{Text(u"ADDTIME"), {}, {}, chart.GetSafeHwnd()});
    // Painting returns only after the load and the recalculation request, so the chart is drawn
    // once with the new bars.
    chart.EnablePainting(true);
    chart.Invalidate();
}

void CZEPWnd::DeleteChartLineOrders() {
    WorkSpace* page = Current();
    if (page == nullptr) return;
    // Without a focused pane this call deletes nothing; it only gives the first pane the focus,
    // and a further call then acts on it.
    if (std::none_of(page->panes.begin(), page->panes.end(), [](const RectLine& p) { return p.focus; })) {
        if (!page->panes.empty()) page->panes.front().focus = true;
        return;
    }
    for (RectLine& pane : page->panes)
        if (pane.focus && pane.kind == kPaneChart && pane.view != nullptr) {
            auto* chart = static_cast<CZEPCustomGraph*>(pane.view);
            chart->RequestDeleteAllLineOrders();
            chart->Invalidate();
        }
}

void CZEPWnd::ResolveLineOrderSide(LineOrder& request) {
    WorkSpace* page = Current();
    if (page == nullptr) return;
    const auto choose = [](int mode) {
        CDrawOrderSelectDlg box(mode);
        box.DoModal();
        return box.Result();
    };
    for (RectLine& pane : page->panes) {
        if (!pane.focus || pane.kind != kPaneChart || pane.view == nullptr) continue;
        // Without line orders both volumes stay 0. They are copied under the order lock, which is
        // released before the kind is settled, because choose may open a dialog and wait for the
        // user.
        int longVolume = 0, shortVolume = 0;
        {
            const LineOrderLock lock = LineOrder_Lock();
            if (const CodeLineOrders* set = static_cast<CZEPCustomGraph*>(pane.view)->Graph().lineOrders) {
                longVolume = set->longLine.volume;
                shortVolume = set->shortLine.volume;
            }
        }
        // With several focused charts, each one starts from the kind the previous one settled.
        request.kind = LineOrder_SettleKind(request.kind, longVolume, shortVolume, choose);
    }
}

// ---- verbs ----

void CZEPWnd::OnTextCommand(const QString& wText, const QString& lText, ui::Hwnd sender) {
    // The verbs meant for the main window go up unchanged.
    if (lText == u"TRADER_MSG" || wText == u"DEL_SHOW" || wText == u"ADD_SHOW" || wText == u"MOVE_SHOW" ||
        wText == u"MODIFYNAME_SHOW") {
        if (GetParent() != nullptr)
            ui::SendMessage(GetParent(), kMsgMainTextCommand, 0, PaneTextCommand{wText, lText, {}, sender});
        return;
    }
    // These verbs act on the pane under m_ptCurrent or on the current page, and the branch returns
    // even for an unknown verb, so none of them reaches the tests below.
    if (lText == u"SWND") {
        if (wText == u"Left")
            SplitPane(SplitDirection::Left);
        else if (wText == u"Right")
            SplitPane(SplitDirection::Right);
        else if (wText == u"Top")
            SplitPane(SplitDirection::Above);
        else if (wText == u"Bottom")
            SplitPane(SplitDirection::Below);
        else if (wText == u"AddList")
            InsertListAtPoint();
        else if (wText == u"AddGraph")
            InsertChartAtPoint(CZEPCustomGraph::kKindLive, kDefaultContract);
        else if (wText == u"Save") {
            // The message appears only when the page was written; a market or playback page gives
            // no answer.
            if (SaveWorkSpace(false)) Tell(u"保存成功！");
        } else if (wText == u"New")
            AddNewPage(-1);
        else if (wText == u"CloseSplitter")
            ClosePane();
        else if (wText == u"DBCLK")
            ToggleZoom();
        else if (wText == u"Template") {
            CTemplateDlg picker(*this, this);
            picker.DoModal();
        } else if (wText == u"MutilContract")
            AddMultiContractPage(SiblingContracts(GetChartCodeAtPoint()));
        else if (wText == u"MutilCycle")
            AddMultiCyclePage(GetChartCodeAtPoint());
        else if (wText == u"CloseWorkSpace" && Current() != nullptr)
            RemoveShown(Current()->name);
        else if (wText == u"Black" || wText == u"White") {
            // The scheme is stored as 1 for white and 0 for black, then applied, and
            // Workspace_Open applies the stored one at the next start.
            const int type = wText == u"White" ? 1 : 0;
            ColourScheme_SaveType(type);
            ColourScheme_Apply(type);
            Invalidate();
        }
        return;
    }
    if (lText == u"ENTERGRAPH") {
        InsertChartAtPoint(CZEPCustomGraph::kKindLive, ui::Text_ToGbk(wText));
    } else if (wText == u"BUTTON_DOWN" || lText == u"BUTTON_DOWN") {
        // The sender's window decides the focus: the pane whose view sent the verb gets it and the
        // rest lose it.
        if (WorkSpace* page = Current())
            for (RectLine& pane : page->panes)
                pane.focus = pane.view != nullptr && pane.view->GetSafeHwnd() == sender;
    } else if (lText == u"MODIFYGRAPH") {
        DropListRow(sender);
    } else if (lText == u"ADDUSERMSG_MSG") {
        UI_AddUserSel(ui::Text_ToGbk(wText));
    }
}

// Shows the contract of a dragged list row in the chart it was dropped on. The list is found by
// its window, the target by m_ptCurrent, which the message handler set just before. A drop outside
// a chart changes no contract.
void CZEPWnd::DropListRow(ui::Hwnd list) {
    WorkSpace* page = Current();
    if (page == nullptr) return;
    std::string code;
    for (const RectLine& pane : page->panes)
        if (pane.kind == kPaneList && pane.view != nullptr && pane.view->GetSafeHwnd() == list)
            code = static_cast<CZEPQuotationListCtrl*>(pane.view)->GetDraggedCode();
    if (code.empty()) return;
    CalcPaneRects();
    for (std::size_t i = 0; i < page->panes.size() && i < m_arryPaneRect.size(); ++i) {
        const RectLine& pane = page->panes[i];
        if (pane.kind == kPaneChart && pane.view != nullptr && m_arryPaneRect[i].Contains(m_ptCurrent))
            static_cast<CZEPCustomGraph*>(pane.view)->ChangeContract(code);
    }
    Invalidate();
}

// SWND payloads are plain verbs such as Left. Other payloads are converted from GBK, and
// ENTERGRAPH turns its text back into GBK to get the contract code.
void CZEPWnd::OnGraphCommand(const QString& category, const std::string& payload) {
    if (category == u"SWND")
        OnTextCommand(QString::fromStdString(payload), category, 0);
    else
        OnTextCommand(ui::Text_FromGbk(payload), category, 0);
}

void CZEPWnd::OnGraphPoint(const QPoint& point) {
    m_ptCurrent = point;
}

// ---- ticks ----

void CZEPWnd::DispatchTickToCharts(const TickRecord& tick) {
    const WorkSpace* page = Current();
    if (page == nullptr || tick.filterType == 2) return;
    for (const RectLine& pane : page->panes)
        if (pane.kind == kPaneChart && pane.view != nullptr)
            static_cast<CZEPCustomGraph*>(pane.view)->OnTick(tick);
}

void CZEPWnd::DispatchTickToLists(const TickRecord& tick) {
    const WorkSpace* page = Current();
    if (page == nullptr || tick.filterType == 1) return;
    for (const RectLine& pane : page->panes)
        if (pane.kind == kPaneList && pane.view != nullptr)
            static_cast<CZEPQuotationListCtrl*>(pane.view)->UpdateTick(tick);
}

// ---- painting and the mouse ----

void CZEPWnd::OnPaint(QPainter& dc) {
    dc.fillRect(GetClientRect(), Qt::black);
    const WorkSpace* page = Current();
    if (page == nullptr) return;
    dc.setPen(QPen(Qt::white, 1));
    for (const LinePoint& l : page->lines)
        dc.drawLine(l.x1, l.y1, l.x2, l.y2);
    // During a drag the dotted line shows the new place while the divider and the views stay where
    // they are until the button is released.
    if (m_bDragging) {
        dc.setPen(QPen(Qt::white, 1, Qt::DotLine));
        dc.drawLine(dragPos_.x1, dragPos_.y1, dragPos_.x2, dragPos_.y2);
    }
}

bool CZEPWnd::OnMouseMove(const ui::MouseEvent& e) {
    WorkSpace* page = Current();
    if (page == nullptr) return true;
    if (m_bDragging) {
        // The line is calculated from the unmoved divider and the bounds found when the mouse came
        // over it, so only dragPos_ changes here.
        dragPos_ = Layout_DragLine(page->lines[static_cast<std::size_t>(dragLine_)], e.point, dragLower_,
                                   dragUpper_);
        Invalidate();
        return true;
    }
    const QRect client = GetClientRect();
    // The hit is kept for OnLButtonDown, which starts a drag only on a divider found here. A
    // negative index means none.
    dragLine_ = Layout_HitLine(*page, e.point);
    if (dragLine_ >= 0) {
        const LinePoint& line = page->lines[static_cast<std::size_t>(dragLine_)];
        // A vertical divider moves sideways and a horizontal one up and down; the cursor shows
        // which.
        cursor_ = line.IsVertical() ? Qt::SizeHorCursor : Qt::SizeVerCursor;
        dragLower_ = Layout_LowerDragBound(*page, dragLine_, client.width(), client.height());
        dragUpper_ = Layout_UpperDragBound(*page, dragLine_, client.width(), client.height());
    } else {
        cursor_ = Qt::ArrowCursor;
    }
    SetCursor(QCursor(cursor_));
    return true;
}

void CZEPWnd::SetViewsEnabled(bool enabled) {
    if (WorkSpace* page = Current())
        for (RectLine& pane : page->panes)
            if (pane.view != nullptr) pane.view->EnableWindow(enabled);
    Invalidate();
}

bool CZEPWnd::OnLButtonDown(const ui::MouseEvent& e) {
    m_ptCurrent = e.point;
    if (cursor_ == Qt::ArrowCursor || dragLine_ < 0 || Current() == nullptr) return true;
    m_bDragging = true;
    // The drag starts from a copy of the divider, so a release without a move ends at its present
    // place.
    dragPos_ = Current()->lines[static_cast<std::size_t>(dragLine_)];
    // With the mouse captured, moves and the release arrive even when the pointer leaves the
    // container.
    SetCapture();
    SetViewsEnabled(false);
    return true;
}

bool CZEPWnd::OnLButtonUp(const ui::MouseEvent&) {
    if (!m_bDragging) return true;
    ReleaseCapture();
    const QRect client = GetClientRect();
    // Only now does the new position go into the page. The drag flag is cleared before Relayout,
    // so the repaint no longer shows the dotted line.
    Layout_EndDrag(*Current(), dragLine_, dragPos_, client.width(), client.height());
    m_bDragging = false;
    Relayout();
    SetViewsEnabled(true);
    return true;
}

bool CZEPWnd::OnContextMenu(const QPoint& screenPoint) {
    // The popups are locals that outlive the tracking call, because the menu refers to them by
    // pointer.
    ui::Menu insertWindow;
    insertWindow.AppendMenu(ui::MF_STRING, kCmdAbove, Text(u"在上方"));
    insertWindow.AppendMenu(ui::MF_STRING, kCmdBelow, Text(u"在下方"));
    insertWindow.AppendMenu(ui::MF_STRING, kCmdLeft, Text(u"在左侧"));
    insertWindow.AppendMenu(ui::MF_STRING, kCmdRight, Text(u"在右侧"));
    ui::Menu insertContent;
    insertContent.AppendMenu(ui::MF_STRING, kCmdList, Text(u"报价列表"));
    insertContent.AppendMenu(ui::MF_STRING, kCmdChart, Text(u"K线图表"));
    ui::Menu menu;
    menu.AppendPopup(ui::MF_POPUP, &insertWindow, Text(u"插入窗口"));
    menu.AppendPopup(ui::MF_POPUP, &insertContent, Text(u"插入内容"));
    menu.AppendMenu(ui::MF_STRING, kCmdClose, Text(u"关闭窗口"));
    // Turns the screen point into container coordinates: a click at (500, 300) with the window at
    // (120, 80) gives (380, 220). It has to be set before the menu opens, since the chosen command
    // acts on it.
    m_ptCurrent = screenPoint - GetWindowRect().topLeft();
    menu.TrackPopupMenu(0, screenPoint, this);
    return true;
}
