// The list panel's six lists after a scripted day on the real trading core and engine, and the
// rules by which its timers rebuild them.
#include "terminal/lists/tests/lists_fixture.h"

namespace lists_test {
namespace {

class NoteListTest : public PanelTest {};

// The captions of each tab, as the trader reads them.
const std::vector<std::vector<QString>> kCaptions = {
    {u"序号"_s, u"策略名"_s, u"合约"_s, u"名称"_s, u"开仓手数"_s, u"周期"_s, u"状况"_s, u"最大持仓"_s,
     u"理论多头"_s, u"理多均价"_s, u"理论空头"_s, u"理空均价"_s, u"实际多头"_s, u"实多均价"_s, u"实际空头"_s,
     u"实空均价"_s, u"实际总持仓"_s, u"启动时间"_s},
    {u"序号"_s, u"合约"_s, u"名称"_s, u"买卖"_s, u"开平"_s, u"价格"_s, u"手数"_s, u"有效期"_s, u"状况"_s,
     u"委托号"_s, u"委托时间"_s},
    {u"序号"_s, u"合约"_s, u"名称"_s, u"买卖"_s, u"开平"_s, u"价格"_s, u"手数"_s, u"有效期"_s, u"条件"_s,
     u"状况"_s, u"报单时间"_s},
    {u"序号"_s, u"合约"_s, u"名称"_s, u"累计交易总数"_s, u"多仓均价"_s, u"空仓均价"_s, u"商品盈亏"_s,
     u"累计手续费"_s, u"累计成交总额"_s, u"累计基本保证金"_s, u"累计维持保证金"_s},
    {u"序号"_s, u"合约"_s, u"名称"_s, u"多空"_s, u"手数"_s, u"昨仓"_s, u"今仓"_s, u"可用手数"_s,
     u"开仓均价"_s, u"浮动盈亏"_s, u"浮盈比例"_s, u"持仓均价"_s, u"持仓盈亏"_s, u"基本保证金"_s},
    {u"序号"_s, u"合约"_s, u"名称"_s, u"买卖"_s, u"开平"_s, u"价格"_s, u"手数"_s, u"手续费"_s, u"下单时间"_s,
     u"报单时间"_s, u"成交时间"_s, u"报单号"_s, u"成交号"_s, u"条件"_s},
};

TEST_F(NoteListTest, StartsOnStrategyRunsAndPositionsWithEveryTabsCaptionsInOrder) {
    EXPECT_EQ(panel().GetWindowClassName(), u"CWndNoteList"_s);
    EXPECT_EQ(panel().GetDlgCtrlID(), 2009);
    EXPECT_EQ(panel().OrderTabs().GetActiveTab(), 0);
    EXPECT_EQ(panel().PositionTabs().GetActiveTab(), 1);
    const QString labels[] = {u"策略运行"_s, u"委托单"_s,   u"条件单"_s,
                              u"已平合约"_s, u"持仓明细"_s, u"成交记录"_s};
    for (int t = 0; t < 6; ++t) {
        const bool orderSide = t < 3;
        ShowTab(orderSide, t % 3);
        auto& tabs = orderSide ? panel().OrderTabs() : panel().PositionTabs();
        EXPECT_EQ(tabs.GetTabLabel(t % 3), labels[t]);
        ui::GridCtrl& grid =
            orderSide ? static_cast<ui::GridCtrl&>(panel().OrderGrid()) : panel().PositionGrid();
        EXPECT_EQ(RowTexts(grid, 0), kCaptions[t]) << t;
        EXPECT_EQ(grid.GetRowCount(), 1) << "only the caption row on an empty day, tab " << t;
        if (orderSide) {
            EXPECT_EQ(grid.GetItemBkColour(0, 1), kNoteBeige);
        }
    }
}

// The main window makes its panels small and sizes them before it is first shown, when the tab
// widgets have not yet moved their bars: each grid still takes its side above the strip, and the
// buttons sit on the strip below it.
TEST_F(NoteListTest, SizedBeforeItIsShownEachGridFillsItsSideAboveTheStrip) {
    ui::Wnd hidden;
    hidden.Create({}, 0, QRect(0, 0, 1500, 300), nullptr);
    CWndNoteList list;
    ASSERT_TRUE(list.CreatePanel(&hidden, QRect(0, 0, 1500, 40)));
    list.MoveWindow(QRect(0, 0, 1500, 300));
    hidden.ShowWindow(ui::SW_SHOW); // the resizes held back while hidden arrive now
    for (NoteTabs* tabs : {&list.OrderTabs(), &list.PositionTabs()}) {
        const QRect grid = (tabs == &list.OrderTabs() ? list.OrderGrid() : list.PositionGrid()).GetRectInParent();
        EXPECT_EQ(grid.top(), 0);
        EXPECT_GT(grid.height(), 300 - 40) << "the strip is less than 40 pixels high";
    }
    const QRect button = list.ActionButton(20)->GetRectInParent(); // 平33%, the first position button
    EXPECT_EQ(button.top(), list.PositionGrid().GetRectInParent().bottom() + 2);
    list.DestroyWindow();
    hidden.DestroyWindow();
}

TEST_F(NoteListTest, TheSixListsAfterADayOfOrdersAndFills) {
    LoadModel("rb2405");
    LoadModel("cu2405");
    Fill("rb2405", DIR_OPEN_LONG, 3);  // fill 1
    Fill("cu2405", DIR_OPEN_SHORT, 2); // fill 2
    Fill("rb2405", DIR_CLOSE_LONG, 1); // fill 3: rb2405 is now a closed contract too
    Working("ag2406", 4, 3000);        // older working order
    Working("rb2405", 1, 3001);        // newest working order
    Timed("ag2406", 2);
    Timed("cu2405", 5);
    Quote("rb2405", 3510); // rb long floats +
    Quote("cu2405", 3520); // cu short floats -

    // 策略运行: one row per model in model order, numbered from 1.
    Timers();
    CNoteListEx& orders = panel().OrderGrid();
    ASSERT_EQ(orders.GetRowCount(), 3);
    std::vector<trading::AutoTradeModel> models;
    Modal_GetAllData(models);
    ASSERT_EQ(models.size(), 2u);
    for (int r = 1; r <= 2; ++r) {
        const auto& m = models[r - 1];
        EXPECT_EQ(orders.GetItemText(r, 0), QString::number(r));
        EXPECT_EQ(orders.GetItemText(r, 1), U(kProbeName));
        EXPECT_EQ(orders.GetItemText(r, 2), U(m.strCode));
        EXPECT_EQ(orders.GetItemText(r, 5), u"1 分钟"_s);
        EXPECT_EQ(orders.GetItemText(r, 9), QString::number(m.dLogicLongPositionAvgPrice, 'f', 2));
        EXPECT_EQ(orders.GetItemText(r, 17), u"2024-04-10 10:00:00"_s);
        EXPECT_EQ(orders.GetItemBkColour(r, 0), kNoteBeige);
        EXPECT_EQ(orders.GetItemBkColour(r, 3), ui::Rgb(255, 255, 255));
    }
    EXPECT_EQ(orders.GetItemText(1, 2), u"rb2405"_s);
    EXPECT_EQ(orders.GetItemText(2, 2), u"cu2405"_s);

    // 委托单: the core's records reversed; the newest order on top, numbered 1, 2, ...
    ShowTab(true, 1);
    std::vector<EntrustRecord> entrusts;
    TradeList_FormatOrderRows(entrusts, "");
    ASSERT_GE(entrusts.size(), 2u);
    ASSERT_EQ(orders.GetRowCount(), static_cast<int>(entrusts.size()) + 1);
    const EntrustRecord& newest = entrusts.back();
    EXPECT_EQ(RowTexts(orders, 1),
              (std::vector<QString>{u"1"_s, U(newest.strCode), U(newest.strName), U(newest.strBuySell),
                                    U(newest.strKaiPing), U(newest.strPrice), U(newest.strVol),
                                    U(newest.strValidity), U(newest.strStatus), U(newest.strReportNo),
                                    U(newest.strEntrustTime)}));
    EXPECT_EQ(orders.GetItemText(1, 1), u"rb2405"_s);
    EXPECT_EQ(orders.GetItemText(2, 0), u"2"_s);
    EXPECT_EQ(orders.GetItemText(static_cast<int>(entrusts.size()), 2), U(entrusts.front().strName));

    // 条件单: reversed the same way, the condition text in column 8.
    ShowTab(true, 2);
    std::vector<OptionRowRecord> options;
    Trade_GetEntrustRows(options);
    ASSERT_EQ(options.size(), 2u);
    ASSERT_EQ(orders.GetRowCount(), 3);
    EXPECT_EQ(orders.GetItemText(1, 1), U(options[1].strCode));
    EXPECT_EQ(orders.GetItemText(1, 8), U(options[1].strMemo));
    EXPECT_EQ(orders.GetItemText(1, 10), U(options[1].strCreateTime));
    EXPECT_EQ(orders.GetItemText(2, 1), U(options[0].strCode));

    // 持仓明细: newest stored row on top showing "1"; the columns as the Part maps them.
    ShowTab(false, 1);
    CNoteListEx& positions = panel().PositionGrid();
    std::vector<PositionRowRecord> held;
    Trade_GetPositionRows(held);
    ASSERT_EQ(held.size(), 2u);
    ASSERT_EQ(positions.GetRowCount(), 3);
    const PositionRowRecord& top = held.back();
    EXPECT_EQ(
        RowTexts(positions, 1),
        (std::vector<QString>{u"1"_s, U(top.strCode), U(top.strName), U(top.strSide), U(top.strVol),
                              U(top.strYesterdayVol), U(top.strTodayVol), U(top.strCanUseVol),
                              U(top.strOpenAveragePrice), U(top.strProfitByOpen), U(top.strReturnRateByOpen),
                              U(top.strAveragePrice), U(top.strProfit), U(top.strMargin)}));
    EXPECT_EQ(positions.GetItemText(2, 0), u"2"_s);
    EXPECT_EQ(positions.GetItemText(2, 1), U(held.front().strCode));

    // 已平合约: one row per traded contract.
    ShowTab(false, 0);
    std::vector<ContractRowRecord> closed;
    TradeList_FormatEntrustRows(closed);
    ASSERT_FALSE(closed.empty());
    ASSERT_EQ(positions.GetRowCount(), static_cast<int>(closed.size()) + 1);
    const ContractRowRecord& c = closed.back();
    EXPECT_EQ(RowTexts(positions, 1),
              (std::vector<QString>{u"1"_s, U(c.strCode), U(c.strName), U(c.strCloseVol), U(c.strLongAverage),
                                    U(c.strShortAverage), U(c.strProfit), U(c.strCommission),
                                    U(c.strTurnover), U(c.strMargin), U(c.strZepMargin)}));

    // 成交记录: three fills, the newest (the rb2405 close) on top.
    ShowTab(false, 2);
    ASSERT_EQ(positions.GetRowCount(), 4);
    EXPECT_EQ(positions.GetItemText(1, 1), u"rb2405"_s);
    EXPECT_EQ(positions.GetItemText(1, 6), u"1"_s);
    EXPECT_EQ(positions.GetItemText(2, 1), u"cu2405"_s);
    EXPECT_EQ(positions.GetItemText(3, 6), u"3"_s);
    EXPECT_EQ(positions.GetItemText(3, 0), u"3"_s);
    for (int r = 1; r <= 3; ++r) {
        const QString side = positions.GetItemText(r, 3);
        ASSERT_TRUE(side == u"买"_s || side == u"卖"_s) << side.toStdString();
        NoteCell cell;
        ASSERT_TRUE(NoteList_PositionCell(panel().PositionRows(), NoteTab::Fills, r, 3, cell));
        EXPECT_EQ(cell.text, side);
        EXPECT_EQ(cell.fg, side == u"买"_s ? kNoteRed : kNoteBlue);
    }
    EXPECT_EQ(positions.GetItemText(1, 3), u"卖"_s);
}

// A strategy on a contract quoted to five decimals shows its average prices with all five.
TEST_F(NoteListTest, StrategyRowsKeepTheContractsDecimals) {
    instruments->records["ni2405"].decimals = 5;
    LoadModel("ni2405");
    trading::AutoTradeModel logic = Settings("ni2405");
    logic.nLogicLongPosition = 2;
    logic.dLogicLongPositionAvgPrice = 1.13815;
    logic.nLogicShortPosition = 1;
    logic.dLogicShortPositionAvgPrice = 1.1381;
    Modal_SetLogicPosition(0, logic);
    Timers();
    CNoteListEx& orders = panel().OrderGrid();
    ASSERT_EQ(orders.GetRowCount(), 2);
    EXPECT_EQ(orders.GetItemText(1, 9), u"1.13815"_s);
    EXPECT_EQ(orders.GetItemText(1, 11), u"1.13810"_s);
    EXPECT_EQ(orders.GetItemText(1, 13), u"0.00000"_s); // no fill yet
}

TEST_F(NoteListTest, PositionSideColoursFollowTheSignOfTheProfitColumnsAndTheSideWords) {
    struct Case {
        const char* profit;
        ui::ColorRef colour;
    } cases[] = {
        {"0.000001", ui::Rgb(0, 0, 0)}, {"5", kNoteBlue}, {"-5", kNoteRed}, {"-0.000001", ui::Rgb(0, 0, 0)}};
    for (const Case& c : cases) {
        NoteRow row(14, "x");
        row[9] = row[12] = c.profit;
        const std::vector<NoteRow> rows = {NoteList_Captions(NoteTab::Positions), row};
        for (int col : {9, 12}) {
            NoteCell cell;
            ASSERT_TRUE(NoteList_PositionCell(rows, NoteTab::Positions, 1, col, cell));
            EXPECT_EQ(cell.fg, c.colour) << c.profit;
            // Another tab leaves numbers black.
            ASSERT_TRUE(NoteList_PositionCell(rows, NoteTab::Fills, 1, col, cell));
            EXPECT_EQ(cell.fg, ui::Rgb(0, 0, 0));
        }
    }
    // A stored row shorter than the captions leaves the cell empty and says so.
    const std::vector<NoteRow> shortRows = {NoteList_Captions(NoteTab::Fills), NoteRow{"", "rb2405"}};
    NoteCell cell;
    EXPECT_FALSE(NoteList_PositionCell(shortRows, NoteTab::Fills, 1, 5, cell));
    EXPECT_TRUE(cell.text.isEmpty());
}

TEST_F(NoteListTest, TimersRebuildOnTheCoresFlagsAndPositionsOnlyOnTheirOwn) {
    ShowTab(true, 1);
    ShowTab(false, 1); // 持仓明细
    g_bTradeListChanged = 0;
    g_bPositionListChanged = 0;
    Working("ag2406", 1, 3000);
    Fill("rb2405", DIR_OPEN_LONG, 2);
    EXPECT_EQ(panel().OrderGrid().GetRowCount(), 1) << "nothing is shown before a timer";
    ASSERT_EQ(g_bTradeListChanged.load(), 1);

    panel().OnTimer(CWndNoteList::kOrderTimer);
    std::vector<EntrustRecord> working;
    TradeList_FormatOrderRows(working, "");
    ASSERT_FALSE(working.empty());
    EXPECT_EQ(panel().OrderGrid().GetRowCount(), static_cast<int>(working.size()) + 1);
    EXPECT_EQ(g_bTradeListChanged.load(), 0);
    EXPECT_EQ(panel().PositionGrid().GetRowCount(), 1) << "持仓明细 waits for its own timer";

    // Its flag stays raised while another tab is active.
    ShowTab(false, 2);
    panel().OnTimer(CWndNoteList::kPositionTimer);
    EXPECT_EQ(g_bPositionListChanged.load(), 1);
    ShowTab(false, 1);
    EXPECT_EQ(panel().PositionGrid().GetRowCount(), 2) << "a tab change rebuilds at once";
    Fill("cu2405", DIR_OPEN_SHORT, 1);
    panel().OnTimer(CWndNoteList::kOrderTimer);
    EXPECT_EQ(panel().PositionGrid().GetRowCount(), 2);
    panel().OnTimer(CWndNoteList::kPositionTimer);
    EXPECT_EQ(panel().PositionGrid().GetRowCount(), 3);
    EXPECT_EQ(g_bPositionListChanged.load(), 0);

    // On 已平合约 and 成交记录 the order timer refreshes the position side too.
    ShowTab(false, 2);
    EXPECT_EQ(panel().PositionGrid().GetRowCount(), 3);
    Fill("ag2406", DIR_OPEN_LONG, 1);
    panel().OnTimer(CWndNoteList::kOrderTimer);
    EXPECT_EQ(panel().PositionGrid().GetRowCount(), 4);
}

TEST_F(NoteListTest, OrderSideUpdatesTextsInPlaceAndRefitsOnlyWhenTheRowCountChanges) {
    Working("ag2406", 1, 3000);
    ShowTab(true, 1);
    CNoteListEx& grid = panel().OrderGrid();
    const int priceWidth = grid.GetColumnWidth(5);
    ASSERT_EQ(grid.GetRowCount(), 2);
    // The same single row with a wider status text: written in place, widths kept.
    const QString before = grid.GetItemText(1, 8);
    grid.SetItemText(1, 8, u"x"_s);
    grid.SetColumnWidth(8, 40);
    panel().RefreshOrderList(u"委托单"_s, false);
    EXPECT_EQ(grid.GetItemText(1, 8), before);
    EXPECT_EQ(grid.GetColumnWidth(8), 40);
    // One more row: rebuilt and refitted.
    Working("ag2406", 120, 2999.5);
    panel().RefreshOrderList(u"委托单"_s, false);
    ASSERT_EQ(grid.GetRowCount(), 3);
    EXPECT_GT(grid.GetColumnWidth(8), 40);
    EXPECT_GE(grid.GetColumnWidth(5), priceWidth);
}

TEST_F(NoteListTest, FillsAppendOnlyNewRowsAndStartOverAfterATabChangeOrALoginChange) {
    bool playbackShown = false;
    panel().SetPlaybackShownQuery([&] { return playbackShown; });
    Fill("rb2405", DIR_OPEN_LONG, 1);
    Fill("rb2405", DIR_OPEN_LONG, 2);
    ShowTab(false, 2);
    CNoteListEx& grid = panel().PositionGrid();
    ASSERT_EQ(grid.GetRowCount(), 3);
    const NoteRow oldest = panel().PositionRows()[1];

    // A new fill adds one row on top; the stored rows already shown stay as they are.
    Fill("cu2405", DIR_OPEN_SHORT, 4);
    panel().RefreshPositionList(u"成交记录"_s);
    ASSERT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(grid.GetItemText(1, 1), u"cu2405"_s);
    EXPECT_EQ(panel().PositionRows()[1], oldest);
    EXPECT_EQ(grid.GetItemText(3, 6), u"1"_s);

    // An unchanged number of fills leaves the rows alone (a marked row survives).
    const_cast<NoteRow&>(panel().PositionRows()[1])[13] = "mark";
    panel().RefreshPositionList(u"成交记录"_s);
    EXPECT_EQ(panel().PositionRows()[1][13], "mark");

    // Leaving and coming back rebuilds from the first fill.
    ShowTab(false, 0);
    ShowTab(false, 2);
    EXPECT_EQ(panel().PositionRows()[1], oldest);
    ASSERT_EQ(grid.GetRowCount(), 4);

    // The playback dialog shown: emptied and filled again from the first fill.
    const_cast<NoteRow&>(panel().PositionRows()[1])[13] = "mark";
    playbackShown = true;
    Fill("ag2406", DIR_OPEN_LONG, 1);
    panel().RefreshPositionList(u"成交记录"_s);
    ASSERT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(panel().PositionRows()[1], oldest);
}

TEST_F(NoteListTest, RefreshCodesRebuildTheirLists) {
    ShowTab(true, 2);
    Timed("ag2406", 1);
    panel().RefreshLists(7);
    EXPECT_EQ(panel().OrderGrid().GetRowCount(), 1) << "other codes do nothing";
    panel().RefreshLists(CWndNoteList::kRefreshConditions);
    EXPECT_EQ(panel().OrderGrid().GetRowCount(), 2);
    ShowTab(true, 1);
    Working("ag2406", 1, 3000);
    panel().RefreshLists(CWndNoteList::kRefreshConditions);
    EXPECT_EQ(panel().OrderGrid().GetRowCount(), 1) << "100 only rebuilds 条件单";
    Fill("rb2405", DIR_OPEN_LONG, 1);
    panel().RefreshLists(CWndNoteList::kRefreshBoth);
    EXPECT_EQ(panel().OrderGrid().GetRowCount(), 2);
    EXPECT_EQ(panel().PositionGrid().GetRowCount(), 2);
}

TEST_F(NoteListTest, PicturesOfEveryTabForAPerson) {
    LoadModel("rb2405");
    LoadModel("cu2405");
    Fill("rb2405", DIR_OPEN_LONG, 3);
    Fill("cu2405", DIR_OPEN_SHORT, 2);
    Fill("rb2405", DIR_CLOSE_LONG, 1);
    Working("ag2406", 4, 3000);
    Timed("ag2406", 2);
    Quote("rb2405", 3510);
    Quote("cu2405", 3520);
    const char* names[3][2] = {{"strategies", "closed"}, {"orders", "positions"}, {"conditions", "fills"}};
    Timers();
    for (int t = 0; t < 3; ++t) {
        ShowTab(true, t);
        ShowTab(false, t);
        SavePng(QString::fromUtf8(names[t][0]) + u'_' + QString::fromUtf8(names[t][1]));
    }
}

} // namespace
} // namespace lists_test
