// The records browser and its report on real evaluationdb.db files made from the shipped
// template: filters, the tick and K-line views, the order reversed, a report with its trades,
// summary and curves, deletes over the three tables (and one the file refuses), and the bad
// files a user folder may hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/panekit/evaluation_recode_dlg.h"
#include "dialogs/panekit/evaluation_report.h"
#include "dialogs/panekit/tests/evaluation_fixture.h"
#include "foundation/time_helpers.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "ui/controls.h"
#include "ui/gdi.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;
namespace fx = evaluation_fixture;
using D = CEvaluationRecodeDlg;
using R = CEvaTradeRecordDlg;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// The colours the trade list is expected to give its cells.
constexpr ui::ColorRef kRed = ui::Rgb(255, 0, 0);
constexpr ui::ColorRef kBlue = ui::Rgb(0, 0, 255);

// Writes a picture for people to look at; nothing compares it, so a changed look fails no test
// here.
void SaveSnapshot(const ui::Wnd& wnd, const char* name) {
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
    fs::create_directories(folder.toStdString());
    ui::Window_SavePng(wnd, folder + u'/' + QString::fromUtf8(name));
}

// Every test gets its own temporary program folder with a fresh database for user u1, holding
// three records. Tests act through clicks on the real controls, then compare the dialog's data,
// the grid and the file itself.
class EvaluationRecordsTest : public ::testing::Test {
protected:
    // Windows can only be made once the application object exists, so it is prepared before the
    // first test.
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }

    void SetUp() override {
        // The browser finds its database under the program folder, so this has to be redirected
        // before a dialog is constructed.
        platform::SetProgramDirForTesting(tree_.Path());
        fx::CopyTemplate(db_);
        // Three records, newest start last; the third's period has two pieces only.
        QString sql = fx::InsertRecord({1, u"MaCross"_s, u"rbZL"_s, u"1分钟"_s, u"2024-04-01 至 2024-04-30"_s,
                                        u"K线"_s, u"2024-05-01 09:00:00"_s}) +
                      fx::InsertRecord({2, u"通道突破"_s, u"HSIZL"_s, u"5分钟"_s, u"2024-04-01 至 2024-04-30"_s,
                                        u"Tick"_s, u"2024-05-02 09:00:00"_s}) +
                      fx::InsertRecord({3, u"MaCross"_s, u"HSIZL"_s, u"1分钟"_s, u"2024-04-01 2024-04-30"_s,
                                        u"Tick"_s, u"2024-05-03 09:00:00"_s});
        // Record 1's trades, not in time order; its curve, two points on the 2nd of April.
        sql += fx::InsertTrade({1, u"卖"_s, u"平昨"_s, u"3510.000"_s, u"1"_s, u"2024-04-02 10:00:00"_s,
                                u"10.000"_s, u"100.000"_s, u"1.500"_s}) +
               fx::InsertTrade({1, u"买"_s, u"开仓"_s, u"3500.000"_s, u"1"_s, u"2024-04-02 09:01:00"_s,
                                u"0.000"_s, u"0.000"_s, u"1.500"_s}) +
               fx::InsertTrade({1, u"卖"_s, u"开仓"_s, u"3490.000"_s, u"2"_s, u"2024-04-03 09:00:00"_s,
                                u"-5.000"_s, u"-50.000"_s, u"3.000"_s}) +
               fx::InsertPoint(1, "2024-04-02 10:00:00", 100) + fx::InsertPoint(1, "2024-04-02 14:00:00", 150) +
               fx::InsertPoint(1, "2024-04-03 11:00:00", 80);
        // Record 2 has one trade and one point, three rows in all with its own; record 3 gets
        // neither, to serve as the empty report.
        sql += fx::InsertTrade({2, u"买"_s, u"开仓"_s, u"20000"_s, u"1"_s, u"2024-04-02 09:30:00"_s, u"0"_s,
                                u"0"_s, u"10"_s}) +
               fx::InsertPoint(2, "2024-04-02 10:00:00", 5);
        std::string error;
        // A fatal failure in SetUp keeps the test body from running on a half-filled database.
        ASSERT_TRUE(fx::Exec(db_, sql, &error)) << error;
    }

    // Modeless, so the call returns and the test can go on working the window; a modal one would
    // wait for its end.
    std::unique_ptr<D> Open(const std::string& user = "u1") {
        auto dialog = std::make_unique<D>(user);
        EXPECT_TRUE(dialog->CreateModeless());
        return dialog;
    }
    // Reads the records behind the list, not the grid, which is why several tests check the grid's
    // row count as well.
    static std::vector<int> ShownIds(const D& d) {
        std::vector<int> ids;
        for (const EvaluationTexts& r : d.Shown())
            ids.push_back(r.id);
        return ids;
    }
    // Gives the entries in box order, so a comparison covers the sorting and the leading "all"
    // entry too.
    static std::vector<QString> BoxTexts(D& d, int id) {
        auto* box = d.GetItem<ui::ComboBox>(id);
        std::vector<QString> texts;
        for (int i = 0; i < box->GetCount(); ++i)
            texts.push_back(box->GetLBText(i));
        return texts;
    }
    // Only sets the box; the tests click the query button afterwards to apply it. A text the box
    // does not hold leaves the old selection, and the ids compared later would then show the
    // mistake.
    static void Choose(D& d, int id, const QString& text) {
        auto* box = d.GetItem<ui::ComboBox>(id);
        for (int i = 0; i < box->GetCount(); ++i)
            if (box->GetLBText(i) == text) box->SetCurSel(i);
    }
    // Rows count from the header, so row 3 of the opening list is the third record shown, id 1.
    static void DoubleClickRow(D& d, int row) {
        ui::test::DoubleClick(d.List(), d.List().GetCellRect(row, 2).center());
    }
    // One click selects the row without opening a report, as a delete needs it.
    static void SelectRow(D& d, int row) { ui::test::Click(d.List(), d.List().GetCellRect(row, 2).center()); }
    // A missing curve and a curve without points both come back empty, so a caller cannot tell
    // them apart.
    static std::vector<double> CurveValues(R& report) {
        std::vector<double> values;
        if (const CCurve* curve = report.Curve().GetCurve(u"curve"_s))
            for (const CurvePoint& p : curve->points)
                values.push_back(p.value);
        return values;
    }

    platform::TempDir tree_{"panekit-records-"};
    // Built from tree_, so it must stay declared after it: members are initialised in the order of
    // declaration.
    std::string db_ = tree_.File("system/user/u1/evaluationdb.db");
    // Collects the texts of message boxes, so a test can check both that one was shown and that
    // none was.
    ui::RecordingSeam seam_;
};

