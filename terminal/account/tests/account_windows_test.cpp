// The account panel, the money curve window, the history trade window and the model run
// window, offscreen against a scripted trading core and trade database.
#include <gtest/gtest.h>

#include <QDir>

#include "account_fixture.h"
#include "charts/container/custom_graph.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"
#include "terminal/account/account_panel.h"
#include "terminal/account/history_trade_dlg.h"
#include "terminal/account/model_run_dlg.h"
#include "terminal/account/money_curve_dlg.h"
#include "terminal/account/playback_capital.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"
#include "ui/text.h"

namespace {

using account_test::Fill;

// Leaves a picture in a snapshots folder beside the suite's output folder, which is made when it
// does not exist. The tests here do not compare the pictures; they are for looking at.
void SaveSnapshot(const ui::Wnd& wnd, const char* name) {
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + QStringLiteral("/../snapshots");
    QDir().mkpath(folder);
    ui::Window_SavePng(wnd, folder + u'/' + QString::fromUtf8(name));
}

// Common ground of the window tests: the application and the clock are set up once for the suite,
// while the trading core, the trading environment and the change flags start anew for each test.
class AccountWindowsTest : public DatabaseTest {
protected:
    static void SetUpTestSuite() {
        ui::test::EnsureApplication();
        // The time texts of the fills are parsed as local time, so a fixed zone makes them the
        // same instants on every machine.
        account_test::UseExchangeClock();
    }
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt("resource/image/162.png");
        account_test::InstallFakeCore();
        // The change flags are globals and outlive a test; one left up would make the next test's
        // timers refresh without a change of its own.
        g_bAccountChanged = 0;
        g_bMoneyCurveChanged = 0;
    }
    void TearDown() override { g_tradeEnv = ENV_NONE; }

    // Asked for on each call rather than kept, because every SetUp installs a new core.
    static TradeListManager& Books() { return Trade_Core().books; }
    // Only the two profits vary. With the fixed start money and fees the net value is 1000000 +
    // closedProfit + floating - 100, which the expected texts rely on.
    static void SetFigures(double closedProfit, double floating) {
        TradeListManager::MoneyFigures m;
        m.startMoney = 1000000;
        m.totalProfitLoss = closedProfit;
        m.dynamicProfitLoss = floating;
        m.totalCommision = 100;
        m.totalMargin = 50000;
        m.totalZepMargin = 25000;
        m.totalValue = 500000;
        Books().SetMoney(ENV_REAL_SIM, m);
    }
    // A panel of the main window's width, 600 pixels high, with a notice page of its own.
    static void MakePanel(CWndBaseInfo& panel, int height = 600) {
        // The fetcher goes in before the window is made, so the notice comes from this text
        // whenever the panel asks for it.
        panel.SetNoticeFetcher([](const QString&) -> std::optional<QByteArray> {
            return QByteArray(
                "<html><body><p>\xe5\x85\xac\xe5\x91\x8a: \xe4\xbb\x8a\xe6\x97\xa5\xe5\xa4\x9c\xe7\x9b\x98"
                "\xe6\xad\xa3\xe5\xb8\xb8\xe4\xba\xa4\xe6\x98\x93</p></body></html>");
        });
        panel.Create({}, ui::WS_VISIBLE, QRect(40, 40, 210, height), nullptr, CWndBaseInfo::kId);
        panel.CreateControls();
        panel.FillAccountRows();
    }
    // QRect::bottom() is the last row inside the rectangle, so one more gives the edge where the
    // next window starts, and neighbours can be compared for equality.
    static int Bottom(ui::Wnd& wnd) { return wnd.GetRectInParent().bottom() + 1; }
};

