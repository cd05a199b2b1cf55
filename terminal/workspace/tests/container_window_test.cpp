/*
 * Drives the page container the way its charts, lists and menus do and checks the pages, panes and
 * files that result. The fixture gives each test an empty page folder and a fresh 1200 x 700
 * container; a test then typically reads the page list, which opens a default page, and sends
 * verbs, mouse events or direct calls. What the user is told is read from the seam's recorded
 * message texts, and the dialogs run through the seam too. Some tests replace the container to
 * play a new start, and some also save pictures for a person to look at.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "charts/container/chart_hooks.h"
#include "charts/container/tests/container_fixture.h"
#include "charts/kline/line_order_store.h"
#include "strategy/view_manager.h"
#include "terminal/quotes/quote_list_messages.h"
#include "terminal/quotes/user_selection.h"
#include "terminal/workspace/page_dialogs.h"
#include "terminal/workspace/playback_message.h"
#include "terminal/workspace/workspace_start.h"
#include "terminal/workspace/zep_wnd.h"
#include "ui/controls.h"
#include "ui/testing.h"
#include "ui/text.h"

namespace workspace_test {
namespace {

using container_test::ContainerTest;
using container_test::SaveSnapshot;

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// A whole quote with the contract's filter type.
TickRecord Tick(const char* code, double last, double pre, std::uint8_t filter = 3) {
    // Type 1 is taken by charts only and 2 by lists only; the default 3 is what the four-pane page
    // feeds to its list.
    TickRecord tick = quotes_test::WholeTick(code, last, pre);
    tick.filterType = filter;
    return tick;
}

class WorkspaceWindowTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        // Pages left by an earlier run would turn the first start into a restore, so the folder
        // goes before the container exists.
        std::filesystem::remove_all(File("user/u1/workSpace"));
        wnd_ = std::make_unique<CZEPWnd>();
        wnd_->Create({}, ui::WS_VISIBLE, QRect(0, 0, kWidth, kHeight), nullptr);
    }
    void TearDown() override {
        // The container goes first, while what the base fixture set up for it is still there.
        wnd_.reset();
        ContainerTest::TearDown();
    }
    // A chart's text command at a point of the container, as its menu sends them.
    void Verb(QPoint point, const char16_t* verb) {
        // The verb carries no position, so the point has to be set first: the command acts on the
        // pane under it.
        wnd_->OnGraphPoint(point);
        wnd_->OnGraphCommand(U(u"SWND"), U(verb).toStdString());
    }
    // A first page split in two: the quotes of one market on the left, a chart of rb2405 right.
    void OpenListBesideChart() {
        wnd_->ReadWorkSpaceList();
        // The split puts the new pane on the right, from x 600 to 1200, so 10 then hits the left
        // pane and 900 the right one.
        Verb(QPoint(10, 10), u"Right");
        wnd_->SetCurrentPoint(QPoint(10, 10));
        wnd_->InsertListAtPoint();
        List(0)->FillByMarket(U(u"上期所"));
        wnd_->SetCurrentPoint(QPoint(900, 10));
        wnd_->InsertChartAtPoint(CZEPCustomGraph::kKindLive, "rb2405");
    }
    CZEPCustomGraph* Chart(std::size_t pane) {
        // The kind is checked before the cast because a pane's view may be a list; a pane of
        // another kind gives null, and at() throws for an index the page does not have.
        const RectLine& p = wnd_->Current()->panes.at(pane);
        return p.kind == kPaneChart ? static_cast<CZEPCustomGraph*>(p.view) : nullptr;
    }
    CZEPQuotationListCtrl* List(std::size_t pane) {
        const RectLine& p = wnd_->Current()->panes.at(pane);
        return p.kind == kPaneList ? static_cast<CZEPQuotationListCtrl*>(p.view) : nullptr;
    }
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 700;
    std::unique_ptr<CZEPWnd> wnd_;
};

TEST_F(WorkspaceWindowTest, AFirstStartOpensOneFocusedPageAndItsFilesComeBack) {
    wnd_->ReadWorkSpaceList();
    ASSERT_NE(wnd_->Current(), nullptr);
    EXPECT_EQ(wnd_->Current()->name, U(u"新建页面"));
    EXPECT_EQ(wnd_->Manager().m_arryWorkSpaceShow, std::vector<QString>{U(u"新建页面")});
    ASSERT_EQ(wnd_->Current()->panes.size(), 1u);
    EXPECT_TRUE(wnd_->Current()->panes[0].focus);
    EXPECT_EQ(wnd_->PaneRects()[0], (PaneRect{0, 0, kWidth, kHeight}));

    // A list on the left, a chart on the right, saved and read back as a new start does.
    Verb(QPoint(100, 100), u"Right");
    wnd_->SetCurrentPoint(QPoint(100, 100));
    wnd_->InsertListAtPoint();
    List(0)->FillByMarket(U(u"上期所"));
    wnd_->SetCurrentPoint(QPoint(900, 100));
    wnd_->InsertChartAtPoint(CZEPCustomGraph::kKindLive, "rb2405");
    // The page's content and the list of page names are kept separately, so both are written
    // before the second start.
    ASSERT_TRUE(wnd_->SaveWorkSpace(false));
    wnd_->SaveWorkSpaceList();
    const std::vector<std::string> codes = List(0)->Rows().Codes();
    ASSERT_FALSE(codes.empty());

    // A second container takes the first one's place, and ReadWorkSpaceList has to restore the
    // page from the files.
    wnd_ = std::make_unique<CZEPWnd>();
    wnd_->Create({}, ui::WS_VISIBLE, QRect(0, 0, kWidth, kHeight), nullptr);
    wnd_->ReadWorkSpaceList();
    ASSERT_EQ(wnd_->Current()->panes.size(), 2u);
    ASSERT_NE(List(0), nullptr);
    EXPECT_EQ(List(0)->Rows().Codes(), codes);
    ASSERT_NE(Chart(1), nullptr);
    EXPECT_EQ(Chart(1)->Graph().contractCode, "rb2405");
    EXPECT_EQ(wnd_->PaneRects()[1], (PaneRect{600, 0, kWidth, kHeight}));
    // The view sits 3 pixels inside its pane on every side: 600 + 3 = 603, 600 - 6 = 594 wide and
    // 700 - 6 = 694 high.
    EXPECT_EQ(Chart(1)->GetRectInParent(), QRect(603, 3, 594, 694));
}

TEST_F(WorkspaceWindowTest, TheTerminalsFirstStartShowsQuotesBesideChartsAndKeepsThem) {
    Workspace_Open(*wnd_);
    ASSERT_EQ(wnd_->Current()->panes.size(), 3u);
    ASSERT_NE(List(0), nullptr);
    const std::vector<std::string> codes = List(0)->Rows().Codes();
    ASSERT_GE(codes.size(), 2u);
    ASSERT_NE(Chart(1), nullptr);
    ASSERT_NE(Chart(2), nullptr);
    // The first chart takes the list's first contract; the list, at a third of the width, ends at
    // x 400.
    EXPECT_EQ(Chart(1)->Graph().contractCode, codes[0]);
    EXPECT_EQ(Chart(2)->Graph().cycleValue, 5);
    EXPECT_EQ(wnd_->PaneRects()[0], (PaneRect{0, 0, kWidth / 3, kHeight}));
    EXPECT_TRUE(std::filesystem::exists(WorkSpace_ListPath()));
    // Both charts are live ones: the history of live data gives them their bars.
    const auto liveBars = [&](std::size_t k) {
        container_test::ContainerTest::LoadBars(*Chart(k), CZEPCustomGraph::kKindLive);
        return Pm_GetViewBarCount(Chart(k)->View());
    };
    for (std::size_t k : {1u, 2u})
        EXPECT_GT(liveBars(k), 0) << "chart " << k;
    ui::test::ProcessEvents(50);
    SaveSnapshot(*wnd_, "workspace_first_start.png");

    // The next start opens what was kept, not a new page, and its charts are live again.
    wnd_ = std::make_unique<CZEPWnd>();
    wnd_->Create({}, ui::WS_VISIBLE, QRect(0, 0, kWidth, kHeight), nullptr);
    Workspace_Open(*wnd_);
    ASSERT_EQ(wnd_->Current()->panes.size(), 3u);
    ASSERT_NE(List(0), nullptr);
    EXPECT_EQ(List(0)->Rows().Codes(), codes);
    ASSERT_NE(Chart(1), nullptr);
    EXPECT_GT(liveBars(1), 0);
    // A second default page would show up here if the kept list had been ignored.
    EXPECT_EQ(wnd_->Manager().m_arryWorkSpace, std::vector<QString>{U(u"新建页面")});
}

TEST_F(WorkspaceWindowTest, ACorruptPageFileIsToldAndTheOtherPagesStillOpen) {
    // The corrupt page is first in both lists of names and is also named last on its own, so the
    // start tries to open it.
    WorkSpaceList list{{U(u"坏页面"), U(u"好页面")}, {U(u"坏页面"), U(u"好页面")}, U(u"坏页面")};
    ASSERT_TRUE(WorkSpace_WriteJson(WorkSpace_ListPath(), WorkSpaceList_ToJson(list)));
    platform::WriteFile(WorkSpace_PagePath(U(u"坏页面")), "{\"arryRectLine\": [");
    Json::Value good;
    Json_Parse(
        R"({"arryRectLine": [{"rectLine": [-1, -1, -1, -1, 2, {"arryContract": [{"EnCode": "rb2405"}]}]}]})",
        good);
    ASSERT_TRUE(WorkSpace_WriteJson(WorkSpace_PagePath(U(u"好页面")), good));
    wnd_->ReadWorkSpaceList();
    EXPECT_EQ(seam_.MessageTexts().size(), 1);
    ASSERT_EQ(wnd_->Current()->panes.size(), 1u);
    ASSERT_NE(Chart(0), nullptr); // the default page in its place
    EXPECT_EQ(Chart(0)->Graph().cycleValue, 1);
    // Reaching the good page by its name shows that the failure left the list of pages usable.
    wnd_->SwitchWorkSpace(U(u"好页面"), false, true);
    ASSERT_NE(List(0), nullptr);
    EXPECT_EQ(List(0)->Rows().Codes(), std::vector<std::string>{"rb2405"});
}

TEST_F(WorkspaceWindowTest, VerbsSplitCloseZoomAndStopAtSixteenPanes) {
    wnd_->ReadWorkSpaceList();
    Verb(QPoint(10, 10), u"Left");
    ASSERT_EQ(wnd_->Current()->panes.size(), 2u);
    // Panes keep their index when a new one is added: the old pane is still 0 but now has the
    // right half, and the new one is 1.
    EXPECT_EQ(wnd_->PaneRects()[1], (PaneRect{0, 0, 600, kHeight})); // the new pane on the left
    Verb(QPoint(10, 10), u"DBCLK");
    EXPECT_TRUE(wnd_->IsZoomed());
    EXPECT_EQ(wnd_->PaneRects()[1], (PaneRect{0, 0, kWidth, kHeight}));
    // A pane hidden by the zoom keeps its place in the vector with an empty rectangle.
    EXPECT_EQ(wnd_->PaneRects()[0], PaneRect{});
    Verb(QPoint(10, 10), u"Bottom"); // a split leaves the zoom
    EXPECT_FALSE(wnd_->IsZoomed());
    ASSERT_EQ(wnd_->Current()->panes.size(), 3u);
    // The point lies below y 350, in the pane that the last split made.
    Verb(QPoint(10, 500), u"CloseSplitter");
    EXPECT_EQ(wnd_->Current()->panes.size(), 2u);

    // Halving the widest pane each time takes two panes of 600 to 4 of 300, 8 of 150 and 16 of 75:
    // 2 + 4 + 8 = 14 splits.
    while (wnd_->Current()->panes.size() < 16) {
        const auto& rects = wnd_->PaneRects();
        const PaneRect widest =
            *std::max_element(rects.begin(), rects.end(),
                              [](const PaneRect& a, const PaneRect& b) { return a.Width() < b.Width(); });
        Verb(QPoint(widest.left + 1, widest.top + 1), u"Right");
    }
    // Reaching sixteen is still allowed; only the split after it is refused.
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
    Verb(QPoint(1, 1), u"Top");
    EXPECT_EQ(wnd_->Current()->panes.size(), 16u);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{U(u"拆分窗口达到上限！")});
}

TEST_F(WorkspaceWindowTest, ARowDoubleClickOpensAChartAndBackBringsTheListAgain) {
    wnd_->ReadWorkSpaceList();
    wnd_->SetCurrentPoint(QPoint(50, 50));
    wnd_->InsertListAtPoint();
    List(0)->FillByMarket(U(u"上期所"));
    const std::vector<std::string> codes = List(0)->Rows().Codes();
    // The command is sent directly here; a later test gets the same change from a real double
    // click.
    wnd_->OnTextCommand(U(u"cu2405"), U(u"ENTERGRAPH"), 0);
    ASSERT_NE(Chart(0), nullptr);
    EXPECT_EQ(Chart(0)->Graph().contractCode, "cu2405");
    EXPECT_EQ(Chart(0)->Graph().cycleValue, 1);
    EXPECT_EQ(Chart(0)->Graph().cycleUnit, 60);
    ASSERT_TRUE(wnd_->RestorePaneContent());
    ASSERT_NE(List(0), nullptr);
    EXPECT_EQ(List(0)->Rows().Codes(), codes);
    // Two replacements had been recorded, empty pane by list and list by chart; going back used up
    // the second.
    EXPECT_EQ(wnd_->Current()->panes[0].history.size(), 1u); // the empty pane it first replaced
    wnd_->Current()->panes[0].history.clear();
    // Without history the call reports failure and leaves the list in place.
    EXPECT_FALSE(wnd_->RestorePaneContent());
    EXPECT_NE(List(0), nullptr);
}

TEST_F(WorkspaceWindowTest, MultiCycleAndMultiContractPagesAndNewPageNames) {
    wnd_->ReadWorkSpaceList();
    wnd_->SetCurrentPoint(QPoint(50, 50));
    wnd_->InsertChartAtPoint(CZEPCustomGraph::kKindLive, "rb2405");
    Verb(QPoint(50, 50), u"MutilCycle");
    EXPECT_EQ(wnd_->Current()->name, U(u"新建页面1"));
    ASSERT_EQ(wnd_->Current()->panes.size(), 12u);
    // Each pair is a count and a unit in seconds: 3600 is an hour, 86400 a day, 432000 five days
    // and 2592000 thirty days.
    const std::pair<int, int> cycles[] = {{1, 60},   {3, 60},    {5, 60},     {10, 60},
                                          {15, 60},  {30, 60},   {1, 3600},   {2, 3600},
                                          {3, 3600}, {1, 86400}, {1, 432000}, {1, 2592000}};
    for (std::size_t k = 0; k < 12; ++k) {
        ASSERT_NE(Chart(k), nullptr) << k;
        EXPECT_EQ(Chart(k)->Graph().contractCode, "rb2405");
        EXPECT_EQ(std::pair(Chart(k)->Graph().cycleValue, Chart(k)->Graph().cycleUnit), cycles[k]) << k;
    }
    // The page that was left was saved before the new one came.
    EXPECT_TRUE(std::filesystem::exists(WorkSpace_PagePath(U(u"新建页面"))));

    // Five contracts get a page of six panes, and the sixth stays empty.
    wnd_->AddMultiContractPage({"au2406", "au2412", "cu2404", "cu2405", "rb2405"});
    EXPECT_EQ(wnd_->Current()->name, U(u"新建页面2"));
    ASSERT_EQ(wnd_->Current()->panes.size(), 6u);
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_NE(Chart(k), nullptr) << k;
    EXPECT_EQ(wnd_->Current()->panes[5].kind, kPaneEmpty);
    EXPECT_EQ(Chart(4)->Graph().contractCode, "rb2405");

    Verb(QPoint(50, 50), u"New");
    EXPECT_EQ(wnd_->Current()->name, U(u"新建页面3"));
    // The first page plus one for each of the three commands; new names count up 1, 2, 3.
    EXPECT_EQ(wnd_->Manager().m_arryWorkSpaceShow.size(), 4u);
}

TEST_F(WorkspaceWindowTest, TicksReachChartsAndListsByTheirFilter) {
    OpenListBesideChart();
    // The last price of the list row of the code (the packed tick copied out).
    const auto lastOfRow = [&](const char* code) {
        for (int i = 0; i < List(0)->Rows().Count(); ++i)
            if (List(0)->Rows().Row(i).EnCode == code) {
                const double last = List(0)->Rows().Row(i).tick.last;
                return last;
            }
        // -1 tells a missing row apart from a row that has no price yet, which gives 0.
        return -1.0;
    };
    const auto lastOfChart = [&] {
        const auto ticks = Chart(1)->Graph().recentTicks.Snapshot();
        if (ticks.empty()) return 0.0;
        const double last = ticks.back().last;
        return last;
    };
    {
        // The dispatch calls are made with g_hqListLock held; the inner block releases it before
        // the results are read.
        const std::lock_guard lock(g_hqListLock);
        wnd_->DispatchTickToCharts(Tick("rb2405", 3509, 3498, 2)); // lists only
        wnd_->DispatchTickToLists(Tick("rb2405", 3509, 3498, 2));
        wnd_->DispatchTickToLists(Tick("cu2405", 71380, 71420, 1)); // charts only
    }
    // The chart ignored type 2 and the list took it; the cu2405 row stays at 0 because type 1 is
    // for charts.
    EXPECT_NE(lastOfChart(), 3509);
    EXPECT_EQ(lastOfRow("rb2405"), 3509);
    EXPECT_EQ(lastOfRow("cu2405"), 0);
    {
        const std::lock_guard lock(g_hqListLock);
        wnd_->DispatchTickToCharts(Tick("rb2405", 3510, 3498, 1));
    }
    EXPECT_EQ(lastOfChart(), 3510);
}

TEST_F(WorkspaceWindowTest, TheColourVerbsKeepTheChoiceAndAChartAddsToTheUsersSelection) {
    wnd_->ReadWorkSpaceList();
    Verb(QPoint(10, 10), u"White");
    EXPECT_EQ(ColourScheme_SavedType(), 1);
    EXPECT_TRUE(Quote_Colours().loaded);
    Verb(QPoint(10, 10), u"Black");
    EXPECT_EQ(ColourScheme_SavedType(), 0);
    // g_userSelCodes is global, so it is emptied before the check and again afterwards, along with
    // the colours, to leave nothing for other tests.
    g_userSelCodes.clear();
    wnd_->OnGraphCommand(U(u"ADDUSERMSG_MSG"), "rb2405");
    EXPECT_EQ(g_userSelCodes, std::vector<std::string>{"rb2405"});
    g_userSelCodes.clear();
    Quote_ResetColoursForTesting();
}

TEST_F(WorkspaceWindowTest, PagesAreRenamedMovedHiddenAndDeletedByTheirRules) {
    wnd_->ReadWorkSpaceList();
    wnd_->AddNewPage(0);
    wnd_->AddNewPage(3);
    auto& m = wnd_->Manager();
    EXPECT_EQ(m.m_arryWorkSpaceShow,
              (std::vector<QString>{U(u"新建页面"), U(u"新建页面1"), U(u"新建页面2")}));
    // 0 means refused: the first name exists already and the second contains an underscore.
    EXPECT_EQ(wnd_->RenameWorkSpace(U(u"新建页面"), U(u"新建页面1")), 0); // taken
    EXPECT_EQ(wnd_->RenameWorkSpace(U(u"新建页面"), U(u"a_b")), 0);
    ASSERT_EQ(wnd_->RenameWorkSpace(U(u"新建页面"), U(u"行情")), 1);
    // The file is there to be renamed because leaving the first page for a new one saved it.
    EXPECT_TRUE(std::filesystem::exists(WorkSpace_PagePath(U(u"行情"))));
    EXPECT_FALSE(std::filesystem::exists(WorkSpace_PagePath(U(u"新建页面"))));
    // Moving the front entry further forward also returns 1, although nothing changes.
    EXPECT_EQ(wnd_->MoveShown(U(u"行情"), +1), 1); // the first stays first
    EXPECT_EQ(m.m_arryWorkSpaceShow.front(), U(u"行情"));
    EXPECT_EQ(wnd_->MoveShown(U(u"行情"), -1), 1);
    EXPECT_EQ(m.m_arryWorkSpaceShow[1], U(u"行情"));
    EXPECT_TRUE(wnd_->DeleteWorkSpace(U(u"行情")));
    EXPECT_FALSE(std::filesystem::exists(WorkSpace_PagePath(U(u"行情"))));
    EXPECT_EQ(m.m_arryWorkSpace.size(), 2u);
    // One bookmark is left after this, and it can be neither removed nor deleted; each refusal has
    // its own message.
    EXPECT_EQ(wnd_->RemoveShown(U(u"新建页面1")), 1);
    EXPECT_EQ(wnd_->RemoveShown(U(u"新建页面2")), 0);
    EXPECT_FALSE(wnd_->DeleteWorkSpace(U(u"新建页面2")));
    EXPECT_EQ(seam_.MessageTexts(),
              (QStringList{U(u"无法移除唯一显示工作区！"), U(u"无法删除唯一显示工作区！")}));
    EXPECT_EQ(wnd_->Current()->name, U(u"新建页面2"));
}

TEST_F(WorkspaceWindowTest, AFourPanePageWithLiveQuotesForAPerson) {
    StockGraph_ReadColorScheme(File("config/colorScheme1.ini"));
    UI_LoadQuotationColours(File("config/colorScheme1.ini"));
    wnd_->ReadWorkSpaceList();
    // Template 3 gives four panes; 0, 1 and 3 get charts, and the point (10, 400) falls in the
    // lower left one, pane 2.
    wnd_->AddNewPage(3);
    for (std::size_t k : {0u, 1u, 3u})
        wnd_->AddGraph(static_cast<int>(k), CZEPCustomGraph::kKindLive, k == 3 ? 5 : 1, 60,
                       k == 1 ? "cu2405" : "rb2405");
    wnd_->SetCurrentPoint(QPoint(10, 400));
    wnd_->InsertListAtPoint();
    List(2)->FillByMarket(U(u"上期所"));
    // Every chart gets bars for both kinds, playback first and live last.
    for (std::size_t k : {0u, 1u, 3u})
        for (int kind : {CZEPCustomGraph::kKindPlayback, CZEPCustomGraph::kKindLive})
            container_test::ContainerTest::LoadBars(*Chart(k), kind);
    struct Quote {
        const char* code;
        double last, pre;
    };
    // Some last prices lie above pre and some below, such as 480.52 over 478.10 and 485.30 under
    // 486.00, so the picture has both rises and falls.
    const Quote quotes[] = {{"au2406", 480.52, 478.10}, {"au2412", 485.30, 486.00}, {"cu2404", 71250, 70980},
                            {"cu2405", 71380, 71420},   {"rb2405", 3509, 3498},     {"rb2410", 3562, 3570},
                            {"ru2405", 13885, 13820},   {"ru2409", 14060, 14100},   {"ru2501", 14540, 14490}};
    {
        const std::lock_guard lock(g_hqListLock);
        for (const Quote& q : quotes)
            wnd_->DispatchTickToLists(Tick(q.code, q.last, q.pre));
    }
    List(2)->RefreshAllRows();
    wnd_->Relayout();
    ui::test::ProcessEvents(50);
    ASSERT_EQ(wnd_->Current()->panes.size(), 4u);
    SaveSnapshot(*wnd_, "workspace_four_panes.png");
}

// All ten templates are drawn for a look; the one check is on the last, template 9, with its 12
// panes.
TEST_F(WorkspaceWindowTest, EveryTemplateForAPerson) {
    wnd_->ReadWorkSpaceList();
    for (int t = 0; t <= 9; ++t) {
        wnd_->AddNewPage(t);
        ui::test::ProcessEvents(10);
        SaveSnapshot(*wnd_, ("workspace_template_" + std::to_string(t) + ".png").c_str());
    }
    EXPECT_EQ(wnd_->Current()->panes.size(), 12u);
}

TEST_F(WorkspaceWindowTest, ThePageDialogBookmarksUpToTwentyAndRenamesByTheRule) {
    wnd_->ReadWorkSpaceList();
    for (int i = 0; i < 20; ++i)
        wnd_->AddNewPage(-1);
    auto& m = wnd_->Manager();
    // 21 pages, of which the first 19 stay bookmarked.
    m.m_arryWorkSpaceShow.resize(19);
    // Held by pointer so that the test decides when the dialog is destroyed, which is when the
    // page list is written.
    auto dialog = std::make_unique<CSaveAlterPageDlg>(*wnd_);
    container_test::RunThroughSeam<CSaveAlterPageDlg>(seam_, *dialog, [&](CSaveAlterPageDlg& d) {
        auto* all = d.GetItem<ui::ListBox>(CSaveAlterPageDlg::kIdAll);
        auto* shown = d.GetItem<ui::ListBox>(CSaveAlterPageDlg::kIdShown);
        EXPECT_EQ(all->GetCount(), 21);
        EXPECT_EQ(d.GetDlgItemText(CSaveAlterPageDlg::kIdName), U(u"新建页面"));
        // Entry 0 is bookmarked already; 19 and 20 are the two pages whose bookmarks were cut off.
        all->SetCurSel(0);
        d.ClickButton(CSaveAlterPageDlg::kIdAdd); // already a tab
        all->SetCurSel(19);
        d.ClickButton(CSaveAlterPageDlg::kIdAdd); // the 20th
        all->SetCurSel(20);
        d.ClickButton(CSaveAlterPageDlg::kIdAdd); // the 21st
        EXPECT_EQ(shown->GetCount(), 20);
        EXPECT_EQ(m.m_arryWorkSpaceShow.size(), 20u);

        // Up on the first entry does nothing; down moves it and keeps it selected.
        all->SetCurSel(-1);
        // The full list was cleared first because the dialog's rename and delete prefer its
        // selection; entry 20 would otherwise be their target.
        shown->SetCurSel(0);
        d.ClickButton(CSaveAlterPageDlg::kIdUp);
        EXPECT_EQ(shown->GetText(0), U(u"新建页面"));
        // Down is Move(-1), so the entry goes from 0 to 0 + 1 = 1.
        d.ClickButton(CSaveAlterPageDlg::kIdDown);
        EXPECT_EQ(shown->GetText(1), U(u"新建页面"));
        EXPECT_EQ(shown->GetCurSel(), 1);
        EXPECT_EQ(m.m_arryWorkSpaceShow[1], U(u"新建页面"));

        // A rename by the rule, selected in the bookmarks: both lists follow.
        d.ClickButton(CSaveAlterPageDlg::kIdRename);
        d.SetDlgItemText(CSaveAlterPageDlg::kIdName, U(u"页面_1"));
        d.ClickButton(CSaveAlterPageDlg::kIdSaveName);
        // The underscore was refused, but the rename is still pending, so a second save works
        // without pressing the rename button again.
        d.SetDlgItemText(CSaveAlterPageDlg::kIdName, U(u"螺纹Rb1"));
        d.ClickButton(CSaveAlterPageDlg::kIdSaveName);
        EXPECT_EQ(shown->GetText(1), U(u"螺纹Rb1"));
        // The page is the first of all pages but the second bookmark, so each list replaces it at
        // its own index.
        EXPECT_EQ(all->GetText(0), U(u"螺纹Rb1"));

        // Deleting a bookmarked page takes it from both lists.
        shown->SetCurSel(1);
        d.ClickButton(CSaveAlterPageDlg::kIdDelete);
        EXPECT_EQ(all->GetCount(), 20);
        EXPECT_EQ(all->FindString(-1, U(u"螺纹Rb1")), -1);
        SaveSnapshot(d, "workspace_page_dialog.png");
    });
    EXPECT_EQ(seam_.MessageTexts(),
              (QStringList{U(u"页面已存在"), U(u"最多选入20个页面，请先删除或选出一些页面再操作"),
                           U(u"页面名称不能包含符号")}));
    EXPECT_EQ(std::find(m.m_arryWorkSpace.begin(), m.m_arryWorkSpace.end(), U(u"螺纹Rb1")),
              m.m_arryWorkSpace.end());
    // Running the dialog has not destroyed its window, so nothing has been written yet.
    EXPECT_FALSE(std::filesystem::exists(WorkSpace_ListPath()));
    dialog.reset();
    EXPECT_TRUE(std::filesystem::exists(WorkSpace_ListPath())); // written when the dialog goes
}

TEST_F(WorkspaceWindowTest, TheOnlyBookmarkStaysAndATemplateButtonMakesItsPage) {
    wnd_->ReadWorkSpaceList();
    CSaveAlterPageDlg dialog(*wnd_);
    container_test::RunThroughSeam<CSaveAlterPageDlg>(seam_, dialog, [&](CSaveAlterPageDlg& d) {
        auto* shown = d.GetItem<ui::ListBox>(CSaveAlterPageDlg::kIdShown);
        shown->SetCurSel(0);
        d.ClickButton(CSaveAlterPageDlg::kIdRemove);
        // Row and bookmark both stay: the dialog does not delete the last row and the container
        // refuses.
        EXPECT_EQ(shown->GetCount(), 1);
    });
    EXPECT_EQ(seam_.MessageTexts(), QStringList{U(u"无法移除唯一显示工作区！")});

    CTemplateDlg picker(*wnd_);
    container_test::RunThroughSeam<CTemplateDlg>(seam_, picker, [&](CTemplateDlg& d) {
        // Button kFirstButton + 2 stands for template 2, whose left column takes a third of the
        // width, 400.
        d.ClickButton(CTemplateDlg::kFirstButton + 2);
        SaveSnapshot(d, "workspace_template_dialog.png");
    });
    ASSERT_EQ(wnd_->Current()->panes.size(), 3u);
    EXPECT_EQ(wnd_->PaneRects()[0], (PaneRect{0, 0, kWidth / 3, kHeight})); // a left column
    EXPECT_EQ(wnd_->Current()->name, U(u"新建页面1"));
}

TEST_F(WorkspaceWindowTest, AListsPointDropAndDoubleClickReachTheContainer) {
    OpenListBesideChart();
    CZEPQuotationListCtrl& list = *List(0);
    // Row 1 of the grid is the one that holds the first contract, as the checks against firstCode
    // below show.
    const QRect row1 = list.GetCellRect(1, 3);
    const std::string firstCode = list.Rows().Codes().front();

    // A drag from the list onto the chart switches the chart to the row's contract.
    using ui::test::Mouse;
    ui::test::SendMouse(list, Mouse::LeftDown, row1.center());
    ui::test::SendMouse(list, Mouse::Move, row1.center() + QPoint(6, 0));
    // The coordinates are the list's own: its view is 594 wide, so x 700 lies outside it, over the
    // chart's pane.
    ui::test::SendMouse(list, Mouse::LeftUp, QPoint(700, row1.center().y()));
    // The change is waited for rather than checked at once, as it may arrive through the event
    // loop.
    ASSERT_TRUE(ui::test::WaitUntil([&] { return Chart(1)->Graph().contractCode == firstCode; }));
    EXPECT_TRUE(wnd_->Current()->panes[0].focus); // the press focused the list's pane
    EXPECT_FALSE(wnd_->Current()->panes[1].focus);

    // A double click on a row: its point, then a chart of the row in the list's pane.
    ui::test::DoubleClick(list, row1.center());
    ASSERT_TRUE(ui::test::WaitUntil([&] { return Chart(0) != nullptr; }));
    EXPECT_EQ(Chart(0)->Graph().contractCode, firstCode);
    ASSERT_TRUE(wnd_->RestorePaneContent());
    EXPECT_NE(List(0), nullptr);
}

TEST_F(WorkspaceWindowTest, AMarketPageShowsItsQuotesAndIsNeverSaved) {
    wnd_->ReadWorkSpaceList();
    // The second argument asks for a page made from a market's name instead of a stored one.
    wnd_->SwitchWorkSpace(U(u"上期所"), true, false);
    ASSERT_NE(List(0), nullptr);
    EXPECT_FALSE(List(0)->Rows().Codes().empty());
    EXPECT_EQ(wnd_->PaneRects()[0], (PaneRect{0, 0, kWidth, kHeight}));
    // SaveWorkSpace refuses such a page, so neither a file nor a name in the page list remains.
    EXPECT_FALSE(wnd_->SaveWorkSpace(false));
    EXPECT_FALSE(std::filesystem::exists(WorkSpace_PagePath(U(u"上期所"))));
    EXPECT_EQ(wnd_->Manager().m_arryWorkSpace, std::vector<QString>{U(u"新建页面")});
}

TEST_F(WorkspaceWindowTest, DraggingASplitterMovesItWithinItsBoundsAndTheViewsFollow) {
    OpenListBesideChart();
    Verb(QPoint(900, 10), u"Bottom"); // the right half cut in two at y 350
    using ui::test::Mouse;
    ui::test::SendMouse(*wnd_, Mouse::Move, QPoint(600, 100));
    ui::test::SendMouse(*wnd_, Mouse::LeftDown, QPoint(600, 100));
    EXPECT_FALSE(List(0)->IsWindowEnabled()); // the views rest while the line moves
    ui::test::SendMouse(*wnd_, Mouse::Move, QPoint(1199, 100));
    ui::test::SendMouse(*wnd_, Mouse::LeftUp, QPoint(1199, 100));
    // Five pixels before the client's right edge; the horizontal line's left end follows.
    EXPECT_EQ(wnd_->Current()->lines[0].x1, kWidth - 5);
    EXPECT_EQ(wnd_->Current()->lines[1].x1, kWidth - 5);
    EXPECT_TRUE(List(0)->IsWindowEnabled());
    // The pane's 1195 less 3 pixels on either side gives 1189, and the height is 694.
    EXPECT_EQ(List(0)->GetRectInParent(), QRect(3, 3, kWidth - 5 - 6, kHeight - 6));

    // The horizontal line stops five pixels below the top.
    ui::test::SendMouse(*wnd_, Mouse::Move, QPoint(1197, 350));
    // The horizontal line now runs only from x 1195 to 1200, which is why the press is at 1197.
    ui::test::SendMouse(*wnd_, Mouse::LeftDown, QPoint(1197, 350));
    ui::test::SendMouse(*wnd_, Mouse::Move, QPoint(1197, 0));
    ui::test::SendMouse(*wnd_, Mouse::LeftUp, QPoint(1197, 0));
    EXPECT_EQ(wnd_->Current()->lines[1].y1, 5);
    // Away from every line a press starts nothing.
    ui::test::SendMouse(*wnd_, Mouse::Move, QPoint(300, 300));
    ui::test::SendMouse(*wnd_, Mouse::LeftDown, QPoint(300, 300));
    ui::test::SendMouse(*wnd_, Mouse::LeftUp, QPoint(300, 300));
    EXPECT_EQ(wnd_->Current()->lines[0].x1, kWidth - 5);
}

TEST_F(WorkspaceWindowTest, FocusedChartOperationsFallBackToTheFirstChartOrTellTheUser) {
    wnd_->ReadWorkSpaceList();
    wnd_->SetCurrentPoint(QPoint(10, 10));
    wnd_->InsertListAtPoint();
    // The page has only a list, so there is no chart to fall back to and the message appears.
    wnd_->SetChartCycle(5, 60);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{U(u"此操作需先进入k线图！")});

    OpenListBesideChart(); // the list's pane holds the focus
    // Pane 0 with the list is skipped, and the chart that is found also takes the focus.
    wnd_->SetChartCycle(15, 60);
    ASSERT_NE(Chart(1), nullptr);
    EXPECT_TRUE(wnd_->Current()->panes[1].focus);
    EXPECT_EQ(Chart(1)->Graph().cycleValue, 15);
    EXPECT_EQ(Chart(1)->Graph().contractCode, "rb2405");
    wnd_->ChangeChartContract("cu2405");
    EXPECT_EQ(Chart(1)->Graph().contractCode, "cu2405");
    EXPECT_EQ(wnd_->GetFocusedGraphType(), Chart(1)->GraphType());
    // Each change went into the pane's history: back gives the 15-minute rb2405 again.
    ASSERT_TRUE(wnd_->RestorePaneContent());
    // Only the contract change is undone; the cycle change before it remains.
    EXPECT_EQ(Chart(1)->Graph().contractCode, "rb2405");
    EXPECT_EQ(Chart(1)->Graph().cycleValue, 15);
    EXPECT_EQ(seam_.MessageTexts().size(), 1);
}

// 闪电图 turns the focused chart into its close-line chart, which the page keeps; the candles
// come back with their indicators.
TEST_F(WorkspaceWindowTest, TheCloseLineChartIsKeptAndTheCandlesComeBack) {
    OpenListBesideChart();
    wnd_->SetChartCycle(1, 60);
    // Names are copied as strings, so the comparison does not depend on the IndicatorInfo objects
    // surviving the two switches.
    const std::vector<std::string> candles = [&] {
        std::vector<std::string> names;
        for (const IndicatorInfo* info : Chart(1)->Graph().klineIndicators)
            names.push_back(info->chName);
        return names;
    }();
    ASSERT_FALSE(candles.empty());
    wnd_->SetChartGraphType(kGraphCloseLine);
    EXPECT_EQ(Chart(1)->GraphType(), kGraphCloseLine);
    EXPECT_EQ(Chart(1)->Graph().graphType, kGraphCloseLine);
    Json::Value layout;
    Chart(1)->GetLayoutJson(layout);
    // A page keeps a chart through this layout, so the type has to be in it.
    EXPECT_EQ(layout["graphType"].asInt(), kGraphCloseLine);
    wnd_->SetChartGraphType(kGraphKline);
    std::vector<std::string> back;
    for (const IndicatorInfo* info : Chart(1)->Graph().klineIndicators)
        back.push_back(info->chName);
    EXPECT_EQ(back, candles);
    EXPECT_EQ(Chart(1)->Graph().cycleValue, 1);
}

TEST_F(WorkspaceWindowTest, ACycleChangeTellsThePlaybackOnlyOnThePlaybackPage) {
    ui::Wnd main;
    main.Create({}, ui::WS_VISIBLE, QRect(0, 0, kWidth, kHeight), nullptr);
    std::vector<std::pair<std::intptr_t, QString>> told;
    main.MapMessage(kMsgPlayback, [&](std::intptr_t wParam, const PlaybackCommand& command) {
        told.emplace_back(wParam, command.text);
        EXPECT_EQ(command.request, nullptr);
    });
    // Declared after main and told, so it is destroyed before them and the handler's targets are
    // still there.
    CZEPWnd container;
    container.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, kWidth, kHeight), &main);
    // Both pages go through the same cycle change; only the second, 历史回放, may be reported.
    for (const char16_t* page : {u"页面1", u"历史回放"}) {
        container.AddWorkSpace(U(page), -1, kWidth, kHeight);
        container.AddGraph(0, CZEPCustomGraph::kKindLive, 1, 60, "rb2405");
        container.SetChartCycle(5, 60);
        EXPECT_EQ(static_cast<CZEPCustomGraph*>(container.Current()->panes[0].view)->Graph().cycleValue, 5);
    }
    EXPECT_EQ(told, (std::vector<std::pair<std::intptr_t, QString>>{{0, U(u"ADDTIME")}}));
    container.CloseCurrent();
}

// The main window's side of the charts, recording what reaches it.
class RecordingMainWindow : public ChartMainWindow {
public:
    // Each line order is copied here, so it can be checked after the sender's own object has gone;
    // the other callbacks do nothing.
    void OnLineOrderVerb(const QString& verb, const LineOrder& order) override {
        lines.push_back({verb, order});
    }
    void OnDrawOrderCommand(const QString&, const LineOrder*) override {}
    void OnToolBoxCode(int) override {}
    void OnCustomCycle(int, int) override {}
    std::vector<std::pair<QString, LineOrder>> lines;
};

TEST_F(WorkspaceWindowTest, AnArmedChartSendsOneLineAndItsPositionsSettleACloseLine) {
    RecordingMainWindow main;
    wnd_->SetChartMainWindow(&main);
    OpenListBesideChart();
    CZEPCustomGraph& chart = *Chart(1);
    LoadBars(chart, CZEPCustomGraph::kKindLive);
    Paint(chart);

    LineOrder request;
    request.kind = 2;
    request.volume = 3;
    // Arming affects the whole container: the chart waits for a click and the list is disabled
    // until it comes.
    wnd_->ArmOrderTool(request);
    EXPECT_TRUE(wnd_->InToolMode());
    EXPECT_EQ(chart.ArmedTool(), kToolDrawOrder);
    EXPECT_FALSE(List(0)->IsWindowEnabled()) << "the other views wait for the placement";

    const ChartRect& area = chart.Graph().mainArea;
    ui::test::Click(chart, QPoint((area.left + area.right) / 2, (area.top + area.bottom) / 2));
    EXPECT_TRUE(wnd_->Current()->panes[1].focus) << "the clicked chart takes the focus";
    EXPECT_FALSE(wnd_->Current()->panes[0].focus);
    EXPECT_FALSE(wnd_->InToolMode());
    EXPECT_EQ(chart.ArmedTool(), kToolNone);
    EXPECT_TRUE(List(0)->IsWindowEnabled());
    ASSERT_EQ(main.lines.size(), 1u);
    EXPECT_EQ(main.lines[0].first, U(u"LINE_ORDER"));
    EXPECT_EQ(main.lines[0].second.kind, 2u);
    EXPECT_EQ(main.lines[0].second.volume, 3);
    // The request named no contract; the chart that was clicked supplied its own.
    EXPECT_EQ(main.lines[0].second.code, "rb2405");

    // The focused chart's contract holds a short position only: a close line closes it.
    LineOrder_SetCodePositionLines("rb2405", 0, 2, 0, 3600);
    Paint(chart);
    LineOrder close;
    // Kind 10 is a close line whose side is still open; the short position of 2 at 3600 turns it
    // into 12.
    close.kind = 10;
    wnd_->ResolveLineOrderSide(close);
    EXPECT_EQ(close.kind, 12u);
    LineOrder_ClearCodeMap();
}


// 标注: the text dialog's answer becomes the annotation; a cancelled dialog places nothing. A text
// remark takes the dialog's text and font only when 确定 ended it.
TEST_F(WorkspaceWindowTest, AnAnnotationTakesTheTextDialogsAnswer) {
    std::optional<TextDialogAnswer> answer;
    int asked = 0;
    // The hooks are copied and only askText is changed, so the other dialogs keep theirs.
    ChartDialogHooks hooks = Chart_GetDialogHooks();
    // The hook refers to the two locals, which lets the test change the answer between clicks and
    // is why the hook is taken out again before the test ends.
    hooks.askText = [&] {
        ++asked;
        return answer;
    };
    Chart_SetDialogHooks(hooks);
    OpenListBesideChart();
    CZEPCustomGraph& chart = *Chart(1);
    LoadBars(chart, CZEPCustomGraph::kKindLive);
    Paint(chart);
    ToolData& tools = *chart.Graph().toolData;
    tools.pointTools.clear();
    const ChartRect& area = chart.Graph().mainArea;
    const QPoint point((area.left + area.right) / 2, (area.top + area.bottom) / 2);

    chart.ArmTool(kToolAnnotation);
    // The answer is still empty here, which is how the hook reports a cancelled dialog; the tool
    // is disarmed all the same.
    ui::test::Click(chart, point); // 取消
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(tools.pointTools.empty());
    EXPECT_EQ(chart.ArmedTool(), kToolNone);

    answer = TextDialogAnswer{U(u"压力位\n第二行"), ui::Font_LogFont(-16, U(u"黑体")), 0x00FFFF, true};
    chart.ArmTool(kToolAnnotation);
    ui::test::Click(chart, point);
    ASSERT_EQ(tools.pointTools.size(), 1u);
    const PointTool& placed = tools.pointTools[0];
    EXPECT_EQ(placed.kind, 2);
    EXPECT_EQ(placed.text, u"压力位\n第二行");
    EXPECT_EQ(placed.style.font.faceName, U(u"黑体"));
    EXPECT_EQ(placed.style.color, 0x00FFFF);
    EXPECT_EQ(placed.style.frame, 1);
    EXPECT_EQ(chart.ArmedTool(), kToolNone);
    EXPECT_FALSE(wnd_->InToolMode());

    TextRemark remark;
    // Text remarks use the same hook, so the stored answer is returned here as well.
    wnd_->OnTextRemark(remark);
    EXPECT_EQ(remark.text, u"压力位\n第二行");
    answer.reset();
    TextRemark cancelled;
    wnd_->OnTextRemark(cancelled);
    EXPECT_TRUE(cancelled.text.empty());
    hooks.askText = nullptr;
    Chart_SetDialogHooks(hooks);
}

} // namespace
} // namespace workspace_test
