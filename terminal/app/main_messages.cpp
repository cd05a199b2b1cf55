/*
 * Receives the main window's messages and turns them into actions on order boxes, quote
 * subscriptions, charts, page tabs and the window's placement. The constructor maps each message
 * to a handler; what belongs to other parts goes through the optional functions in
 * MainMessageTargets, and one that is not set is skipped. Order boxes are owned here by key, and a
 * closed or replaced box is destroyed later from the event loop. The page handlers keep the
 * container's list of shown pages and the tab row in the same order, and let a selected market tab
 * win over a page tab.
 */
#include "terminal/app/main_messages.h"

#include <QObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "charts/kline/stock_graph_ctrl.h"
#include "charts/kline/tool_data.h"
#include "foundation/log_writer.h"
#include "foundation/order_sound.h"
#include "marketstore/tick_store.h"
#include "strategy/history_calc.h"
#include "terminal/orderboxes/order_box_factory.h"
#include "terminal/workspace/zep_wnd.h"
#include "ui/metrics.h"
#include "ui/seam.h"
#include "ui/tab_ctrl.h"
#include "ui/text.h"

namespace {

constexpr char kPaoTag[] = "CZephdeskDlg::OnPaoMarketDataMsg";
constexpr char kLoginOutTag[] = "CZephdeskDlg::OnHandleLoginOut";
constexpr std::int32_t kQuoteSeriesType = 2;
// The same text as MainLayout::kPlaybackPage; page names are compared with both, so they have to
// change together.
constexpr char16_t kPlaybackPage[] = u"历史回放";

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The signal kinds of tools 22-27.
constexpr int kSignalKinds[] = {0, 3, 1, 2, 5, 4};

// Every chart of the current page, or the focused ones.
template <class Act> void ForCharts(CZEPWnd* container, bool focusedOnly, Act act) {
    // Without a container or a current page nothing is done. The cast below relies on kPaneChart
    // panes holding a CZEPCustomGraph, so the kind is tested first.
    if (container == nullptr || container->Current() == nullptr) return;
    for (RectLine& pane : container->Current()->panes)
        if (pane.kind == kPaneChart && pane.view != nullptr && (!focusedOnly || pane.focus))
            act(*static_cast<CZEPCustomGraph*>(pane.view));
}

} // namespace

CMainMessages::CMainMessages(ui::Wnd& window, CZEPWnd* container, const QRect& rememberedRect)
    : window_(window), container_(container), retireContext_(std::make_unique<QObject>()),
      remembered_(rememberedRect) {
    // The handlers capture this, so the object has to live for as long as the window can deliver
    // messages to them.
    MapMessages();
    // The window is never made smaller than half the full-screen client area.
    if (QWidget* w = window_.GetWidget()) {
        const QSize half(ui::GetSystemMetrics(ui::SM_CXFULLSCREEN) / 2,
                         ui::GetSystemMetrics(ui::SM_CYFULLSCREEN) / 2);
        // Takes the larger value in each direction: a minimum of 1000 x 400 and a half of 960 x
        // 520 give 1000 x 520.
        w->setMinimumSize(w->minimumSize().expandedTo(half));
    }
}

CMainMessages::~CMainMessages() {
    boxes_.clear();
    retired_.clear();
    // Releases what is still subscribed, with the key that each subscription returned.
    for (const OrderBoxSubscription& s : subscriptions_)
        Tv_UnSubHqData(QuoteOwner(), s.key);
}

void CMainMessages::SetTargets(MainMessageTargets targets) {
    targets_ = std::move(targets);
}

void CMainMessages::SetTabRows(ui::TabCtrl* pageTabs, ui::TabCtrl* marketTabs) {
    // The rows are borrowed, not owned, and either may be null; the page handlers test them before
    // use.
    pageTabs_ = pageTabs;
    marketTabs_ = marketTabs;
}

