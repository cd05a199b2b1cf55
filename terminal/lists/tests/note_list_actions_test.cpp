// The list panel's buttons, double clicks and context menu against the real trading core and
// engine: what each action refuses and what it changes.
#include <QAbstractButton>
#include <QApplication>
#include <algorithm>

#include "terminal/app/login_report.h"
#include "terminal/lists/tests/lists_fixture.h"
#include "terminal/trading/auto_trade_dlg.h"

namespace lists_test {
namespace {

// Presses the panel's buttons, double clicks its rows and opens its context menu, then checks the
// result in the trading core, the engine and the grids. Orders, positions and models are first put
// in place through the fixture, and a tab switch or a timer round lets the panel take them over.
// Message boxes, menus and modal dialogs are answered by the recording seam, so answers are queued
// before the action that needs them. The helpers read conditional orders and models straight from
// the core and the engine, which shows whether an action went further than the grid. Cases that
// change the global environment or the instrument calendar put it back before the next step.
class ActionsTest : public PanelTest {
protected:
    // Status texts of the conditional orders, oldest first.
    static std::vector<std::string> OptionStates() {
        std::vector<OptionRowRecord> rows;
        Trade_GetEntrustRows(rows);
        std::vector<std::string> states;
        for (const OptionRowRecord& r : rows)
            states.push_back(r.strStatus);
        return states;
    }
    // Modes in the engine's order. Index i belongs to strategy grid row i + 1, as row 0 is the
    // heading; choosing row 2 therefore changes the second mode.
    static std::vector<std::int32_t> ModelModes() {
        std::vector<trading::AutoTradeModel> models;
        Modal_GetAllData(models);
        std::vector<std::int32_t> modes;
        for (const auto& m : models)
            modes.push_back(m.emTradeMode);
        return modes;
    }
    // Codes in the engine's order, used to check that a deleted row takes the model of the same
    // index with it.
    static std::vector<std::string> ModelCodes() {
        std::vector<trading::AutoTradeModel> models;
        Modal_GetAllData(models);
        std::vector<std::string> codes;
        for (const auto& m : models)
            codes.push_back(m.strCode);
        return codes;
    }
};

TEST_F(ActionsTest, RefusalsOfTheOrderSideButtons) {
    LoadModel("rb2405");
    LoadModel("cu2405");
    // A case is an environment, an order side tab (0 strategies, 1 orders, 2 conditional orders),
    // a button number and the one message expected.
    struct Case {
        std::int32_t env;
        int tab;
        int button;
        const char16_t* message;
    } cases[] = {
        {ENV_HIS_SIM, 1, 7, u"行情回放下不能使用!"},
        {ENV_HIS_SIM, 0, 1, u"行情回放下，策略项不能使用!"},
        {ENV_HIS_SIM, 0, 12, u"行情回放下，策略项不能使用!"},
        {ENV_REAL_SIM, 1, 2, u"请先选择策略运行或条件单列表！"},
        {ENV_REAL_SIM, 1, 5, u"请先点击策略运行或条件单！"},
        {ENV_REAL_SIM, 2, 6, u"没有可修改的！"},
        {ENV_REAL_SIM, 2, 4, u"没有可删除的！"},
        {ENV_REAL_SIM, 0, 1, u"请先选择策略运行、委托单或条件单列表！"}, // two rows, none chosen
        {ENV_REAL_SIM, 0, 3, u"请先选择策略运行或条件单列表！"},
    };
    for (const Case& c : cases) {
        ShowTab(true, c.tab);
        Timers();
        panel().OrderGrid().ClearSelection();
        // The environment is switched just around the button call. Tab and grid are built in the
        // simulation environment, and the checks and the next case need it again.
        g_tradeEnv = c.env;
        seam.Clear();
        panel().OnTabButton(c.button);
        g_tradeEnv = ENV_REAL_SIM;
        EXPECT_EQ(seam.MessageTexts(), QStringList{QString::fromUtf16(c.message)})
            << c.button << " tab " << c.tab;
        EXPECT_EQ(ModelModes(), (std::vector<std::int32_t>{1, 1})) << "nothing changed";
    }
    // The 21st strategy is refused with the limit.
    for (int i = 0; i < CWndNoteList::kStrategyLimit - 2; ++i)
        panel().AppendLoadedStrategy(Settings());
    // Two strategies are loaded through the engine and the loop fills the rest up to the limit
    // with panel records alone, so the next one is the first beyond it.
    seam.Clear();
    Press(7);
    EXPECT_EQ(seam.MessageTexts(), QStringList{u"策略策略最多可加载20个！"_s});
    // The limit is checked before the settings dialog opens, so no modal run may be recorded.
    EXPECT_TRUE(seam.RecordsOf(ui::SeamRecord::Kind::Modal).empty());
}

TEST_F(ActionsTest, OrderSideButtonsActOnTheChosenRowOrOnAll) {
    // A buy at 3000 against a market of 3500 does not match and stays working, which gives 委托单
    // rows to cancel later.
    Working("ag2406", 1, 3000);
    Working("cu2405", 2, 3000);
    Timed("ag2406", 1);
    Timed("cu2405", 3);
    LoadModel("rb2405");
    LoadModel("cu2405");

    // 条件单: 无效 on the top row (the core's last one), 生效 back; 删除 removes only that one.
    ShowTab(true, 2);
    // The status texts before any change serve as the reference: 无效 must change one of them, and
    // 生效 must restore both exactly.
    const std::vector<std::string> armed = OptionStates();
    ASSERT_EQ(armed.size(), 2u);
    std::vector<OptionRowRecord> before;
    Trade_GetEntrustRows(before);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(panel().OrderGrid().GetItemText(1, 1), U(before[1].strCode)) << "the core's last order on top";
    SelectRows(panel().OrderGrid(), 1, 1);
    Press(3);
    std::vector<std::string> states = OptionStates();
    EXPECT_NE(states[1], armed[1]) << "the top row is the core's last order";
    EXPECT_EQ(states[0], armed[0]);
    EXPECT_EQ(panel().OrderGrid().GetItemText(1, 9), U(states[1])) << "rebuilt after the change";
    Press(2);
    EXPECT_EQ(OptionStates(), armed);
    SelectRows(panel().OrderGrid(), 1, 1);
    Press(1);
    std::vector<OptionRowRecord> left;
    Trade_GetEntrustRows(left);
    ASSERT_EQ(left.size(), 1u);
    // The grid runs against the core's order: with two orders, row 1 shows index 1 and row 2 shows
    // index 0. Deleting row 1 therefore leaves before[0].
    EXPECT_EQ(left[0].strCode, before[0].strCode);
    EXPECT_EQ(panel().OrderGrid().GetRowCount(), 2);
    // 全删除 takes every conditional order of the environment at once.
    Timed("rb2405", 1);
    // Timed goes straight to the core, past the panel. The timer round brings the new order into
    // the grid before 全删除 is pressed.
    Timers();
    Press(4);
    EXPECT_TRUE(OptionStates().empty());

    // 委托单: with one row and nothing chosen, 删除 cancels that row; 全删除 cancels every row.
    ShowTab(true, 1);
    // The references are collected before the press, because the cancelled orders are looked up by
    // them afterwards.
    std::vector<EntrustRecord> working;
    TradeList_FormatOrderRows(working, "");
    ASSERT_EQ(working.size(), 2u);
    Press(4);
    // A cancelled order remains in the books, so the check is on its status and not on its
    // absence.
    for (const EntrustRecord& order : working) {
        TradeListClass entry;
        ASSERT_TRUE(Trade_Core().books.GetTradeListObj(ENV_REAL_SIM, order.orderRef, "", entry));
        EXPECT_EQ(entry.tradeStatus, STATUS_CANCELLED) << order.strCode;
    }

    // 策略运行: 无效 runs the chosen model in history mode, 全生效 makes every model live again.
    ShowTab(true, 0);
    SelectRows(panel().OrderGrid(), 2, 2);
    Press(3);
    EXPECT_EQ(ModelModes(), (std::vector<std::int32_t>{1, 7}));
    EXPECT_EQ(panel().OrderGrid().GetItemText(2, 6), u"无效"_s);
    // 全生效 needs no choice of rows: the model set to 7 returns to 1 and the one already at 1 stays
    // there.
    Press(5);
    EXPECT_EQ(ModelModes(), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(panel().OrderGrid().GetItemText(2, 6), u"全自动"_s);
}

// A model run window that records what the panel tells it.
struct RunWindowLog {
    // One entry per window made. The entry outlives the window, so a test can still see that it
    // was closed; in turn the log must live until the last window is destroyed, because the
    // destructor writes to it.
    struct Window {
        std::size_t index;
        QString title;
        int row;
        int shownAgain = 0;
        bool open = true;
    };
    std::vector<Window> windows;
};

class FakeRunWindow : public ModelRunWindow {
public:
    // Keeps a position in the vector and not a pointer to the entry, since a later push_back may
    // move the entries.
    FakeRunWindow(RunWindowLog& log, std::size_t at) : log_(log), at_(at) {}
    // The panel owns the windows, so clearing this flag on destruction shows that the panel let go
    // of the window.
    ~FakeRunWindow() override { log_.windows[at_].open = false; }
    void SetRow(int row) override { log_.windows[at_].row = row; }
    void ShowAgain() override { ++log_.windows[at_].shownAgain; }

private:
    RunWindowLog& log_;
    std::size_t at_;
};

TEST_F(ActionsTest, DeletingAStrategyRowShiftsRecordsModelsAndOpenWindows) {
    RunWindowLog log;
    // Must be installed before the double clicks, as the panel calls it to make a window. The
    // entry is pushed first, so size() - 1 is the place of the new window in the log.
    panel().SetModelRunWindowFactory([&](ui::Wnd&, std::size_t index, const trading::AutoTradeModel& param,
                                         int row, const QString& title) -> std::unique_ptr<ModelRunWindow> {
        // The settings handed over must belong to the engine model at the same index.
        EXPECT_EQ(param.strCode, ModelCodes()[index]);
        log.windows.push_back({index, title, row});
        return std::make_unique<FakeRunWindow>(log, log.windows.size() - 1);
    });
    for (const char* code : {"rb2405", "cu2405", "ag2406"})
        LoadModel(code);
    Timers();
    CNoteListEx& grid = panel().OrderGrid();
    ASSERT_EQ(grid.GetRowCount(), 4);
    for (int row : {1, 3})
        ui::test::DoubleClick(grid, grid.GetCellRect(row, 2).center());
    // Windows are opened for grid rows 1 and 3, that is for models 0 and 2. The row between them
    // stays without a window, so deleting it moves a window without closing one.
    ASSERT_EQ(log.windows.size(), 2u);
    EXPECT_EQ(log.windows[0].title, U(kProbeName) + u"  rb2405  1 分钟  0.00"_s);
    EXPECT_EQ(log.windows[1].index, 2u);
    ui::test::DoubleClick(grid, grid.GetCellRect(1, 2).center());
    EXPECT_EQ(log.windows.size(), 2u) << "the open window is shown again";
    EXPECT_EQ(log.windows[0].shownAgain, 1);

    // Removes cu2405. The window of ag2406 has to be told its new row, or later actions on it
    // would address a row that no longer exists: rows {1, 3} become {1, 2}.
    SelectRows(grid, 2, 2);
    Press(1);
    EXPECT_EQ(panel().OpenRunWindowRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(log.windows[1].row, 2);
    EXPECT_TRUE(log.windows[0].open);
    // The panel's records, the engine's models and the grid rows are matched by position. All
    // three must lose the same entry, otherwise every row after it would point at another model.
    ASSERT_EQ(panel().LoadedStrategyCount(), 2);
    EXPECT_EQ(panel().LoadedStrategies()[1].strCode, "ag2406");
    EXPECT_EQ(ModelCodes(), (std::vector<std::string>{"rb2405", "ag2406"}));
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetItemText(2, 2), u"ag2406"_s);

    // A deleted row's window goes with it; 全删除 clears every run and window.
    Press(4);
    EXPECT_EQ(panel().OpenRunWindowCount(), 0u);
    EXPECT_FALSE(log.windows[0].open);
    EXPECT_FALSE(log.windows[1].open);
    EXPECT_EQ(panel().LoadedStrategyCount(), 0);
    EXPECT_TRUE(ModelCodes().empty());
}

// The visible top-level window titled `title`, or null.
QWidget* VisibleWindow(const QString& title) {
    // A hidden window with the same title does not count, so null covers both a closed and a
    // destroyed window.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    return nullptr;
}

TEST_F(ActionsTest, TheDefaultRunWindowIsTheModelRunDialogWhoseParameterButtonModifiesTheModel) {
    // No factory is set in this test, so the double click gets the window the panel makes by
    // itself.
    LoadModel("rb2405");
    Timers();
    CNoteListEx& grid = panel().OrderGrid();
    ui::test::DoubleClick(grid, grid.GetCellRect(1, 2).center());
    const QString title = U(kProbeName) + u"  rb2405  1 分钟  0.00"_s;
    QWidget* window = VisibleWindow(title);
    ASSERT_NE(window, nullptr);
    QAbstractButton* params = nullptr;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->text() == u"策略参数"_s) params = button;
    ASSERT_NE(params, nullptr);
    QString caption;
    QString confirm;
    QString contract;
    // Starts as true so that the check below fails if the dialog was not opened at all; the empty
    // texts serve the same end.
    bool contractEnabled = true;
    seam.Clear();
    // The controls can be read just while the dialog is up, so the answer copies them out.
    // Returning IDCANCEL leaves the model unmodified.
    seam.AnswerModal([&](ui::Dialog& d) {
        caption = d.GetWindowText();
        confirm = d.GetDlgItemText(CAutoTradeDlg::kIdConfirm);
        contract = d.GetDlgItemText(CAutoTradeDlg::kIdContract);
        contractEnabled = d.IsItemEnabled(CAutoTradeDlg::kIdContract);
        return ui::IDCANCEL;
    });
    params->click();
    EXPECT_EQ(caption, u"智能全自动—启动设置"_s);
    EXPECT_EQ(confirm, u"修改"_s) << "modify mode";
    EXPECT_EQ(contract, u"rb2405"_s);
    EXPECT_FALSE(contractEnabled);

    Press(4);
    EXPECT_EQ(VisibleWindow(title), nullptr) << "全删除 closes the window with its run";
}

TEST_F(ActionsTest, ADoubleClickOnAPositionSideRowPostsItsContractToTheMainWindow) {
    std::vector<ContractCodeName> posted;
    // The handler sits on the host, the panel's parent, where the contract message is expected to
    // arrive.
    host.MapMessage(kCtlPickContract, [&](const ContractCodeName& c) { posted.push_back(c); });
    Fill("cu2405", DIR_OPEN_SHORT, 1);
    Timers();
    // Ends on tab 0, which is the tab the playback check after the loop clicks on.
    for (int tab : {1, 2, 0}) {
        ShowTab(false, tab);
        CNoteListEx& grid = panel().PositionGrid();
        ASSERT_GE(grid.GetRowCount(), 2) << tab;
        ui::test::DoubleClick(grid, grid.GetCellRect(1, 3).center());
        // The message is posted and not sent, so it arrives once the event loop has run.
        ui::test::ProcessEvents(20);
    }
    EXPECT_EQ(posted, std::vector<ContractCodeName>(3, ContractCodeName{"name_cu2405", "cu2405"}));
    // Stays in playback until the events are processed, so that a message posted by mistake would
    // be caught before the environment is put back.
    g_tradeEnv = ENV_HIS_SIM;
    ui::test::DoubleClick(panel().PositionGrid(), panel().PositionGrid().GetCellRect(1, 3).center());
    ui::test::ProcessEvents(20);
    g_tradeEnv = ENV_REAL_SIM;
    EXPECT_EQ(posted.size(), 3u) << "nothing in history playback";
}

// One press on a single long position: which button, how many lots are held, and how many the
// order should close. With 0 lots the test expects the refusal and no order.
struct CloseCase {
    int button;
    int held;
    int lots; // 0: refused with the message
    bool reverse;
};

class PositionButtonTest : public ActionsTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(PositionButtonTest, ClosesTheShareOfTheUsableLotsAtTheBidOrRefuses) {
    const CloseCase c = GetParam();
    Fill("rb2405", DIR_OPEN_LONG, c.held);
    // Fill changes the books behind the panel. Switching away from the position tab and back lets
    // the list take in the new position without a timer round.
    ShowTab(false, 0);
    ShowTab(false, 1);
    // The reference moves on by one with each order sent, so an unchanged value proves that
    // nothing went out. LastEntry relies on the same count when it reads the entry at the
    // reference minus 1.
    const std::int32_t before = Trade_Core().books.GetOrderRef(ENV_REAL_SIM);
    seam.Clear();
    Press(c.button);
    if (c.lots == 0) {
        EXPECT_EQ(seam.MessageTexts(), QStringList{u"平仓手数不能为0！"_s});
        EXPECT_EQ(Trade_Core().books.GetOrderRef(ENV_REAL_SIM), before);
        return;
    }
    EXPECT_TRUE(seam.MessageTexts().isEmpty()) << seam.MessageTexts().join(u'|').toStdString();
    const TradeListClass entry = LastEntry();
    const TradeVar& sent = entry.m_tradeVar;
    EXPECT_EQ(sent.strCode, "rb2405");
    EXPECT_EQ(sent.strCodeChName, "name_rb2405");
    EXPECT_EQ(sent.tradeDirection, DIR_CLOSE_LONG);
    EXPECT_EQ(sent.vol, c.lots);
    // The last price is 3500 and the quote puts the bid one below it, so a long position is sold
    // at 3499.
    EXPECT_DOUBLE_EQ(sent.price, 3499) << "the bid of the newest bar";
    EXPECT_EQ(sent.conditionType, c.reverse ? kConditionReverse : kConditionImmediate);
    // The contract's smallest price step is 1, so the allowance equals the number of ticks: 2 for
    // a plain close, 3 for a close with reversal.
    EXPECT_DOUBLE_EQ(sent.addPriceValue, c.reverse ? 3 : 2) << "price ticks of 1";
    if (c.reverse) {
        EXPECT_EQ(U(sent.strMemo), u"反手开仓"_s);
    }
}

// Shares round down: button 21 closes 5 of 10 lots, but of a single lot nothing remains to close
// and the press is refused. Button 20 gives 3 of 10 and likewise 0 of 1. Button 22 closes all, and
// 23 closes all and opens the other side.
INSTANTIATE_TEST_SUITE_P(Shares, PositionButtonTest,
                         testing::Values(CloseCase{20, 10, 3, false}, CloseCase{21, 10, 5, false},
                                         CloseCase{22, 10, 10, false}, CloseCase{23, 10, 10, true},
                                         CloseCase{20, 1, 0, false}, CloseCase{21, 1, 0, false}));

TEST_F(ActionsTest, AShortRowIsBoughtBackAtTheAsk) {
    Fill("cu2405", DIR_OPEN_SHORT, 4);
    ShowTab(false, 0);
    ShowTab(false, 1);
    Press(22);
    const TradeVar sent = LastEntry().m_tradeVar;
    EXPECT_EQ(sent.tradeDirection, DIR_CLOSE_SHORT);
    EXPECT_EQ(sent.vol, 4);
    // The mirror of the long case: a short position is bought back at the ask, one above the last
    // price of 3500.
    EXPECT_DOUBLE_EQ(sent.price, 3501);
}

TEST_F(ActionsTest, RefusalsOfThePositionButtons) {
    // The setup runs after the position tab is shown and right before the press. The barred
    // account is refused with no row chosen, so that check comes ahead of the one for the choice.
    struct Case {
        const char* name;
        std::function<void()> setup;
        int button;
        const char16_t* message;
    } cases[] = {
        {"barred real account", [] { g_tradeEnv = ENV_REAL, g_accountRunStatus = 3; }, 22,
         u"已禁止交易，请和管理员联系"},
        {"not on positions", [this] { ShowTab(false, 2); }, 20, u"请先点击持仓明细列表选择持仓！"},
        {"two rows, none chosen", [] {}, 21, u"请先点击持仓明细列表选择持仓！"},
        {"close all off positions", [this] { ShowTab(false, 0); }, 24, u"请先点击持仓明细！"},
        {"no trading day",
         [this] {
             // A row is chosen in this case and the next, because without a choice the press would
             // be refused before the calendar or the session is looked at.
             instruments->holidays.insert(Fun_GetTodayStart());
             SelectRows(panel().PositionGrid(), 1, 1);
         },
         22, u"今天不是当前合约的交易日或者合约已经过期!"},
        {"out of session",
         [this] {
             instruments->inSession = false;
             SelectRows(panel().PositionGrid(), 1, 1);
         },
         22, u"现在不是当前合约的交易时段!"},
    };
    // Two positions are needed: with a single row the buttons would take it even when none is
    // chosen.
    Fill("rb2405", DIR_OPEN_LONG, 2);
    Fill("cu2405", DIR_OPEN_SHORT, 2);
    const std::int32_t before = Trade_Core().books.GetOrderRef(ENV_REAL_SIM);
    for (const Case& c : cases) {
        ShowTab(false, 0);
        // Coming back from another tab gives each case the position list again, also after a setup
        // that left it.
        ShowTab(false, 1);
        c.setup();
        seam.Clear();
        Press(c.button);
        // Everything a setup may have changed is put back before the expectation, whichever case
        // ran, so no case inherits the refusal of the one before.
        g_tradeEnv = ENV_REAL_SIM;
        g_accountRunStatus = 0;
        instruments->holidays.clear();
        instruments->inSession = true;
        EXPECT_EQ(seam.MessageTexts(), QStringList{QString::fromUtf16(c.message)}) << c.name;
    }
    EXPECT_EQ(Trade_Core().books.GetOrderRef(ENV_REAL_SIM), before) << "no order was sent";
}

// Three positions on 持仓明细, ni2405 (no quote at all) visited second by 一键全平.
class CloseAllTest : public ActionsTest {
protected:
    void SetUp() override {
        ActionsTest::SetUp();
        Fill("rb2405", DIR_OPEN_LONG, 2);
        Fill("ni2405", DIR_OPEN_SHORT, 3);
        Fill("ag2406", DIR_OPEN_LONG, 1);
        // The positions were filled past the panel; this round loads them into PositionRows, which
        // is read next.
        Timers();
        rows = panel().PositionRows();
        // Three positions plus the stored row 0, which shows no position.
        ASSERT_EQ(rows.size(), 4u);
        // Grid row r shows stored row 4 - r; make ni2405 the second visited (grid row 2).
        std::vector<std::string> visited = {rows[3][1], rows[2][1], rows[1][1]};
        ASSERT_NE(std::find(visited.begin(), visited.end(), "ni2405"), visited.end());
        // Noted and not asserted here, because the order in which the books list positions matters
        // to just one of the tests.
        middleIsZn = visited[1] == "ni2405";
        // The contract visited last is the one whose session a test closes to stop the run at its
        // end.
        last = visited[2];
    }
    std::vector<NoteRow> rows;
    bool middleIsZn = false;
    std::string last;
};

TEST_F(CloseAllTest, SendsEveryRowAndCollectsTheFailuresInOneBox) {
    const std::int32_t before = Trade_Core().books.GetOrderRef(ENV_REAL_SIM);
    seam.Clear();
    Press(24);
    EXPECT_EQ(seam.MessageTexts(), QStringList{u"ni2405 平仓价格为0不能交易"_s});
    // The row without a price does not stop the run: of three rows two orders go out, wherever
    // ni2405 stands.
    EXPECT_EQ(Trade_Core().books.GetOrderRef(ENV_REAL_SIM), before + 2) << "the other two were sent";
}

TEST_F(CloseAllTest, ARowOutOfSessionStopsTheRestButTheFailuresBeforeItAreStillTold) {
    // The expected count holds for one order of visits: first row sent, ni2405 collected as a
    // failure, third row out of session. If ni2405 came first or last, the numbers below would
    // differ.
    ASSERT_TRUE(middleIsZn) << "the books list the positions in another order";
    instruments->closedCodes.insert(last);
    const std::int32_t before = Trade_Core().books.GetOrderRef(ENV_REAL_SIM);
    seam.Clear();
    Press(24);
    // The session message comes at once and ends the run; the failures collected until then follow
    // in their own box.
    EXPECT_EQ(seam.MessageTexts(),
              (QStringList{u"现在不是当前合约的交易时段!"_s, u"ni2405 平仓价格为0不能交易"_s}));
    EXPECT_EQ(Trade_Core().books.GetOrderRef(ENV_REAL_SIM), before + 1) << "only the first row was sent";
}

TEST_F(ActionsTest, TheContextMenuResetsOrOverwritesTheModelsPositions) {
    LoadModel("rb2405");
    // Eight different values, so that a mixed up box shows: actual long 2 at 3500, actual short 1
    // at 3600, logic long 3 at 3400, logic short 4 at 3700.
    Modal_ModifyModalVar(0, 2, 1, 3, 4, 3500, 3600, 3400, 3700);
    Timers();
    CNoteListEx& grid = panel().OrderGrid();
    ASSERT_EQ(grid.GetRowCount(), 2);
    // Reads a new copy from the engine at each call; a copy taken earlier would not show what the
    // menu changed.
    const auto model = [] {
        std::vector<trading::AutoTradeModel> models;
        Modal_GetAllData(models);
        return models.at(0);
    };

    // 修改持仓参数 shows the model's own positions; OK with a side at 0 lots stores price 0.
    seam.AnswerMenu(CWndNoteList::kCmdModifyPosition);
    std::vector<QString> shown;
    // Queued before the right click, since menu and dialog both run inside its handling. The boxes
    // are read before they are edited, in pairs of lots and price.
    seam.AnswerModal([&](ui::Dialog& dialog) {
        for (int id : {8683, 8682, 8681, 8684, 8685, 8686, 8687, 8688})
            shown.push_back(dialog.GetDlgItemText(id));
        // Sets the actual short lots to 0 and leaves 3600 in the price box, so the stored price of
        // 0 must come from the dialog's own rule.
        dialog.SetDlgItemText(8681, u"0"_s);
        dialog.SetDlgItemText(8683, u"5"_s);
        // The click runs the dialog's OK handling, which takes over the edited boxes; the return
        // value just reports the result to the caller.
        dialog.ClickButton(ui::IDOK);
        return ui::IDOK;
    });
    ui::test::RightClick(grid, grid.GetCellRect(1, 2).center());
    ui::test::ProcessEvents(20);
    const auto menus = seam.RecordsOf(ui::SeamRecord::Kind::Menu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].text, u"复位持仓参数|修改持仓参数"_s);
    EXPECT_EQ(shown, (std::vector<QString>{u"2"_s, u"3500.00"_s, u"1"_s, u"3600.00"_s, u"3"_s, u"3400.00"_s,
                                           u"4"_s, u"3700.00"_s}));
    trading::AutoTradeModel m = model();
    EXPECT_EQ(m.nModalLongPosition, 5);
    EXPECT_EQ(m.nModalShortPosition, 0);
    EXPECT_DOUBLE_EQ(m.ModalShortPositionAvgPrice, 0);
    // The logic boxes were not touched, so OK writes their old lots back unchanged.
    EXPECT_EQ(m.nLogicLongPosition, 3);
    EXPECT_EQ(m.nLogicShortPosition, 4);

