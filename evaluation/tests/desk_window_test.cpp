// The desk's main window over the runners: two strategies translated and built at test time
// with the real compiler, K-line and tick runs over the stand-in's history and tick day files on
// disk, the refusals, a stop in the middle, a strategy set to 无效, and the cue across a
// minimise.

#include <gtest/gtest.h>

#include <QCursor>
#include <QDateTime>
#include <filesystem>
#include <functional>
#include <sqlite3.h>

#include "editor/evaluation/evaluation.h"
#include "editor/evaluation/tests/crossover_history.h"
#include "evaluation/desk/assaydesk_dlg.h"
#include "evaluation/store/evaluation_facade.h"
#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/user_settings.h"
#include "marketstore/kline_store.h"
#include "refdata/history_files.h"
#include "refdata/playback_history.h"
#include "strategy/tests/crossover_plugin.h"
#include "strategy/tests/model_fixture.h"
#include "tools/testing/test_deadline.h"
#include "trading/books/trading_core.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"
#include "ui/text.h"

namespace {

using engine_test::kCode;
using standin::Rule;
using namespace Qt::StringLiterals;

} // namespace

// Qt's own worker pool (image conversions and scaling) hands its tasks over inside the Qt
// libraries, which the thread checker does not see into; the runners' threads touch no Qt.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\nrace:libQt6Gui.so\n";
}

namespace {

constexpr char kReversal[] = "SmaReversal";

// The pictures a person looks at: BUILD/snapshots/<name>.png.
QString Snapshot(const char* name) {
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
    std::filesystem::create_directories(folder.toStdString());
    return folder + u"/"_s + QString::fromLatin1(name) + u".png"_s;
}

class DeskWindowTest : public engine_test::RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        ui::test::EnsureApplication();
        UserIdentity::SetUserId(engine_test::kAccount, "", "1.88", 0, "");
        static std::string error;
        static const std::string crossover = CrossoverPlugin_Build(error);
        ASSERT_FALSE(crossover.empty()) << error;
        static const std::string reversal = ScriptPlugin_Build(kReversal, "sma_reversal.txt", error);
        ASSERT_FALSE(reversal.empty()) << error;
        ASSERT_NO_FATAL_FAILURE(ListStrategy(kCrossoverClass, kCrossoverClass));
        ASSERT_NO_FATAL_FAILURE(ListStrategy(kReversal, kReversal));
        Evaluation_Init();
        std::vector<Rule> rules = ReferenceRules();
        for (Rule& rule : evaluation_test::CrossoverHistoryRules(kCode, server_.Port(), closes_, times_))
            rules.push_back(std::move(rule));
        server_.Script(rules);
        CFuturesInstrumentInfo::Goods_Data_Init();
        Data_ClearMainIndexCacheForTesting();
        CFuturesInstrumentInfo::SetCodeDownloadAddr(kCode, 'f', "his", "", host_, server_.Port(), "");
        Pm_SetKlineStore(nullptr);
        Kline_InitStore();
        desk_ = std::make_unique<CAssaydeskDlg>(engine_test::kAccount);
        ASSERT_TRUE(desk_->CreateModeless());
        SetRange("20240403", "20240409");
    }
    void TearDown() override {
        desk_.reset(); // releases the runners
        Evaluation_Release();
        Kline_Release();
        RunnerTest::TearDown();
    }

    static trading::AutoTradeModel Settings(const std::string& strategy, const std::string& code = "rbZL") {
        trading::AutoTradeModel s;
        s.strCode = code;
        s.strCodeName = "螺纹钢主连";
        s.strPolicyModel = strategy;
        s.nBuyNum = 1;
        s.nCycle = 1;
        s.emCycleType = 60;
        return s;
    }
    void SetRange(const std::string& start, const std::string& end) {
        desk_->GetItem<ui::DateTimeCtrl>(CAssaydeskDlg::kIdStartDate)->SetTime(Fun_ParseDateCompact(start));
        desk_->GetItem<ui::DateTimeCtrl>(CAssaydeskDlg::kIdEndDate)->SetTime(Fun_ParseDateCompact(end));
    }
    // Runs the window's events until `done` holds.
    static bool Wait(const std::function<bool()>& done) {
        return ui::test::WaitUntil(done,
                                   static_cast<int>(suite_testing::Scaled(std::chrono::seconds(30)).count()));
    }
    bool WaitRunEnd() {
        return Wait([this] { return !desk_->IsRunning(); });
    }
    static std::size_t RunnerTradeCount(unsigned index) {
        ModalInfo info;
        Evaluation_GetModalInfo(info, index);
        return info.trades != nullptr ? info.trades->size() : 0;
    }

    ui::RecordingSeam seam_;
    std::unique_ptr<CAssaydeskDlg> desk_;
    std::vector<double> closes_, times_;
};