// Record 1 started first and so ends in row 3. Most of its texts are their own column names, which
// lets one row prove where each list column takes its value from.
TEST_F(EvaluationRecordsTest, OpeningFillsTheFiltersAndListsEveryRecordNewestFirst) {
    auto d = Open();
    EXPECT_EQ(d->GetWindowText(), u"雀弓评测记录"_s);
    // Each box: its "all" entry, then its values in GBK byte order (Latin before Chinese).
    EXPECT_THAT(BoxTexts(*d, D::kIdStrategy), ElementsAre(u"全部策略"_s, u"MaCross"_s, u"通道突破"_s));
    EXPECT_THAT(BoxTexts(*d, D::kIdContract), ElementsAre(u"全部合约"_s, u"HSIZL"_s, u"rbZL"_s));
    EXPECT_THAT(BoxTexts(*d, D::kIdCycle), ElementsAre(u"全部周期"_s, u"1分钟"_s, u"5分钟"_s));
    // The starts are the 1st, 2nd and 3rd of May, so descending time gives 3, 2, 1.
    EXPECT_THAT(ShownIds(*d), ElementsAre(3, 2, 1));
    auto& list = d->List();
    // The header counts as a row: three records make four.
    ASSERT_EQ(list.GetRowCount(), 4);
    const std::vector<QString> header = {u"序号"_s,     u"策略名"_s,   u"合约"_s,     u"K线周期"_s, u"初始资金"_s,
                                         u"仓位"_s,     u"商品盈亏"_s, u"手续费"_s,   u"最终净值"_s, u"净值"_s,
                                         u"年收益率"_s, u"总收益率"_s, u"最大回撤"_s, u"胜率"_s,     u"盈亏比"_s,
                                         u"综合评分"_s, u"测试数据"_s, u"评测方式"_s};
    // Only the five texts set in SetUp are real values. The others name their source: 净值, for one,
    // is filled from strSharpeRatio and 综合评分 from strReserved1.
    const std::vector<QString> row3 = {u"3"_s,
                                       u"MaCross"_s,
                                       u"rbZL"_s,
                                       u"1分钟"_s,
                                       u"strInitMoney"_s,
                                       u"strMaxPosHandNum"_s,
                                       u"strGoodsPL"_s,
                                       u"strPoundage"_s,
                                       u"strFinalMoney"_s,
                                       u"strSharpeRatio"_s,
                                       u"strYearYR"_s,
                                       u"strTotalYR"_s,
                                       u"strMaxSerBackprobe"_s,
                                       u"strWinRate"_s,
                                       u"strPLRate"_s,
                                       u"strReserved1"_s,
                                       u"2024-04-01 至 2024-04-30"_s,
                                       u"K线"_s};
    for (int c = 0; c < 18; ++c) {
        EXPECT_EQ(list.GetItemText(0, c), header[static_cast<std::size_t>(c)]) << c;
        EXPECT_EQ(list.GetItemText(3, c), row3[static_cast<std::size_t>(c)]) << c;
    }
    // Row 4 is past the last record, and reading it gives an empty text.
    EXPECT_EQ(list.GetItemText(4, 1), QString());
    // Every figure fits its column: none is cut short.
    for (int row = 1; row < list.GetRowCount(); ++row)
        for (int c = 0; c < 18; ++c)
            EXPECT_LT(ui::Gdi_TextExtent(list.GetFont(), list.GetItemText(row, c)).width(), list.GetColumnWidth(c))
                << row << "," << c;
    SaveSnapshot(*d, "panekit_records_browser.png");
}

