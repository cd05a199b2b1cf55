// The main window's chrome: the pane geometry, the toolbar's tips and clicks, the commands and
// keys on a real container with charts (side programs observed through stub programs), the tab
// rows, and the top bar's quick contracts with their file and price captions.
#include <gmock/gmock.h>

#include <fstream>

#include "charts/container/tests/container_fixture.h"
#include "foundation/config_modify.h"
#include "foundation/file_helpers.h"
#include "foundation/json_files.h"
#include "foundation/order_sound_flag.h"
#include "platform/clock.h"
#include "terminal/app/main_commands.h"
#include "terminal/app/main_layout.h"
#include "terminal/app/top_code.h"
#include "terminal/quotes/select_contract_dlg.h"
#include "terminal/lists/note_list.h"
#include "terminal/workspace/zep_wnd.h"
#include "trading/orders/trade_env.h"
#include "ui/application.h"
#include "ui/text.h"

namespace chrome_test {
namespace {

using container_test::ContainerTest;
using ui::SeamRecord;

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// A quote of `code` at `last` whose opening price is `open`.
TickRecord Tick(const char* code, double last, double open) {
    // The opening price goes in twice, as the builder's third argument and straight into the
    // field, so the field holds it whatever the builder does with the argument.
    TickRecord tick = quotes_test::WholeTick(code, last, open);
    tick.open = open;
    return tick;
}

// ---- geometry ---------------------------------------------------------------------------------

TEST(MainLayoutGeometry, PanesFollowTheTableAndTheListHeightIsClamped) {
    struct Case {
        const char* what;
        QSize client;
        bool account, list;
        // The list height asked for, splitter included. In the first case the tab rows take the
        // lowest 50 of 1080 pixels, so the splitter starts at 1030 - 200 = 830 and its 5 pixels
        // leave 195 for the list. The toolbar starts 2 pixels left of the container's x, which
        // gives 208 with the account panel and -2 without it.
        int height;
        MainPaneRects expected;
    };
    // Hand-computed from the layout table: x = 210 with the account panel, h the list height.
    const Case cases[] = {
        {"both panels",
         {1920, 1080},
         true,
         true,
         200,
         {QRect(0, 0, 1920, 60), QRect(208, 60, 1712, 37), QRect(0, 60, 210, 1020), QRect(210, 97, 1710, 733),
          QRect(210, 830, 1710, 5), QRect(210, 835, 1710, 195), QRect(210, 1030, 1710, 23),
          QRect(210, 1055, 1710, 23), 200}},
        {"no account panel",
         {1920, 1080},
         false,
         true,
         200,
         {QRect(0, 0, 1920, 60), QRect(-2, 60, 1922, 37), QRect(), QRect(0, 97, 1920, 733),
          QRect(0, 830, 1920, 5), QRect(0, 835, 1920, 195), QRect(0, 1030, 1920, 23),
          QRect(0, 1055, 1920, 23), 200}},
        {"no list panel",
         {1600, 900},
         true,
         false,
         200,
         {QRect(0, 0, 1600, 60), QRect(208, 60, 1392, 37), QRect(0, 60, 210, 840), QRect(210, 97, 1390, 753),
          QRect(), QRect(), QRect(210, 850, 1390, 23), QRect(210, 875, 1390, 23), 200}},
        {"a short window takes the list down to 500 - 370",
         {1280, 500},
         true,
         true,
         200,
         {QRect(0, 0, 1280, 60), QRect(208, 60, 1072, 37), QRect(0, 60, 210, 440), QRect(210, 97, 1070, 223),
          QRect(210, 320, 1070, 5), QRect(210, 325, 1070, 125), QRect(210, 450, 1070, 23),
          QRect(210, 475, 1070, 23), 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument says whether the window is minimised; the table covers the ordinary
        // state only.
        const MainPaneRects r =
            Main_LayoutPanes(QRect(QPoint(0, 0), c.client), c.account, c.list, c.height, false);
        EXPECT_EQ(r.topBar, c.expected.topBar);
        EXPECT_EQ(r.toolbar, c.expected.toolbar);
        EXPECT_EQ(r.account, c.expected.account);
        EXPECT_EQ(r.container, c.expected.container);
        EXPECT_EQ(r.splitter, c.expected.splitter);
        EXPECT_EQ(r.list, c.expected.list);
        EXPECT_EQ(r.upperTabs, c.expected.upperTabs);
        EXPECT_EQ(r.lowerTabs, c.expected.lowerTabs);
        EXPECT_EQ(r.listHeight, c.expected.listHeight);
    }
    // A list dragged to 50 comes back as 120; a minimised window keeps what it had.
    EXPECT_EQ(Main_LayoutPanes(QRect(0, 0, 1200, 1000), true, true, 50, false).listHeight, 120);
    // A height of 30 would put the upper limit at 30 - 370 = -340, so the minimised state has to
    // bypass the clamp, or the user's height would be lost on restoring the window.
    EXPECT_EQ(Main_LayoutPanes(QRect(0, 0, 160, 30), true, true, 200, true).listHeight, 200);
}

TEST(MainToolbar, TipsCarryTheKeysOfFourCommands) {
    const struct {
        int id;
        const char16_t* tip;
    } cases[] = {{3002, u"实盘登录(F2)"},
                 {3009, u"分时图(F5)"},
                 {3006, u"下单窗口(F12)"},
                 {3005, u"保存(Ctrl+S)"},
                 {3012, u"1分钟"},
                 {3038, u"雀弓快捷组合策略生成器"},
                 {3043, u""},
                 {2999, u""}};
    for (const auto& c : cases) {
        // Starting from a stale text shows that an id without a tip, such as 3043 or 2999, empties
        // the output instead of leaving it alone, while the call still returns true.
        QString tip = "stale";
        EXPECT_TRUE(CMyMFCToolBar::GetButtonToolTip(c.id, tip));
        EXPECT_EQ(tip, U(c.tip)) << c.id;
    }
    // A command added to or taken from the caption map changes this count, so it has to be kept in
    // step.
    EXPECT_EQ(UI_GetCommandCaptionMap().size(), 42u);
}

// ---- the chrome on a container with charts -----------------------------------------------------

class ChromeTest : public ContainerTest {
protected:
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    // The container comes before the layout and the commands because both keep working on it. Its
    // first size of 100 by 100 is only provisional: the LayoutPanes call at the end gives it its
    // real place.
    void SetUp() override {
        ContainerTest::SetUp();
        // Pages saved by an earlier test would otherwise be read back by ReadWorkSpaceList and
        // change the pane indexes the tests rely on.
        std::filesystem::remove_all(File("user/u1/workSpace"));
        g_tradeEnv = ENV_REAL_SIM;
        window_.Create({}, ui::WS_VISIBLE, QRect(0, 0, kWidth, kHeight), nullptr);
        container_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 100, 100), &window_);
        container_.SetChartMainWindow(&main_);
        container_.ReadWorkSpaceList();
        layout_ = std::make_unique<MainLayout>(window_, container_);
        CDlgMenu::Host host;
        // The callbacks only record what was asked for, so a test can count picked contracts and
        // order boxes without opening anything.
        host.contractPicked = [this](const ContractCodeName& pair) { picked_.push_back(pair); };
        layout_->Create(host);
        commands_ = std::make_unique<MainCommands>(window_, container_, *layout_, brokerAccount_);
        commands_->Install();
        MainCommandHooks hooks;
        hooks.openManualOrderBox = [this](const std::string& code) { boxes_.push_back(code); };
        hooks.chartMainWindow = [this] { return &main_; };
        MainCommands_SetHooks(hooks);
        layout_->LayoutPanes(window_.GetClientRect());
    }
    // Taken down in reverse order of use: the hooks capture this fixture and go first, then the
    // commands, which were given the layout, then the layout, which was given both windows, and
    // last the child window before its parent.
    void TearDown() override {
        MainCommands_SetHooks({});
        commands_.reset();
        layout_.reset();
        container_.DestroyWindow();
        window_.DestroyWindow();
        // The trade environment is a global, so it is put back for the tests that follow.
        g_tradeEnv = ENV_NONE;
        ContainerTest::TearDown();
    }
    // The page split in two: a quotes list on the left, a focused chart of `code` on the right.
    CZEPCustomGraph& ListBesideChart(const std::string& code = "rb2405") {
        // The first point selects the pane to split. After the split, x = 10 lies in the left half
        // and x = 1200 in the right half, since even a container of the full 1920 pixels has its
        // middle at 960.
        container_.OnGraphPoint(QPoint(10, 10));
        container_.OnGraphCommand(U(u"SWND"), "Right");
        container_.SetCurrentPoint(QPoint(10, 10));
        container_.InsertListAtPoint();
        static_cast<CZEPQuotationListCtrl*>(container_.Current()->panes[0].view)->FillByMarket(U(u"上期所"));
        container_.SetCurrentPoint(QPoint(1200, 10));
        container_.InsertChartAtPoint(CZEPCustomGraph::kKindLive, code);
        // The commands act on the focused chart, so the focus is set by hand here and taken from
        // the list.
        for (RectLine& pane : container_.Current()->panes)
            pane.focus = pane.kind == kPaneChart;
        // The cast relies on the insertion order above, with the list as pane 0 and the chart as
        // pane 1. The container owns the chart; the reference is good while its page stands.
        return *static_cast<CZEPCustomGraph*>(container_.Current()->panes[1].view);
    }
    // Reads the period from the saved layout, where count and unit are separate values: three
    // minutes must come out as {3, 60} and not as {1, 180}.
    static std::pair<int, int> CycleOf(CZEPCustomGraph& chart) {
        Json::Value layout;
        chart.GetLayoutJson(layout);
        return {layout["cycleValue"].asInt(), layout["cycleUnit"].asInt()};
    }
    static ui::KeyEvent Key(int virtualKey, bool control = false) {
        ui::KeyEvent e;
        e.virtualKey = virtualKey;
        e.control = control;
        return e;
    }
    // Renaming the current page is enough, because playback is recognised by the page's name.
    // There is no way back within a test.
    void EnterPlayback() { container_.Current()->name = U(MainLayout::kPlaybackPage); }
    // A stand-in side program that writes its argument into a file beside it.
    static std::string StubProgram(const std::string& name) {
        const std::string program = File_GetAppPath() + name;
        const std::string out = program + ".args";
        // A file left by an earlier run would end the wait for the program at once.
        std::filesystem::remove(out);
        // The stream is a temporary and closes at the end of this statement. That matters because
        // a file still open for writing cannot be executed on Linux. The quotes in the script keep
        // a path with spaces in one piece.
        std::ofstream(program) << "#!/bin/sh\necho \"$@\" > '" << out << "'\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        return out;
    }

    ui::Wnd window_;
    CZEPWnd container_;
    std::unique_ptr<MainLayout> layout_;
    std::unique_ptr<MainCommands> commands_;
    std::string brokerAccount_;
    std::vector<ContractCodeName> picked_;
    std::vector<std::string> boxes_;
    // A running total over the rows of the key test, which clears the recorded dialogs before each
    // row.
    std::size_t modals_ = 0;
};

TEST_F(ChromeTest, PeriodCommandsKeepCountAndUnitApart) {
    CZEPCustomGraph& chart = ListBesideChart();
    // The periods of the command table: {count, seconds}.
    const std::pair<int, int> expected[] = {{1, 60},     {3, 60},      {5, 60},      {10, 60},     {15, 60},
                                            {30, 60},    {1, 3600},    {2, 3600},    {3, 3600},    {1, 86400},
                                            {1, 432000}, {1, 2592000}, {3, 2592000}, {1, 25920000}};
    // The ids are consecutive, so id - 3012 is the index into the table: 3014 gives entry 2, {5,
    // 60}, and 3022, the weekly period, gives entry 10, {1, 432000}, which is five days of 86400
    // seconds.
    for (int id = 3012; id <= 3025; ++id) {
        commands_->OnCommandRange(id);
        EXPECT_EQ(CycleOf(chart), expected[id - 3012]) << id;
    }
}

TEST_F(ChromeTest, ThePlaybackPageBlocksItsListOfCommandsOnly) {
    CZEPCustomGraph& chart = ListBesideChart();
    // Sets five minutes as a known starting period, so that a blocked command shows as an
    // unchanged {5, 60} rather than as the chart's default.
    commands_->OnCommandRange(3014);
    EnterPlayback();
    commands_->OnCommandRange(3022); // 周线: blocked
    EXPECT_EQ(CycleOf(chart), std::make_pair(5, 60));
    commands_->OnCommandRange(3012); // 1分钟: still works
    EXPECT_EQ(CycleOf(chart), std::make_pair(1, 60));
    commands_->OnCommandRange(3005); // 保存: blocked, nothing said
    // The login is blocked just as silently, although its key F2 brings up a message outside
    // playback when there is no broker account.
    commands_->OnCommandRange(3002);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
}

TEST_F(ChromeTest, GraphTypeCommandsAndF5SwitchTheFocusedChart) {
    CZEPCustomGraph& chart = ListBesideChart();
    commands_->OnCommandRange(3009);
    EXPECT_EQ(chart.GraphType(), 1);
    commands_->PreTranslateKey(Key(ui::VK_F1 + 4)); // F5 on a time-sharing chart: back to candles
    EXPECT_EQ(chart.GraphType(), 0);
    commands_->PreTranslateKey(Key(ui::VK_F1 + 4));
    EXPECT_EQ(chart.GraphType(), 1);
    commands_->OnCommandRange(3010);
    EXPECT_EQ(chart.GraphType(), 0);
    EnterPlayback();
    // The chart shows candles at this point, so a key that still worked would turn the type to 1
    // and fail the next check.
    commands_->PreTranslateKey(Key(ui::VK_F1 + 4)); // does nothing in playback
    EXPECT_EQ(chart.GraphType(), 0);
}

TEST_F(ChromeTest, SideProgramsStartWithTheUserOrSayWhyNot) {
    const std::string args = StubProgram("Scribwell");
    commands_->OnCommandRange(3039);
    // Two waits are needed. The shell creates the file when it sets up the redirection, before
    // echo has written to it, so an existing file may still be empty; the second wait lasts until
    // there is text to read.
    ASSERT_TRUE(ui::test::WaitUntil([&] { return std::filesystem::exists(args); }, 10000));
    std::string argument;
    ASSERT_TRUE(ui::test::WaitUntil(
        [&] {
            // Emptied on each poll, so the text judged comes from the latest read alone.
            argument.clear();
            return File_ReadWhole(args, argument) && !argument.empty();
        },
        10000));
    // The argument begins with the signed-in user's id and a bar; what follows is left open.
    EXPECT_THAT(argument, testing::StartsWith("u1|"));
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());