TEST_F(DeskWindowTest, AKlineRunOfTwoStrategiesHandsOverTheirTradesAndShowsTheFirstsSignals) {
    ASSERT_TRUE(desk_->AddStrategy(Settings(kCrossoverClass)));
    ASSERT_TRUE(desk_->AddStrategy(Settings(kReversal)));
    ASSERT_EQ(desk_->StrategyCount(), 2);
    EXPECT_EQ(desk_->Rows()[1][3], kReversal);
    EXPECT_EQ(desk_->Rows()[1][5], "1 分钟");
    EXPECT_EQ(desk_->Rows()[1][6], "全自动");

    ASSERT_TRUE(desk_->StartRun(true)) << seam_.MessageTexts().join(u"; "_s).toStdString();
    EXPECT_TRUE(desk_->IsRunning());
    EXPECT_TRUE(desk_->IsCueShown());
    EXPECT_FALSE(desk_->IsItemEnabled(CAssaydeskDlg::kIdKlineRun));
    EXPECT_TRUE(desk_->IsItemEnabled(CAssaydeskDlg::kIdStop));
    EXPECT_EQ(desk_->Rows()[0][7], "2024-04-03 至 2024-04-09");
    EXPECT_EQ(desk_->Rows()[0][8], "K线");
    ui::Window_SavePng(*desk_, Snapshot("desk-during-run"));
    ASSERT_TRUE(WaitRunEnd());
    EXPECT_FALSE(desk_->IsCueShown());
    EXPECT_TRUE(desk_->IsItemEnabled(CAssaydeskDlg::kIdKlineRun));
    EXPECT_EQ(desk_->GetDlgItemText(CAssaydeskDlg::kIdProgressText), QString());

    // The trades of each strategy, priced and matched, by row; the crossover trades at least the
    // four crosses of the worked-out history (the runner's own test counts them).
    ASSERT_EQ(desk_->Results().size(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(RunnerTradeCount(i), 4u);
        EXPECT_EQ(desk_->Results()[i].trades.size(), RunnerTradeCount(i));
        EXPECT_EQ(desk_->Results()[i].record.texts[0].empty(), false);
    }
    EXPECT_EQ(desk_->ShownRow(), 0);
    // The chart shows the first strategy's K-lines and its formula with the default colours.
    ModalInfo first;
    Evaluation_GetModalInfo(first, 0);
    const auto& shown = desk_->Chart().Graph().klineIndicators;
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], first.klineInfo);
    EXPECT_EQ(shown[1], first.policyInfo);
    EXPECT_EQ(first.policyInfo->outputs[0].lcolor, 15198183); // RGB(231, 231, 231)
    EXPECT_EQ(desk_->Chart().Graph().contractCode, "rbZL");
    EXPECT_TRUE(desk_->IncompleteRuns().empty());
    ui::Window_SavePng(*desk_, Snapshot("desk-after-run"));

    // A double click on the first trade brings its bar into the chart's view, which stays there
    // through the next paint.
    // Wide bars: the view holds the newest few only.
    auto& graph = desk_->Chart().Graph();
    graph.barWidth = 40;
    ui::Window_Grab(desk_->Chart());
    const std::vector<BarRecord>* bars = CStockGraph::KlineBars(graph.klineIndicators, false);
    ASSERT_TRUE(bars != nullptr && !bars->empty());
    const double tradeTime = desk_->Results()[0].trades.front().time;
    const int tradeBar = static_cast<int>(
        std::lower_bound(bars->begin(), bars->end(), tradeTime,
                         [](const BarRecord& bar, double t) { return bar.time < t; }) -
        bars->begin());
    ASSERT_LT(tradeBar, graph.firstVisible) << "the first trade is in view already";
    desk_->GoToTrade(1);
    ui::Window_Grab(desk_->Chart());
    EXPECT_LE(graph.firstVisible, tradeBar);
    EXPECT_GE(graph.lastVisible, tradeBar);
    EXPECT_LT(graph.lastVisible, static_cast<int>(bars->size()) - 1);
    EXPECT_EQ(desk_->UpperTabs().GetCurSel(), 0);

    // A refused start keeps the shown results.
    const std::size_t shownTrades = desk_->Results()[0].trades.size();
    desk_->SetDlgItemText(CAssaydeskDlg::kIdCapital, u"0"_s);
    EXPECT_FALSE(desk_->StartRun(true));
    EXPECT_EQ(desk_->Results()[0].trades.size(), shownTrades);
    EXPECT_EQ(desk_->ShownRow(), 0);
    EXPECT_EQ(desk_->Chart().Graph().klineIndicators.size(), 2u);
}

