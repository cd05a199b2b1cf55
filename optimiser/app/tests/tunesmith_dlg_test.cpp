// The optimiser's window offscreen over the shipped strategy MaCross and the crossover market
// the stand-in serves: the defaults of a user's first run, the period units, the refusals of
// the table, and K-line runs that are ranked, selected, sorted and saved as strParam.

#include "optimiser/app/tunesmith_dlg.h"

#include "optimiser/app/tunesmith_app.h"
#include "optimiser/app/result_ranking.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <filesystem>
#include <set>

#include "editor/backtest/tests/snapshot.h"
#include "foundation/formula_catalogue.h"
#include "foundation/json_text.h"
#include "foundation/launcher.h"
#include "foundation/user_settings.h"
#include "optimiser/tests/macross_fixture.h"
#include "ui/controls.h"
#include "ui/recording_seam.h"
#include "tools/testing/process_threads.h"
#include "ui/testing.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

// ThreadSanitizer looks this function up by name, hence the C linkage. Races with a frame in
// either of the two Qt libraries are left out of its reports.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\nrace:libQt6Gui.so\n";
}

namespace {

using D = CTunesmithDlg;

using optimiser_test::kStrategy;

// Qt's pool, which the snapshots' image work starts and keeps, is not counted.
constexpr std::string_view kQtPool = "Thread (pooled)";

// Adds the crossover history to the MaCross fixture, after the base has set itself up. The seam
// records message boxes and menus and answers them from the test, so nothing waits for a user.
class TunesmithWindowTest : public optimiser_test::MaCrossTest {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    void SetUp() override {
        MaCrossTest::SetUp();
        ServeCrossoverHistory();
    }

    // The seam answers DoModal by running act on the dialog at a fixed size, and the IDCANCEL it
    // returns ends the modal call. The captured references stay valid because DoModal runs before
    // this function returns.
    void Run(D& dialog, const std::function<void(D&)>& act) {
        seam_.AnswerModal([&](ui::Dialog&) {
            dialog.MoveWindow(0, 0, 1366, 768);
            act(dialog);
            return ui::IDCANCEL;
        });
        dialog.DoModal();
    }

    // Columns 2, 3 and 4 are start, end and step; 0 holds the name and 1 the current value. Row 0
    // is the header, so parameters count from 1.
    static void SetRow(D& d, int row, const QString& start, const QString& end, const QString& step) {
        d.ParamGrid().SetItemText(row, 2, start);
        d.ParamGrid().SetItemText(row, 3, end);
        d.ParamGrid().SetItemText(row, 4, step);
    }
    // Dates are eight digits, year first, without separators.
    static void SetDates(D& d, const char* start, const char* end) {
        d.GetItem<ui::DateTimeCtrl>(D::kIdStartDate)->SetTime(Fun_ParseTimeByKind(start, kTimeCompactDate));
        d.GetItem<ui::DateTimeCtrl>(D::kIdEndDate)->SetTime(Fun_ParseTimeByKind(end, kTimeCompactDate));
    }
    // Clicks the middle of the button instead of calling a handler, so the route from button to
    // dialog is tested too.
    static void Press(D& d, int id) {
        ui::Wnd* button = d.GetDlgItem(id);
        ui::test::Click(*button, button->GetClientRect().center());
    }
    // Scrolls the cell into view first, so that the point returned can be clicked.
    static QPoint CellCentre(ui::GridCtrl& grid, int row, int col) {
        grid.EnsureVisible(row, col);
        return grid.GetCellRect(row, col).center();
    }
    // Starts a K-line run and waits until it is ranked.
    static void RunKline(D& d) {
        Press(d, D::kIdKlineStart);
        // A failed ASSERT leaves only this helper, and the calling test carries on to its own
        // checks.
        ASSERT_TRUE(d.IsRunning());
        // Both conditions are awaited because they need not change together: after a stop,
        // IsRunning is already false while the ranking may still be on its way.
        ASSERT_TRUE(ui::test::WaitUntil([&] { return d.IsRanked() && !d.IsRunning(); }, 120000));
    }

