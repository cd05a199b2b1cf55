#pragma once

// The main window's private messages and the switchboard that carries them out. The terminal's
// windows do not call each other: charts, lists, the container, the order boxes, the playback
// panel, the tool box, the choice panels and the broker login send these to the main window.
// The switchboard owns the order boxes (at most six, under keys never reused), the quote
// subscriptions made for them, the two panel flags and the remembered window rectangle.

#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "charts/dialogs/chart_main_window.h"
#include "terminal/brokerlogin/broker_login_messages.h"
#include "terminal/orderboxes/order_box_messages.h"
#include "terminal/quotes/contract_text.h"
#include "terminal/quotes/quote_list_messages.h"
#include "ui/message.h"

class COrderBaseDlg;
class QObject;
class CZEPWnd;

namespace ui {
class TabCtrl;
class Wnd;
} // namespace ui

// --- The messages (numbers of MainWndMessage; 1135 is kMsgMainTextCommand beside the panes') ---

// 15000 (posted): the choice 4001-4008 of a floating choice panel, in wParam.
inline constexpr ui::Message<15000> kMsgPanelEntry;

// 15001, by code. Code 1: a custom analysis cycle for the focused chart.
struct ChartCycleRequest {
    std::int32_t count = 0;
    std::int32_t unitSeconds = 0;
};
inline constexpr ui::Message<15001, ChartCycleRequest, 1> kMsgChartCycle;
// Code 5: the top bar's maximise button.
inline constexpr ui::Message<15001, void, 5> kMsgToggleMaximise;
// Code 11 (posted by the list panel): a contract for the focused chart and every order box; the
// pair travels as a copy, so a second click cannot overwrite it before it is read.
inline constexpr ui::Message<15001, ContractCodeName, 11> kMsgContractChosen;
// Codes 12 and 13 (the playback panel): the order boxes follow the playback contract, and return
// to their own.
inline constexpr ui::Message<15001, const ContractCodeName*, 12> kMsgOrderBoxesFollow;
inline constexpr ui::Message<15001, void, 13> kMsgOrderBoxesReturn;
// 15002: reserved; accepted and ignored.
inline constexpr ui::Message<15002> kMsgReserved;
// 15005 is the broker login's kMsgHandleLoginOut.
// 2027 (posted by the tool box): tool number 0-27 in wParam.
inline constexpr ui::Message<2027> kMsgToolBoxChoice;
// 2028 (posted by the template picker): "ADDTEMPLATE" and the template number.
struct PageTemplateRequest {
    QString verb;
    std::int32_t templateNo = 0;
};
inline constexpr ui::Message<2028, PageTemplateRequest> kMsgPageTemplate;

// What the switchboard reaches of the parts of the main window that others own (the panels, the
// reload of the last run, the line orders); a call not installed does nothing.
struct MainMessageTargets {
    std::function<void(bool shown)> accountPanel; // shown or hidden, its timers with it
    std::function<void(bool shown)> listPanel;
    std::function<void(int list)> refreshLists; // the list panel's reload (100, 101)
    // Empties the list panel's records of the loaded strategies and their count.
    std::function<void()> clearLoadedStrategies;
    std::function<void(const QString& prompt, std::int32_t env)> reRunModal;
    // Switches the container to the page; by default the container's own switch.
    std::function<void(const QString& page)> switchPage;
    // The charts' line orders and the draw-order box (messages 1136 and 2026).
    std::function<void(const QString& verb, const LineOrder& order)> lineOrderVerb;
    std::function<void(const QString& verb, const LineOrder* order)> drawOrderCommand;
};

// One quote subscription made for an order box.
struct OrderBoxSubscription {
    std::int32_t boxKey = -1;
    std::string code;
    std::string key; // what the tick store returned
};

class CMainMessages : public ChartMainWindow {
public:
    static constexpr std::size_t kMaxOrderBoxes = 6;
    static constexpr int kCaptionBand = 30; // the top of the client area drags the window

    // Maps the messages on the main window; `container` may be null (no workspace).
    CMainMessages(ui::Wnd& window, CZEPWnd* container, const QRect& rememberedRect);
    ~CMainMessages() override; // the boxes deleted, their subscriptions released