// Counts rows of the user's evaluationdb.db with its own connection.
int CountRows(const std::string& file, const char* table) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, (std::string("select count(*) from ") + table).c_str(), -1, &stmt,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

TEST_F(DeskWindowTest, AfterARunTheResultsShowTheCombinedResultAndASaveOnce) {
    const std::string file = engine_test::ProgramTree().File(std::string("system/user/") +
                                                             engine_test::kAccount + "/evaluationdb.db");
    std::filesystem::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/evaluationdb.db", file,
                               std::filesystem::copy_options::overwrite_existing);
    SQLite& store = Trade_Core().db.EvaluationDb();
    ASSERT_TRUE(store.Open(L"system/user/acct/evaluationdb.db"));
    struct CloseStore {
        SQLite& db;
        ~CloseStore() { db.Close(); }
    } closeStore{store};

    // Before a run the combined result and the save are refused.
    ASSERT_TRUE(desk_->AddStrategy(Settings(kCrossoverClass)));
    desk_->ClickButton(CAssaydeskDlg::kIdCombined);
    desk_->ClickButton(CAssaydeskDlg::kIdSaveRecords);
    ASSERT_TRUE(desk_->AddStrategy(Settings(kReversal)));
    desk_->ClickButton(CAssaydeskDlg::kIdCombined);
    EXPECT_EQ(seam_.MessageTexts(), (QStringList{u"请先添加两条或以上策略，评测后再查看组合结果"_s,
                                                 u"请先评测，再保存纪录"_s, u"请先评测，再查看组合结果"_s}));
    desk_->SetDlgItemText(CAssaydeskDlg::kIdCapital, u"100000"_s);
    ASSERT_TRUE(desk_->StartRun(true));
    ASSERT_TRUE(WaitRunEnd());
    const BacktestResult& first = desk_->Results()[0];
    ASSERT_GE(first.trades.size(), 4u);

    // The first strategy: statistics, every trade a row drawn on demand, a curve point a close.
    DeskResultViews& views = desk_->ResultViews();
    EXPECT_EQ(views.Statistics().GetItemText(0, 0), u" 策略名称"_s);
    EXPECT_EQ(views.Statistics().GetItemText(0, 1), QString::fromLatin1(kCrossoverClass));
    EXPECT_EQ(views.Statistics().GetItemText(3, 0), u" 开始日期"_s);
    EXPECT_EQ(views.Statistics().GetItemText(3, 1), u"2024-04-03"_s);
    EXPECT_EQ(views.Statistics().GetItemText(5, 1), u"100000.00 RMB"_s);
    EXPECT_EQ(views.Trades().GetRowCount(), static_cast<int>(first.trades.size()) + 1);
    EXPECT_EQ(views.Trades().GetItemText(0, 9), u"成交时间"_s);
    EXPECT_EQ(views.Trades().GetItemText(1, 0), u"1"_s);
    EXPECT_EQ(views.Trades().GetItemText(1, 1), u"rbZL"_s);
    EXPECT_EQ(
        views.Trades().GetItemText(1, 9),
        ui::Text_FromGbk(Fun_TimeToString(static_cast<std::int64_t>(first.trades[0].time), kTimeDateTime)));
    EXPECT_EQ(views.Trades().GetItemText(static_cast<int>(first.trades.size()) + 1, 0), QString());
    const CCurve* curve = views.Curve().GetCurve(u"Curve"_s);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->points.size(), first.equity.size());
    ui::Window_SavePng(*desk_, Snapshot("desk-results"));

    // On the curve page, a double click on the second trade moves the chart to it and shows it.
    desk_->ClickButton(CAssaydeskDlg::kIdCombined);
    ASSERT_FALSE(desk_->Chart().IsWindowVisible());
    desk_->ShowStrategyResult(1);
    const QPoint cell = views.Trades().GetCellRect(2, 1).center();
    QCursor::setPos(views.Trades().ClientToScreen(cell));
    const ChartPoint before = desk_->Chart().Graph().pointer;
    ui::test::DoubleClick(views.Trades(), cell);
    EXPECT_EQ(desk_->UpperTabs().GetCurSel(), 0);
    EXPECT_TRUE(desk_->Chart().IsWindowVisible());
    EXPECT_NE(desk_->Chart().Graph().pointer.x, before.x);

    // The combined result of both: its statistics and merged curve on the upper tab 资金曲线.
    desk_->ClickButton(CAssaydeskDlg::kIdCombined);
    ASSERT_NE(desk_->Combined(), nullptr);
    EXPECT_EQ(views.Statistics().GetItemText(0, 1), u"组合结果"_s);
    EXPECT_EQ(views.Statistics().GetItemText(5, 1), u"200000.00 RMB"_s);
    EXPECT_EQ(desk_->UpperTabs().GetCurSel(), 1);
    EXPECT_TRUE(views.Curve().IsWindowVisible());
    EXPECT_FALSE(desk_->Chart().IsWindowVisible());
    const CCurve* merged = views.Curve().GetCurve(u"curve"_s);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->points.size(), desk_->Combined()->curve.size());
    EXPECT_EQ(views.Trades().GetRowCount(), 1);
    ui::Window_SavePng(*desk_, Snapshot("desk-combined"));

    // Saved once: both records with their trades and curves; saved again: both exist.
    seam_.Clear();
    desk_->ClickButton(CAssaydeskDlg::kIdSaveRecords);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{u"保存评测记录成功"_s});
    EXPECT_EQ(desk_->LastSave().saved, 2);
    seam_.Clear();
    desk_->ClickButton(CAssaydeskDlg::kIdSaveRecords);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{u"评测记录已存在"_s});
    EXPECT_EQ(desk_->LastSave().existing, 2);
    store.Close();
    EXPECT_EQ(CountRows(file, "HisDataList"), 2);
    EXPECT_EQ(CountRows(file, "HisTradeList"),
              static_cast<int>(desk_->Results()[0].trades.size() + desk_->Results()[1].trades.size()));
    EXPECT_EQ(CountRows(file, "HisProfitAndLossCurve"),
              static_cast<int>(desk_->Results()[0].equity.size() + desk_->Results()[1].equity.size()));
}