    // The text is empty as long as no settings have been saved, which the first-run test relies
    // on.
    std::string SettingsText() {
        return platform::ReadFile(File(std::string("system/user/") + engine_test::kAccount + "/TunesmithSetting.json"));
    }

    ui::RecordingSeam seam_;
};

TEST_F(TunesmithWindowTest, FirstRunShowsTheDefaultsAndTheUnitsRules) {
    D dialog(engine_test::kAccount, kStrategy);
    Run(dialog, [&](D& d) {
        EXPECT_EQ(d.GetWindowText(), u"策略优化-acct-MaCross"_s);
        EXPECT_EQ(d.GetDlgItemText(D::kIdContract), u"rbZL"_s);
        EXPECT_EQ(d.GetDlgItemText(D::kIdCapital), u"1000000"_s);
        // Entry 1 is the minute unit; with a count of 1 the statistics of a run later read 1 分钟.
        EXPECT_EQ(d.GetItem<ui::ComboBox>(D::kIdCycleUnit)->GetCurSel(), 1);
        EXPECT_EQ(d.GetDlgItemText(D::kIdCycleCount), u"1"_s);
        // The strategy's two parameters with their defaults.
        ASSERT_EQ(d.ParamGrid().GetRowCount(), 3);
        EXPECT_EQ(d.ParamGrid().GetItemText(1, 0), u"FastLength"_s);
        EXPECT_EQ(d.ParamGrid().GetItemText(1, 1), u"5"_s);
        EXPECT_EQ(d.ParamGrid().GetItemText(2, 1), u"20"_s);

        auto* units = d.GetItem<ui::ComboBox>(D::kIdCycleUnit);
        auto* spin = d.GetItem<ui::SpinButton>(D::kIdCycleSpin);
        // Each entry holds a unit, its spin range and the count expected afterwards. Unit 0 comes
        // first, so the count has to rise from 1 to 5; unit 1 comes last, so the default rule is
        // reached by a real change.
        const std::tuple<int, std::pair<int, int>, QString> rules[] = {
            {0, {5, 60}, u"5"_s}, {2, {1, 3}, u"1"_s}, {3, {1, 1}, u"1"_s}, {1, {1, 120}, u"1"_s}};
        for (const auto& [unit, range, count] : rules) {
            units->SetCurSel(unit);
            d.ApplyUnitRule();
            EXPECT_EQ(spin->GetRange(), range) << unit;
            EXPECT_EQ(d.GetDlgItemText(D::kIdCycleCount), count) << unit;
        }
        // Seconds step by 5.
        units->SetCurSel(0);
        d.ApplyUnitRule();
        // The rule has just put the count back to 5, so one step up gives 10.
        spin->Step(1);
        EXPECT_EQ(d.GetDlgItemText(D::kIdCycleCount), u"10"_s);

        // The pickers stop at yesterday of the local calendar (the fixture's clock: 10 April).
        auto* end = d.GetItem<ui::DateTimeCtrl>(D::kIdEndDate);
        end->SetTime(Fun_ParseTimeByKind("20240410", kTimeCompactDate));
        EXPECT_EQ(Fun_TimeToString(end->GetTime(), kTimeCompactDate), "20240409");
    });
    // Opening the window and changing units must not write the settings; a successful start does,
    // as the K-line test checks.
    EXPECT_TRUE(SettingsText().empty()) << "nothing started, nothing saved";
}

// Each refusal must show exactly one message, leave the buttons as they were and give the engine
// no work.
TEST_F(TunesmithWindowTest, RefusedTablesStartNothing) {
    D dialog(engine_test::kAccount, kStrategy);
    Run(dialog, [&](D& d) {
        struct Case {
            QString start, end, step, capital, message;
        };
        // The last case is one above the limit: 1 to 200001 by 1 makes 200001 values, times 1 for
        // the other parameter, which stays at its current value.
        const Case cases[] = {
            {u"2.5"_s, u"9"_s, u"1"_s, u"100000"_s, u"参数 FastLength: 起始值\u201c2.5\u201d不是整数"_s},
            {u"10"_s, u"5"_s, u""_s, u"100000"_s, u"参数 FastLength: 起始值不能大于结束值"_s},
            {u"1"_s, u"5"_s, u"0"_s, u"100000"_s, u"参数 FastLength: 步长必须大于0"_s},
            {u""_s, u""_s, u""_s, u"100000"_s, u"没有设置优化的参数,请设置"_s},
            {u"1"_s, u"5"_s, u"1"_s, u"0"_s, u"初始资金必须是大于0的整数"_s},
            {u"1"_s, u"200001"_s, u"1"_s, u"100000"_s,
             u"优化的组合为200001组数据,超过200000组数据了,请重新设置合理的参数优化,太多数据会导致软件异常!"_s},
        };
        for (const Case& c : cases) {
            // Empties the record, so the comparison below sees only the message of this case.
            seam_.Clear();
            // All three texts and the capital are rewritten each time, so no case inherits a bad
            // value from the one before.
            SetRow(d, 1, c.start, c.end, c.step);
            d.SetDlgItemText(D::kIdCapital, c.capital);
            Press(d, D::kIdKlineStart);
            EXPECT_EQ(seam_.MessageTexts(), QStringList{c.message}) << c.start.toStdString();
            EXPECT_FALSE(d.IsRunning());
            EXPECT_TRUE(d.GetDlgItem(D::kIdKlineStart)->IsWindowEnabled());
            EXPECT_FALSE(d.GetDlgItem(D::kIdStop)->IsWindowEnabled());
            // A total of 0 shows the table was turned down before any combination reached the
            // engine.
            EXPECT_EQ(d.Engine().Total(), 0);
        }
    });
}

// One long pass through start, selection, sorting, a second run and saving. The later steps use
// the rows and settings left by the earlier ones, so their order matters.
TEST_F(TunesmithWindowTest, KlineRunsAreRankedSelectedSortedAndSaved) {
    // The thread list has to be steady before it is counted, or a thread still ending from earlier
    // work would spoil the comparison at the end.
    ASSERT_TRUE(suite_testing::SettleThreadList());
    const std::size_t threads = suite_testing::ProcessThreadCount(kQtPool);
    {
        // The block destroys the dialog before the threads are counted again.
        D dialog(engine_test::kAccount, kStrategy);
        Run(dialog, [&](D& d) {
            SetDates(d, "20240403", "20240409");
            d.SetDlgItemText(D::kIdCapital, u"100000"_s);
            // 5, 15 and 20 for the fast average.
            SetRow(d, 1, u"5"_s, u"20"_s, u"10"_s);
            Press(d, D::kIdKlineStart);
            ASSERT_TRUE(d.IsRunning());
            // While a run is on, start is disabled and stop enabled; the end of the run turns
            // start on again.
            EXPECT_FALSE(d.GetDlgItem(D::kIdKlineStart)->IsWindowEnabled());
            EXPECT_TRUE(d.GetDlgItem(D::kIdStop)->IsWindowEnabled());
            backtest_test::SaveSnapshot(d, u"tunesmith-running-1366.png");
            d.MoveWindow(0, 0, 1920, 1080);
            backtest_test::SaveSnapshot(d, u"tunesmith-running-1920.png");
            d.MoveWindow(0, 0, 1366, 768);
            ASSERT_TRUE(ui::test::WaitUntil([&] { return d.IsRanked() && !d.IsRunning(); }, 120000));
            // Three values for the fast average times one for the slow make 3 combinations.
            EXPECT_EQ(d.Engine().Total(), 3);
            EXPECT_EQ(d.Engine().DoneCount(), 3);
            EXPECT_TRUE(d.GetDlgItem(D::kIdKlineStart)->IsWindowEnabled());

            // The settings of the start, in the styled form.
            const std::string saved = SettingsText();
            Json::Value root;
            ASSERT_TRUE(Json_Parse(saved, root)) << saved;
            // The seven are the six read below plus CycVal. That one is looked up in the raw text,
            // because the line break, the three-space indent and the spaces around the colon are
            // part of what is checked.
            EXPECT_EQ(root.getMemberNames().size(), 7u);
            EXPECT_EQ(root["Contract"].asString(), "rbZL");
            EXPECT_EQ(root["ContractDef"].asString(), "rbZL");
            EXPECT_EQ(root["Capital"].asInt(), 100000);
            EXPECT_EQ(root["CycType"].asInt(), 60);
            EXPECT_EQ(root["TimeStart"].asString(), "20240403");
            EXPECT_EQ(root["TimeEnd"].asString(), "20240409");
            EXPECT_NE(saved.find("\n   \"CycVal\" : 1"), std::string::npos) << saved;

            const auto& rows = d.Rows();
            ASSERT_FALSE(rows.empty());
            // A combination need not end up as a row, so one to three rows are accepted here.
            ASSERT_LE(rows.size(), 3u);
            std::set<std::string> params;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].texts[0], std::to_string(i + 1));
                params.insert(rows[i].texts[1]);
                if (i > 0) {
                    // Scores may tie, so the check is for not rising rather than for falling.
                    EXPECT_GE(std::stod(rows[i - 1].texts[2]), std::stod(rows[i].texts[2]));
                }
            }
            for (const std::string& p : params)
                EXPECT_TRUE(p == "5,20" || p == "15,20" || p == "20,20") << p;
            auto& grid = d.ResultPage().ResultGrid();
            ASSERT_EQ(grid.GetRowCount(), static_cast<int>(rows.size()) + 1);
            // Grid row 1 shows rows[0], as row 0 is the header.
            EXPECT_EQ(grid.GetItemText(1, 1), ui::Text_FromGbk(rows[0].texts[1]));

            // A row selected twice shows the same statistics, trades and curve.
            ui::test::Click(grid, CellCentre(grid, 1, 1));
            const QString strategy = d.Statistics().GetItemText(0, 1);
            EXPECT_EQ(strategy, u"MaCross"_s);
            EXPECT_EQ(d.Statistics().GetItemText(1, 1), u"rbZL"_s);
            EXPECT_EQ(d.Statistics().GetItemText(3, 0), u" 开始日期"_s);
            EXPECT_EQ(d.Statistics().GetItemText(4, 0), u" 结束日期"_s);
            EXPECT_EQ(d.Statistics().GetItemText(2, 1), u"1 分钟"_s);
            const int tradeRows = d.ResultPage().TradeGrid().GetRowCount();
            // One grid row for each trade, plus the header.
            EXPECT_EQ(static_cast<std::size_t>(tradeRows), rows[0].trades.size() + 1);
            EXPECT_EQ(d.ResultPage().TradeText(1, 1), u"rbZL"_s);
            const QString side = d.ResultPage().TradeText(1, 2);
            EXPECT_TRUE(side == u"买"_s || side == u"卖"_s);
            // Which side trades first depends on the market, so the test takes the word from the
            // cell and checks the colour that belongs to it: red for 买, blue for 卖.
            EXPECT_EQ(d.ResultPage().TradeStyle(1, 2).fg, side == u"买"_s ? ui::Rgb(255, 0, 0) : ui::Rgb(0, 0, 255));
            std::vector<QString> statistics;
            // Copied before the second click, so a figure that adds up from click to click would
            // show as a difference.
            for (int r = 0; r < 35; ++r)
                statistics.push_back(d.Statistics().GetItemText(r, 1));
            ui::test::Click(grid, CellCentre(grid, 1, 1));
            for (int r = 0; r < 35; ++r)
                EXPECT_EQ(d.Statistics().GetItemText(r, 1), statistics[static_cast<std::size_t>(r)]);
            EXPECT_EQ(d.ResultPage().TradeGrid().GetRowCount(), tradeRows);
            EXPECT_EQ(grid.GetRowCount(), static_cast<int>(rows.size()) + 1);
            backtest_test::SaveSnapshot(d, u"tunesmith-selected-1366.png");
            d.MoveWindow(0, 0, 1920, 1080);
            ui::test::ProcessEvents(50);
            backtest_test::SaveSnapshot(d, u"tunesmith-selected-1920.png");
            d.MoveWindow(0, 0, 1366, 768);

            // 按回撤: the smallest drawdown first; the details are emptied.
            ui::test::Click(d.SortButton(3), d.SortButton(3).GetClientRect().center());
            for (std::size_t i = 1; i < d.Rows().size(); ++i)
                // A drawdown below its floor ("≤1.00 %") ranks as 0.
                EXPECT_LE(Tunesmith::Ranking_LeadingNumber(d.Rows()[i - 1].texts[9]),
                          Tunesmith::Ranking_LeadingNumber(d.Rows()[i].texts[9]));
            // After sorting, the clicked position may hold another result, so the old details must
            // not stay on show.
            EXPECT_EQ(d.Statistics().GetItemText(0, 1), QString());
            // Only the header row is left.
            EXPECT_EQ(d.ResultPage().TradeGrid().GetRowCount(), 1);

            // No menu on the header; a row's menu offers only the save.
            seam_.Clear();
            ui::test::RightClick(grid, CellCentre(grid, 0, 1));
            EXPECT_TRUE(seam_.RecordsOf(ui::SeamRecord::Kind::Menu).empty());

            // 3,9 alone, saved as strParam 3/9.
            SetRow(d, 1, u"3"_s, u"3"_s, u""_s);
            SetRow(d, 2, u"9"_s, u"9"_s, u""_s);
            RunKline(d);
            ASSERT_EQ(d.Rows().size(), 1u) << "the fixture market makes 3,9 trade";
            EXPECT_EQ(d.Rows()[0].texts[1], "3,9");
            seam_.Clear();
            // The answer is set before the right click because the menu opens, and is answered,
            // during that click.
            seam_.AnswerMenu(D::kCmdSaveParams);
            ui::test::RightClick(grid, CellCentre(grid, 1, 3));
            const auto menus = seam_.RecordsOf(ui::SeamRecord::Kind::Menu);
            ASSERT_EQ(menus.size(), 1u);
            EXPECT_EQ(menus[0].text, u"保存优化参数"_s);
            // Lets whatever the menu choice posted run before the file is read.
            ui::test::ProcessEvents(20);
            PreviewKlineParam record;
            CPreviewKlineFileToJson file;
            ASSERT_TRUE(file.Load(File_GetFormulaJsonPath(kStrategy), record));
            // The result's text is 3,9 while the strategy file holds the values joined by a slash.
            EXPECT_EQ(record.strParam, "3/9");
        });
    }
    // Runs after the dialog is gone; a thread it left behind would keep the count above the one
    // taken at the start.
    EXPECT_TRUE(suite_testing::ThreadsSettleAt(threads, kQtPool))
        << "the collector and the engine's threads end with the window: " << suite_testing::ProcessThreadNames();
}

