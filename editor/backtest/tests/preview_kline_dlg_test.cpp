// The preview dialog over the crossover strategy, translated and built at test time, with the
// strategy engine's fixtures and history the stand-in serves: the checks that stop a run, the
// defaults of a first run, and a K-line back-test that fills the statistics, the curve and the
// trade records.

#include "editor/backtest/preview_kline_dlg.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>

#include <cmath>

#include "editor/backtest/preview_command.h"
#include "editor/backtest/tests/snapshot.h"
#include "editor/evaluation/evaluation.h"
#include "editor/evaluation/tests/crossover_history.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "refdata/history_files.h"
#include "refdata/playback_history.h"
#include "strategy/tests/crossover_plugin.h"
#include "strategy/tests/model_fixture.h"
#include "ui/controls.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"
#include "ui/text.h"
#include "ui/tree_ctrl.h"

using namespace Qt::StringLiterals;

// Qt's own worker pool (image conversions and scaling) hands its tasks over inside the Qt
// libraries, which the thread checker does not see into; the runner's thread touches no Qt.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\nrace:libQt6Gui.so\n";
}

namespace {

using engine_test::kCode;
using standin::Rule;
using D = CDlgPreViewKline;

TEST(PreviewPeriod, CountsOutsideTheUnitsRangeAreRefused) {
    const std::tuple<int, int, QString> cases[] = {
        {7, 1, u"K线周期以秒为单位，请输入5到60间且为5的倍数的整数值！"_s},
        {65, 1, u"K线周期以秒为单位，请输入5到60间且为5的倍数的整数值！"_s},
        {0, 60, u"K线周期以分钟为单位，请输入1到120间的整数值！"_s},
        {121, 60, u"K线周期以分钟为单位，请输入1到120间的整数值！"_s},
        {4, 3600, u"K线周期以时为单位，请输入1到3间的整数值！"_s},
        {2, 86400, u"K线周期以日为单位，请输入1！"_s},
        {5, 1, {}},
        {60, 1, {}},
        {120, 60, {}},
        {3, 3600, {}},
        {1, 86400, {}},
    };
    for (const auto& [count, unit, text] : cases)
        EXPECT_EQ(D::PeriodCheckText(count, unit), text) << count << " x " << unit;
}

class PreviewTest : public engine_test::RunnerTest {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    void SetUp() override {
        RunnerTest::SetUp();
        UserIdentity::SetUserId(engine_test::kAccount, "pw", "1.0", 0, "");
        static std::string error;
        static const std::string plugin = CrossoverPlugin_Build(error);
        ASSERT_FALSE(plugin.empty()) << error;
        ASSERT_NO_FATAL_FAILURE(ListStrategy(kCrossoverClass, kCrossoverClass));
        LoadReferenceData();
        // The chart's signal markers, from the install tree.
        std::filesystem::create_directories(File("resource/graphBmp"));
        std::filesystem::copy(std::string(SUITE_OUT_DIR) + "/resource/graphBmp", File("resource/graphBmp"),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        Evaluation_Init();
    }
    void TearDown() override {
        Evaluation_Release();
        RunnerTest::TearDown();
    }

    // The crossover's history with the reference pages; the trades it makes on it are worked out
    // by the runner's own tests.
    void ServeHistory() {
        std::vector<double> closes, times;
        std::vector<Rule> rules =
            evaluation_test::CrossoverHistoryRules(kCode, server_.Port(), closes, times);
        for (Rule& rule : ReferenceRules())
            rules.push_back(std::move(rule));
        server_.Script(rules);
        Data_ClearMainIndexCacheForTesting();
        CFuturesInstrumentInfo::SetCodeDownloadAddr(kCode, 'f', "his", "", host_, server_.Port(), "");
    }

    // The account's preview settings as the editor stores them.
    void WritePreviewSettings(const std::string& code, std::int64_t start, std::int64_t end, int capital) {
        std::filesystem::create_directories(File(std::string("user/") + engine_test::kAccount));
        platform::WriteFile(File(std::string("user/") + engine_test::kAccount + "/PreviewKlineCfg.json"),
                            "{\"strCode\":\"" + code +
                                "\",\"nCycle\":\"1\",\"emCycleType\":\"60\",\"ttStartTime\":\"" +
                                std::to_string(start) + "\",\"ttEndTime\":\"" + std::to_string(end) +
                                "\",\"dInitMoney\":\"" + std::to_string(capital) + ".000000\"}");
    }

