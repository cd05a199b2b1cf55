// The chart's right-click menu and its commands.

#include <algorithm>

#include "charts/container/chart_hooks.h"
#include "charts/container/custom_graph.h"
#include "charts/dialogs/indicator_param_dlg.h"
#include "charts/dialogs/line_order_dlgs.h"
#include "charts/dialogs/tool_box_dlg.h"
#include "charts/kline/line_order_store.h"
#include "foundation/formula_catalogue.h"
#include "strategy/policy_engine.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

// Builds the chart's context menu, shows it and carries out the chosen command. OnContextMenu
// reloads the catalogue and records the press point, BuildContextMenu picks the items from the
// mode, graph type and hovered object, and RunCommand acts on the returned id. Commands about
// pages, windows and trading are posted to the owner as text, while those on indicators, areas and
// drawn lines are handled by the chart or its dialogs. Indicator ids encode a position in the
// catalogue, so the catalogue must stay the same between building the menu and decoding the id.
QString Caption(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Collects the items of one menu and the popups it owns.
class MenuBuilder {
public:
    // Holds a reference only, so a temporary builder can fill a menu that lives on after it.
    explicit MenuBuilder(ui::Menu& menu) : menu_(menu) {}
    MenuBuilder& Item(int id, const char16_t* text, bool checked = false) {
        menu_.AppendMenu(checked ? ui::MF_CHECKED : ui::MF_STRING, id, Caption(text));
        return *this;
    }
    MenuBuilder& Separator() {
        menu_.AppendMenu(ui::MF_SEPARATOR, 0, {});
        return *this;
    }
    MenuBuilder& Popup(ui::Menu* popup, const QString& text) {
        menu_.AppendPopup(ui::MF_POPUP, popup, text);
        return *this;
    }

private:
    ui::Menu& menu_;
};

// A menu that owns its popups (and theirs), so one object frees the whole tree.
class OwningMenu : public ui::Menu {
public:
    // Each popup is created as an OwningMenu, so it can own popups in turn. The returned pointer
    // stays valid while this menu lives, even when the vector grows, because the vector moves the
    // owners and not the menus.
    ui::Menu* NewPopup() { return popups_.emplace_back(std::make_unique<OwningMenu>()).get(); }

private:
    std::vector<std::unique_ptr<ui::Menu>> popups_;
};

// The outer menu owns both popups; the builders merely fill them and attach them by pointer.
void AddInsertPopups(OwningMenu& menu) {
    ui::Menu* window = menu.NewPopup();
    MenuBuilder(*window)
        .Item(kCmdInsertTop, u"在上方")
        .Item(kCmdInsertBottom, u"在下方")
        .Item(kCmdInsertLeft, u"在左侧")
        .Item(kCmdInsertRight, u"在右侧");
    ui::Menu* content = menu.NewPopup();
    MenuBuilder(*content).Item(kCmdAddList, u"报价列表").Item(kCmdAddGraph, u"K线图表");
    MenuBuilder(menu).Popup(window, Caption(u"插入窗口")).Popup(content, Caption(u"插入内容"));
}

// One popup per catalogue group, one item per entry: 20000 + 1000 × group + entry. Only what
// the id range holds is listed.
void AddIndicatorGroups(OwningMenu& menu, const std::vector<FormulaCategory>& groups, const char16_t* title) {
    // The downcast holds because NewPopup creates nothing but OwningMenu objects. It is needed so
    // that the group popups can be owned by this one.
    auto* all = static_cast<OwningMenu*>(menu.NewPopup());
    const int maxGroups = (kCmdLastIndicator - kCmdFirstIndicator) / 1000;
    for (std::size_t g = 0; g < groups.size() && static_cast<int>(g) < maxGroups; ++g) {
        ui::Menu* popup = all->NewPopup();
        // The limit of 1000 entries keeps a group's ids out of the next group's range: entry 1000
        // of group 0 would have the same id as entry 0 of group 1.
        for (std::size_t e = 0; e < groups[g].list.size() && e < 1000; ++e)
            popup->AppendMenu(ui::MF_STRING,
                              kCmdFirstIndicator + 1000 * static_cast<int>(g) + static_cast<int>(e),
                              QString::fromStdWString(Fun_PadTwoWordLabel(groups[g].list[e].displayName)));
        all->AppendPopup(ui::MF_POPUP, popup, ui::Text_FromGbk(groups[g].name));
    }
    menu.AppendPopup(ui::MF_POPUP, all, Caption(title));
}

void AddToolItems(MenuBuilder& m, int hoverKind) {
    // Signals and drawn tools can only be deleted, while a hovered line order gets its own
    // properties and delete commands. The test relies on the order of the hover constants.
    if (hoverKind >= kHoverSignal && hoverKind <= kHoverThreePointTool) {
        m.Separator().Item(kCmdDeleteTool, u"删除画线");
    } else {
        m.Separator()
            .Item(kCmdLineOrderProperties, u"画线属性")
            .Item(kCmdDeleteLineOrder, u"删除画线")
            .Item(kCmdDeleteAllLineOrders, u"全部删除");
    }
}

// Compares addresses without reading the indicator, so it can follow Release. It removes the
// pointer from the list and frees nothing.
void Erase(std::vector<IndicatorInfo*>& list, const IndicatorInfo* info) {
    list.erase(std::remove(list.begin(), list.end(), info), list.end());
}

// The range reaches further than the first one in AddToolItems, up to kHoverDrawOrder, so line
// orders are included.
bool OverTool(int hoverKind) {
    return hoverKind >= kHoverSignal && hoverKind <= kHoverDrawOrder;
}

} // namespace