    // Programs that are not installed, and the missing dialogs library.
    std::filesystem::remove(File_GetAppPath() + "Assaydesk");
    std::filesystem::remove(File_GetAppPath() + "Stratsmith");
    std::filesystem::remove(File_GetAppPath() + "Mirrordesk");
    // The messages are compared as a list, so their order has to follow the order of these ids.
    // The last one needs the dialogs library rather than a program.
    for (int id : {3037, 3038, 3031, 3040})
        commands_->OnCommandRange(id);
    EXPECT_EQ(seam_.MessageTexts(),
              (QStringList{U(u"打开雀弓评测系统失败 !"), U(u"打开雀弓快捷组合策略生成器失败 !"),
                           U(u"打开跟单系统失败 !"), U(u"Panekit.so 加载失败")}));
}

TEST_F(ChromeTest, KeysActAndEveryKeyDownIsConsumed) {
    ListBesideChart();
    // The counts are totals since the start of the test, not per row, so rows cannot be moved or
    // inserted without adjusting those after them. F12 takes the boxes to 1 and the two letter
    // keys take the pickers to 2; in playback F12 still adds a box, but the letter adds no picker.
    struct Case {
        const char* what;
        ui::KeyEvent key;
        bool playback;
        std::size_t boxes;       // manual order boxes asked for so far
        std::size_t modals;      // contract pickers opened so far
        const char16_t* message; // nullptr: none
    };
    const Case cases[] = {
        {"F12", Key(ui::VK_F1 + 11), false, 1, 0, nullptr},
        {"Enter", Key(ui::VK_RETURN), false, 1, 0, nullptr},
        {"a letter opens the picker", Key('R'), false, 1, 1, nullptr},
        {"Ctrl with a letter as the letter", Key('K', true), false, 1, 2, nullptr},
        {"F2 without a broker account", Key(ui::VK_F1 + 1), false, 1, 2,
         u"M类模拟账户不支持实盘登录,请使用A类账户登录"},
        {"Ctrl+S saves", Key('S', true), false, 1, 2, u"保存成功！"},
        {"a letter in playback is swallowed", Key('R'), true, 1, 2, nullptr},
        {"F12 still opens a box in playback", Key(ui::VK_F1 + 11), true, 2, 2, nullptr},
        {"Ctrl+S does nothing in playback", Key('S', true), true, 2, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the messages and dialogs of the previous row, so the message check concerns this
        // key alone.
        seam_.Clear();
        // The page keeps its playback name once it is set, so the playback rows have to come last.
        if (c.playback) EnterPlayback();
        // The return value is true for keys that do nothing too, such as Enter or a letter in
        // playback: a key down goes no further than the main window.
        EXPECT_TRUE(commands_->PreTranslateKey(c.key));
        EXPECT_EQ(boxes_.size(), c.boxes);
        if (c.message) {
            EXPECT_EQ(seam_.MessageTexts(), QStringList{U(c.message)});
        } else {
            EXPECT_TRUE(seam_.MessageTexts().isEmpty());
        }
        modals_ += seam_.RecordsOf(SeamRecord::Kind::Modal).size();
        EXPECT_EQ(modals_, c.modals);
    }
}

// A contract typed on the chart: the keys after the first reach the main window while the
// picker opens; they go into its search, one picker only, and Enter chooses the contract found,
// which the chart switches to, keeping its period.
TEST_F(ChromeTest, AContractTypedOnTheChartSwitchesItInOnePicker) {
    CZEPCustomGraph& chart = ListBesideChart();
    // Gives the chart a period that the switch of contract must leave as it is.
    commands_->OnCommandRange(3012); // 1分钟
    int opened = 0;
    // This runs while the modal picker opened by the first letter is up, that is, inside the
    // PreTranslateKey call for C further down. The cast holds because that letter opens a contract
    // picker.
    seam_.AnswerModal([&](ui::Dialog& d) {
        ++opened;
        auto& picker = static_cast<CSelectContractDlg&>(d);
        // The keys go to the main window's handler, not to the picker, which is where they land
        // while the picker opens. C has already opened it, so U2405 completes the search to
        // cu2405. The text is waited for rather than read straight away.
        for (const char key : std::string("U2405"))
            EXPECT_TRUE(commands_->PreTranslateKey(Key(key)));
        EXPECT_TRUE(ui::test::WaitUntil([&] { return picker.GetDlgItemText(CSelectContractDlg::kIdSearch) == "cu2405"; }));
        picker.ClickButton(ui::IDOK); // Enter
        EXPECT_TRUE(picker.HasEnded());
        return ui::IDOK;
    });
    EXPECT_TRUE(commands_->PreTranslateKey(Key('C')));
    // Five more keys arrived while the picker was up, so a count above one would mean that a key
    // had opened a second picker instead of going into the search.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(chart.Graph().contractCode, "cu2405");
    EXPECT_EQ(CycleOf(chart), std::make_pair(1, 60));
    // The keys go to the main window again once the picker has closed: a letter opens another.
    const std::size_t modals = seam_.RecordsOf(SeamRecord::Kind::Modal).size();
    EXPECT_TRUE(commands_->PreTranslateKey(Key('R')));
    EXPECT_EQ(seam_.RecordsOf(SeamRecord::Kind::Modal).size(), modals + 1);
}

TEST_F(ChromeTest, TheStateButtonsToggleAndComeBack) {
    CMyMFCToolBar& toolbar = layout_->ToolBar();
    // Both buttons start in their on state. For 3028 the images are 1 for shown and 0 for hidden;
    // for 3029 they are 3 for sound and 2 for silence.
    layout_->InitToggleButtons(true, true);
    g_bOrderSoundOn = true;
    commands_->OnCommandRange(3028); // a page without a chart: said, the button still flips
    EXPECT_EQ(seam_.MessageTexts(), QStringList{U(u"无此操作需先进入k线图！")});
    EXPECT_FALSE(commands_->SignalsShown());
    EXPECT_EQ(toolbar.GetUserImage(3028), 0);
    commands_->OnCommandRange(3028);
    EXPECT_TRUE(commands_->SignalsShown());
    EXPECT_EQ(toolbar.GetUserImage(3028), 1);
    // On a time-sharing chart: candles again, and its trade signals hidden, then shown.
    CZEPCustomGraph& chart = ListBesideChart();
    // Puts the chart on the time-sharing type first, so the return to candles below can be seen as
    // a change from 1 to 0.
    commands_->OnCommandRange(3009);
    ASSERT_EQ(chart.GraphType(), 1);
    // One command does three things on a chart: it goes back to candles, hides the trade signals
    // and flips the button. The second press shows the signals again without changing the type.
    commands_->OnCommandRange(3028);
    EXPECT_EQ(chart.GraphType(), 0);
    EXPECT_FALSE(chart.Graph().showTradeSignals);
    EXPECT_FALSE(commands_->SignalsShown());
    commands_->OnCommandRange(3028);
    EXPECT_TRUE(chart.Graph().showTradeSignals);
    EXPECT_EQ(toolbar.GetUserImage(3028), 1);
    commands_->OnCommandRange(3029);
    EXPECT_FALSE(g_bOrderSoundOn.load());
    EXPECT_EQ(toolbar.GetUserImage(3029), 2);
    // The second press also leaves the global sound flag on, as this test set it.
    commands_->OnCommandRange(3029);
    EXPECT_TRUE(g_bOrderSoundOn.load());
    EXPECT_EQ(toolbar.GetUserImage(3029), 3);
}

TEST_F(ChromeTest, AToolbarClickReachesTheWindowAsItsCommand) {
    CZEPCustomGraph& chart = ListBesideChart();
    CMyMFCToolBar& toolbar = layout_->ToolBar();
    // Asks the hit test for the button under the centre of 3013's own rectangle, which ties the
    // drawn place to the command id.
    EXPECT_EQ(toolbar.ButtonAt(toolbar.ButtonRect(3013).center()), 3013);
    toolbar.PressButton(3013);
    // The click comes to the window as a message, so the queue has to be run before the chart's
    // period is checked.
    ui::PumpMessages();
    EXPECT_EQ(CycleOf(chart), std::make_pair(3, 60));
}

TEST_F(ChromeTest, MarketTabsFillTheQuotesListAndOnlyOneRowIsSelected) {
    layout_->FillPageTabs(container_.Manager().m_arryWorkSpaceShow, container_.Current()->name);
    CReTabCtrl& markets = layout_->MarketTabs();
    CReTabCtrl& pages = layout_->PageTabs();
    // Asserted because the texts at 0 and 18, the first and last tabs, are read next.
    ASSERT_EQ(markets.GetItemCount(), 19);
    EXPECT_EQ(markets.GetItemText(0), U(u"纽约NYMEX"));
    EXPECT_EQ(markets.GetItemText(18), U(u"自选"));
    EXPECT_EQ(markets.GetCurSel(), -1);
    EXPECT_EQ(pages.GetCurSel(), 0);

    // The handler works on the row's current selection, so the selection is set before it is
    // called directly.
    markets.SetCurSel(0);
    layout_->OnMarketTabChange();
    // A selection in one row clears the other to -1, so the two rows together name one page.
    EXPECT_EQ(pages.GetCurSel(), -1);
    // Asserted before the panes are looked at: a market tab leads to a page of its own, named
    // after the market and filled by a single quotes list.
    ASSERT_TRUE(container_.Current()->marketPage);
    EXPECT_EQ(container_.Current()->name, U(u"纽约NYMEX"));
    ASSERT_EQ(container_.Current()->panes.size(), 1u);
    EXPECT_EQ(container_.Current()->panes[0].kind, kPaneList);

    pages.SetCurSel(0);
    layout_->OnPageTabChange();
    EXPECT_EQ(markets.GetCurSel(), -1);
    EXPECT_FALSE(container_.Current()->marketPage);

    // The playback page cannot be left through the tabs.
    EnterPlayback();
    // The tab is refused in playback, and the row must also drop the selection just made, or it
    // would mark a market that is not on show.
    markets.SetCurSel(3);
    layout_->OnMarketTabChange();
    EXPECT_EQ(container_.Current()->name, U(MainLayout::kPlaybackPage));
    EXPECT_EQ(markets.GetCurSel(), -1);
}

// ---- the top bar --------------------------------------------------------------------------------

class TopBarTest : public ChromeTest {
protected:
    // A new top bar over the file as it stands.
    std::unique_ptr<CDlgMenu> NewBar() {
        // Built without the main layout, so a test can write the contract file first and then see
        // what a fresh bar makes of it.
        CDlgMenu::Host host;
        host.contractPicked = [this](const ContractCodeName& pair) { picked_.push_back(pair); };
        auto bar = std::make_unique<CDlgMenu>(host);
        // The bar is a child of the fixture's window. The callers hold it in a local pointer, so
        // it is gone before TearDown destroys that window.
        bar->Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, kWidth, 60), &window_);
        return bar;
    }
    // Within this class the name hides the base fixture's File, which takes a path. When the
    // document does not load, the root stays null and its members read as empty strings.
    static Json::Value File() {
        Json::Value root;
        JsonDocFile::Load(TopCode_FilePath(), root);
        return root;
    }
};

