// The main window's switchboard with real order boxes on the simulated trading core: boxes
// opened, replaced and closed by message 15003 with the six-box limit and keys never reused,
// the subscriptions made for them, the contract messages, the panel choices, the page tabs,
// the tool box, the broker login's report and the maximise toggle.

// Before any Qt header: the engine's formula headers name a member "slots".
#include "strategy/playback.h"

#include <QWidget>
#include <gtest/gtest.h>

#include "charts/kline/stock_graph_ctrl.h"
#include "terminal/app/main_messages.h"
#include "terminal/orderboxes/condition_boxes.h"
#include "terminal/orderboxes/place_order_dlg.h"
#include "terminal/orderboxes/tests/order_box_fixture.h"
#include "terminal/workspace/zep_wnd.h"
#include "ui/metrics.h"
#include "ui/tab_ctrl.h"

namespace {

using orderbox_test::OrderBoxTest;

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The main window: a plain window holding the container, with the switchboard on it.
class MainMessagesTest : public OrderBoxTest {
protected:
    void SetUp() override {
        OrderBoxTest::SetUp();
        window_.Create({}, ui::WS_VISIBLE, QRect(60, 60, 900, 600), nullptr);
        window_.SetFrameless(true); // the main window has no system caption: the top bar is its caption
        window_.ShowWindow(ui::SW_SHOW);
        container_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 900, 500), &window_);
        messages_ = std::make_unique<CMainMessages>(window_, &container_, QRect(10, 20, 420, 400));
    }
    void TearDown() override {
        messages_.reset();
        ui::test::ProcessEvents();
        OrderBoxTest::TearDown();
    }

    // Whether anybody still wants the contract's ticks.
    static bool Subscribed(const char* code) {
        return Tv_TickStore().OnDataDepth(quotes_test::WholeTick(code, 3500, 3500));
    }
    std::vector<std::int32_t> Keys() const {
        std::vector<std::int32_t> keys;
        for (const auto& [key, box] : messages_->Boxes())
            keys.push_back(key);
        return keys;
    }
    // The request of the main window's own boxes.
    void Send(const OrderBoxRequest& request) {
        ui::SendMessage(&window_, kMsgOrderBox, 0, OrderBoxMessage{request, std::nullopt});
    }

    ui::Wnd window_;
    CZEPWnd container_;
    std::unique_ptr<CMainMessages> messages_;
};