// The boxes combine as conditions that must all hold, and an "all" entry drops its condition.
TEST_F(EvaluationRecordsTest, FiltersSelectTheirColumnsAndAQueryWithoutRowsShowsTheHeaderOnly) {
    // The ids are the expected rows in list order, newest first, so a case checks the sorting
    // along with the filter.
    struct Case {
        const char16_t *strategy, *contract, *cycle;
        std::vector<int> ids;
    };
    // 通道突破 was only saved for HSIZL, so asking for it with rbZL finds nothing, although each value
    // exists alone.
    const Case cases[] = {
        // One strategy and the other boxes on "all": the strategy is the only condition.
        {u"MaCross", u"全部合约", u"全部周期", {3, 1}},
        {u"全部策略", u"HSIZL", u"全部周期", {3, 2}},
        {u"全部策略", u"全部合约", u"5分钟", {2}},
        {u"MaCross", u"HSIZL", u"1分钟", {3}},
        {u"通道突破", u"rbZL", u"全部周期", {}},
        {u"全部策略", u"全部合约", u"全部周期", {3, 2, 1}},
    };
    // One dialog serves all cases, so the boxes have to keep their full lists after a narrow
    // query. The fourth case shows MaCross only, yet the fifth must still be able to choose 通道突破.
    auto d = Open();
    for (const Case& c : cases) {
        Choose(*d, D::kIdStrategy, QString::fromUtf16(c.strategy));
        Choose(*d, D::kIdContract, QString::fromUtf16(c.contract));
        Choose(*d, D::kIdCycle, QString::fromUtf16(c.cycle));
        d->ClickButton(D::kIdQuery);
        EXPECT_EQ(ShownIds(*d), c.ids) << QString::fromUtf16(c.strategy).toStdString();
        EXPECT_EQ(d->List().GetRowCount(), static_cast<int>(c.ids.size()) + 1);
    }
}