TEST_F(TopBarTest, ContractsTheCatalogueNoLongerKnowsAreDroppedAndTheFileRewritten) {
    // Cleared first, so that the flag found set at the end comes from the bar's rewrite and not
    // from earlier work.
    File_ClearConfigModify("u1");
    std::filesystem::create_directories(File_GetAppPath() + "user/u1");
    Json::Value stored;
    // Codes and names are two parallel lists joined by bars. XX9999 is the unknown entry in the
    // middle, and its name has to leave the second list along with it, or the names after it would
    // shift to the wrong contracts.
    stored["ContractCode"] = "IF2405|XX9999|rb2405";
    stored["ContractCodeZn"] = "沪深300|旧合约|螺纹钢";
    ASSERT_TRUE(JsonDocFile::Save(TopCode_FilePath(), stored));
    auto bar = NewBar();
    ASSERT_EQ(bar->ContractButtons().size(), 2u);
    EXPECT_EQ(bar->ContractButtons()[0]->GetWindowText(), U(u"沪深300"));
    // The ids follow the place in the row after the drop: rb2405 was third in the file but becomes
    // the second button, 5002.
    EXPECT_EQ(bar->ContractButtons()[1]->GetDlgCtrlID(), 5002);
    EXPECT_EQ(File()["ContractCode"].asString(), "IF2405|rb2405");
    EXPECT_EQ(File()["ContractCodeZn"].asString(), "沪深300|螺纹钢");
    EXPECT_TRUE(File_IsConfigModified("u1"));
    // The dropped contract must not hold a subscription either.
    EXPECT_EQ(bar->Subscriptions().size(), 2u);
    // The user-name button closes the row.
    EXPECT_EQ(bar->UserNameButton()->GetRectInParent().left(),
              bar->ContractButtons()[1]->GetRectInParent().right() + 1);
}