void CMainMessages::MapMessages() {
    window_.MapMessage(kMsgPanelEntry, [this](std::intptr_t choice) { OnInterfaceMsg(choice); });
    window_.MapMessage(kMsgChartCycle,
                       [this](const ChartCycleRequest& r) { OnCustomCycle(r.count, r.unitSeconds); });
    window_.MapMessage(kMsgToggleMaximise, [this] { ToggleMaximise(); });
    window_.MapMessage(kMsgConditionOrderAccepted, [this] {
        // The lists are told the reason as a number: 100 for an accepted condition order, 101 from
        // OnHandleLoginOut.
        if (targets_.refreshLists) targets_.refreshLists(100);
    });
    window_.MapMessage(kMsgContractChosen, [this](const ContractCodeName& c) { OnContractChosen(c); });
    window_.MapMessage(kMsgOrderBoxesFollow, [this](const ContractCodeName* c) {
        if (c != nullptr) OnOrderBoxesFollow(*c);
    });
    window_.MapMessage(kMsgOrderBoxesReturn, [this] { OnOrderBoxesReturn(); });
    window_.MapMessage(kMsgReserved, [](std::intptr_t) {});
    window_.MapMessage(kMsgOrderBox, [this](std::intptr_t, const OrderBoxMessage& m) { OnOrderBoxMsg(m); });
    window_.MapMessage(kMsgPaoMarketData,
                       [this](std::intptr_t, const PaoMarketSub& s) { OnPaoMarketDataMsg(s); });
    window_.MapMessage(kMsgHandleLoginOut, [this](std::intptr_t kind) { return OnHandleLoginOut(kind); });
    window_.MapMessage(kMsgMainTextCommand, [this](std::intptr_t, const PaneTextCommand& c) {
        return OnTextCommandMsg(c) ? 1 : 0;
    });
    window_.MapMessage(kMsgToolBoxChoice, [this](std::intptr_t tool) { OnToolBoxMsg(tool); });
    window_.MapMessage(kMsgPageTemplate,
                       [this](std::intptr_t, const PageTemplateRequest& r) { return OnTemplateMsg(r); });
}

std::uintptr_t CMainMessages::QuoteOwner() const {
    // The window's address serves as the subscriber's identity, so subscribing and unsubscribing
    // have to use this same value.
    return reinterpret_cast<std::uintptr_t>(&window_);
}

COrderBaseDlg* CMainMessages::Box(std::int32_t key) const {
    const auto it = boxes_.find(key);
    // Null if no box has the key. The box remains owned by boxes_, so the pointer must not be kept
    // beyond its closing.
    return it != boxes_.end() ? it->second.get() : nullptr;
}

// ---- Order boxes ----

void CMainMessages::OpenManualOrderBox(const std::string& code) {
    // At the limit the user is told and no key is used up.
    if (boxes_.size() >= kMaxOrderBoxes) {
        ui::MessageBox(QString::fromUtf16(u"下单框最多可打开 %1 个 !").arg(kMaxOrderBoxes), QString(),
                       ui::MB_OK, &window_);
        return;
    }
    OrderBoxMessage message;
    message.request.kind = kBoxManual;
    // The counter is raised before use, so boxes opened here do not share a key and a new one does
    // not replace an earlier one in OnOrderBoxMsg.
    message.request.boxKey = ++boxKeyCounter_;
    message.request.code = code;
    ui::SendMessage(&window_, kMsgOrderBox, 0, message);
}

void CMainMessages::OnOrderBoxMsg(const OrderBoxMessage& message) {
    const OrderBoxRequest& request = message.request;
    if (request.kind == kBoxClose) {
        const auto it = boxes_.find(request.boxKey);
        if (it == boxes_.end()) return;
        // The box is moved out first, so the erase drops only an empty pointer. Closing an unknown
        // key does nothing.
        Retire(std::move(it->second));
        boxes_.erase(it);
        return;
    }
    if (request.kind < 0 || request.kind > kBoxKindLast) return;
    std::unique_ptr<COrderBaseDlg> box =
        OrderBox_Make(request, message.params ? &*message.params : nullptr, &window_);
    // If no box could be made, the one already open under this key stays as it is.
    if (box == nullptr) return;
    // Placed by the box itself: at the request's corner, or centred.
    box->CreateModeless();
    // A box that switches to another kind keeps its key and its place.
    if (auto it = boxes_.find(request.boxKey); it != boxes_.end()) Retire(std::move(it->second));
    // Fills the entry that Retire has just emptied, or adds a new one for a new key.
    boxes_[request.boxKey] = std::move(box);
}