    // Runs the dialog; `act` works it while it is shown.
    void Run(D& dialog, const std::function<void(D&)>& act) {
        seam_.AnswerModal([&](ui::Dialog&) {
            act(dialog);
            return ui::IDCANCEL;
        });
        dialog.DoModal();
    }
    static void SetDates(D& d, const char* start, const char* end) {
        d.GetItem<ui::DateTimeCtrl>(D::kIdStartDate)->SetTime(Fun_ParseTimeByKind(start, kTimeDate));
        d.GetItem<ui::DateTimeCtrl>(D::kIdEndDate)->SetTime(Fun_ParseTimeByKind(end, kTimeDate));
    }

    ui::RecordingSeam seam_;
};

TEST_F(PreviewTest, AFirstRunUsesTheDefaults) {
    D dialog;
    dialog.LoadStrategy(kCrossoverClass);
    EXPECT_EQ(Evaluation_NameEquals(kCrossoverClass, 0), 1);
    // The catalogue's first contract: the lists begin with 中金所, whose first product is 沪深300.
    EXPECT_EQ(dialog.RunSettings().strCode, "IFZL");
    EXPECT_EQ(dialog.RunSettings().nCycle, 1);
    EXPECT_EQ(dialog.RunSettings().emCycleType, 60);
    Run(dialog, [](D& d) {
        EXPECT_EQ(d.GetWindowText(), u"预览-Crossover"_s);
        EXPECT_EQ(d.GetDlgItemText(D::kIdInitMoney), u"100000000"_s);
        EXPECT_EQ(d.GetDlgItemText(D::kIdTestCode), u"IFZL"_s);
        // Enter in a field acts on nothing: the dialog stays.
        d.GetItem<ui::Edit>(D::kIdInitMoney)->SetFocus();
        ui::test::SendKey(d, Qt::Key_Return);
        EXPECT_TRUE(d.IsWindowVisible());
        EXPECT_EQ(d.GetDlgItemText(D::kIdCycleCount), u"1"_s);
        EXPECT_EQ(d.GetItem<ui::ComboBox>(D::kIdCycleUnit)->GetCurSel(), 1);
        // The strategy's parameters in the panel.
        ASSERT_NE(d.ParamPanel().ValueEdit(1), nullptr);
        EXPECT_EQ(d.ParamPanel().ValueEdit(1)->GetWindowText(), u"6"_s);
        EXPECT_EQ(d.ParamValues(), (std::vector<std::string>{"3", "6"}));
        d.ClickButton(D::kIdStop); // idle: nothing happens
        EXPECT_TRUE(d.IsItemEnabled(D::kIdKlineTest));
    });
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
    // Another strategy replaces the runner; one that does not exist is reported.
    D other;
    other.LoadStrategy("NoSuchStrategy");
    EXPECT_EQ(seam_.MessageTexts(), QStringList{u"指标不存在,请确认!"_s});
    EXPECT_EQ(Evaluation_NameEquals(kCrossoverClass, 0), -1);
}

TEST_F(PreviewTest, TheEditorsCommandOpensThePreviewOfTheStrategy) {
    // Twice: closing the preview releases its runner, and the next opening makes a new one.
    for (int round = 0; round < 2; ++round) {
        QString title;
        std::vector<std::string> params;
        seam_.AnswerModal([&](ui::Dialog& shown) {
            title = shown.GetWindowText();
            if (auto* preview = dynamic_cast<D*>(&shown)) params = preview->ParamValues();
            return ui::IDCANCEL;
        });
        Preview_ShowForStrategy(kCrossoverClass, nullptr);
        EXPECT_EQ(title, u"预览-Crossover"_s) << round;
        EXPECT_EQ(params, (std::vector<std::string>{"3", "6"})) << round;
        EXPECT_TRUE(seam_.MessageTexts().isEmpty()) << seam_.MessageTexts().join(u'|').toStdString();
    }
}

TEST_F(PreviewTest, ChecksStopARunAtTheFirstFailure) {
    WritePreviewSettings("rbZL", 0, 0, 100000);
    D dialog;
    dialog.LoadStrategy(kCrossoverClass);
    struct Case {
        const char* start;
        const char* end;
        QString capital, cycle;
        int unit; // list 1041
        QString message;
    };
    const Case cases[] = {
        {"2024-04-08", "2024-04-11", u"100000"_s, u"1"_s, 1,
         u"评测：结束时间必须大于等于开始时间，且结束时间不能大于今天"_s}, // tomorrow
        {"2024-04-09", "2024-04-08", u"100000"_s, u"1"_s, 1,
         u"评测：结束时间必须大于等于开始时间，且结束时间不能大于今天"_s},
        {"2024-04-08", "2024-04-08", u"0"_s, u"1"_s, 1, u"初始资金需大于0！"_s},
        {"2024-04-08", "2024-04-08", u"-5"_s, u"1"_s, 1, u"初始资金需大于0！"_s},
        {"2024-04-06", "2024-04-07", u"100000"_s, u"1"_s, 1,
         u"您选择的时间段无交易，请重新输入时间！\nrbZL  2024-04-06 至 2024-04-07"_s},
        {"2024-04-08", "2024-04-08", u"100000"_s, u"7"_s, 0,
         u"K线周期以秒为单位，请输入5到60间且为5的倍数的整数值！"_s},
        {"2024-04-08", "2024-04-08", u"100000"_s, u"2"_s, 3, u"K线周期以日为单位，请输入1！"_s},
    };
    Run(dialog, [&](D& d) {
        for (const Case& c : cases) {
            seam_.Clear();
            SetDates(d, c.start, c.end);
            d.SetDlgItemText(D::kIdInitMoney, c.capital);
            d.GetItem<ui::ComboBox>(D::kIdCycleUnit)->SetCurSel(c.unit);
            d.SetDlgItemText(D::kIdCycleCount, c.cycle);
            d.ClickButton(D::kIdKlineTest);
            EXPECT_EQ(seam_.MessageTexts(), QStringList{c.message}) << c.start << " " << c.end;
            EXPECT_FALSE(d.IsRunning());
            EXPECT_TRUE(Evaluation_IsAllIdle());
        }
        // The end-date picker refuses tomorrow and goes back to the stored end.
        seam_.Clear();
        auto& end = *d.GetItem<ui::DateTimeCtrl>(D::kIdEndDate);
        end.SetTime(Fun_ParseTimeByKind("2024-04-08", kTimeDate));
        d.OnNotify(D::kIdEndDate, ui::DTN_DATETIMECHANGE, ui::Payload(std::time_t{}));
        end.SetTime(Fun_ParseTimeByKind("2024-04-11", kTimeDate));
        d.OnNotify(D::kIdEndDate, ui::DTN_DATETIMECHANGE, ui::Payload(std::time_t{}));
        EXPECT_EQ(seam_.MessageTexts(), QStringList{u"日期不能大于今天！"_s});
        EXPECT_EQ(end.GetTime(), Fun_ParseTimeByKind("2024-04-08", kTimeDate));
    });
}

TEST_F(PreviewTest, ChartMenuParametersAndStrategySettings) {
    WritePreviewSettings("rbZL", 0, 0, 100000);
    D dialog;
    dialog.LoadStrategy(kCrossoverClass);
    const std::string settingsFile = File_GetFormulaJsonPath(kCrossoverClass);
    ASSERT_FALSE(settingsFile.empty());
    Run(dialog, [&](D& d) {
        // The chart's menu sends its choice to the dialog: five minutes.
        seam_.AnswerMenu(10336);
        const QPoint at(100, 100);
        ui::test::RightClick(d.Chart(), at);
        // The context-menu event the system makes of the click.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, d.Chart().ClientToScreen(at));
        QCoreApplication::sendEvent(d.Chart().GetWidget(), &click);
        ASSERT_TRUE(ui::test::WaitUntil([&] { return d.Chart().Graph().cycleValue == 5; }));
        ASSERT_EQ(seam_.RecordsOf(ui::SeamRecord::Kind::Menu).size(), 1u);
        EXPECT_TRUE(seam_.RecordsOf(ui::SeamRecord::Kind::Menu)[0].text.startsWith(u"重新加载策略|"_s));
        EXPECT_EQ(d.Chart().Graph().cycleValue, 5);
        EXPECT_EQ(d.Chart().Graph().cycleUnit, 60);
        d.OnCommand(10331, ui::BN_CLICKED);
        EXPECT_EQ(d.Chart().Graph().cycleValue, 1);
        EXPECT_EQ(d.Chart().Graph().cycleUnit, 3600);
        for (const IndicatorInfo* info : d.Chart().Graph().klineIndicators)
            EXPECT_EQ(info->unitCycle, 3600) << info->name;

        // Parameters outside 0 to 10000 are refused and keep the old value.
        seam_.Clear();
        d.ParamPanel().ValueEdit(0)->SetWindowText(u"10001"_s);
        EXPECT_EQ(seam_.MessageTexts(), QStringList{u"请输入0到10000间的整数值！"_s});
        d.ParamPanel().ValueEdit(1)->SetWindowText(u"12"_s);
        EXPECT_EQ(d.ParamValues(), (std::vector<std::string>{"3", "12"}));

        // The time settings come back from their dialog on OK.
        seam_.AnswerModal([](ui::Dialog& shown) {
            shown.GetItem<ui::DateTimeCtrl>(CTimeSetDlg::PickerId(2))
                ->SetTime(Fun_ParseTimeByKind("09:00:00", kTimeClock));
            shown.GetItem<ui::DateTimeCtrl>(CTimeSetDlg::PickerId(3))
                ->SetTime(Fun_ParseTimeByKind("11:30:00", kTimeClock));
            shown.ClickButton(CTimeSetDlg::kIdOk);
            return ui::IDCANCEL;
        });
        d.ClickButton(D::kIdTimeSet);
        EXPECT_EQ(d.TimeSettings().texts[2], "09:00:00");
        EXPECT_EQ(d.TimeSettings().texts[3], "11:30:00");

        // The strategy's own settings: saved with its parameters, then deleted.
        seam_.Clear();
        d.ClickButton(D::kIdSaveConfig);
        const std::string saved = platform::ReadFile(File(settingsFile));
        EXPECT_NE(saved.find("\"strParam\":\"3/12\""), std::string::npos) << saved;
        EXPECT_NE(saved.find("\"strCode\":\"rbZL\""), std::string::npos) << saved;
        const std::string preview =
            platform::ReadFile(File(std::string("user/") + engine_test::kAccount + "/PreviewKlineCfg.json"));
        EXPECT_NE(preview.find("\"strTradeTime2\":\"11:30:00\""), std::string::npos) << preview;
        d.ClickButton(D::kIdDeleteConfig);
        EXPECT_FALSE(std::filesystem::exists(File(settingsFile)));
        d.ClickButton(D::kIdDeleteConfig); // nothing left: nothing shown
        EXPECT_EQ(seam_.MessageTexts(), (QStringList{u"保存配置成功"_s, u"已删除"_s}));
    });
}

// A tick run over a day without tick files ends without trades: the views stay empty.
TEST_F(PreviewTest, ARunWithoutTradesLeavesTheViewsEmpty) {
    WritePreviewSettings("rbZL", 0, 0, 100000);
    D dialog;
    dialog.LoadStrategy(kCrossoverClass);
    Run(dialog, [&](D& d) {
        SetDates(d, "2024-04-08", "2024-04-08");
        d.ClickButton(D::kIdTickTest);
        ASSERT_TRUE(seam_.MessageTexts().isEmpty()) << seam_.MessageTexts().join(u'|').toStdString();
        ASSERT_TRUE(ui::test::WaitUntil([&] { return !d.IsRunning(); }, 60000));
    });
    // The data server held no bars of the day: said with the contract and the day.
    EXPECT_EQ(seam_.MessageTexts(),
              QStringList{u"您选择的时间段无交易，请重新输入时间！\nrbZL  2024-04-08 至 2024-04-08"_s});
    BacktestResultViews& views = dialog.ResultViews();
    for (int row = 0; row < static_cast<int>(kBacktestStatisticRows); ++row)
        EXPECT_EQ(views.Statistics().GetItemText(row, 1), QString()) << row;
    ASSERT_NE(views.Curve().GetCurve(u"Curve"_s), nullptr);
    EXPECT_TRUE(views.Curve().GetCurve(u"Curve"_s)->points.empty());
    EXPECT_EQ(views.Trades().GetRowCount(), 1); // the header row only
    EXPECT_EQ(views.Trades().GetItemText(0, 9), u"成交时间"_s);
}

TEST_F(PreviewTest, ARangeNeverChosenIsTheLastDaysTheDataServerHolds) {
    ServeHistory(); // the index of rbZL names 2024-04-01, 02, 03, 08 and 09
    WritePreviewSettings("rbZL", 0, 0, 100000);
    D dialog;
    dialog.LoadStrategy(kCrossoverClass);
    Run(dialog, [&](D& d) {
        EXPECT_EQ(d.GetItem<ui::DateTimeCtrl>(D::kIdStartDate)->GetTime(),
                  Fun_ParseTimeByKind("2024-04-01", kTimeDate));
        EXPECT_EQ(d.GetItem<ui::DateTimeCtrl>(D::kIdEndDate)->GetTime(),
                  Fun_ParseTimeByKind("2024-04-09", kTimeDate));
    });
}

TEST_F(PreviewTest, AKlineRunFillsTheStatisticsTheCurveAndTheTrades) {
    ServeHistory();
    const std::int64_t start = Fun_ParseTimeByKind("2024-04-03", kTimeDate);
    const std::int64_t end = Fun_ParseTimeByKind("2024-04-09", kTimeDate);
    WritePreviewSettings("rbZL", start, end, 100000);
    platform::WriteFile(File("config/sysset.json"), "{\"ScriptDefCode\":\"SHFE/rbZL\"}");
    D dialog;
    dialog.LoadStrategy(kCrossoverClass);
    std::vector<ModalTradeInfo> trades;
    Run(dialog, [&](D& d) {
        EXPECT_EQ(d.GetDlgItemText(D::kIdInitMoney), u"100000"_s);
        EXPECT_EQ(d.GetItem<ui::DateTimeCtrl>(D::kIdStartDate)->GetTime(), start);
        d.MoveWindow(0, 0, 1284, 800); // a desktop's size; the offscreen screen is smaller
        // The strategy over the chart contract's history before any run.
        EXPECT_EQ(d.Chart().Graph().contractCode, "rbZL");
        ASSERT_EQ(d.Chart().Graph().klineIndicators.size(), 2u);
        const auto& own = d.Chart().Graph().klineIndicators;
        ASSERT_NE(own[0]->outputs[0].kline, nullptr);
        EXPECT_EQ(own[0]->outputs[0].kline->size(), 60u); // three days of 20 bars
        ASSERT_NE(own[1]->outputs[0].line, nullptr);
        EXPECT_EQ(own[1]->outputs[0].line->size(), 60u);
        ui::test::ProcessEvents(200);
        backtest_test::SaveSnapshot(d, u"editor_preview_chart.png");
        d.ClickButton(D::kIdKlineTest);
        ASSERT_TRUE(seam_.MessageTexts().isEmpty()) << seam_.MessageTexts().join(u'|').toStdString();
        EXPECT_TRUE(d.IsRunning());
        EXPECT_FALSE(d.IsItemEnabled(D::kIdKlineTest));
        ASSERT_NE(d.Notice(), nullptr);
        backtest_test::SaveSnapshot(*d.Notice(), u"editor_preview_notice.png");
        d.SetDlgItemText(D::kIdInitMoney, u"5"_s); // the run keeps its own capital
        ASSERT_TRUE(ui::test::WaitUntil([&] { return !d.IsRunning(); }, 60000));
        EXPECT_TRUE(d.IsItemEnabled(D::kIdKlineTest));
        EXPECT_FALSE(d.IsNoticeShown());
        ModalInfo info;
        Evaluation_GetModalInfo(info, 0);
        ASSERT_NE(info.trades, nullptr);
        trades = *info.trades;
        ui::test::ProcessEvents(200);
        backtest_test::SaveSnapshot(d, u"editor_preview_backtest.png");
        // A double click on the money curve opens the larger window with the same points.
        ui::SendMessage(&d, kCtlCurveDblClk, std::optional<CurvePointValue>{});
        PreviewMoneyCurveDlg* window = d.ResultViews().MoneyCurveWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->Curve().GetCurve(u"Curve"_s), nullptr);
        EXPECT_EQ(window->Curve().GetCurve(u"Curve"_s)->points.size(),
                  d.ResultViews().Curve().GetCurve(u"Curve"_s)->points.size());
        ui::test::ProcessEvents(50);
        backtest_test::SaveSnapshot(*window, u"editor_money_curve.png");
    });
    ASSERT_GE(trades.size(), 4u);
    // Counted from the runner's trades: opens and closes.
    int opens = 0, closes = 0;
    for (const ModalTradeInfo& t : trades)
        (t.type == 1 || t.type == 3 ? opens : closes) += 1;
    BacktestResultViews& views = dialog.ResultViews();
    const QString names[] = {u"Crossover"_s,  u"rbZL"_s,       u"1分钟"_s,
                             u"2024-04-03"_s, u"2024-04-09"_s, u"100000"_s};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(views.Statistics().GetItemText(row, 1), names[row]) << row;
    EXPECT_EQ(views.Statistics().GetItemText(10, 0), u" 交易次数"_s);
    EXPECT_EQ(views.Statistics().GetItemText(10, 1), QString::number(opens) + u" 次"_s);
    ASSERT_NE(views.Curve().GetCurve(u"Curve"_s), nullptr);
    EXPECT_EQ(views.Curve().GetCurve(u"Curve"_s)->points.size(), static_cast<std::size_t>(closes));
    CNoteListEx& grid = views.Trades();
    ASSERT_EQ(grid.GetRowCount(), static_cast<int>(trades.size()) + 1);
    EXPECT_EQ(grid.GetItemText(0, 0), u"序号"_s);
    EXPECT_EQ(grid.GetItemText(1, 0), u"1"_s);
    EXPECT_EQ(grid.GetItemText(1, 2), trades[0].type == 3 ? u"买"_s : u"卖"_s);
    EXPECT_EQ(grid.GetItemFgColour(1, 2), trades[0].type == 3 ? 255u : 0xFF0000u);
    // The chart shows the runner's bars and the strategy with its signals.
    const auto& shown = dialog.Chart().Graph().klineIndicators;
    ASSERT_EQ(shown.size(), 2u);
    bool signals = false;
    for (int o = 0; o < shown[1]->outputCount; ++o)
        signals = signals || (shown[1]->outputs[static_cast<std::size_t>(o)].fills != nullptr &&
                              !shown[1]->outputs[static_cast<std::size_t>(o)].fills->empty());
    EXPECT_TRUE(signals);
    // The run start kept the settings for the next one.
    const std::string saved =
        platform::ReadFile(File(std::string("user/") + engine_test::kAccount + "/PreviewKlineCfg.json"));
    EXPECT_NE(saved.find("\"ttEndTime\":\"" + std::to_string(end) + "\""), std::string::npos) << saved;
}

TEST_F(PreviewTest, TheContractIsPickedThroughTheSharedDialogsModule) {
    D dialog;
    dialog.LoadStrategy(kCrossoverClass);
    const std::string history = std::string("user/") + engine_test::kAccount + "/SelectedContract.json";
    std::filesystem::remove(File("Panekit.so"));
    std::filesystem::remove(File(history));
    std::filesystem::create_directories(File(std::string("user/") + engine_test::kAccount));
    std::string picked;
    Run(dialog, [&](D& d) {
        // A program folder without the module: told, nothing changes.
        const QString before = d.GetDlgItemText(D::kIdTestCode);
        d.ClickButton(D::kIdContractPicker);
        EXPECT_EQ(d.GetDlgItemText(D::kIdTestCode), before);
        std::filesystem::create_symlink(std::string(SUITE_OUT_DIR) + "/Panekit.so", File("Panekit.so"));
        seam_.AnswerModal([&](ui::Dialog& picker) {
            EXPECT_EQ(picker.GetWindowText(), u"选择合约"_s);
            auto& tree = *picker.GetItem<ui::TreeCtrl>(4402);
            tree.SelectItem(tree.GetChildItem(tree.GetRootItem()));
            auto& list = *picker.GetItem<ui::ListBox>(4403);
            EXPECT_GT(list.GetCount(), 0);
            list.SetCurSel(list.GetCount() - 1);
            picked = ui::Text_ToGbk(list.GetText(list.GetCount() - 1));
            picker.ClickButton(4410);
            return ui::IDCANCEL;
        });
        d.ClickButton(D::kIdContractPicker);
        EXPECT_EQ(ui::Text_ToGbk(d.GetDlgItemText(D::kIdTestCode)), picked.substr(picked.rfind(' ') + 1));
    });
    EXPECT_EQ(seam_.MessageTexts(), QStringList{u"Panekit.so 加载失败！"_s});
    EXPECT_EQ(dialog.RunSettings().strCode, picked.substr(picked.rfind(' ') + 1));
    // The account's history, the one the terminal's own picker reads.
    EXPECT_NE(platform::ReadFile(File(history)).find(picked), std::string::npos);
}

} // namespace