    // -1 in both logic boxes leaves the logic position as it is.
    seam.AnswerMenu(CWndNoteList::kCmdModifyPosition);
    seam.AnswerModal([&](ui::Dialog& dialog) {
        // Both logic boxes get -1 while the actual long side changes to 7. This shows that -1
        // skips the logic position without dropping the rest of the input.
        dialog.SetDlgItemText(8685, u"-1"_s);
        dialog.SetDlgItemText(8687, u"-1"_s);
        dialog.SetDlgItemText(8683, u"7"_s);
        dialog.ClickButton(ui::IDOK);
        return ui::IDOK;
    });
    Timers();
    ui::test::RightClick(grid, grid.GetCellRect(1, 2).center());
    ui::test::ProcessEvents(20);
    m = model();
    EXPECT_EQ(m.nModalLongPosition, 7);
    EXPECT_EQ(m.nLogicLongPosition, 3);
    EXPECT_EQ(m.nLogicShortPosition, 4);

    // 复位持仓参数 zeroes the actual position only.
    seam.AnswerMenu(CWndNoteList::kCmdResetPosition);
    // No dialog answer is queued, as the reset acts directly from the menu.
    ui::test::RightClick(grid, grid.GetCellRect(1, 2).center());
    ui::test::ProcessEvents(20);
    m = model();
    EXPECT_EQ(m.nModalLongPosition, 0);
    EXPECT_EQ(m.ModalTotalPosition, 0);
    EXPECT_EQ(m.nLogicLongPosition, 3);
    // The cell already shows 0 without another call to Timers, so the reset also brings the grid
    // up to date.
    EXPECT_EQ(grid.GetItemText(1, 12), u"0"_s);
}

} // namespace
} // namespace lists_test