// The order of the branches decides which menu wins. In mode 0 the time-share view comes first, so
// hovering a tool there still gives the page menu; after it come a hovered tool, operator mode 3
// and the general menu. Mode 1 has a short menu of its own besides the tool items, and other modes
// return null, which shows no menu.
std::unique_ptr<ui::Menu> CZEPCustomGraph::BuildContextMenu() {
    auto menu = std::make_unique<OwningMenu>();
    MenuBuilder m(*menu);
    const CStockGraph& g = Graph();
    const int hover = g.hoverKind;
    // The check marks are read from the graph while the menu is built, so they show the state at
    // the time of the click.
    const auto viewItems = [&] {
        m.Item(kCmdQuotation, u"显示盘口", g.showQuotation).Item(kCmdInvertAxis, u"坐标反转", g.invertedAxis);
    };
    const auto pageItems = [&](bool closePage) {
        m.Item(kCmdTradeContract, u"交易此合约").Item(kCmdAddUserContract, u"加入自选").Separator();
        m.Item(kCmdNewPage, u"新建页面").Item(kCmdTemplatePage, u"新建多屏模板页面");
        if (closePage) m.Item(kCmdClosePage, u"关闭页面");
        m.Separator();
        AddInsertPopups(*menu);
        m.Item(kCmdCloseWindow, u"关闭窗口").Separator().Item(kCmdSelectContract, u"选择合约");
    };
    if (mode_ == 0 && GraphType() == kGraphTimeShare) {
        pageItems(false);
        AddIndicatorGroups(*menu, settings_.Catalogue(), u"技术指标");
        m.Item(kCmdDeleteArea, u"删除副图窗口").Item(kCmdPolicyManager, u"指标管理库").Separator();
        viewItems();
    } else if ((mode_ == 0 || mode_ == 1) && OverTool(hover)) {
        AddToolItems(m, hover);
    } else if (mode_ == 0 && g.m_OperatorMode == 3) {
        m.Item(kCmdDeleteIndicator, u"删除指标").Separator();
        m.Item(kCmdModifyParams, u"修改参数").Item(kCmdModifyFormula, u"修改公式");
    } else if (mode_ == 0) {
        pageItems(true);
        AddIndicatorGroups(*menu, settings_.Catalogue(), u"策略与指标");
        m.Item(kCmdIndicatorParams, u"设置指标参数")
            .Item(kCmdToolBox, u"画线工具")
            .Item(kCmdDrawOrderBox, u"画线下单");
        m.Item(kCmdDeleteArea, u"删除副图窗口").Item(kCmdPolicyManager, u"指标管理库").Separator();
        m.Item(kCmdMultiContract, u"一键多合约").Item(kCmdMultiCycle, u"一键多周期").Separator();
        viewItems();
        m.Separator().Item(kCmdBlack, u"经典黑").Item(kCmdWhite, u"时尚白");
    } else if (mode_ == 1) {
        m.Item(kCmdDrawOrderBox, u"画线下单");
        viewItems();
        m.Separator().Item(kCmdBlack, u"经典黑").Item(kCmdWhite, u"时尚白");
    } else {
        return nullptr;
    }
    return menu;
}