TEST_F(TopBarTest, AMissingFileGivesAnEmptyRow) {
    std::filesystem::remove(TopCode_FilePath());
    auto bar = NewBar();
    EXPECT_TRUE(bar->ContractButtons().empty());
    // This holds for a file that is still missing as well as for one written with an empty list,
    // since both read as an empty string.
    EXPECT_EQ(File()["ContractCode"].asString(), "");
}

TEST_F(TopBarTest, PriceCaptionsShowTheDirectionAndTheContractsDecimals) {
    // The names come first and the codes second, paired by position, so IF2405 is button 0 and
    // T2406 button 1.
    TopCode_Save({"沪深300", "十年国债"}, {"IF2405", "T2406"});
    auto bar = NewBar();
    const struct {
        TickRecord tick;
        int button;
        const char16_t* caption;
    } cases[] = {
        {Tick("IF2405", 3600.2, 3590), 0, u"↑沪深300 3600.2"},
        {Tick("IF2405", 3580.4, 3590), 0, u"↓沪深300 3580.4"},
        {Tick("IF2405", 3590, 3590), 0, u" 沪深300 3590.0"},
        {Tick("T2406", 101.235, 101.5), 1, u"↓十年国债 101.235"},
        {Tick("cu2405", 70000, 69000), 1, u"↓十年国债 101.235"}, // not a quick contract
    };
    // The arrow compares the last price with the open: 3600.2 over 3590 points up, 3580.4 points
    // down, and an equal price gets a space. The decimals come from the contract, so 3590 is shown
    // as 3590.0 and 101.235 keeps three places. The rows share one bar, which is why the foreign
    // cu2405 tick must find the previous T2406 caption unchanged.
    for (const auto& c : cases) {
        bar->OnQuickContractTick(c.tick); // as the top-bar thread hands it over
        ui::PumpMessages();
        // Handing a tick over and showing it are separate steps; the captions are brought up to
        // date here before they are compared.
        bar->ApplyTicks();
        EXPECT_EQ(bar->ContractButtons()[c.button]->GetWindowText(), U(c.caption));
    }
    // A caption with an arrow and a price still names its contract.
    bar->OnContractClick(5002);
    ASSERT_EQ(picked_.size(), 1u);
    EXPECT_EQ(picked_[0].code, "T2406");
    EXPECT_EQ(picked_[0].name, "十年国债");
    // In the historical simulation a click on a contract is ignored, so the count stays at the one
    // pick made before.
    g_tradeEnv = ENV_HIS_SIM;
    bar->OnContractClick(5002);
    EXPECT_EQ(picked_.size(), 1u);
}