TEST_F(AccountWindowsTest, PanelShowsTheFiguresOfTheScriptedAccount) {
    Books().SetStartMoney(1000000);
    SetFigures(2500, -500);
    CWndBaseInfo panel;
    MakePanel(panel);
    // Net 1000000 + 2500 - 500 - 100 = 1001900; buying power less the margin 50000; cash
    // 1000000 - 100 = 999900 (the fees are paid, the profit is the commodity row's).
    struct Row {
        const char16_t* caption;
        const char16_t* value;
        ui::ColorRef color;
    };
    const ui::ColorRef blue = 0xFF0000, black = 0;
    // The captions stand in the fixed order of the grid. Buying power is 1001900 - 50000 = 951900,
    // the commodity profit 2500 - 500 = 2000, and 10.00% is what a margin of 50000 makes of the
    // value 500000.
    const Row rows[kAccountRows] = {{u"购买力", u"951900.00RMB", black},
                                    {u"资产净值", u"1001900.00RMB", black},
                                    {u"追收金额", u"0.00RMB", black},
                                    {u"商品盈亏", u"2000.00RMB", blue},
                                    {u"基本保证金", u"50000.00RMB", blue},
                                    {u"维持保证金", u"25000.00RMB", blue},
                                    {u"保证金水平", u"10.00%", blue},
                                    {u"最高保证金", u"无限制", blue},
                                    {u"时段", u"当日", black},
                                    {u"现金结余", u"999900.00RMB", black},
                                    {u"信贷限额", u"0.00RMB", black},
                                    {u"控制级数", u"0", black},
                                    {u"保证金类别", u"", black},
                                    {u"经纪", u"", black},
                                    {u"实盘登录", u"未登入", black}};
    for (int row = 0; row < kAccountRows; ++row) {
        EXPECT_EQ(panel.Grid().GetItemText(row, 0), QString::fromUtf16(rows[row].caption)) << row;
        EXPECT_EQ(panel.Grid().GetItemText(row, 1), QString::fromUtf16(rows[row].value)) << row;
        EXPECT_EQ(panel.Grid().GetItemFgColour(row, 1), rows[row].color) << row;
    }
    EXPECT_TRUE(panel.Notice().GetPlainText().contains(QString::fromUtf16(u"夜盘")));
    SaveSnapshot(panel, "account_panel.png");

    // A fill raises the flag; the timer rewrites the changed values.
    SetFigures(3500, -500);
    // Raised after the new figures are in the books, so the tick that takes the flag finds them:
    // 1000000 + 3500 - 500 - 100 = 1002900 net and 3500 - 500 = 3000 commodity profit.
    g_bAccountChanged = 1;
    panel.StartTimers();
    EXPECT_TRUE(ui::test::WaitUntil([&] { return panel.Grid().GetItemText(1, 1) == u"1002900.00RMB"; }));
    // The flag being down shows that the panel's timer took it, not only that the text changed.
    EXPECT_EQ(g_bAccountChanged.load(), 0);
    EXPECT_EQ(panel.Grid().GetItemText(3, 1), u"3000.00RMB");
}

// The figures' grid takes 65/197 of the panel: 197 pixels of a 600 one, 277 of the 840 the
// account panel gets in a 1600x900 window, 336 of the 1020 of full HD. Fifteen rows of 22
// need 330 and a border of 2: the shorter grids narrow their rows to (height - 2) / 15, not
// below 16, so a 900-pixel window shows every figure.
TEST_F(AccountWindowsTest, FigureRowsNarrowUntilEveryFigureFits) {
    // Integer division gives the row heights: (197 - 2) / 15 is 13 and is raised to 16, (277 - 2)
    // / 15 is 18, (336 - 2) / 15 is 22. Fifteen rows then need 240, 270 and 330 pixels before the
    // border, so only the first grid is too short.
    const struct {
        int panelHeight, gridHeight, rowHeight;
        bool allShown;
    } cases[] = {{600, 197, 16, false}, {840, 277, 18, true}, {1020, 336, 22, true}};
    for (const auto& c : cases) {
        CWndBaseInfo panel;
        MakePanel(panel, c.panelHeight);
        // Lets waiting events run first, so that the heights are measured after the layout has
        // settled.
        ui::test::ProcessEvents();
        const int gridHeight = panel.Grid().GetRectInParent().height();
        EXPECT_EQ(gridHeight, c.gridHeight) << c.panelHeight;
        int total = 0;
        for (int row = 0; row < kAccountRows; ++row) {
            EXPECT_EQ(panel.Grid().GetRowHeight(row), c.rowHeight) << c.panelHeight << " row " << row;
            total += panel.Grid().GetRowHeight(row);
        }
        // The 2 is the grid's border: 15 x 18 + 2 = 272 fits into 277, while 15 x 16 + 2 = 242
        // does not fit into 197.
        EXPECT_EQ(total + 2 <= gridHeight, c.allShown) << c.panelHeight;
        if (c.panelHeight == 840) SaveSnapshot(panel, "account_panel_840.png");
    }
}