bool CZEPCustomGraph::OnContextMenu(const QPoint& screenPoint) {
    // While a drawing tool is armed, the click counts as handled and no menu opens.
    if (ArmedTool() != kToolNone) return true;
    // Reloaded before the menu is built, never between building and running: AddIndicatorFromMenu
    // looks the id up by position in this same catalogue.
    settings_.ReloadCatalogue();
    const QPoint client = screenPoint - GetWindowRect().topLeft();
    // Kept in the chart's own coordinates, because DeleteIndicatorArea uses this point to find the
    // area that was clicked.
    Graph().pressPoint = {client.x(), client.y()};
    Graph().hasPressPoint = true;
    SendPoint(screenPoint);
    if (std::unique_ptr<ui::Menu> menu = BuildContextMenu()) {
        const int id = menu->TrackPopupMenu(ui::TPM_RETURNCMD, screenPoint, this);
        // An id of 0 means the menu was closed without a choice.
        if (id != 0) RunCommand(id);
    }
    return true;
}

// The point is posted ahead of the verb, so the owner has the position before it is told of the
// double click.
bool CZEPCustomGraph::OnLButtonDblClk(const ui::MouseEvent& e) {
    SendPoint(ClientToScreen(e.point));
    SendWindowVerb(u"DBCLK");
    return false;
}

// The owner gets copies, posted: it may close the chart when it handles one.
void CZEPCustomGraph::SendPoint(const QPoint& screenPoint) {
    const Wnd* owner = GetParent();
    // The owner gets the point relative to its own window; without a parent it stays in screen
    // coordinates.
    const QPoint point = owner != nullptr ? screenPoint - owner->GetWindowRect().topLeft() : screenPoint;
    ui::PostMessage(GetSafeHwnd(), kGraphOwnerPoint, 0, point);
}

void CZEPCustomGraph::SendCommand(const char16_t* category, const std::string& payload) {
    ui::PostMessage(GetSafeHwnd(), kGraphOwnerCommand, 0,
                    GraphOwnerCommand{QString::fromUtf16(category), payload});
}

// Window verbs share the category "SWND" and travel as the payload, so the spelling of each verb
// is part of the message.
void CZEPCustomGraph::SendWindowVerb(const char16_t* verb) {
    SendCommand(u"SWND", QString::fromUtf16(verb).toStdString());
}

void CZEPCustomGraph::RunCommand(int id) {
    // Indicator ids are a range and not single constants, so they are handled before the switch.
    if (id >= kCmdFirstIndicator && id <= kCmdLastIndicator) {
        AddIndicatorFromMenu(id);
        return;
    }
    CStockGraph& g = Graph();
    switch (id) {
    case kCmdNewPage:
        SendWindowVerb(u"New");
        break;
    case kCmdTemplatePage:
        SendWindowVerb(u"Template");
        break;
    case kCmdMultiContract:
        SendWindowVerb(u"MutilContract");
        break;
    case kCmdMultiCycle:
        SendWindowVerb(u"MutilCycle");
        break;
    case kCmdTradeContract:
        SendCommand(u"TRADER_MSG", g.contractCode);
        break;
    case kCmdClosePage:
        SendWindowVerb(u"CloseWorkSpace");
        break;
    case kCmdInsertTop:
        SendWindowVerb(u"Top");
        break;
    case kCmdInsertBottom:
        SendWindowVerb(u"Bottom");
        break;
    case kCmdInsertLeft:
        SendWindowVerb(u"Left");
        break;
    case kCmdInsertRight:
        SendWindowVerb(u"Right");
        break;
    case kCmdAddList:
        SendWindowVerb(u"AddList");
        break;
    case kCmdAddGraph:
        SendWindowVerb(u"AddGraph");
        break;
    case kCmdCloseWindow:
        SendWindowVerb(u"CloseSplitter");
        break;
    case kCmdSave:
        SendWindowVerb(u"Save");
        break;
    case kCmdBlack:
        SendWindowVerb(u"Black");
        break;
    case kCmdWhite:
        SendWindowVerb(u"White");
        break;
    case kCmdAddUserContract:
        SendCommand(u"ADDUSERMSG_MSG", g.contractCode);
        break;
    case kCmdSelectContract:
        // The dialog comes from a hook that may be unset, in which case nothing happens. An empty
        // optional leaves the contract unchanged.
        if (const auto pick = Chart_GetDialogHooks().selectContract) {
            if (const std::optional<std::string> code = pick(this)) ChangeContract(*code);
        }
        break;
    case kCmdIndicatorParams:
    case kCmdModifyParams:
        OpenParameterDialog();
        break;
    case kCmdToolBox:
        ToolBox_Show(chartMainWindow_);
        break;
    case kCmdDrawOrderBox:
        DrawOrderBox_Show(chartMainWindow_);
        break;
    case kCmdDeleteArea:
        DeleteIndicatorArea();
        break;
    case kCmdPolicyManager:
        if (const auto open = Chart_GetDialogHooks().policyManager) open(this);
        break;
    case kCmdQuotation:
        g.showQuotation = !g.showQuotation;
        Invalidate();
        break;
    case kCmdInvertAxis:
        OnInvertAxis();
        break;
    case kCmdDeleteIndicator:
        DeleteSelectedIndicator();
        break;
    case kCmdModifyFormula:
        EditSelectedFormula();
        break;
    case kCmdDeleteTool:
        g.DeleteHoveredTool();
        Invalidate();
        break;
    case kCmdDeleteLineOrder:
        RequestDeleteLineOrder();
        break;
    case kCmdLineOrderProperties:
        EditLineOrderProperties();
        break;
    case kCmdDeleteAllLineOrders:
        RequestDeleteAllLineOrders();
        break;
    default:
        break;
    }
}