TEST_F(TopBarTest, EditingTheListSubscribesTheNewAndReleasesTheOld) {
    TopCode_Save({"沪深300", "螺纹钢"}, {"IF2405", "rb2405"});
    auto bar = NewBar();
    // Gives the second button a price, so that the caption can be seen to follow its contract when
    // the list is reordered.
    bar->OnQuickContractTick(Tick("rb2405", 3620, 3600));
    bar->ApplyTicks();
    // A copy of the map from contract to subscription. Comparing its values, and not just the
    // codes, shows whether a subscription was kept or was released and taken anew.
    const auto before = bar->Subscriptions();
    File_ClearConfigModify("u1");
    // With the file removed and the flag cleared, their return proves that saving an unchanged
    // list still writes.
    std::filesystem::remove(TopCode_FilePath());

    // The same list: nothing subscribed or released, the file written again.
    bar->SetQuickContracts({{"沪深300", "IF2405"}, {"螺纹钢", "rb2405"}});
    EXPECT_EQ(bar->Subscriptions(), before);
    EXPECT_EQ(File()["ContractCode"].asString(), "IF2405|rb2405");
    EXPECT_TRUE(File_IsConfigModified("u1"));

    // rb2405 first and IF2405 gone: ids from 5001 again, the kept caption, one release.
    bar->SetQuickContracts({{"螺纹钢", "rb2405"}, {"十年国债", "T2406"}});
    ASSERT_EQ(bar->ContractButtons().size(), 2u);
    EXPECT_EQ(bar->ContractButtons()[0]->GetDlgCtrlID(), 5001);
    // The button for rb2405 moved from 5002 to 5001, yet its arrow and price came along; the new
    // T2406 has had no tick and shows its bare name.
    EXPECT_EQ(bar->ContractButtons()[0]->GetWindowText(), U(u"↑螺纹钢 3620"));
    EXPECT_EQ(bar->ContractButtons()[1]->GetWindowText(), U(u"十年国债"));
    EXPECT_EQ(bar->Subscriptions().count("IF2405"), 0u);
    // The same value as before the edit: a contract that stays in the list keeps its subscription
    // through the change of place.
    EXPECT_EQ(bar->Subscriptions().at("rb2405"), before.at("rb2405"));
    EXPECT_EQ(bar->Subscriptions().count("T2406"), 1u);
    EXPECT_EQ(File()["ContractCodeZn"].asString(), "螺纹钢|十年国债");

    // An empty list has to release what is left as well as remove the buttons.
    bar->SetQuickContracts({});
    EXPECT_TRUE(bar->ContractButtons().empty());
    EXPECT_TRUE(bar->Subscriptions().empty());
}