TEST_F(DeskWindowTest, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        const char* start;
        const char* end;
        const char* capital;
        QString message;
    };
    EXPECT_FALSE(desk_->StartRun(true));
    EXPECT_EQ(seam_.MessageTexts(), QStringList{u"请先加载策略！"_s});
    ASSERT_TRUE(desk_->AddStrategy(Settings(kCrossoverClass)));
    const QString range = u"评测：结束时间必须大于等于开始时间，且结束时间不能大于今天"_s;
    const Case cases[] = {
        {"end before start", "20240409", "20240408", "1000000", range},
        {"end after today", "20240403", "20240411", "1000000", range},
        {"no capital", "20240403", "20240409", "0", u"初始资金需大于0！"_s},
        {"empty capital", "20240403", "20240409", "", u"初始资金需大于0！"_s},
        {"capital beyond 32 bits", "20240403", "20240409", "2147483648", u"初始资金不能大于2147483647元！"_s},
        {"a day without trading", "20240406", "20240407", "1000000",
         u"您选择的时间段无交易，请重新输入时间！"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seam_.Clear();
        SetRange(c.start, c.end);
        desk_->SetDlgItemText(CAssaydeskDlg::kIdCapital, QString::fromLatin1(c.capital));
        EXPECT_FALSE(desk_->StartRun(true));
        EXPECT_EQ(seam_.MessageTexts(), QStringList{c.message});
        EXPECT_FALSE(desk_->IsRunning());
        EXPECT_TRUE(Evaluation_IsAllIdle());
    }
    // A range of one day is accepted.
    seam_.Clear();
    SetRange("20240409", "20240409");
    desk_->SetDlgItemText(CAssaydeskDlg::kIdCapital, u"1000000"_s);
    EXPECT_TRUE(desk_->StartRun(true)) << seam_.MessageTexts().join(u"; "_s).toStdString();
    EXPECT_TRUE(WaitRunEnd());

    // The 21st strategy.
    for (int i = desk_->StrategyCount(); i < CAssaydeskDlg::kMaxStrategies; ++i)
        ASSERT_TRUE(desk_->AddStrategy(Settings(kCrossoverClass)));
    seam_.Clear();
    EXPECT_FALSE(desk_->AddStrategy(Settings(kCrossoverClass)));
    EXPECT_EQ(seam_.MessageTexts(), QStringList{u"策略最多可运行20个！"_s});
    EXPECT_EQ(desk_->StrategyCount(), 20);
    // A strategy the catalogue does not list.
    desk_->OnListButton(CAssaydeskDlg::kListRemoveAll);
    seam_.Clear();
    EXPECT_FALSE(desk_->AddStrategy(Settings("NoSuchStrategy")));
    EXPECT_EQ(seam_.MessageTexts(), QStringList{u"指标不存在,请确认!"_s});
    EXPECT_EQ(desk_->StrategyCount(), 0);
}