// Reverses the numbering of AddIndicatorGroups: an offset of 2015 from the first id is group 2,
// entry 15. Positions outside the catalogue are ignored.
void CZEPCustomGraph::AddIndicatorFromMenu(int id) {
    const auto& groups = settings_.Catalogue();
    const auto group = static_cast<std::size_t>((id - kCmdFirstIndicator) / 1000);
    const auto entry = static_cast<std::size_t>((id - kCmdFirstIndicator) % 1000);
    if (group >= groups.size() || entry >= groups[group].list.size()) return;
    std::vector<IndicatorInfo*>& list = IndicatorList();
    int highest = 0;
    for (const IndicatorInfo* info : list)
        highest = std::max(highest, info->numShowRect);
    // The check comes before creation, so nothing has to be undone on refusal. With eight areas, a
    // highest area of 7 still allows one more, while 8 refuses any new indicator, even one meant
    // for area 0.
    if (highest > CStockGraph::kMaxIndicatorAreas - 1) {
        ui::MessageBox(QString::fromUtf16(u"添加指标达到极限！"), QString::fromUtf16(ui::kMessageCaption),
                       ui::MB_OK, this);
        return;
    }
    IndicatorInfo* info =
        CreateChiefIndicator(kKindLive, 0, groups[group].list[entry].displayName, Graph().contractCode);
    if (info == nullptr) return;
    // An indicator created for area 0 stays there; any other gets an area of its own below the
    // rest. With areas 0, 1 and 2 in use it goes to 3.
    if (info->numShowRect != 0) info->numShowRect = highest + 1;
    if (GraphType() == kGraphTimeShare)
        AttachTimeShareIndicator(info);
    else
        AttachKlineIndicator(info);
    // The new indicator is calculated before the repaint is requested.
    RecalcIndicatorsOnView();
    Invalidate();
}

// Removes the clicked area with all its indicators. Without a press point, or when the press was
// not in an area above 0, the last area is taken: with three areas, number 3.
void CZEPCustomGraph::DeleteIndicatorArea() {
    CStockGraph& g = Graph();
    const int areaCount = static_cast<int>(g.areas.size());
    if (areaCount == 0) return;
    int area = g.hasPressPoint ? g.AreaIndexAt(g.pressPoint.x, g.pressPoint.y) : 0;
    const bool inArea = area > 0;
    if (!inArea) area = areaCount;
    std::vector<IndicatorInfo*>& list = IndicatorList();
    // Collected first, because erasing from the list while looping over it would invalidate the
    // loop's iterators.
    std::vector<IndicatorInfo*> doomed;
    for (IndicatorInfo* info : list)
        if (info->numShowRect == area) doomed.push_back(info);
    for (IndicatorInfo* info : doomed) {
        // The graph's selection and hover pointers are cleared before Release, so they don't keep
        // pointing at a released indicator.
        if (g.selectedIndicator == info) g.selectedIndicator = nullptr;
        if (g.hoverIndicator == info) g.hoverIndicator = nullptr;
        Release(info);
        Erase(list, info);
    }
    // Compaction follows the removal, since the deleted number leaves a gap. The time-share
    // variant is used only when the press hit an area.
    if (GraphType() == kGraphTimeShare && inArea)
        g.CompactTimeShareAreas();
    else
        g.CompactAreas();
    Invalidate();
}