TEST_F(TunesmithWindowTest, AStoppedRunRanksWhatItCollected) {
    D dialog(engine_test::kAccount, kStrategy);
    Run(dialog, [&](D& d) {
        SetDates(d, "20240403", "20240409");
        // 2 to 60 gives 59 values and 6 to 60 gives 55, so 59 × 55 = 3245 combinations: far below
        // the 200000 limit, yet enough for the run to be stopped halfway.
        SetRow(d, 1, u"2"_s, u"60"_s, u""_s);
        SetRow(d, 2, u"6"_s, u"60"_s, u""_s);
        Press(d, D::kIdKlineStart);
        ASSERT_TRUE(d.IsRunning());
        // At least one combination has to be done before the stop, since the test later expects
        // rows to rank.
        ASSERT_TRUE(ui::test::WaitUntil([&] { return d.Engine().DoneCount() > 0; }, 60000));
        seam_.Clear();
        seam_.AnswerMessageBox(ui::IDCANCEL);
        Press(d, D::kIdStop); // asked first: cancelled, the run goes on
        EXPECT_EQ(seam_.MessageTexts(), QStringList{u"优化还没有结束,确定要停止吗?"_s});
        EXPECT_TRUE(d.IsRunning());
        seam_.AnswerMessageBox(ui::IDOK);
        Press(d, D::kIdStop);
        // The run counts as stopped as soon as the click returns, while the ranking may come later
        // and is awaited separately below.
        EXPECT_FALSE(d.IsRunning());
        EXPECT_TRUE(d.GetDlgItem(D::kIdKlineStart)->IsWindowEnabled());
        // The estimate of the stopped run is gone.
        EXPECT_TRUE(d.StatusText().startsWith(u"优化已停止,共%1组数据,已经完成"_s.arg(d.Engine().Total())))
            << d.StatusText().toStdString();
        EXPECT_FALSE(d.StatusText().contains(u"预计"_s));
        ASSERT_TRUE(ui::test::WaitUntil([&] { return d.IsRanked(); }, 60000));
        const std::size_t ranked = d.Rows().size();
        EXPECT_GT(ranked, 0u);
        // Fewer rows than combinations is what a run cut short leaves; the rows that did arrive
        // are still numbered from 1.
        EXPECT_LT(static_cast<int>(ranked), d.Engine().Total());
        for (std::size_t i = 0; i < ranked; ++i)
            EXPECT_EQ(d.Rows()[i].texts[0], std::to_string(i + 1));
        EXPECT_EQ(d.ResultPage().ResultGrid().GetRowCount(), static_cast<int>(ranked) + 1);
    });
}