// Hides the box at once but destroys it only when the event loop runs again, so a box that asks
// for its own closing still exists while its handler returns. The timer is tied to retireContext_
// and is dropped if this object goes first. One firing clears every box retired so far; later
// firings then find an empty list, which does no harm.
void CMainMessages::Retire(std::unique_ptr<COrderBaseDlg> box) {
    if (box == nullptr) return;
    box->ShowWindow(ui::SW_HIDE);
    retired_.push_back(std::move(box));
    QTimer::singleShot(0, retireContext_.get(), [this] { retired_.clear(); });
}

void CMainMessages::OnPaoMarketDataMsg(const PaoMarketSub& sub) {
    File_Log(kPaoTag, "OnPaoMarketDataMsg");
    // The old contract is released before the new one is subscribed. An empty code skips its half:
    // a previous code alone only releases, a new code alone only subscribes.
    if (!sub.previousCode.empty()) {
        // Matched by code alone: either of two boxes on one contract releases the first entry.
        const auto it =
            std::find_if(subscriptions_.begin(), subscriptions_.end(),
                         [&](const OrderBoxSubscription& s) { return s.code == sub.previousCode; });
        if (it != subscriptions_.end()) {
            Tv_UnSubHqData(QuoteOwner(), it->key);
            subscriptions_.erase(it);
        }
    }
    if (!sub.newCode.empty()) {
        File_Log(kPaoTag, "OnPaoMarketDataMsg1");
        const std::string key = Tv_SubHqData(QuoteOwner(), sub.newCode, kQuoteSeriesType);
        // The returned key is stored because unsubscribing takes the key, not the contract code.
        subscriptions_.push_back({sub.boxKey, sub.newCode, key});
    }
    File_Log(kPaoTag, "OnPaoMarketDataMsg exit");
}

void CMainMessages::OnContractChosen(const ContractCodeName& contract) {
    // An empty code leaves the charts alone, though the boxes are still given the contract.
    if (!contract.code.empty() && container_ != nullptr) container_->ChangeChartContract(contract.code);
    for (auto& [key, box] : boxes_)
        box->ChangeContract(contract);
}

void CMainMessages::OnOrderBoxesFollow(const ContractCodeName& contract) {
    for (auto& [key, box] : boxes_) {
        // The box's own contract is put aside before the followed one overwrites it;
        // OnOrderBoxesReturn reads it back from there.
        box->SavedContract() = box->Contract();
        box->StoreContract(contract);
        box->SetContract(contract, 1);
        box->Invalidate();
    }
}

void CMainMessages::OnOrderBoxesReturn() {
    for (auto& [key, box] : boxes_) {
        // A copy, so storing the contract in the box cannot change the value that is still needed
        // for SetContract.
        const ContractCodeName own = box->SavedContract();
        box->StoreContract(own);
        box->SetContract(own, 1);
        box->Invalidate();
    }
}

// ---- Panels, charts, pages ----

void CMainMessages::OnInterfaceMsg(std::intptr_t choice) {
    struct Layout {
        std::intptr_t choice;
        bool account, list;
    };
    // Each choice sets both panels together: 4003, for example, shows the account panel and hides
    // the list.
    constexpr Layout kLayouts[] = {
        {4001, false, false}, {4002, true, true}, {4003, true, false}, {4004, false, true}};
    for (const Layout& l : kLayouts) {
        if (l.choice != choice) continue;
        accountPanelShown_ = l.account;
        listPanelShown_ = l.list;
        if (targets_.accountPanel) targets_.accountPanel(l.account);
        if (targets_.listPanel) targets_.listPanel(l.list);
        // The flags alone move nothing; the posted size message brings the new layout once this
        // handler is done.
        ui::PostMessage(window_.GetSafeHwnd(), ui::kWmSize, 0);
        return;
    }
    constexpr std::pair<std::intptr_t, int> kSeconds[] = {{4005, 5}, {4006, 10}, {4007, 15}, {4008, 30}};
    // Seconds cycles are a count of one-second units, so 4006 becomes OnCustomCycle(10, 1). A
    // choice in neither table has no effect.
    for (const auto& [c, seconds] : kSeconds)
        if (c == choice) OnCustomCycle(seconds, 1);
}