TEST_F(TopBarTest, TheClockLineCarriesTheDaysProfitEverySecondTick) {
    auto bar = NewBar();
    EXPECT_FALSE(bar->ClockLine().contains(U(u"商品盈亏")));
    // The timer handler is called by hand, so the test does not wait a real second. The line left
    // by the creation has no profit part yet.
    bar->OnTimer(CDlgMenu::kClockTimer);
    EXPECT_TRUE(bar->ClockLine().contains(U(u"商品盈亏:0.00"))) << bar->ClockLine().toStdString();
}

// A top bar that keeps the part of itself each paint covered.
class PaintedBar : public CDlgMenu {
public:
    using CDlgMenu::CDlgMenu;
    std::vector<QRegion> paints;

protected:
    void OnPaint(QPainter& dc) override {
        // Recorded before the base class paints, while the region of this paint is at hand.
        paints.push_back(PaintRegion());
        CDlgMenu::OnPaint(dc);
    }
};

TEST_F(TopBarTest, TheClockPaintsOnlyItsOwnPlaceAndOnlyWhenItsTextChanged) {
    // With a fixed clock the second changes only through Advance, so a slow run cannot slip a new
    // clock text into the check for no paint.
    platform::FakeClock clock(std::chrono::system_clock::from_time_t(1700000000));
    platform::SetClockForTesting(&clock);
    PaintedBar bar{CDlgMenu::Host{}};
    bar.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, kWidth, 60), &window_);
    bar.OnTimer(CDlgMenu::kClockTimer); // the day's profit joins the line
    // The first paint covers the newly created window. It is waited for and then cleared, so it
    // cannot be mistaken for a paint caused by the clock.
    ASSERT_TRUE(ui::test::WaitUntil([&] {
        ui::PumpMessages();
        return !bar.paints.empty();
    }));
    bar.paints.clear();
    // The same second: the line as it stands, no paint.
    bar.OnTimer(CDlgMenu::kClockTimer);
    // Forces out any paint still pending; an empty list after this means that nothing was marked
    // for repainting, not that a paint is late.
    bar.UpdateWindow();
    ui::PumpMessages();
    EXPECT_TRUE(bar.paints.empty());
    // The next second: the clock's place alone, within the caption strip, clear of the user line.
    clock.Advance(std::chrono::seconds(1));
    bar.OnTimer(CDlgMenu::kClockTimer);
    ASSERT_TRUE(ui::test::WaitUntil([&] {
        ui::PumpMessages();
        return !bar.paints.empty();
    }));
    // The bounds describe the place loosely: within the top 30 pixels or so, right of x = 38, and
    // narrower than 1920 / 4 = 480. A repaint of the whole bar would be 1920 wide and fail.
    const QRect covered = bar.paints.front().boundingRect();
    EXPECT_GE(covered.top(), 0);
    EXPECT_LE(covered.bottom(), 30);
    EXPECT_GT(covered.left(), 38);
    EXPECT_LT(covered.width(), kWidth / 4);
    // The replacement clock is a local object, so the global pointer to it is withdrawn before it
    // goes out of scope.
    platform::SetClockForTesting(nullptr);
}