TEST_F(AccountWindowsTest, PanelLayoutOfSixHundredPixels) {
    CWndBaseInfo panel;
    MakePanel(panel);
    struct Edge {
        ui::Wnd* wnd;
        int top, bottom;
    };
    // Top and exclusive bottom of each child from the logo down. Each starts where the one before
    // ends, as in 92 + 197 = 289 for the grid, except for the 10 pixels between the kind choice
    // and the curve.
    const Edge edges[] = {{&panel.Logo(), 0, 92},     {&panel.Grid(), 92, 289},
                          {&panel.Edge(0), 289, 293}, {&panel.Notice(), 293, 460},
                          {&panel.Edge(1), 460, 463}, {&panel.CurveKind(), 463, 478},
                          {&panel.Curve(), 488, 600}};
    for (const Edge& e : edges) {
        EXPECT_EQ(e.wnd->GetRectInParent().top(), e.top);
        EXPECT_EQ(Bottom(*e.wnd), e.bottom);
    }
}

TEST_F(AccountWindowsTest, PanelTipsExplainFourFiguresAndThePointedCurvePoint) {
    CWndBaseInfo panel;
    MakePanel(panel);
    // Moves the mouse to the middle of a row's caption cell and gives back the tip the panel then
    // holds.
    const auto hover = [&](int row) {
        const QRect cell = panel.Grid().GetCellRect(row, 0);
        ui::test::SendMouse(panel.Grid(), ui::test::Mouse::Move, cell.center());
        return panel.GridTipText();
    };
    EXPECT_TRUE(hover(6).endsWith(u"* 100%"));
    // The tip must end in a single percent sign; a doubled one would be a format escape that
    // reached the screen.
    EXPECT_FALSE(hover(6).endsWith(u"%%"));
    // Rows without an explanation are pointed at right after rows that have one, so an empty text
    // also shows that the tip before it was cleared.
    EXPECT_TRUE(hover(2).isEmpty());
    EXPECT_EQ(hover(1), QString::fromUtf16(u"资产净值 = 现金结余 + 商品盈亏"));
    EXPECT_TRUE(hover(4).isEmpty());

    const double time = static_cast<double>(Fun_ParseDateTimeFull("2024-03-04 09:00:00"));
    // Read before the first tip is sent, so that the comparison below can tell whether both tips
    // fell into the same second.
    const std::int64_t second = Fun_GetCurTime();
    ui::SendMessage(&panel, kCtlCurveHover, CurvePointValue{1234.4, time});
    const QString tip = QString::fromUtf16(u"数值 : 1234\n时间 : 2024-03-04 09:00:00");
    EXPECT_EQ(panel.CurveTipText(), tip);
    ui::SendMessage(&panel, kCtlCurveHover, CurvePointValue{99, time});
    // The curve tip changes at most once a second. If the clock has moved on meanwhile, the second
    // tip may rightly replace the first, so the check is made only within the same second.
    if (Fun_GetCurTime() == second) {
        EXPECT_EQ(panel.CurveTipText(), tip) << "a second tip within the second";
    }
}