// The kind buttons pick from the full result of the last query, not from the rows on show, so one
// view can follow the other without a new query.
TEST_F(EvaluationRecordsTest, TickAndKlineKeepTheirKindOfTheQueryAndTheOrderReversesEachTime) {
    auto d = Open();
    d->ClickButton(D::kIdTickOnly);
    EXPECT_THAT(ShownIds(*d), ElementsAre(3, 2));
    // Reversing turns the rows on show and the full result behind them, which the later tick view
    // relies on.
    d->ClickButton(D::kIdReverse);
    EXPECT_THAT(ShownIds(*d), ElementsAre(2, 3));
    EXPECT_EQ(d->List().GetItemText(1, 1), u"通道突破"_s);
    // Record 1 was not in the tick view before this click, so it can only come from the full
    // result.
    d->ClickButton(D::kIdKlineOnly);
    EXPECT_THAT(ShownIds(*d), ElementsAre(1));
    EXPECT_EQ(d->List().GetRowCount(), 2);
    // The full result stands at 1, 2, 3 after the first reversal; two more bring it back to 1, 2,
    // 3, whose tick records are 2 and 3.
    d->ClickButton(D::kIdReverse);
    d->ClickButton(D::kIdReverse);
    d->ClickButton(D::kIdTickOnly);
    EXPECT_THAT(ShownIds(*d), ElementsAre(2, 3)); // the full result was reversed twice more
    // Only the tick evaluations of a filtered query.
    Choose(*d, D::kIdContract, u"rbZL"_s);
    // The new query leaves record 1 alone, a K-line evaluation, so the tick view of it is empty.
    d->ClickButton(D::kIdQuery);
    d->ClickButton(D::kIdTickOnly);
    EXPECT_THAT(ShownIds(*d), IsEmpty());
}