TEST_F(MainMessagesTest, SixBoxesAtMostAndAClosedBoxsKeyIsNeverGivenAgain) {
    for (int i = 0; i < 6; ++i)
        messages_->OpenManualOrderBox("IF2405");
    EXPECT_EQ(Keys(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(messages_->Subscriptions().size(), 6u);

    // The seventh is refused by every road: the command and a chart's menu through the container.
    messages_->OpenManualOrderBox("IF2405");
    container_.OnGraphCommand(U(u"TRADER_MSG"), "IF2405");
    EXPECT_EQ(Messages(), (QStringList{U(u"下单框最多可打开 6 个 !"), U(u"下单框最多可打开 6 个 !")}));
    ASSERT_EQ(seam_.Records().size(), 2u);
    EXPECT_TRUE(seam_.Records()[0].caption.isEmpty());
    EXPECT_EQ(messages_->Boxes().size(), 6u);

    // Box 3 closes itself; the next box takes key 7, from the chart's menu.
    messages_->Box(3)->ClickButton(CPlaceAnOrderDlg::kIdCloseBox);
    EXPECT_EQ(Keys(), (std::vector<std::int32_t>{1, 2, 4, 5, 6}));
    ui::test::ProcessEvents();
    container_.OnGraphCommand(U(u"TRADER_MSG"), "rb2405");
    EXPECT_EQ(Keys(), (std::vector<std::int32_t>{1, 2, 4, 5, 6, 7}));
    EXPECT_EQ(messages_->Box(7)->Contract().code, "rb2405");
    EXPECT_EQ(messages_->Box(7)->Kind(), kBoxManual);
}

TEST_F(MainMessagesTest, TwoBoxesOnOneContractHoldTwoSubscriptionsUntilBothAreGone) {
    messages_->OpenManualOrderBox("IF2406");
    messages_->OpenManualOrderBox("IF2406");
    ASSERT_EQ(messages_->Subscriptions().size(), 2u);
    EXPECT_EQ(messages_->Subscriptions()[0].boxKey, 1);
    EXPECT_EQ(messages_->Subscriptions()[1].boxKey, 2);
    EXPECT_TRUE(Subscribed("IF2406"));

    messages_->Box(2)->ClickButton(CPlaceAnOrderDlg::kIdCloseBox);
    ASSERT_EQ(messages_->Subscriptions().size(), 1u);
    EXPECT_TRUE(Subscribed("IF2406"));
    messages_->Box(1)->ClickButton(CPlaceAnOrderDlg::kIdCloseBox);
    EXPECT_TRUE(messages_->Subscriptions().empty());
    EXPECT_FALSE(Subscribed("IF2406"));

    // A release for a code nobody holds changes nothing.
    messages_->OnPaoMarketDataMsg({9, "IF2406", ""});
    EXPECT_TRUE(messages_->Subscriptions().empty());
}

TEST_F(MainMessagesTest, ABoxThatSwitchesKindKeepsItsKeyPlaceAndSubscription) {
    OrderBoxRequest request = Request(kBoxManual, 1, "IF2405");
    request.left = 140;
    request.top = 90;
    request.right = 300;
    request.bottom = 200;
    Send(request);
    COrderBaseDlg* manual = messages_->Box(1);
    ASSERT_NE(manual, nullptr);
    const QPoint corner = manual->GetWindowRect().topLeft();
    EXPECT_EQ(corner, QPoint(140, 90));

    auto* condition = manual->GetItem<ui::ComboBox>(CPlaceAnOrderDlg::kIdCondition);
    condition->SetCurSel(2);
    manual->OnCommand(CPlaceAnOrderDlg::kIdCondition, ui::CBN_SELCHANGE);
    ASSERT_EQ(messages_->Boxes().size(), 1u);
    auto* breakout = dynamic_cast<CPaoBreakoutOpenDlg*>(messages_->Box(1));
    ASSERT_NE(breakout, nullptr);
    EXPECT_EQ(breakout->GetWindowRect().topLeft(), corner);
    EXPECT_EQ(breakout->Contract().code, "IF2405");
    EXPECT_FALSE(manual->IsWindowVisible());
    ASSERT_EQ(messages_->Subscriptions().size(), 1u);
    EXPECT_EQ(messages_->Subscriptions()[0].code, "IF2405");

    // Closed with its close button, the condition box gives its place back to a manual box.
    COrderBaseDlg* current = messages_->Box(1);
    current->ClickButton(current->Controls().close);
    auto* back = dynamic_cast<CPlaceAnOrderDlg*>(messages_->Box(1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWindowRect().topLeft(), corner);
    EXPECT_EQ(back->Contract().code, "IF2405");
    ui::test::ProcessEvents();
    back->ClickButton(CPlaceAnOrderDlg::kIdCloseBox);
    EXPECT_TRUE(messages_->Boxes().empty());
    EXPECT_TRUE(messages_->Subscriptions().empty());
    // Kinds above 10 and keys not in the table do nothing.
    Send(Request(static_cast<BoxKind>(11), 4));
    Send(Request(kBoxClose, 4));
    EXPECT_TRUE(messages_->Boxes().empty());
}

TEST_F(MainMessagesTest, ARequestWithoutLeftAndBottomCentresTheBox) {
    struct Case {
        int left, top, right, bottom;
        bool centred;
    };
    const Case cases[] = {{0, 50, 300, 0, true}, {0, 50, 0, 400, false}, {30, 40, 0, 0, false}};
    std::int32_t key = 0;
    for (const Case& c : cases) {
        OrderBoxRequest request = Request(kBoxManual, ++key);
        request.left = c.left;
        request.top = c.top;
        request.right = c.right;
        request.bottom = c.bottom;
        Send(request);
        const QRect rect = messages_->Box(key)->GetWindowRect();
        if (c.centred) {
            EXPECT_LE((rect.center() - ui::WorkArea().center()).manhattanLength(), 4) << key;
        } else {
            EXPECT_EQ(rect.topLeft(), QPoint(c.left, c.top)) << key;
        }
    }
}

TEST_F(MainMessagesTest, ContractsChosenElsewhereReachTheBoxesAndThePlaybackParksTheirOwn) {
    messages_->OpenManualOrderBox("IF2405");
    messages_->OpenManualOrderBox("IF2405");
    messages_->Box(2)->ClickButton(CPlaceAnOrderDlg::kIdContractLock);

    // Posted by the list panel: a copy travels, the locked box keeps its contract.
    {
        ContractCodeName chosen{"", "rbZL"};
        ui::PostMessage(window_.GetSafeHwnd(), kMsgContractChosen, chosen);
        chosen.code = "overwritten";
    }
    ui::test::ProcessEvents();
    EXPECT_EQ(messages_->Box(1)->Contract().code, "rb2405");
    EXPECT_EQ(messages_->Box(2)->Contract().code, "IF2405");

    // The playback makes every box show its contract, then gives each its own back.
    const ContractCodeName played{"", "IF2406"};
    ui::SendMessage(&window_, kMsgOrderBoxesFollow, &played);
    EXPECT_EQ(messages_->Box(1)->Contract().code, "IF2406");
    EXPECT_EQ(messages_->Box(2)->Contract().code, "IF2406");
    EXPECT_EQ(messages_->Box(2)->GetDlgItemText(CPlaceAnOrderDlg::kIdContract), U(u"IF2406"));
    ui::SendMessage(&window_, kMsgOrderBoxesReturn);
    EXPECT_EQ(messages_->Box(1)->Contract().code, "rb2405");
    EXPECT_EQ(messages_->Box(2)->Contract().code, "IF2405");
    EXPECT_EQ(messages_->Box(2)->GetDlgItemText(CPlaceAnOrderDlg::kIdContract), U(u"IF2405"));

    // Subscriptions follow: one entry per box, on the box's own contract.
    std::vector<std::string> codes;
    for (const OrderBoxSubscription& s : messages_->Subscriptions())
        codes.push_back(s.code);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"IF2405", "rb2405"}));
}