TEST_F(AccountWindowsTest, CurvesRedrawOnlyWhenTheirPointsChange) {
    Books().SetStartMoney(1000000);
    // Two closed trades an hour apart: 1709517600 - 1709514000 = 3600 seconds.
    const std::vector<records::CurvePoint> trades = {{1000000, 1709514000}, {1000200, 1709517600}};
    Books().SetOneTradeProfitLoss(trades);
    CWndBaseInfo panel;
    MakePanel(panel);
    panel.RefreshMoneyCurve();
    CCurve* curve = panel.Curve().GetCurve(QStringLiteral("Curve1"));
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->points.size(), 2u);
    EXPECT_EQ(curve->points[1].value, 1000200);
    // A mark the panel did not draw stays while the points are the same.
    panel.Curve().AddData(QStringLiteral("Curve1"), 5, 5, false);
    panel.RefreshMoneyCurve();
    // The two drawn points and the foreign mark make three; a redraw would have removed the mark
    // and left two.
    EXPECT_EQ(panel.Curve().GetCurve(QStringLiteral("Curve1"))->points.size(), 3u);

    // Per day: the starting money of today, at day position 0.
    panel.CurveKind().SetCurSel(1);
    // The choice was set from code, so the command that a user's selection brings is sent by hand
    // to make the panel switch its curve.
    panel.OnCommand(CWndBaseInfo::kIdCurveKind, ui::CBN_SELCHANGE);
    // Looked up again after the switch, so the test does not rest on a pointer taken before the
    // curve was redrawn.
    curve = panel.Curve().GetCurve(QStringLiteral("Curve1"));
    ASSERT_EQ(curve->points.size(), 1u);
    EXPECT_EQ(curve->points[0].value, 1000000);

    // The first double click makes the large window with the panel's choice; later ones reopen it.
    ui::SendMessage(&panel, kCtlCurveDblClk, std::optional<CurvePointValue>());
    CMoneyCurveDlg* window = panel.MoneyCurveDialog();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(window->Kind(), 1);
    // Hidden directly, without the window's own closing. The next double click must bring back
    // this same window, which the pointer comparison checks, and pass on the panel's new choice 0.
    window->ShowWindow(ui::SW_HIDE);
    panel.CurveKind().SetCurSel(0);
    ui::SendMessage(&panel, kCtlCurveDblClk, std::optional<CurvePointValue>());
    EXPECT_EQ(panel.MoneyCurveDialog(), window);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(window->Kind(), 0);
    ASSERT_EQ(window->Curve().GetCurve(QStringLiteral("Curve"))->points.size(), 2u);
    SaveSnapshot(*window, "money_curve_window.png");

    // One change flag for both curves: whichever timer takes it, both show the new point.
    panel.StartTimers();
    // The large window's timer has been running since it was opened, so once the panel's timers
    // start both compete for the one flag. The third point is stored before the flag goes up, so
    // whichever takes it reads the new list.
    std::vector<records::CurvePoint> more = trades;
    more.push_back({999900, 1709521200});
    Books().SetOneTradeProfitLoss(more);
    g_bMoneyCurveChanged = 1;
    ASSERT_TRUE(ui::test::WaitUntil([] { return g_bMoneyCurveChanged.load() == 0; }));
    // Both curves are read as soon as the flag is down, with no further wait, so the tick that
    // took it must have refreshed the other curve too.
    for (const CCurve* shown : {panel.Curve().GetCurve(QStringLiteral("Curve1")),
                                window->Curve().GetCurve(QStringLiteral("Curve"))}) {
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->points.size(), 3u);
        EXPECT_EQ(shown->points[2].value, 999900);
    }
}