// Follows one report window through its three tabs and then through two more records, so data left
// over from the record before would show.
TEST_F(EvaluationRecordsTest, AReportShowsTradesInTimeOrderTheSummaryAndACurvePerTradeAndPerDay) {
    auto d = Open();
    DoubleClickRow(*d, 3); // record 1
    R* report = d->Report();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->IsWindowVisible());
    EXPECT_EQ(report->GetWindowText(), u"成交记录"_s);
    CNoteListEx& trades = report->Trades();
    ASSERT_EQ(trades.GetRowCount(), 4);
    // This trade was inserted second but has the earliest time, 09:01, so it must come first. Its
    // row also fixes the order of the columns: the fee stands before the two results and the time
    // comes last.
    const std::vector<QString> first = {u"1"_s,        u"rbZL"_s,   u"买"_s,     u"开仓"_s,    u"3500.000"_s,
                                        u"1"_s,        u"1.500"_s,  u"0.000"_s,  u"0.000"_s,
                                        u"2024-04-02 09:01:00"_s};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(trades.GetItemText(1, c), first[static_cast<std::size_t>(c)]) << c;
    EXPECT_EQ(trades.GetItemText(2, 8), u"100.000"_s);
    EXPECT_EQ(trades.GetItemText(3, 9), u"2024-04-03 09:00:00"_s);
    // 买 red, 卖 blue; a result of exactly 0 or below red, above blue.
    EXPECT_EQ(report->TradeStyle(1, 2).fg, kRed);
    // Column 2 is the direction, while 7 and 8 are the results in points and in money; the row
    // numbers follow trade time.
    EXPECT_EQ(report->TradeStyle(2, 2).fg, kBlue);
    EXPECT_EQ(report->TradeStyle(1, 8).fg, kRed);
    EXPECT_EQ(report->TradeStyle(1, 7).fg, kRed);
    EXPECT_EQ(report->TradeStyle(2, 8).fg, kBlue);
    EXPECT_EQ(report->TradeStyle(3, 8).fg, kRed);
    SaveSnapshot(*report, "panekit_report_trades.png");

    // The trade list gives way to the summary and curve on this tab.
    report->SelectTab(R::kTabPerTrade);
    EXPECT_FALSE(trades.IsWindowVisible());
    EXPECT_TRUE(report->Summary().IsWindowVisible());
    // All three points are drawn, both of the 2nd of April included.
    EXPECT_THAT(CurveValues(*report), ElementsAre(100, 150, 80));
    // The order is that of the labels, not of the table: strReserved1 follows strTotalYR, and
    // strMaxSpTS and strMaxSpTE stand before strMaxSerProfit. The two dates are cut from the
    // record's period.
    const std::vector<QString> summary = {
        u"MaCross"_s,          u"rbZL"_s,           u"1分钟"_s,           u"2024-04-01"_s,       u"2024-04-30"_s,
        u"strInitMoney"_s,     u"strFinalMoney"_s,  u"strGoodsPL"_s,      u"strPoundage"_s,      u"strTradeDayNum"_s,
        u"strTradeTimeNum"_s,  u"strTradeHandNum"_s, u"strTotalTurnover"_s, u"strProfitPenNum"_s, u"strLossPenNum"_s,
        u"strWinRate"_s,       u"strProfitMoney"_s, u"strLossMoney"_s,    u"strPLRate"_s,        u"strSharpeRatio"_s,
        u"strDayPL"_s,         u"strPenPL"_s,       u"strYearYR"_s,       u"strTotalYR"_s,       u"strReserved1"_s,
        u"strMaxSingleProfit"_s, u"strMaxSingleLoss"_s, u"strMaxSerBackprobe"_s, u"strMaxSpTS"_s, u"strMaxSpTE"_s,
        u"strMaxSerProfit"_s,  u"strMaxPosHandNum"_s, u"strMaxPosRatio"_s, u"strMaxCapital"_s,   u"strMinCapital"_s};
    for (int r = 0; r < 35; ++r)
        EXPECT_EQ(report->Summary().GetItemText(r, 1), summary[static_cast<std::size_t>(r)]) << r;
    // A few labels are checked at both ends and at row 30, whose text replaces one of the desk's,
    // so a shift between labels and values would be noticed.
    EXPECT_EQ(report->Summary().GetItemText(0, 0), u" 策略名称"_s);
    EXPECT_EQ(report->Summary().GetItemText(3, 0), u" 开始日期"_s);
    EXPECT_EQ(report->Summary().GetItemText(30, 0), u" 最大连续盈利"_s);
    EXPECT_EQ(report->Summary().GetItemText(34, 0), u" 期间最小权益"_s);

    // The 2nd of April keeps its later point only.
    report->SelectTab(R::kTabPerDay);
    // Of 100 at 10:00 and 150 at 14:00 only the later remains, then the 80 of the next day.
    EXPECT_THAT(CurveValues(*report), ElementsAre(150, 80));
    SaveSnapshot(*report, "panekit_report_curve.png");

    // The next record replaces the data; one without curve points draws none per day either.
    DoubleClickRow(*d, 2); // record 2
    // The same window is reused, and the per-day tab stays chosen, so record 2's single point
    // shows without selecting a tab again.
    EXPECT_EQ(d->Report(), report);
    EXPECT_THAT(CurveValues(*report), ElementsAre(5));
    EXPECT_EQ(report->Summary().GetItemText(0, 1), u"通道突破"_s);
    report->SelectTab(R::kTabTrades);
    // The header and the one trade of record 2.
    EXPECT_EQ(trades.GetRowCount(), 2);
    // A record without trades or curve: the header row alone and no point.
    DoubleClickRow(*d, 1); // record 3
    // Record 3 has no trades, so the rows of record 2 must be gone and only the header left.
    EXPECT_EQ(trades.GetRowCount(), 1);
    report->SelectTab(R::kTabPerDay);
    EXPECT_THAT(CurveValues(*report), IsEmpty());
}

// The report is created on the first valid double click, so a null pointer proves that neither
// click was taken for a record.
TEST_F(EvaluationRecordsTest, ADoubleClickOnTheHeaderOrBelowTheRowsOpensNothing) {
    auto d = Open();
    DoubleClickRow(*d, 0);
    const QRect last = d->List().GetCellRect(3, 2);
    // Three row heights below the centre of the last row, where the list has no record.
    ui::test::DoubleClick(d->List(), last.center() + QPoint(0, 3 * last.height()));
    EXPECT_EQ(d->Report(), nullptr);
}