void CMainMessages::OnCustomCycle(int count, int seconds) {
    if (container_ != nullptr) container_->SetChartCycle(count, seconds);
}

void CMainMessages::OnToolBoxMsg(std::intptr_t tool) {
    // The tool box counts from 0 and the charts from 1: choice 0 arms tool 1, choice 19 arms tool
    // 20, on each chart of the current page.
    if (tool >= 0 && tool <= 19) {
        ForCharts(container_, false,
                  [tool](CZEPCustomGraph& chart) { chart.ArmTool(static_cast<int>(tool) + 1); });
    } else if (tool == 20) {
        // Delete mode is a flag shared by the charts, so no single chart is addressed here.
        StockGraph_Shared().deleteToolMode = true;
    } else if (tool == 21) {
        // Clears only focused charts, and saves the emptied data at once, so the drawings do not
        // come back with the next load. A chart without tool data is merely redrawn.
        ForCharts(container_, true, [](CZEPCustomGraph& chart) {
            if (ToolData* tools = chart.Graph().toolData) {
                tools->signals.clear();
                tools->threePointTools.clear();
                tools->twoPointTools.clear();
                tools->pointTools.clear();
                tools->textRemarks.clear();
                chart.SaveToolData();
            }
            chart.Invalidate();
        });
    } else if (tool >= 22 && tool <= 27) {
        // The shared kind is set before the charts are armed. Choice 23, for example, takes entry
        // 1, which is kind 3.
        StockGraph_Shared().signalKind = kSignalKinds[tool - 22];
        ForCharts(container_, false, [](CZEPCustomGraph& chart) { chart.ArmTool(kToolSignal); });
    }
}

int CMainMessages::OnTemplateMsg(const PageTemplateRequest& request) {
    if (request.verb == u"ADDTEMPLATE" && container_ != nullptr) container_->AddNewPage(request.templateNo);
    // The answer is 1 for any verb, so it does not tell the sender whether a page was added.
    return 1;
}

std::vector<QString>& CMainMessages::ShownPages() {
    // Hands out the manager's own list, not a copy: erasing or appending through it changes which
    // pages are shown. Without a container it is an empty list of this object.
    return container_ != nullptr ? container_->Manager().m_arryWorkSpaceShow : noPages_;
}

bool CMainMessages::MarketTabSelected() const {
    return marketTabs_ != nullptr && marketTabs_->GetCurSel() != -1;
}

void CMainMessages::ClearPageSelectionUnderMarket() {
    // Keeps the two rows to one selection: while a market tab is selected, no page tab may be.
    if (MarketTabSelected() && pageTabs_ != nullptr) pageTabs_->SetCurSel(-1);
}

void CMainMessages::RebuildPageTabs() {
    if (pageTabs_ == nullptr) return;
    // The selection is lost with the old tabs, so callers read it beforehand and set it again
    // afterwards.
    pageTabs_->DeleteAllItems();
    for (const QString& name : ShownPages())
        pageTabs_->InsertItem(pageTabs_->GetItemCount(), name);
}

void CMainMessages::SwitchPage(const QString& name) {
    // An installed target takes over the switch completely; the container is called directly only
    // without one.
    if (targets_.switchPage)
        targets_.switchPage(name);
    else if (container_ != nullptr)
        container_->SwitchWorkSpace(name, true, true);
}