// The fixture fills stored in the account's trade database, as the simulated books store them.
class HistoryWindowTest : public AccountWindowsTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it installs the core whose database is opened below.
        // The template database is copied in before DbInit runs.
        AccountWindowsTest::SetUp();
        CopyBuilt("resource/Template/tradeData.db");
        ASSERT_TRUE(Trade_Core().db.DbInit());
        Trade_Core().db.SetCurrentEnv(ENV_REAL_SIM);
        int number = 0;
        for (const TradeRecord& r : account_test::TwoDayFills()) {
            TradeListClass entry;
            entry.strCode = r.strCode;
            entry.m_tradeVar.strCode = r.strCode;
            entry.m_tradeVar.tradeDirection = r.direction;
            entry.vol = entry.TradedVolume = r.vol;
            entry.transactionPrice = r.price;
            entry.strTradeTime = r.strTradeTime;
            entry.strOrderTime = entry.strEntrustTime = r.strTradeTime;
            entry.commision = Fun_StringToDouble(r.strCommision);
            // The fills are numbered T1 to T7 and R1 to R7. The trade number also serves as the
            // fill key, so every stored record has a key of its own.
            entry.strTradeNo = std::string("T").append(std::to_string(++number));
            entry.strReportNo = std::string("R").append(std::to_string(number));
            entry.strFillKey = entry.strTradeNo;
            entry.tradeStatus = STATUS_FILLED;
            ASSERT_TRUE(Trade_Core().db.DbSaveOneTradeRecordQuick(ENV_REAL_SIM, entry));
        }
        // The statistics start from this global. A round 1000000 keeps the expected end value easy
        // to follow.
        g_playbackInitCapital = 1000000;
    }
    void TearDown() override {
        // Puts back the value the global is defined with, since it outlives the test.
        g_playbackInitCapital = 100000000;
        AccountWindowsTest::TearDown();
    }
};

TEST_F(HistoryWindowTest, AllDataGivesTheSheetAndCurvesOfTheStoredFills) {
    // Stands in for message boxes and file dialogs while it exists, so a test can read the
    // messages and answer the dialogs without a user.
    ui::RecordingSeam seam;
    CHistoryTradeRecordDlg window;
    window.ShowWindowFor();
    ASSERT_TRUE(window.IsWindowVisible());
    auto* variety = window.GetItem<ui::ComboBox>(CHistoryTradeRecordDlg::kIdVariety);
    ASSERT_GE(variety->GetCount(), 3);
    EXPECT_EQ(variety->GetLBText(0), u"所有品种");

    window.ClickButton(CHistoryTradeRecordDlg::kIdAllData);
    ASSERT_EQ(window.Records().size(), 7u);
    // Row 0 holds the headings, so seven fills make eight rows. Row 3 is a closing sell of rb2501
    // counted from either end of the list, so the checks on it say nothing about the sort order.
    EXPECT_EQ(window.TradeGrid().GetRowCount(), 8);
    EXPECT_EQ(window.TradeGrid().GetItemText(3, 2), u"rb2501");
    EXPECT_EQ(window.TradeGrid().GetItemText(3, 3), u"卖");
    EXPECT_EQ(window.TradeGrid().GetItemFgColour(3, 3), 0xFF0000u);
    SaveSnapshot(window, "history_trades_list.png");

    // The four closes give 200 - 300 + 100 + 150 = 150, and the fees 4 + 2 + 1 + 1 + 1 + 6 + 5 =
    // 20, so the capital ends at 1000000 + 150 - 20 = 1000130. Three closes won and one lost.
    const auto& texts = window.StatTexts();
    EXPECT_EQ(texts[2], u"2024-03-04");
    EXPECT_EQ(texts[3], u"2024-03-05");
    EXPECT_EQ(texts[4], u"1000000.00 RMB");
    EXPECT_EQ(texts[5], u"1000130.00 RMB");
    EXPECT_EQ(texts[6], u"150.00 RMB");
    EXPECT_EQ(texts[7], u"20.00 RMB");
    EXPECT_EQ(texts[12], u"3 笔");
    EXPECT_EQ(texts[13], u"1 笔");

    // Selecting the tab and showing its page are two steps here; the page is chosen by the tab's
    // title.
    window.Tabs().SetCurSel(1);
    window.ShowTab(QString::fromUtf16(u"按笔曲线"));
    EXPECT_FALSE(window.TradeGrid().IsWindowVisible());
    EXPECT_TRUE(window.StatsGrid().IsWindowVisible());
    EXPECT_EQ(window.StatsGrid().GetItemText(6, 1), u"150.00 RMB");
    const CCurve* curve = window.Curve().GetCurve(QStringLiteral("Curve"));
    ASSERT_NE(curve, nullptr);
    // One point per close, not per fill, running 200, -100, 0, 150. The last equals the profit in
    // the sheet, without starting capital or fees.
    ASSERT_EQ(curve->points.size(), 4u);
    EXPECT_EQ(curve->points[3].value, 150);
    window.Tabs().SetCurSel(2);
    window.ShowTab(QString::fromUtf16(u"按日曲线"));
    // The closes fall on two days, so the daily curve has two points.
    EXPECT_EQ(window.Curve().GetCurve(QStringLiteral("Curve"))->points.size(), 2u);
    SaveSnapshot(window, "history_trades_statistics.png");
}