TEST_F(TunesmithWindowTest, AStartWithoutTheArgumentAsksForTheLogin) {
    // Only the program name is passed, so InitInstance finds no login argument, shows one message
    // and returns false.
    const char* const argv[] = {"Tunesmith"};
    Sys_SetCommandLineArgs(1, argv);
    CTunesmithApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(seam_.MessageTexts(), QStringList{u"请登录雀弓操盘手！"_s});
}

TEST_F(TunesmithWindowTest, ASecondStartRaisesTheFirstAndEnds) {
    SideProgramInstance first;
    // Plays the part of the program already running: it holds the instance name for this account
    // before the second start tries to.
    ASSERT_TRUE(first.Acquire(Tunesmith_InstanceName(), engine_test::kAccount));
    // Atomic, so the count holds even if the callback runs on a thread other than the waiting one.
    std::atomic<int> raised{0};
    first.SetRaise([&] { ++raised; });
    // The fields are joined by |, with the account first and the strategy last. The account must
    // be the one first holds, since the instance is acquired per account.
    const std::string argument = std::string(engine_test::kAccount) + "|127.0.0.1|1883|127.0.0.1|" +
                                 std::to_string(server_.Port()) + "|MaCross";
    const char* const argv[] = {"Tunesmith", argument.c_str()};
    Sys_SetCommandLineArgs(2, argv);
    CTunesmithApp second;
    EXPECT_FALSE(second.InitInstance());
    EXPECT_TRUE(ui::test::WaitUntil([&] { return raised.load() == 1; }, 10000));
    EXPECT_TRUE(seam_.Records().empty()) << "no window, no message";
    // raised is declared after first and so destroyed before it. Releasing here gives up the
    // instance while the counter its callback refers to still exists.
    first.Release();
}

} // namespace