TEST_F(DeskWindowTest, AStrategySetNotToRunKeepsItsRowAndTakesNoPartInTheRun) {
    ASSERT_TRUE(desk_->AddStrategy(Settings(kCrossoverClass)));
    ASSERT_TRUE(desk_->AddStrategy(Settings(kReversal)));
    // Two strategies and none selected: the button asks which.
    desk_->OnListButton(CAssaydeskDlg::kListDisable);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{u"请选择策略列表！"_s});
    desk_->SelectStrategyRow(0);
    desk_->OnListButton(CAssaydeskDlg::kListDisable);
    ASSERT_EQ(desk_->StrategyCount(), 2);
    EXPECT_EQ(desk_->Rows()[0][6], "无效");
    ASSERT_TRUE(desk_->StartRun(true));
    ASSERT_TRUE(WaitRunEnd());
    EXPECT_EQ(RunnerTradeCount(0), 0u);
    EXPECT_TRUE(desk_->Results()[0].trades.empty());
    EXPECT_GE(desk_->Results()[1].trades.size(), 1u);
    // Its row is kept with its state; set to run again it runs.
    EXPECT_EQ(desk_->Rows()[0][6], "无效");
    desk_->SelectStrategyRow(0);
    desk_->OnListButton(CAssaydeskDlg::kListEnable);
    EXPECT_EQ(desk_->Rows()[0][6], "全自动");
    // Removing the first row leaves the second strategy's results in place.
    desk_->SelectStrategyRow(0);
    desk_->OnListButton(CAssaydeskDlg::kListRemove);
    ASSERT_EQ(desk_->StrategyCount(), 1);
    EXPECT_EQ(desk_->Rows()[0][3], kReversal);
    EXPECT_EQ(desk_->Rows()[0][0], "1");
    EXPECT_GE(desk_->Results()[0].trades.size(), 1u);
}

class DeskTickTest : public DeskWindowTest {
protected:
    // A tick a second from 09:01:30, the price moving once a minute.
    static void WriteTickDay(const std::string& day, int count) {
        evaluation_test::WriteCrossoverTickDay(kCode, day, 0, count, 1, 60);
    }
};