    void SetTargets(MainMessageTargets targets);
    MainMessageTargets& Targets() { return targets_; } // to set some hooks and keep the others
    // The page tabs and the market tabs under the container (the layout makes them).
    void SetTabRows(ui::TabCtrl* pageTabs, ui::TabCtrl* marketTabs);

    // --- Handlers, public so that commands, keys and tests drive them as the system does ---
    // Command 3006, key F12 and TRADER_MSG: a new manual box, unless six are open.
    void OpenManualOrderBox(const std::string& code);
    void OnOrderBoxMsg(const OrderBoxMessage& message);
    void OnPaoMarketDataMsg(const PaoMarketSub& sub);
    void OnInterfaceMsg(std::intptr_t choice);
    void OnContractChosen(const ContractCodeName& contract);
    void OnOrderBoxesFollow(const ContractCodeName& contract);
    void OnOrderBoxesReturn();
    // True when it changed the page tabs.
    bool OnTextCommandMsg(const PaneTextCommand& command);
    // ADDTAB: a tab for the page just added to the shown pages, selected.
    void AddPageTab(const QString& name);
    // The tab of a page that is gone; the tab of the container's current page is selected.
    void RemovePageTab(const QString& name);
    void OnToolBoxMsg(std::intptr_t tool);
    int OnTemplateMsg(const PageTemplateRequest& request);
    int OnHandleLoginOut(std::intptr_t kind);
    void ToggleMaximise();
    // The window moved: its rectangle is remembered unless it lies exactly on the work area.
    void OnWindowMoved();
    // The order sounds of the user's SetOrderSound.json, once at start.
    static void LoadOrderSounds();

    // --- ChartMainWindow: what the charts and their boxes call ---
    void OnLineOrderVerb(const QString& verb, const LineOrder& order) override;
    void OnDrawOrderCommand(const QString& verb, const LineOrder* order) override;
    void OnToolBoxCode(int code) override { OnToolBoxMsg(code); }
    void OnCustomCycle(int count, int seconds) override;

    // --- State ---
    const std::map<std::int32_t, std::unique_ptr<COrderBaseDlg>>& Boxes() const { return boxes_; }
    COrderBaseDlg* Box(std::int32_t key) const;
    const std::vector<OrderBoxSubscription>& Subscriptions() const { return subscriptions_; }
    bool IsAccountPanelShown() const { return accountPanelShown_; }
    bool IsListPanelShown() const { return listPanelShown_; }
    QRect RememberedRect() const { return remembered_; }

private:
    void MapMessages();
    // Hides a box now and deletes it once the message that asked for it has returned: the box
    // may be the one whose handler is still running.
    void Retire(std::unique_ptr<COrderBaseDlg> box);
    std::uintptr_t QuoteOwner() const;
    QRect PlacedRect() const;
    std::vector<QString>& ShownPages();
    bool MarketTabSelected() const;
    void ClearPageSelectionUnderMarket();
    // "ADDTIME": the chart's store holds older bars; its formulas are recalculated over them.
    void RecalcChartHistory(ui::Hwnd sender);
    void RebuildPageTabs();
    void SwitchPage(const QString& name);
    bool DeleteShown(const QString& name);

    ui::Wnd& window_;
    CZEPWnd* container_;
    MainMessageTargets targets_;
    ui::TabCtrl* pageTabs_ = nullptr;
    ui::TabCtrl* marketTabs_ = nullptr;
    std::map<std::int32_t, std::unique_ptr<COrderBaseDlg>> boxes_;
    std::vector<std::unique_ptr<COrderBaseDlg>> retired_;
    std::unique_ptr<QObject> retireContext_; // ends a pending deletion with the switchboard
    std::int32_t boxKeyCounter_ = 0;
    std::vector<OrderBoxSubscription> subscriptions_;
    std::vector<QString> noPages_; // the shown pages without a container
    QRect remembered_;
    bool accountPanelShown_ = true;
    bool listPanelShown_ = true;
};