TEST(EvaluationReportTest, TheDatesComeFromAPeriodOfThreePiecesElseTodayIsShown) {
    // A fixed time stands in for the present, so the date used as fallback is known in advance.
    const std::int64_t now = Fun_ParseDateTimeFull("2026-03-04 10:11:12");
    struct Case {
        const char* period;
        const char *start, *end;
    };
    // Only exactly three pieces count as a period. Two, four and the single empty piece of an
    // empty text all fall back to the given date for both ends, never for one of them alone.
    const Case cases[] = {
        {"2024-01-02 至 2024-03-04", "2024-01-02", "2024-03-04"},
        {"2024-01-02 2024-03-04", "2026-03-04", "2026-03-04"},
        {"2024-01-02 至 2024-03-04 x", "2026-03-04", "2026-03-04"},
        {"2024-01-02  至 2024-03-04", "2026-03-04", "2026-03-04"}, // two blanks make four pieces
        {"", "2026-03-04", "2026-03-04"},
    };
    for (const Case& c : cases) {
        EvaluationTexts record;
        // Entry 3 is column 4, the one the summary splits into dates.
        record.texts[3] = c.period; // the evaluated period
        const std::vector<std::string> summary = EvaluationReport_Summary(record, now);
        // Fatal, because the rows below are read by index.
        ASSERT_EQ(summary.size(), 35u);
        EXPECT_EQ(summary[3], c.start) << c.period;
        EXPECT_EQ(summary[4], c.end) << c.period;
    }
}

// The first two points lie one second apart across midnight and so belong to different days. The
// second gives way to the later point of its day, and the 3rd of April, without points, gets none.
TEST(EvaluationReportTest, EachDayKeepsItsLastPointInTimeOrder) {
    const std::vector<records::CurvePoint> points = {{1, fx::LocalSeconds("2024-04-01 23:59:59")},
                                                     {2, fx::LocalSeconds("2024-04-02 00:00:00")},
                                                     {3, fx::LocalSeconds("2024-04-02 15:00:00")},
                                                     {4, fx::LocalSeconds("2024-04-04 09:00:00")}};
    EXPECT_THAT(EvaluationReport_DayPoints(points),
                ElementsAre(points[0], points[2], points[3]));
    // No points give no days, with nothing made up in their place.
    EXPECT_THAT(EvaluationReport_DayPoints({}), IsEmpty());
}

// The report on show belongs to the record being deleted, so it has to be emptied with it; the
// window itself stays.
TEST_F(EvaluationRecordsTest, ADeleteRemovesTheRecordFromAllThreeTablesAndClearsItsOpenReport) {
    auto d = Open();
    DoubleClickRow(*d, 3); // record 1's report
    ASSERT_NE(d->Report(), nullptr);
    // The record, three trades and three points; checked first, so the 0 after the delete means
    // something.
    ASSERT_EQ(fx::RowsOf(db_, 1), 7);
    SelectRow(*d, 3);
    d->ClickButton(D::kIdDelete);
    EXPECT_EQ(fx::RowsOf(db_, 1), 0);
    // One row in each table: the deletes are bound to a single id.
    EXPECT_EQ(fx::RowsOf(db_, 2), 3); // the others keep theirs
    EXPECT_THAT(ShownIds(*d), ElementsAre(3, 2));
    EXPECT_EQ(d->List().GetRowCount(), 3);
    // A delete that succeeds shows no message.
    EXPECT_THAT(seam_.MessageTexts(), IsEmpty());
    R& report = *d->Report();
    report.SelectTab(R::kTabPerTrade);
    // The labels are not looked at here, only the values beside them, which must all be blank.
    for (int r = 0; r < 35; ++r)
        EXPECT_EQ(report.Summary().GetItemText(r, 1), QString()) << r;
    EXPECT_THAT(CurveValues(report), IsEmpty());
    report.SelectTab(R::kTabTrades);
    EXPECT_EQ(report.Trades().GetRowCount(), 1);

    // Deleting another record leaves the open report alone.
    DoubleClickRow(*d, 1); // record 3
    // Record 3 fills row 1 and its report is open; row 2 is record 2, so the deleted record and
    // the reported one differ.
    SelectRow(*d, 2);
    d->ClickButton(D::kIdDelete);
    EXPECT_THAT(ShownIds(*d), ElementsAre(3));
    // The data is still record 3's; at() would throw if the summary had been emptied.
    EXPECT_EQ(report.Data().summary.at(0), "MaCross");
}

