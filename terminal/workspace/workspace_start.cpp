/*
 * Hands the charts their contract picker and strategy manager dialogs, then opens the user's pages
 * at start. Opening applies the colour scheme and reads the user's selection before the container
 * reads its page list. When no list file existed beforehand, the page just opened is rebuilt from
 * a template, filled from the first known market and saved, page first and list second.
 */
#include "terminal/workspace/workspace_start.h"

#include <filesystem>

#include "charts/container/chart_hooks.h"
#include "refdata/instrument_info.h"
#include "terminal/quotes/market_pages.h"
#include "terminal/quotes/select_contract_dlg.h"
#include "terminal/quotes/user_selection.h"
#include "terminal/trading/policy_manager_dlg.h"
#include "terminal/workspace/zep_wnd.h"
#include "ui/text.h"

void Workspace_InstallDialogHooks() {
    ChartDialogHooks hooks = Chart_GetDialogHooks(); // the text dialog comes from a layer above
    hooks.selectContract = [](ui::Wnd* parent) -> std::optional<std::string> {
        CSelectContractDlg picker(CSelectContractDlg::kModeQuote, false, parent);
        if (picker.DoModal() != ui::IDOK) return std::nullopt;
        return picker.GetSelectedContract().code;
    };
    hooks.policyManager = [](ui::Wnd* parent) {
        CPolicyManager2Dlg manager(parent);
        manager.DoModal();
    };
    Chart_SetDialogHooks(hooks);
}

namespace {

// The quote page of the first market a page shows; every market's main contracts when none does.
QString FirstMarketPage(const HqExchangeGroupList& groups) {
    for (const HqExchangeGroup& group : groups)
        if (const std::string page = MarketPage_NameOfMarket(group.exchangeName); !page.empty())
            return ui::Text_FromGbk(page);
    return QString::fromUtf16(u"全部主力期货");
}

} // namespace

void Workspace_Open(CZEPWnd& container) {
    ColourScheme_Apply(ColourScheme_SavedType());
    UI_LoadUserSel();
    const bool firstStart = !std::filesystem::exists(WorkSpace_ListPath());
    container.ReadWorkSpaceList();
    const HqExchangeGroupList groups = CFuturesInstrumentInfo::GetHqListData();
    // Without market data the plain page from ReadWorkSpaceList stays, and this function writes no
    // list file.
    if (!firstStart || groups.empty() || container.Current() == nullptr) return;
    // Template 2: a quotes list on the left, two charts on the right.
    WorkSpace& page = *container.Current();
    const QRect client = container.GetClientRect();
    // InsertListAtPoint works on the pane under this point, so (1, 1) aims it at the top left one,
    // taken below as panes[0].
    container.SetCurrentPoint(QPoint(1, 1));
    {
        const std::lock_guard lock(g_hqListLock);
        page.panes.clear();
        Layout_BuildTemplate(page, 2, client.width(), client.height());
        page.panes[0].focus = true;
    }
    container.InsertListAtPoint();
    auto* list = static_cast<CZEPQuotationListCtrl*>(page.panes[0].view);
    list->FillByMarket(FirstMarketPage(groups));
    const std::vector<std::string> codes = list->Rows().Codes();
    // Pane 1 gets the first code at 1 x 60 seconds and pane 2 the second at 5 x 60; with a single
    // code in the list, pane 2 falls back to HSIZL.
    for (std::size_t k = 1; k <= 2; ++k)
        container.AddGraph(static_cast<int>(k), CZEPCustomGraph::kKindLive, k == 1 ? 1 : 5, 60,
                           codes.size() > k - 1 ? codes[k - 1] : "HSIZL");
    container.Relayout();
    container.SaveWorkSpace(false);
    container.SaveWorkSpaceList();
}