bool CMainMessages::DeleteShown(const QString& name) {
    std::vector<QString>& shown = ShownPages();
    const auto it = std::find(shown.begin(), shown.end(), name);
    if (it == shown.end()) {
        ClearPageSelectionUnderMarket();
        return false;
    }
    // One index serves both the list and the tab row, so their order has to agree.
    const int index = static_cast<int>(it - shown.begin());
    shown.erase(it);
    if (pageTabs_ != nullptr) {
        // Read before the deletion, after which the index would mean another tab. Only the loss of
        // the selected tab switches pages: the first remaining one opens, or none if the row is
        // now empty.
        const bool wasSelected = pageTabs_->GetCurSel() == index;
        pageTabs_->DeleteItem(index);
        if (wasSelected) {
            if (marketTabs_ != nullptr) marketTabs_->SetCurSel(-1);
            pageTabs_->SetCurSel(0);
            if (pageTabs_->GetItemCount() > 0) SwitchPage(pageTabs_->GetItemText(0));
        }
    }
    ClearPageSelectionUnderMarket();
    return true;
}

void CMainMessages::AddPageTab(const QString& name) {
    if (pageTabs_ != nullptr) {
        // The list is expected to hold the new page already: with four shown pages the tab goes in
        // at 3, behind the first three. The maximum keeps an empty list from giving -1.
        const int at = std::max(0, static_cast<int>(ShownPages().size()) - 1);
        pageTabs_->SetCurSel(pageTabs_->InsertItem(at, name));
    }
    // A new page does not displace a selected market, except the playback page, which takes the
    // selection from it.
    if (MarketTabSelected() && name != U(kPlaybackPage))
        ClearPageSelectionUnderMarket();
    else if (marketTabs_ != nullptr)
        marketTabs_->SetCurSel(-1);
}

void CMainMessages::RemovePageTab(const QString& name) {
    if (pageTabs_ == nullptr) return;
    // Runs backwards, so a deletion does not shift the tabs still to be checked.
    for (int i = pageTabs_->GetItemCount() - 1; i >= 0; --i)
        if (pageTabs_->GetItemText(i) == name) pageTabs_->DeleteItem(i);
    const QString current =
        container_ != nullptr && container_->Current() != nullptr ? container_->Current()->name : QString();
    // Deleting may have moved the current page's tab or its selection, so it is looked up again by
    // name.
    for (int i = 0; i < pageTabs_->GetItemCount(); ++i)
        if (pageTabs_->GetItemText(i) == current) pageTabs_->SetCurSel(i);
    ClearPageSelectionUnderMarket();
}

bool CMainMessages::OnTextCommandMsg(const PaneTextCommand& command) {
    // Tested first because this command has its fields the other way round: the command is in
    // lText and the contract code in wText. For the commands below, wText is the verb and lText
    // the page name.
    if (command.lText == u"TRADER_MSG") {
        OpenManualOrderBox(ui::Text_ToGbk(command.wText));
        return false;
    }
    if (command.wText == u"ADDTIME") {
        RecalcChartHistory(command.window);
        // False here does not mean failure; the recalculation returns nothing to report.
        return false;
    }
    const QString& verb = command.wText;
    const QString& name = command.lText;
    if (verb == u"ADDTAB") {
        AddPageTab(name);
        return true;
    }
    if (verb == u"DEL_SHOW") return DeleteShown(name);
    if (verb == u"ADD_SHOW") {
        const std::vector<QString> all =
            container_ != nullptr ? container_->Manager().m_arryWorkSpace : std::vector<QString>();
        // Only a page the manager knows can be shown; without a container the list is empty and
        // the request is refused.
        if (std::find(all.begin(), all.end(), name) == all.end()) {
            ClearPageSelectionUnderMarket(); // as for a name that is not shown
            return false;
        }
        if (pageTabs_ != nullptr) pageTabs_->InsertItem(pageTabs_->GetItemCount(), name);
        // Tab and name are both appended at the end, which keeps the indexes equal for
        // DeleteShown.
        ShownPages().push_back(name);
        ClearPageSelectionUnderMarket();
        return true;
    }
    if (verb == u"MOVE_SHOW") {
        // A move changes positions, so the selection is remembered by name. If B is selected in A,
        // B, C and the new order is B, A, C, the loop below finds it at 0.
        const QString remembered = pageTabs_ != nullptr && pageTabs_->GetCurSel() >= 0
                                       ? pageTabs_->GetItemText(pageTabs_->GetCurSel())
                                       : QString();
        RebuildPageTabs();
        if (pageTabs_ != nullptr) {
            int select = 0;
            for (int i = 0; i < pageTabs_->GetItemCount(); ++i)
                if (pageTabs_->GetItemText(i) == remembered) select = i;
            pageTabs_->SetCurSel(select);
        }
        SwitchPage(remembered);
        ClearPageSelectionUnderMarket();
        return true;
    }
    if (verb == u"MODIFYNAME_SHOW") {
        // A rename keeps the position but changes the text, so here the index is remembered
        // instead of the name.
        const int selected = pageTabs_ != nullptr ? pageTabs_->GetCurSel() : -1;
        RebuildPageTabs();
        if (pageTabs_ != nullptr) pageTabs_->SetCurSel(selected);
        ClearPageSelectionUnderMarket();
        return true;
    }
    return false;
}