TEST_F(DeskTickTest, ATickRunHidesItsCueWhileMinimisedAndAStopShowsTheTradesSoFar) {
    for (const char* day : {"20240401", "20240402", "20240403", "20240408", "20240409"})
        WriteTickDay(day, 12 * 3600);
    SetRange("20240401", "20240409");
    ASSERT_TRUE(desk_->AddStrategy(Settings(kCrossoverClass, kCode)));
    ASSERT_TRUE(desk_->AddStrategy(Settings(kReversal, kCode)));
    ASSERT_TRUE(desk_->StartRun(false)) << seam_.MessageTexts().join(u"; "_s).toStdString();
    EXPECT_EQ(desk_->Rows()[0][8], "Tick");
    // Minimised the cue goes; restored it comes back while the run is on.
    desk_->ShowWindow(ui::SW_MINIMIZE);
    EXPECT_TRUE(Wait([this] { return !desk_->IsCueShown(); }));
    desk_->ShowWindow(ui::SW_RESTORE);
    EXPECT_TRUE(Wait([this] { return desk_->IsCueShown(); }));
    // Stopped once the first days are evaluated, before the last.
    int done = 0, total = 0;
    std::wstring text;
    ASSERT_TRUE(Wait([&] {
        Evaluation_GetProgress(done, total, text);
        return done >= 4;
    }));
    desk_->ClickButton(CAssaydeskDlg::kIdStop);
    EXPECT_TRUE(desk_->IsItemEnabled(CAssaydeskDlg::kIdKlineRun));
    EXPECT_TRUE(desk_->IsRunning()); // until the timer's next tick
    Evaluation_GetProgress(done, total, text);
    EXPECT_LT(done, total);
    // At the next tick of the timer the results of what was evaluated are shown.
    ASSERT_TRUE(WaitRunEnd());
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_EQ(desk_->Results()[i].trades.size(), RunnerTradeCount(i));
    EXPECT_GE(RunnerTradeCount(0), 1u);
    EXPECT_EQ(desk_->ShownRow(), 0);
}

// The runners of one desk run ask for a main-contract index the server refused once, not once
// each; the next run asks again.
TEST_F(DeskWindowTest, TheRunnersOfARunAskForARefusedIndexOnce) {
    std::vector<Rule> rules{Rule::For("/webjson/rbZL-f.json").Body("{\"ret\":-1}")};
    for (Rule& rule : ReferenceRules()) rules.push_back(std::move(rule));
    server_.Script(rules);
    Data_ClearMainIndexCacheForTesting();
    ASSERT_TRUE(desk_->AddStrategy(Settings(kCrossoverClass)));
    ASSERT_TRUE(desk_->AddStrategy(Settings(kReversal)));
    for (std::size_t run = 1; run <= 2; ++run) {
        ASSERT_TRUE(desk_->StartRun(true));
        ASSERT_TRUE(WaitRunEnd());
        EXPECT_EQ(server_.RequestsTo("/webjson/rbZL-f.json").size(), run);
    }
}

// 2 and 3 April have no tick file: the run evaluates the other days and its end names the
// skipped ones per strategy.
TEST_F(DeskTickTest, ATickRunOverMissingDaysNamesThemAtItsEnd) {
    for (const char* day : {"20240401", "20240408"})
        WriteTickDay(day, 3600);
    SetRange("20240401", "20240408");
    ASSERT_TRUE(desk_->AddStrategy(Settings(kCrossoverClass, kCode)));
    ASSERT_TRUE(desk_->StartRun(false)) << seam_.MessageTexts().join(u"; "_s).toStdString();
    ASSERT_TRUE(WaitRunEnd());
    EXPECT_GE(desk_->Results()[0].trades.size(), 1u);
    EXPECT_EQ(Evaluation_GetModal(0)->SkippedDays(), (std::vector<std::string>{"20240402", "20240403"}));
    EXPECT_EQ(desk_->IncompleteRuns(), std::vector<std::string>{std::string(kCrossoverClass) + "：20240402至20240403"});
    ASSERT_FALSE(seam_.MessageTexts().isEmpty());
    EXPECT_TRUE(seam_.MessageTexts().back().contains(u"20240402至20240403"_s)) << seam_.MessageTexts().back().toStdString();
}

// Without a system menu the about box is the last button of the strategy list's row.
TEST_F(DeskWindowTest, TheAboutButtonShowsTheAboutBox) {
    desk_->OnListButton(CAssaydeskDlg::kListAbout);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{u"Assaydesk\n版本 1.88"_s});
}