// ---- the whole chrome for a person ---------------------------------------------------------------

TEST_F(ChromeTest, AFullWindowPicture) {
    ListBesideChart();
    layout_->TopBar().SetQuickContracts({{"螺纹钢", "rb2405"}, {"沪深300", "IF2405"}, {"十年国债", "T2406"}});
    layout_->FillPageTabs(container_.Manager().m_arryWorkSpaceShow, container_.Current()->name);
    // Laid out once more after the contracts and page tabs were filled in, so the picture shows
    // them in their final places.
    layout_->LayoutPanes(window_.GetClientRect());
    layout_->TopBar().OnQuickContractTick(Tick("rb2405", 3620, 3600));
    layout_->TopBar().ApplyTicks();
    // The picture is for looking at; the test itself checks no more than that the toolbar is
    // visible.
    container_test::SaveSnapshot(window_, "main_window_chrome.png");
    EXPECT_TRUE(layout_->ToolBar().IsWindowVisible());
}

// Shrunk from full HD to 1600x900 and grown again, the list panel lays its two sides out over its
// whole width each time: the order side takes the left half, the position side the rest.
TEST_F(ChromeTest, TheListPanelLaysOutAgainOnEveryResize) {
    ListBesideChart();
    layout_->FillPageTabs(container_.Manager().m_arryWorkSpaceShow, container_.Current()->name);
    CWndNoteList& list = layout_->ListPanel();
    const struct {
        QSize size;
        const char* png;
    } steps[] = {{{1600, 900}, "main_window_1600x900.png"}, {{1920, 1080}, "main_window_1920x1080.png"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.png);
        window_.MoveWindow(QRect(QPoint(0, 0), step.size));
        layout_->LayoutPanes(window_.GetClientRect());
        ui::test::ProcessEvents();
        const QRect panel = list.GetClientRect();
        // The account panel takes 210 pixels, which leaves 1390 at a width of 1600 and 1710 at
        // 1920.
        ASSERT_EQ(panel.width(), step.size.width() - 210);
        // At 1390 the half is 695: the edge covers 695 to 699 and the position side starts at 700
        // with 690 pixels. At 1710 the half is 855 and the position side gets 850, so the edge's 5
        // pixels come off that side.
        const int half = panel.width() / 2;
        EXPECT_EQ(list.OrderTabs().GetRectInParent(), QRect(0, 0, half, panel.height()));
        EXPECT_EQ(list.Edge().GetRectInParent(), QRect(half, 0, 5, panel.height()));
        EXPECT_EQ(list.PositionTabs().GetRectInParent(),
                  QRect(half + 5, 0, panel.width() - half - 5, panel.height()));
        // Each grid fills its side above the tab strip.
        for (NoteTabs* tabs : {&list.OrderTabs(), &list.PositionTabs()}) {
            // The grid is matched to its tab strip by address, because the loop holds just the
            // strips.
            NoteGrid& grid = tabs == &list.OrderTabs() ? list.OrderGrid() : list.PositionGrid();
            EXPECT_EQ(grid.GetRectInParent().width(), tabs->GetClientRect().width());
            EXPECT_GT(grid.GetRectInParent().height(), 100);
        }
        container_test::SaveSnapshot(window_, step.png);
    }
    // The edge dragged to 600 of 1710: the order side keeps that share, 600 * 1390 / 1710 = 487.7.
    list.OrderTabs().MoveWindow(QRect(0, 0, 600, list.GetClientRect().height()));
    // The three windows are moved as a drag would leave them: 600 for the orders, 5 for the edge
    // and 1105 for the positions, 1710 together.
    list.Edge().MoveWindow(QRect(600, 0, 5, list.GetClientRect().height()));
    list.PositionTabs().MoveWindow(QRect(605, 0, 1105, list.GetClientRect().height()));
    // The share 487.7 is rounded to 488, not cut to 487. Growing back to 1920 must bring the edge
    // to 600 again, so shrinking the window does not lose the place the user chose.
    for (const auto& [width, left] : {std::pair{1600, 488}, std::pair{1920, 600}}) {
        window_.MoveWindow(QRect(0, 0, width, 1080));
        layout_->LayoutPanes(window_.GetClientRect());
        EXPECT_EQ(list.Edge().GetRectInParent().left(), left) << width;
        // QRect::right() is the last pixel inside the rectangle, hence the - 1: at 1600 it is
        // 1389, so the position side still reaches the panel's end.
        EXPECT_EQ(list.PositionTabs().GetRectInParent().right(), width - 210 - 1) << width;
    }
}

} // namespace
} // namespace chrome_test