TEST_F(MainMessagesTest, AnAcceptedConditionalOrderRefreshesTheConditionList) {
    std::vector<int> refreshed;
    MainMessageTargets targets;
    targets.refreshLists = [&](int list) { refreshed.push_back(list); };
    messages_->SetTargets(targets);
    Live("IF2405", 3500, 3499.8, 3500.2);
    messages_->OpenManualOrderBox("IF2405");
    COrderBaseDlg* box = messages_->Box(1);
    box->ClickButton(CPlaceAnOrderDlg::kIdMarket);
    box->SetDlgItemText(CPlaceAnOrderDlg::kIdLimit, U(u"3490"));
    box->ClickButton(CPlaceAnOrderDlg::kIdBuy);
    box->ClickButton(CPlaceAnOrderDlg::kIdSell); // a second conditional order
    EXPECT_EQ(refreshed, (std::vector<int>{100, 100}));
    // A plain order refreshes nothing.
    box->ClickButton(CPlaceAnOrderDlg::kIdMarket);
    box->ClickButton(CPlaceAnOrderDlg::kIdBuy);
    EXPECT_EQ(refreshed.size(), 2u);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
}

TEST_F(MainMessagesTest, PanelChoicesSetThePanelsAndTheirFlags) {
    std::vector<std::string> calls;
    MainMessageTargets targets;
    targets.accountPanel = [&](bool shown) { calls.push_back(shown ? "account+" : "account-"); };
    targets.listPanel = [&](bool shown) { calls.push_back(shown ? "list+" : "list-"); };
    messages_->SetTargets(targets);
    struct Case {
        int choice;
        bool account, list;
        std::vector<std::string> calls;
    };
    const Case cases[] = {{4001, false, false, {"account-", "list-"}},
                          {4002, true, true, {"account+", "list+"}},
                          {4003, true, false, {"account+", "list-"}},
                          {4004, false, true, {"account-", "list+"}}};
    for (const Case& c : cases) {
        calls.clear();
        ui::PostMessage(window_.GetSafeHwnd(), kMsgPanelEntry, c.choice);
        ui::test::ProcessEvents();
        EXPECT_EQ(calls, c.calls) << c.choice;
        EXPECT_EQ(messages_->IsAccountPanelShown(), c.account) << c.choice;
        EXPECT_EQ(messages_->IsListPanelShown(), c.list) << c.choice;
    }
    // The seconds cycles touch no panel.
    calls.clear();
    messages_->OnInterfaceMsg(4005);
    EXPECT_TRUE(calls.empty());
}