TEST_F(HistoryWindowTest, QueriesRefuseWrongPeriodsAndExportWritesTheFile) {
    ui::RecordingSeam seam;
    CHistoryTradeRecordDlg window;
    window.ShowWindowFor();
    // "当日": the fills were stored today.
    window.ClickButton(CHistoryTradeRecordDlg::kIdQuery);
    EXPECT_EQ(window.Records().size(), 7u);

    // Checking the button and sending its click are separate steps; after both, the start date
    // must be open for input.
    window.CheckRadioButton(CHistoryTradeRecordDlg::kIdToday, CHistoryTradeRecordDlg::kIdHistory,
                            CHistoryTradeRecordDlg::kIdHistory);
    window.OnCommand(CHistoryTradeRecordDlg::kIdHistory, ui::BN_CLICKED);
    EXPECT_TRUE(window.IsItemEnabled(CHistoryTradeRecordDlg::kIdFrom));
    const std::time_t now = static_cast<std::time_t>(Fun_GetCurTime());
    window.GetItem<ui::DateTimeCtrl>(CHistoryTradeRecordDlg::kIdFrom)->SetTime(now);
    // The end lies 3 x 86400 seconds, three days, before the start, so the query has to be refused
    // with a message.
    window.GetItem<ui::DateTimeCtrl>(CHistoryTradeRecordDlg::kIdTo)->SetTime(now - 3 * 86400);
    window.ClickButton(CHistoryTradeRecordDlg::kIdQuery);
    ASSERT_EQ(seam.MessageTexts().size(), 1);
    EXPECT_EQ(seam.MessageTexts()[0], u"请选择正确的时间段！");
    EXPECT_EQ(window.Records().size(), 7u) << "a refused query keeps the list";

    // Export: a cancelled dialog writes nothing, a chosen path gets the GBK text.
    const std::string path = PathOf("export/trades.csv");
    // The target folder is made beforehand, so the missing file after the cancelled dialog is not
    // due to a missing folder.
    QDir().mkpath(QString::fromStdString(PathOf("export")));
    seam.AnswerFileDialog(std::nullopt);
    window.ClickButton(CHistoryTradeRecordDlg::kIdExport);
    EXPECT_FALSE(Exists("export/trades.csv"));
    seam.AnswerFileDialog(QString::fromStdString(path));
    window.ClickButton(CHistoryTradeRecordDlg::kIdExport);
    const std::string text = ReadFile("export/trades.csv");
    // One line break for the heading line and one for each of the seven fills.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
    EXPECT_EQ(
        ui::Text_FromGbk(text.substr(0, text.find('\n'))),
        QString::fromUtf16(u"名称,合约,买卖,开平,价格,手数,下单时间,报单时间,成交时间,报单号,成交号,条件"));
    // The refusal from the query above is still in the recorded list, so the newest message is the
    // one to look at.
    EXPECT_EQ(seam.MessageTexts().back(), u"数据导出成功");
}