// Proves that the three deletes stand or fall together, with a trigger stored in the file that
// makes the last one fail.
TEST_F(EvaluationRecordsTest, ADeleteTheFileRefusesKeepsTheRowAndEveryTableAndSaysSo) {
    // The curve's delete fails after the record's and the trades' went through.
    ASSERT_TRUE(fx::Exec(db_, u"create trigger keep before delete on HisProfitAndLossCurve "
                              u"begin select raise(abort, 'kept'); end;"_s));
    auto d = Open();
    // Record 2 is chosen because it has a curve point: the trigger fires per deleted row, so a
    // record without a curve would be deleted normally.
    SelectRow(*d, 2); // record 2
    d->ClickButton(D::kIdDelete);
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"删除评测记录失败！"_s));
    EXPECT_THAT(ShownIds(*d), ElementsAre(3, 2, 1));
    // The abort undoes only its own statement, so the record and its trade are back thanks to the
    // explicit rollback.
    EXPECT_EQ(fx::RowsOf(db_, 2), 3);
}

// With several rows the user has to say which one; a single row needs no selection.
TEST_F(EvaluationRecordsTest, WithoutASelectionOnlyALoneRecordIsDeleted) {
    auto d = Open();
    // Three records and none selected: a message is shown and no table is touched.
    d->ClickButton(D::kIdDelete);
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"请选择列表！"_s));
    EXPECT_EQ(fx::RowsOf(db_, 1), 7);
    // Only record 1 is on rbZL, so the query leaves one row and the next delete takes it unasked.
    Choose(*d, D::kIdContract, u"rbZL"_s);
    d->ClickButton(D::kIdQuery);
    d->ClickButton(D::kIdDelete);
    EXPECT_EQ(fx::RowsOf(db_, 1), 0);
    EXPECT_EQ(d->List().GetRowCount(), 1);
    // An empty list: nothing happens.
    d->ClickButton(D::kIdDelete);
    // Still the one message from the start: an empty list neither warns nor deletes.
    EXPECT_EQ(seam_.MessageTexts().size(), 1);
}

// Whatever is wrong with the file, the dialog still opens and its buttons do nothing, without a
// message.
TEST_F(EvaluationRecordsTest, AMissingOrUnreadableDatabaseGivesEmptyBoxesAndAnEmptyList) {
    // The file exists but has no SQLite header, so it cannot be read as a database.
    platform::WriteFile(tree_.File("system/user/u1/evaluationdb.db"), std::string(4096, 'x'));
    // Three ways to have no data: a user without a folder, the overwritten file, and an id that is
    // no plain folder name.
    for (const std::string user : {"nobody", "u1", "../u1"}) {
        auto d = Open(user);
        EXPECT_THAT(BoxTexts(*d, D::kIdStrategy), ElementsAre(u"全部策略"_s)) << user;
        EXPECT_THAT(BoxTexts(*d, D::kIdCycle), ElementsAre(u"全部周期"_s)) << user;
        EXPECT_EQ(d->List().GetRowCount(), 1) << user;
        d->ClickButton(D::kIdQuery);
        d->ClickButton(D::kIdTickOnly);
        d->ClickButton(D::kIdDelete);
        // There is no row 1 in an empty list, so the click meets no record.
        DoubleClickRow(*d, 1);
        EXPECT_EQ(d->Report(), nullptr);
    }
    // Opening for an unknown user must not leave an empty database behind.
    EXPECT_FALSE(fs::exists(tree_.File("system/user/nobody/evaluationdb.db")));
    EXPECT_THAT(seam_.MessageTexts(), IsEmpty());
}

} // namespace