TEST_F(MainMessagesTest, PageTabsFollowTheShownPages) {
    ui::TabCtrl pages, markets;
    pages.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 500, 450, 24), &window_);
    markets.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(450, 500, 450, 24), &window_);
    markets.InsertItem(0, U(u"上期所"));
    markets.SetCurSel(-1);
    messages_->SetTabRows(&pages, &markets);
    std::vector<QString> switched;
    MainMessageTargets targets;
    targets.switchPage = [&](const QString& page) { switched.push_back(page); };
    messages_->SetTargets(targets);
    _CWorkSpaceManager& m = container_.Manager();
    m.m_arryWorkSpace = {U(u"甲"), U(u"乙"), U(u"丙"), U(u"历史回放")};
    const auto text = [&](const char16_t* verb, const char16_t* name) {
        return ui::SendMessage(&window_, kMsgMainTextCommand, 0, PaneTextCommand{U(verb), U(name), {}, 0}) !=
               0;
    };
    const auto tabs = [&] {
        QStringList names;
        for (int i = 0; i < pages.GetItemCount(); ++i)
            names << pages.GetItemText(i);
        return names;
    };

    // Pages shown as the container adds them.
    for (const char16_t* name : {u"甲", u"乙", u"丙"}) {
        m.m_arryWorkSpaceShow.push_back(U(name));
        EXPECT_TRUE(text(u"ADDTAB", name));
    }
    EXPECT_EQ(tabs(), (QStringList{U(u"甲"), U(u"乙"), U(u"丙")}));
    EXPECT_EQ(pages.GetCurSel(), 2);
    EXPECT_EQ(markets.GetCurSel(), -1);

    // With a market tab selected a new page's tab stays unselected, except the playback page.
    markets.SetCurSel(0);
    m.m_arryWorkSpaceShow.push_back(U(u"历史回放"));
    EXPECT_TRUE(text(u"ADDTAB", u"历史回放"));
    EXPECT_EQ(pages.GetCurSel(), 3);
    EXPECT_EQ(markets.GetCurSel(), -1);

    // Deleting another tab keeps the selection; deleting the selected one selects tab 0.
    pages.SetCurSel(1);
    EXPECT_TRUE(text(u"DEL_SHOW", u"丙"));
    EXPECT_EQ(pages.GetCurSel(), 1);
    EXPECT_TRUE(switched.empty());
    EXPECT_TRUE(text(u"DEL_SHOW", u"乙"));
    EXPECT_EQ(tabs(), (QStringList{U(u"甲"), U(u"历史回放")}));
    EXPECT_EQ(m.m_arryWorkSpaceShow, (std::vector<QString>{U(u"甲"), U(u"历史回放")}));
    EXPECT_EQ(pages.GetCurSel(), 0);
    EXPECT_EQ(switched, std::vector<QString>{U(u"甲")});
    EXPECT_FALSE(text(u"DEL_SHOW", u"乙")); // not shown any more

    // ADD_SHOW of a known page appends it; of an unknown one changes nothing.
    EXPECT_TRUE(text(u"ADD_SHOW", u"丙"));
    EXPECT_FALSE(text(u"ADD_SHOW", u"丁"));
    EXPECT_EQ(tabs(), (QStringList{U(u"甲"), U(u"历史回放"), U(u"丙")}));

    // Reordered by the sender: the tabs are rebuilt and the selected page stays selected.
    pages.SetCurSel(2);
    m.m_arryWorkSpaceShow = {U(u"丙"), U(u"甲"), U(u"历史回放")};
    EXPECT_TRUE(text(u"MOVE_SHOW", u""));
    EXPECT_EQ(tabs(), (QStringList{U(u"丙"), U(u"甲"), U(u"历史回放")}));
    EXPECT_EQ(pages.GetCurSel(), 0);
    EXPECT_EQ(switched.back(), U(u"丙"));

    // Renamed: the same index stays selected.
    m.m_arryWorkSpaceShow[0] = U(u"戊");
    EXPECT_TRUE(text(u"MODIFYNAME_SHOW", u""));
    EXPECT_EQ(tabs(), (QStringList{U(u"戊"), U(u"甲"), U(u"历史回放")}));
    EXPECT_EQ(pages.GetCurSel(), 0);
    EXPECT_FALSE(text(u"SOMETHING", u""));
}