TEST_F(DeskWindowTest, EnterAndEscapeDoNotCloseTheDesk) {
    ui::test::SendKey(*desk_, Qt::Key_Escape);
    ui::test::SendKey(*desk_, Qt::Key_Return);
    EXPECT_TRUE(desk_->IsWindow());
    EXPECT_FALSE(desk_->HasEnded());
}

} // namespace

namespace {

TEST_F(DeskTickTest, ClosingTheDeskDuringARunEndsItsRunnersFirst) {
    for (const char* day : {"20240401", "20240402", "20240403"})
        WriteTickDay(day, 12 * 3600);
    SetRange("20240401", "20240403");
    ASSERT_TRUE(desk_->AddStrategy(Settings(kCrossoverClass, kCode)));
    ASSERT_TRUE(desk_->StartRun(false));
    desk_->DestroyWindow();
    EXPECT_TRUE(Evaluation_IsAllIdle());
    EXPECT_EQ(Evaluation_GetModal(0), nullptr);
}

// The capital and dates of the last run come back with the next desk; a value that is no whole
// number of the range keeps the default.
TEST_F(DeskWindowTest, TheLastRunsCapitalAndDatesComeBackAndBadValuesKeepTheDefaults) {
    ASSERT_TRUE(desk_->AddStrategy(Settings(kCrossoverClass)));
    desk_->SetDlgItemText(CAssaydeskDlg::kIdCapital, u"250000"_s);
    ASSERT_TRUE(desk_->StartRun(true));
    ASSERT_TRUE(WaitRunEnd());
    const auto reopened = [] {
        auto desk = std::make_unique<CAssaydeskDlg>(engine_test::kAccount);
        EXPECT_TRUE(desk->CreateModeless());
        return desk;
    };
    {
        const auto desk = reopened();
        EXPECT_EQ(desk->GetDlgItemText(CAssaydeskDlg::kIdCapital), u"250000"_s);
        EXPECT_EQ(desk->GetItem<ui::DateTimeCtrl>(CAssaydeskDlg::kIdStartDate)->GetTime(),
                  Fun_ParseDateCompact("20240403"));
        EXPECT_EQ(desk->GetItem<ui::DateTimeCtrl>(CAssaydeskDlg::kIdEndDate)->GetTime(),
                  Fun_ParseDateCompact("20240409"));
    }
    platform::WriteFile(File_GetFullPath(File_GetUserSetFilePath(kUserFileEvaluation)),
                        "{\"nInitCapital\": 1e300, \"strStartTime\": [1], \"strEndTime\": \"2024x\"}");
    const auto desk = reopened();
    EXPECT_EQ(desk->GetDlgItemText(CAssaydeskDlg::kIdCapital), u"1000000"_s);
    EXPECT_EQ(desk->GetItem<ui::DateTimeCtrl>(CAssaydeskDlg::kIdEndDate)->GetTime(),
              Fun_ParseDateCompact(Fun_TimeToString(Fun_GetCurTime(), kTimeCompactDate)));
}

// The empty chart starts on the contract the user's file names (a market without the default
// names one of its own), which a run's save keeps; a name that is no code gives the default.
TEST_F(DeskWindowTest, TheChartStartsOnTheContractOfTheUsersFileWhichARunKeeps) {
    const std::string file = File_GetFullPath(File_GetUserSetFilePath(kUserFileEvaluation));
    const auto startContract = [] {
        CAssaydeskDlg desk(engine_test::kAccount);
        EXPECT_TRUE(desk.CreateModeless());
        return desk.Chart().Graph().contractCode;
    };
    EXPECT_EQ(desk_->Chart().Graph().contractCode, "IFZL");
    platform::WriteFile(file, "{\"strContract\": \"HSIZL\"}");
    EXPECT_EQ(startContract(), "HSIZL");
    ASSERT_TRUE(desk_->AddStrategy(Settings(kCrossoverClass)));
    ASSERT_TRUE(desk_->StartRun(true));
    ASSERT_TRUE(WaitRunEnd());
    EXPECT_EQ(startContract(), "HSIZL");
    for (const char* text : {"{\"strContract\": \"../rb\"}", "{\"strContract\": 7}", "{\"strContract\": \"\"}"}) {
        platform::WriteFile(file, text);
        EXPECT_EQ(startContract(), "IFZL") << text;
    }
}

} // namespace