TEST_F(AccountWindowsTest, ModelRunWindowListsTheModelsFillsWithTheirProfit) {
    // Newest first, as the model's list comes: buy-open 1 at 100, sell-close 1 at 108.
    const std::vector<TradeRecord> fills = {Fill("rb2501", 4, 1, 108, "2024-03-04 10:00:00", ""),
                                            Fill("rb2501", 3, 1, 100, "2024-03-04 09:00:00", "")};
    trading::AutoTradeModel params;
    params.strCode = "rb2501";
    params.nCycle = 5;
    CModelRunDlg window(7, params, QStringLiteral("key7"), QStringLiteral("模型运行 rb2501"));
    int reads = 0;
    // Takes the place of the trading core's trade list: it checks that the window asks for its own
    // model 7 and counts the reads.
    window.SetTradeReader([&](std::vector<TradeRecord>& list, std::int32_t index) {
        EXPECT_EQ(index, 7);
        ++reads;
        list = fills;
        return true;
    });
    // Different fees for the opening and the close show that each row is given its own fill.
    window.SetFeeRule([](const TradeRecord& r) { return r.direction == 3 ? 3.0 : 4.0; });
    // The reader and the fee rule are set before this first showing, because it already reads the
    // fills and builds the rows.
    window.ShowAgain();
    // The model's chart on its contract and cycle.
    ASSERT_NE(window.Chart(), nullptr);
    EXPECT_EQ(window.Chart()->Graph().contractCode, "rb2501");
    // Cycle 5 becomes a bar period of 300, that is 5 x 60.
    EXPECT_EQ(window.Chart()->Graph().BarPeriod(), 300);
    EXPECT_TRUE(window.Chart()->IsWindowVisible());
    ASSERT_EQ(window.Rows().size(), 2u);
    // Rows() has no heading and begins with the newest fill, which carries the highest number. In
    // the grid the headings take row 0, so the same fill is in grid row 1.
    EXPECT_EQ(window.Rows()[0][0], u"2");
    EXPECT_EQ(window.Rows()[0][9], u"0") << "no result before the profit curve";
    EXPECT_EQ(window.Grid().GetItemText(0, 8), u"盈亏点数");
    EXPECT_EQ(window.Grid().GetItemText(1, 3), u"卖");

    window.ClickButton(CModelRunDlg::kIdCurveButton);
    EXPECT_EQ(window.ViewMode(), 2);
    EXPECT_FALSE(window.Chart()->IsWindowVisible());
    // Two fills but a single close, so the curve has one point.
    ASSERT_EQ(window.View().LastDrawn().size(), 1u);
    EXPECT_EQ(window.View().LastDrawn()[0].money, 80); // 8 points at the trade unit 10
    // Unchanged fills: a second click leaves the drawing as it is.
    window.Curve().AddData(QStringLiteral("Curve"), 1, 1, false);
    window.ClickButton(CModelRunDlg::kIdCurveButton);
    // The drawn point and the added mark make two; a redraw would have left only the one point.
    EXPECT_EQ(window.Curve().GetCurve(QStringLiteral("Curve"))->points.size(), 2u);

    // Now that the curve has been computed, the rebuilt rows carry results: the close on top has
    // 108 - 100 = 8 points and 8 x 10 = 80 money, while the opening below it stays at 0.
    window.ShowAgain();
    EXPECT_GE(reads, 2);
    EXPECT_EQ(window.Rows()[0][7], u"4");
    EXPECT_EQ(window.Rows()[0][8], u"8");
    EXPECT_EQ(window.Rows()[0][9], u"80");
    EXPECT_EQ(window.Rows()[1][9], u"0");
    SaveSnapshot(window, "model_run_window.png");
    window.ClickButton(CModelRunDlg::kIdChartButton);
    EXPECT_EQ(window.ViewMode(), 1);
    EXPECT_TRUE(window.Chart()->IsWindowVisible());
    SaveSnapshot(window, "model_run_chart.png");
}

// The list panel's road: its factory makes the window of the row's model and shows it.
TEST_F(AccountWindowsTest, ListPanelFactoryMakesAShownModelRunWindow) {
    // Declared before the window it owns, so it is destroyed after it.
    ui::Wnd owner;
    owner.Create({}, ui::WS_VISIBLE, QRect(0, 0, 300, 200), nullptr);
    trading::AutoTradeModel params;
    const std::unique_ptr<ModelRunWindow> window =
        ModelRun_WindowFactory()(owner, 0, params, 1, QStringLiteral("模型运行"));
    // The factory hands back the list panel's interface; the cast reaches the dialog behind it
    // without taking over ownership.
    auto* dialog = dynamic_cast<CModelRunDlg*>(window.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsWindowVisible());
    // The row number 1 given to the factory comes back as the text key.
    EXPECT_EQ(dialog->RowKey(), u"1");
}

} // namespace