TEST_F(MainMessagesTest, TheToolBoxArmsTheDeleteModeAndTheSignalKinds) {
    StockGraphShared& shared = StockGraph_Shared();
    shared.deleteToolMode = false;
    ui::PostMessage(window_.GetSafeHwnd(), kMsgToolBoxChoice, 20);
    ui::test::ProcessEvents();
    EXPECT_TRUE(shared.deleteToolMode);
    shared.deleteToolMode = false;
    const int kinds[] = {0, 3, 1, 2, 5, 4}; // tools 22-27
    for (int tool = 22; tool <= 27; ++tool) {
        shared.signalKind = -1;
        messages_->OnToolBoxCode(tool);
        EXPECT_EQ(shared.signalKind, kinds[tool - 22]) << tool;
    }
    shared.signalKind = -1;
    messages_->OnToolBoxCode(28);
    messages_->OnToolBoxCode(-1);
    EXPECT_EQ(shared.signalKind, -1);
    EXPECT_FALSE(shared.deleteToolMode);
    shared.signalKind = 0;
}

TEST_F(MainMessagesTest, ABrokerLoginOrLogoutClearsTheLoadedStrategiesAndOffersTheLastRun) {
    std::vector<QString> calls;
    MainMessageTargets targets;
    targets.clearLoadedStrategies = [&] { calls.push_back(U(u"clear")); };
    targets.reRunModal = [&](const QString& prompt, std::int32_t env) {
        calls.push_back(QString::number(env) + u':' + prompt);
    };
    targets.refreshLists = [&](int list) { calls.push_back(QString::number(list)); };
    messages_->SetTargets(targets);
    struct Case {
        std::intptr_t kind;
        std::vector<QString> calls;
    };
    const Case cases[] = {
        {kLoginOutLogout,
         {U(u"clear"), U(u"1:发现实盘模拟有上次运行的模型策略和条件单,是否重新加载运行?"), U(u"101")}},
        {kLoginOutLogin,
         {U(u"clear"), U(u"2:发现实盘有上次运行的模型策略和条件单,是否重新加载运行?"), U(u"101")}},
        {3, {U(u"clear"), U(u"101")}},
    };
    for (const Case& c : cases) {
        calls.clear();
        ui::PostMessage(window_.GetSafeHwnd(), kMsgHandleLoginOut, c.kind);
        ui::test::ProcessEvents();
        EXPECT_EQ(calls, c.calls) << c.kind;
    }
    EXPECT_EQ(LogLines("CZephdeskDlg::OnHandleLoginOut").size(), 3u);
}

TEST_F(MainMessagesTest,
       TheMaximiseToggleGoesBetweenTheWorkAreaAndTheRememberedPlaceAndTheWindowKeepsHalfTheScreen) {
    const QRect work = ui::WorkArea();
    const auto placed = [&] { return window_.GetWidget()->geometry(); }; // without the system's frame
    // Never smaller than half the full-screen client area.
    window_.MoveWindow(QRect(5, 5, 100, 100));
    EXPECT_EQ(placed().size(), QSize(ui::GetSystemMetrics(ui::SM_CXFULLSCREEN) / 2,
                                     ui::GetSystemMetrics(ui::SM_CYFULLSCREEN) / 2));
    window_.MoveWindow(work);
    ui::SendMessage(&window_, kMsgToggleMaximise);
    EXPECT_EQ(placed(), QRect(10, 20, 420, 400));
    ui::SendMessage(&window_, kMsgToggleMaximise);
    EXPECT_EQ(placed(), work);
    // A move off the work area is remembered, one onto it is not.
    window_.MoveWindow(QRect(50, 60, 500, 400));
    messages_->OnWindowMoved();
    window_.MoveWindow(work);
    messages_->OnWindowMoved();
    EXPECT_EQ(messages_->RememberedRect(), QRect(50, 60, 500, 400));
    ui::SendMessage(&window_, kMsgToggleMaximise);
    EXPECT_EQ(placed(), QRect(50, 60, 500, 400));
}

} // namespace