void CZEPCustomGraph::DeleteSelectedIndicator() {
    CStockGraph& g = Graph();
    // GetSelectedIndicator returns a const pointer, but Release and the list work on the mutable
    // indicator.
    auto* info = const_cast<IndicatorInfo*>(GetSelectedIndicator());
    if (info == nullptr) return;
    std::vector<IndicatorInfo*>& list = IndicatorList();
    // A selection that isn't in the current view's list is left alone, so nothing is released that
    // this list doesn't hold.
    if (std::find(list.begin(), list.end(), info) == list.end()) return;
    g.selectedIndicator = g.hoverIndicator = nullptr;
    Release(info);
    Erase(list, info);
    g.CompactAreas();
    Invalidate();
}

// The editor is opened by the indicator's chName; with no selection nothing happens.
void CZEPCustomGraph::EditSelectedFormula() {
    if (const IndicatorInfo* info = GetSelectedIndicator()) Chart_OpenFormulaEditor(info->chName, this);
}

// Opens on the selected indicator, or on kKlineEntry when none is selected. Both sides are made
// std::string so that the conditional has one type.
void CZEPCustomGraph::OpenParameterDialog() {
    const IndicatorInfo* selected = GetSelectedIndicator();
    CIndicatorParamaterModifyDlg dialog(*this, selected != nullptr ? std::string(selected->chName)
                                                                   : std::string(kKlineEntry));
    dialog.DoModal();
}

// Works on a copy of the order, because the store is shared and is locked only for short steps.
// The order is marked inactive and the main window told, the dialog runs without the lock, and the
// result is then written back and announced.
void CZEPCustomGraph::EditLineOrderProperties() {
    CStockGraph& g = Graph();
    if (g.hoverKind != kHoverDrawOrder) return;
    LineOrder order;
    {
        const LineOrderLock lock = LineOrder_Lock();
        CodeLineOrders* set = g.lineOrders;
        // The index is checked under the lock, since the list may have changed since the mouse
        // moved over the line.
        if (set == nullptr || g.hoverIndex < 0 || g.hoverIndex >= static_cast<int>(set->orders.size()))
            return;
        set->orders[static_cast<std::size_t>(g.hoverIndex)].active = 0;
        // Copied after active is cleared, so the order sent with the verbs below carries the
        // inactive state.
        order = set->orders[static_cast<std::size_t>(g.hoverIndex)];
    }
    if (chartMainWindow_ != nullptr)
        chartMainWindow_->OnLineOrderVerb(QString::fromUtf16(u"LINE_ORDER_PASE"), order);
    CModifyDrawOrderLineParDlg box(order, g.tickSize, g.nDot);
    // The lock is already released here; held across a modal dialog, it would block other users of
    // the store until the dialog closed.
    if (box.DoModal() == ui::IDOK) {
        const LineOrder& edited = box.Order();
        {
            // The order may have left the store meanwhile: change it where it still is.
            const LineOrderLock lock = LineOrder_Lock();
            // Searched by orderRef and not by the old index, which may now belong to another
            // order. Only the three edited fields are written, so other changes made to the stored
            // order meanwhile are kept.
            if (CodeLineOrders* set = g.lineOrders)
                for (LineOrder& stored : set->orders)
                    if (stored.orderRef == order.orderRef) {
                        stored.price = edited.price;
                        stored.addPriceTicks = edited.addPriceTicks;
                        stored.volume = edited.volume;
                    }
        }
        // The local copy gets the same values even when the order has left the store, so the main
        // window always receives the edited figures.
        order.price = edited.price;
        order.addPriceTicks = edited.addPriceTicks;
        order.volume = edited.volume;
        if (chartMainWindow_ != nullptr)
            chartMainWindow_->OnLineOrderVerb(QString::fromUtf16(u"LINE_ORDER_MODIFY_PLAY"), order);
    } else if (chartMainWindow_ != nullptr) {
        // On cancel the store's price, ticks and volume are untouched, and the verb carries the
        // order as it was before the dialog.
        chartMainWindow_->OnLineOrderVerb(QString::fromUtf16(u"LINE_ORDER_PLAY"), order);
    }
}