void CMainMessages::RecalcChartHistory(ui::Hwnd sender) {
    // The sender names the chart: a window that is gone or no chart is left alone.
    auto* chart = dynamic_cast<CZEPCustomGraph*>(ui::Wnd_FromHandle(sender));
    if (chart == nullptr) return;
    // The chart counts as not recalculated while the strategies run over its history; the flag is
    // set again before the redraw.
    chart->SetRecalculated(false);
    Pm_UseHisCalPolicyFromKbarNum(chart->RequestedHistoryStartSeconds(), 0, CZEPCustomGraph::kKindLive,
                                  chart->View());
    chart->SetRecalculated(true);
    chart->Invalidate();
}

// ---- Broker login, frame, sounds ----

int CMainMessages::OnHandleLoginOut(std::intptr_t kind) {
    // Loaded strategies are cleared before the question is asked, so a reload starts from none.
    if (targets_.clearLoadedStrategies) targets_.clearLoadedStrategies();
    File_Log(kLoginOutTag, "实盘退出处理");
    if (targets_.reRunModal) {
        // After a logout the simulated account's last run is offered with 1, after a login the
        // real account's with 2. Other kinds ask nothing, but the clearing and the list refresh
        // still happen.
        if (kind == kLoginOutLogout)
            targets_.reRunModal(U(u"发现实盘模拟有上次运行的模型策略和条件单,是否重新加载运行?"), 1);
        else if (kind == kLoginOutLogin)
            targets_.reRunModal(U(u"发现实盘有上次运行的模型策略和条件单,是否重新加载运行?"), 2);
    }
    if (targets_.refreshLists) targets_.refreshLists(101);
    return 1;
}

// The place as MoveWindow sets it: the window without any frame the system draws round it.
QRect CMainMessages::PlacedRect() const {
    const QWidget* w = window_.GetWidget();
    return w != nullptr ? w->geometry() : QRect();
}

void CMainMessages::ToggleMaximise() {
    const QRect work = ui::WorkArea();
    // Goes back only if the window fills the work area exactly and a place was remembered. A
    // negative left edge counts as no place, and the window then stays at the work area.
    if (PlacedRect() == work && remembered_.left() >= 0)
        window_.MoveWindow(remembered_);
    else
        window_.MoveWindow(work);
    window_.Invalidate();
}

void CMainMessages::OnWindowMoved() {
    const QRect rect = PlacedRect();
    // The work area itself is not remembered, or ToggleMaximise would have no smaller place to
    // return to. Moves of a hidden window are ignored too.
    if (window_.IsWindowVisible() && rect != ui::WorkArea()) remembered_ = rect;
}

void CMainMessages::LoadOrderSounds() {
    UI_LoadOrderSounds();
}

void CMainMessages::OnLineOrderVerb(const QString& verb, const LineOrder& order) {
    if (targets_.lineOrderVerb) targets_.lineOrderVerb(verb, order);
}

void CMainMessages::OnDrawOrderCommand(const QString& verb, const LineOrder* order) {
    // The order may be null and is passed on as it is, so the target has to test it.
    if (targets_.drawOrderCommand) targets_.drawOrderCommand(verb, order);
}
